// C_shell_services: every call that the application shell (start-up, the main
// menu, the frame loop, mission switching and shutdown) makes outside itself.
//
// The shell never calls the operating-system layer, the engine or another
// subsystem directly; it goes through the services in use, whose default
// forwards each call to the real thing. Tests install a subclass that logs
// every call through Note and scripts the few answers it needs, so that one
// run of the shell yields the whole ordered sequence of its calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/named_lock.h"
#include "platform/resources.h"

class C_actor;
class C_car;
class C_human;
class C_load_progress_screen;
class C_menu_screen;
class C_player;
class Y3D_driver;
class Y3D_frame;
class Y3D_scene;
class YGraph;
class YJoy_base;
class YJoy_device;
class YSnd_driver;
class vorpak_archive;
struct S_matrix;
struct S_vector;
struct S_ygraph_init;

// The scene callback's signature (event, two words it ignores) -> 0.
using SceneCallbackFn = int32_t (*)(uint32_t event, uintptr_t, uintptr_t);

class C_shell_services {
public:
  // Marks a missing number in Note.
  static constexpr int64_t kNoArg = INT64_MIN;

  virtual ~C_shell_services() = default;

  // Every operation below reports itself here before it acts: its name, an
  // optional text and up to two numbers. Nothing happens by default.
  virtual void Note(const char* call, std::string_view text = {}, int64_t a = kNoArg,
                    int64_t b = kNoArg);

  // ---- operating system ----
  virtual LockResult AcquireNamedLock(const char* name);
  virtual void ReleaseNamedLock(const char* name);
  // The stored settings value; false (out empty) when it cannot be read.
  virtual bool ReadSettings(std::vector<uint8_t>& out);
  virtual bool WriteSettings(const std::vector<uint8_t>& bytes);
  // The data set's archive keys stored beside the settings record; false
  // (out empty) when they cannot be read.
  virtual bool ReadArchiveKeys(std::vector<uint8_t>& out);
  virtual bool StartProgram(const char* program);
  virtual BoxAnswer ShowBox(const void* owner, std::string_view text, std::string_view caption,
                            BoxButtons buttons, BoxIcon icon);
  virtual void SetCursorNone();
  virtual void ShowCursor(bool show);
  virtual int LoadString(unsigned id, char* buffer, int size);
  virtual const IconResource* LoadIcon(unsigned id);
  virtual void SetClassIcon(const void* window, const IconResource* icon);
  // True when a plain file of that host path opens for reading.
  virtual bool OpenForRead(const std::string& host_path);
  // The roots of the mounted file systems, in the order they are searched.
  virtual std::vector<std::string> VolumeRoots();
  virtual void ResetFpState();
  // Ends the process with the code (tests return instead).
  virtual void ExitProcess(int code);
  // Removes the temporary files that an earlier run's crash left among the
  // game's own files and the settings store's; the number removed.
  virtual int RemoveStaleTempFiles();

  // ---- data archives ----
  virtual void DtaSetDtaFirstForce();
  virtual vorpak_archive* DtaCreate(const char* name);
  // Why the last DtaCreate gave none; empty when nothing of that name exists.
  virtual std::string DtaLastRefusal();  // not noted
  // A keyed archive without its matching key pair.
  virtual bool ArchiveLocked(vorpak_archive* archive);  // not noted
  virtual void ArchiveSetKey(vorpak_archive* archive, uint32_t key1, uint32_t key2);
  virtual void ArchiveRelease(vorpak_archive* archive);
  virtual int32_t DtaOpen(const char* name, uint32_t flags);
  virtual int32_t DtaRead(int32_t handle, void* buffer, int32_t count);
  virtual void DtaClose(int32_t handle);

  // ---- YGraph ----
  virtual YGraph* GetYGraph();
  virtual int32_t GraphInit(YGraph* graph, const S_ygraph_init& init);
  virtual void GraphSetCaption(YGraph* graph, const char* caption);
  virtual void GraphSetFullScreen2D(YGraph* graph);
  virtual void GraphClear(YGraph* graph, uint32_t colour, float depth, uint32_t flags);
  virtual void GraphFlip(YGraph* graph);
  virtual void* GraphGetHWND(YGraph* graph);  // not noted
  virtual void GraphSetKeyboardMode(YGraph* graph, int32_t mode);
  virtual void GraphSetMouseMode(YGraph* graph, int32_t mode);
  virtual void GraphAddDirectory(YGraph* graph, const char* folder, int32_t flags);
  virtual void GraphSetRenderMode(YGraph* graph, int32_t mode, int32_t value);
  virtual void GraphClose(YGraph* graph);
  virtual void GraphResetTimer(YGraph* graph);
  virtual bool GraphProcessMessages(YGraph* graph);
  virtual void GraphUpdateMedia(YGraph* graph);
  virtual void GraphReadInput(YGraph* graph);
  virtual int32_t GraphGetKey(YGraph* graph);
  virtual int32_t GraphGetTimeDelta(YGraph* graph, int32_t min_ms, int32_t max_ms);
  virtual uint32_t GraphGetShiftState(YGraph* graph, int32_t reserved);
  virtual int32_t GraphGetCharForShift(YGraph* graph, int32_t key, uint32_t shift);

  // ---- sound driver ----
  virtual YSnd_driver* SndGetDriver();
  virtual int32_t SndInit(YSnd_driver* driver, void* window, uint32_t frequency, uint32_t channels,
                          uint32_t bits, uint32_t flags);
  virtual void SndRelease(YSnd_driver* driver);

  // ---- 3D driver, scene and frames ----
  virtual Y3D_driver* Y3dGetDriver();
  virtual int32_t Y3dInit(Y3D_driver* driver, uint32_t flags);
  virtual void Y3dSetState(Y3D_driver* driver, uint32_t state, uint32_t value);
  virtual void Y3dRelease(Y3D_driver* driver);
  virtual void SceneSetCallback(Y3D_scene* scene, SceneCallbackFn callback, uint32_t mask);
  virtual void SceneRender(Y3D_scene* scene);
  virtual Y3D_frame* ScenePrimarySector(Y3D_scene* scene);  // not noted
  virtual Y3D_frame* SceneCamera(Y3D_scene* scene);         // not noted
  virtual Y3D_frame* FrameFindChild(Y3D_frame* parent, const char* name);
  virtual void FrameLinkTo(Y3D_frame* frame, Y3D_frame* parent);
  virtual void FrameUpdate(Y3D_frame* frame);
  virtual void FrameRelease(Y3D_frame* frame);
  // One more reference, held while the frame hangs nowhere.
  virtual void FrameAddRef(Y3D_frame* frame);
  virtual const char* FrameName(const Y3D_frame* frame);  // not noted; "" for none
  virtual void FrameSetName(Y3D_frame* frame, const char* name);
  virtual S_matrix FrameWorldMatrix(Y3D_frame* frame);  // not noted
  virtual S_vector FrameWorldDir(Y3D_frame* frame);     // not noted
  virtual void SetFramePos(Y3D_frame* frame, const S_vector& pos);
  virtual void SetFrameDir(Y3D_frame* frame, const S_vector& dir, const S_vector& up);

  // ---- input devices ----
  virtual bool JoyCreateBase(YJoy_base** out, void* instance, void* window);
  virtual int32_t JoyNumDevices(YJoy_base* base);
  virtual bool JoyCreateDevice(YJoy_base* base, YJoy_device** out, int32_t index,
                               int32_t exclusive);
  virtual void JoyDeviceSetCooperativeLevel(YJoy_device* device, int32_t a, int32_t b);
  virtual void JoyDeviceSetProperty(YJoy_device* device, int32_t property);
  virtual void JoyDeviceUpdate(YJoy_device* device, int32_t flags);
  virtual void JoyDeviceRelease(YJoy_device* device);
  virtual void JoyBaseRelease(YJoy_base* base);

  // ---- world and mission ----
  virtual void GameInit();
  virtual void GameDone();
  virtual void GameTick(int32_t dt_ms);
  // 0 on success.
  virtual int32_t LoadMission(const char* name, uint8_t scene_flag, uint8_t show_loading);
  // Why the last LoadMission failed ("missions\M\scene2.bin is missing").
  virtual std::string MissionLoadFailure();  // not noted
  virtual void CloseMission();
  // The pending and current mission numbers back to 0.
  virtual void ClearMissionCounters();
  virtual Y3D_scene* GameScene();   // not noted
  virtual int32_t GetSkipFrames();  // not noted
  virtual void SetSkipFrames(int32_t n);
  virtual bool DeleteActor(C_actor* actor);
  virtual void AddActor(C_actor* actor, uint8_t temporary);
  virtual bool MissionGameInit();
  virtual bool MissionGameDone();
  virtual bool MissionRunning();      // not noted
  virtual int32_t MissionEndState();  // not noted
  virtual void MissionPauseSounds();
  virtual void MissionResumeSounds(bool resume_streams);
  virtual void MissionRefreshPlayers();
  virtual bool MissionMatchTypedCode(char typed);
  // 0 when the tree loaded or the mission has none; not 0 when its file is
  // damaged (nothing loaded; MissionLoadFailure says what of it).
  virtual int32_t LoadTree(const char* path, int32_t flag);
  virtual bool CityCacheActive();  // not noted
  virtual void CityCacheTick(int32_t dt_ms);

  // ---- input actions, effects, recorder, texts ----
  virtual void ControlsInit(YGraph* graph, YJoy_device* const* devices, int32_t count);
  virtual void ControlsUpdate(int32_t flags);
  // Both value sets of every action to 0.
  virtual void ControlsZeroValues();
  virtual void ForceFeedbackResetIds();
  virtual void RecorderAdvanceTime(int32_t& dt_ms);
  virtual void RecorderTick(int32_t dt_ms);
  virtual bool RecorderIsPlaying();  // not noted
  virtual void RecorderSkip();
  virtual void RecorderUnload();
  virtual void LoadConsoleFont();
  virtual void FreeConsoleFont();
  virtual void DrawDebugLines();
  virtual void ClearDebugLines();
  virtual void DrawTextConsoles();
  virtual bool SoundTableLoad(const char* path);
  virtual void SoundTableClear();

  // ---- start-up tables and caches ----
  virtual void ModelCacheAddDir(const char* dir);
  virtual void SoundCacheAddDir(const char* dir);
  virtual void AnimCacheAddDir(const char* dir);
  virtual void ModelCacheClear();
  virtual void SoundCacheClear();
  virtual void AnimCacheClear();
  virtual void MotionCacheClear();
  virtual void LoadTyres();
  virtual void BuildSurfaceTable();
  virtual void LoadCarParticles();
  virtual void FreeTyreTable();
  virtual void ClearSurfaceTable();
  virtual void FreeCarParticles();
  virtual void LoadScriptPatches(const char* file_name);
  virtual void FreeScriptPatches();
  virtual void BuildAnimIndex();
  virtual void FreeAnimIndex();
  virtual void SetLanguage(uint16_t code);
  virtual void ShowLogos(const char* name, int32_t width, int32_t height);

  // ---- profiles and menus ----
  virtual bool ProfileSelect();
  virtual bool ProfileReselect();
  virtual void ProfileShutdownFree();
  virtual void ProfileResetGameState();
  virtual bool ProfileLoadGame();
  virtual void ProfileSetLastStolenCar(C_actor* car);
  // The code that ended the menu loop; the screen (allocated with new) is
  // the loop's from the call on and deleted by it.
  virtual int32_t RunMenu(C_menu_screen* screen, uint8_t draw_game, int32_t flag);
  virtual bool MenuOpen();  // not noted: a menu screen is open
  virtual void MenuDrawControls(int32_t which);
  virtual void ScreenOpen(C_menu_screen* screen);
  virtual void ProgressSet(C_load_progress_screen* screen, float value);
  virtual void ProgressDraw(C_load_progress_screen* screen);
  virtual void RaceManagerCreate();
  virtual void RunRaceMenu();
  virtual void RaceManagerDestroy();
  virtual void ShowCredits();
  virtual void StartFreeRide();
  virtual void StartFreeRideCar();
  virtual void HudSetCinemaMode(bool on);
  virtual void HudTick(int32_t dt_ms);
  virtual void HudDraw();
  virtual void HudSetAmmo(int32_t loaded, int32_t spare);
  virtual void HudSetHealth(int32_t percent);
  virtual void HudAddMapMark(C_actor* actor, int32_t colour);

  // ---- actors carried across a mission change ----
  virtual void VehicleRemovePartObjects(C_car* car);
  virtual void VehicleRemoveFrameObjects(C_car* car);
  virtual void VehicleAddPartObjects(C_car* car);
  virtual void VehicleAddFrameObjects(C_car* car);
  virtual void VehicleSetSoundsOn(C_car* car, bool on);
  // The car's emitters out of the old mission's traffic sound sectors, into the new one's.
  virtual void VehicleUnregisterSounds(C_car* car);
  virtual void VehicleRegisterSounds(C_car* car);
  virtual void VehicleSyncToFrame(C_car* car, uint32_t flags);
  virtual void VehicleSettle(C_car* car, int32_t ms);
  virtual void CarReset(C_car* car, int32_t flags);
  virtual void CarAfterPlacement(C_car* car);
  virtual void CarSetSeatOccupant(C_car* car, C_human* human, int32_t seat);
  virtual void CarSetSpeed(C_car* car, float speed, bool refresh);
  virtual void HumanRemoveCollisionVolumes(C_human* human, bool skip_flagged);
  virtual void HumanInsertCollisionVolumes(C_human* human, bool all);
  virtual void HumanUpdateWeaponModel(C_human* human);
  virtual void HumanResetAnimPlayer(C_human* human);
  virtual void HumanClearTrail(C_human* human);
  virtual void HumanBindTracker(C_human* human);
  virtual void PlayerRegisterVisuals(C_player* player, Y3D_frame* frame);
  virtual void PlayerUpdateHudFlags(C_player* player);
  virtual void PlayerLockControls(C_player* player, bool lock);
  virtual void ActorStoreInitialPose(C_actor* actor);
  // Drops the carried actor the game no longer lists: its frame's actor cell
  // and its last reference.
  virtual void ActorRelease(C_actor* actor);
  virtual void CameraReset();
  virtual void CameraSetFrame(Y3D_frame* frame);
  virtual void CameraSetTarget(C_actor* actor);
  virtual void CameraSetCar(C_car* car);
};

// The services in use (the forwarding default unless a test installs others);
// nullptr restores the default.
C_shell_services& Shell();
void SetShellServices(C_shell_services* services);
