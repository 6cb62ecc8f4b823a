// The default services: each call goes to the real operating-system layer,
// engine or subsystem.
#include "game/shell/shell_services.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/framework/actor.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/setup_record.h"
#include "game/framework/text_db.h"
#include "game/human/anim_table.h"
#include "game/human/motion_cache.h"
#include "game/human/player.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/controls.h"
#include "game/presentation/force_feedback.h"
#include "game/presentation/recorder.h"
#include "game/presentation/sound_table.h"
#include "game/presentation/text_console.h"
#include "game/racing/race_manager.h"
#include "game/script/script_patch.h"
#include "game/shell/game_startup.h"
#include "game/shell/language.h"
#include "game/shell/logo_clips.h"
#include "game/ui/credits.h"
#include "game/ui/freeride.h"
#include "game/ui/hud.h"
#include "game/ui/load_progress_screen.h"
#include "game/ui/menu_screen.h"
#include "game/vehicle/car.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_loading.h"
#include "platform/cursor.h"
#include "platform/fp_state.h"
#include "platform/plain_files.h"
#include "platform/program_launcher.h"
#include "platform/settings_store.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/ygraph.h"
#include "platform/yjoy.h"
#include "platform/ysnd_driver.h"

namespace {
// Fallback object that Shell() hands out while no replacement is set, so the real layers are
// reachable before any call to SetShellServices.
C_shell_services g_default_services;
// Borrowed pointer, null meaning "use the defaults". SetShellServices stores it without copying or
// deleting anything, so a replacement must outlive its use here.
C_shell_services* g_services = nullptr;

// Gives null both when there is no game object and when the game has no mission. The mission and
// camera wrappers below go through it and test the result, so they can be called between missions.
C_mission* Mission() { return g_game ? g_game->GetMission() : nullptr; }

// Mount points as /proc lists them: octal escapes for blanks and the like.
std::string UnescapeMountPath(const std::string& field) {
  // The text is copied byte by byte, with an escape of a backslash and three octal digits turned
  // into one byte. For example "My\040Disk" becomes "My Disk", as 0 * 64 + 4 * 8 + 0 is 32, the
  // code of a blank.
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The bound i + 3 < size keeps the three digit reads inside the string. The first digit stops
    // at 3 because the largest value, 3 * 64 + 7 * 8 + 7 = 255, must still fit in one byte.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      // Steps over the three digits; the loop's own ++i then passes the backslash, so four input
      // characters yield one output byte.
      i += 3;
    } else {
      // Ordinary characters land here, and so does a backslash without three valid digits after
      // it, which stays in the path as it is.
      out += field[i];
    }
  }
  return out;
}
}  // namespace

// The pointer is looked up on each call, so a swap takes effect from the next Shell() on. A
// reference that a caller kept from before still leads to the old object.
C_shell_services& Shell() { return g_services ? *g_services : g_default_services; }
// Passing null goes back to the default object. The pointer is plain and unguarded, so swap it
// when no other thread is calling Shell().
void SetShellServices(C_shell_services* services) { g_services = services; }

// Takes a call name, a text and two numbers and does nothing with them. Where a wrapper notes its
// call, it does so before forwarding it, so the note is made even if the call then fails or is
// skipped for a null object.
void C_shell_services::Note(const char*, std::string_view, int64_t, int64_t) {}

// ---- operating system ----

LockResult C_shell_services::AcquireNamedLock(const char* name) {
  // The note carries the Windows call name, while the lock itself comes from the platform's named
  // locks. The note text is therefore no guide to the function that runs.
  Note("CreateMutex", name);
  return GetNamedLocks().Acquire(name);
}
void C_shell_services::ReleaseNamedLock(const char* name) {
  Note("ReleaseMutex", name);
  GetNamedLocks().Release(name);
}
// On false the output is empty, whatever it held before and whatever a failed read may have put in
// it. Callers can rely on that and need not clear the vector themselves.
bool C_shell_services::ReadSettings(std::vector<uint8_t>& out) {
  Note("RegQueryValue", kSetupValueName);
  out.clear();
  if (GetSettingsStore().Read(kSetupKeyPath, kSetupValueName, out)) return true;
  out.clear();
  return false;
}
// Works like ReadSettings with the same key path but another value name, so the two blocks of
// bytes are stored side by side and can be present or absent independently.
bool C_shell_services::ReadArchiveKeys(std::vector<uint8_t>& out) {
  Note("RegQueryValue", kArchiveKeysValueName);
  out.clear();
  if (GetSettingsStore().Read(kSetupKeyPath, kArchiveKeysValueName, out)) return true;
  out.clear();
  return false;
}
bool C_shell_services::WriteSettings(const std::vector<uint8_t>& bytes) {
  // The note holds the size of the block and not its contents.
  Note("RegSetValue", kSetupValueName, static_cast<int64_t>(bytes.size()));
  return GetSettingsStore().Write(kSetupKeyPath, kSetupValueName, bytes);
}
bool C_shell_services::StartProgram(const char* program) {
  Note("StartProgram", program);
  return GetProgramLauncher().Start(program, {});
}
BoxAnswer C_shell_services::ShowBox(const void* owner, std::string_view text,
                                    std::string_view caption, BoxButtons buttons, BoxIcon icon) {
  Note("MessageBox", text);
  return GetMessageBoxes().Show(owner, text, caption, buttons, icon);
}
void C_shell_services::SetCursorNone() {
  Note("SetCursor");
  ClearCursorImage();
}
void C_shell_services::ShowCursor(bool show) {
  Note("ShowCursor", {}, show);
  ChangeCursorDisplayCount(show);
}
int C_shell_services::LoadString(unsigned id, char* buffer, int size) {
  Note("LoadString", {}, id);
  return LoadResourceString(id, buffer, size);
}
const IconResource* C_shell_services::LoadIcon(unsigned id) {
  Note("LoadIcon", {}, id);
  return LoadIconResource(id);
}
void C_shell_services::SetClassIcon(const void* window, const IconResource* icon) {
  Note("SetClassIcon");
  AssignWindowIcon(window, icon);
}
// Tests whether a file can be read and keeps nothing open: the file is closed again before the
// answer is given. The answer holds for that moment, so a later open can still fail.
bool C_shell_services::OpenForRead(const std::string& host_path) {
  Note("OpenFile", host_path);
  struct stat st {};
  // The type check comes before fopen because on Linux a folder can be opened with "rb" and would
  // pass for a file, and opening a pipe could block. stat follows symbolic links, so a link to a
  // regular file is accepted.
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = std::fopen(host_path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}
// Takes the second blank-separated field of a mount line as the root. In "/dev/sda1
// /media/My\040Disk ext4 rw 0 0" the blanks are at a = 9 and b = 27, so 17 characters are cut from
// position 10 and unescaped to "/media/My Disk".
std::vector<std::string> C_shell_services::VolumeRoots() {
  // The mounted file systems in the order the system lists them; a bounded
  // read, so a strange mount table cannot hold start-up up.
  constexpr size_t kMaxRoots = 256;
  // The size includes the closing zero, so one fgets call takes at most 4095 characters.
  constexpr size_t kMaxLine = 4096;
  std::vector<std::string> roots;
  FILE* f = std::fopen("/proc/self/mounts", "r");
  // Without a readable mount table the list is empty; the caller gets no separate error.
  if (!f) return roots;
  char line[kMaxLine];
  // The count is tested first, so once 256 roots are held no further line is read.
  while (roots.size() < kMaxRoots && std::fgets(line, sizeof line, f)) {
    std::string text(line);
    size_t a = text.find(' ');
    if (a == std::string::npos) continue;
    size_t b = text.find(' ', a + 1);
    if (b == std::string::npos) continue;
    // Splitting must come before unescaping. A blank inside a mount point is written as \040, and
    // decoding it first would make the path look like two fields.
    std::string root = UnescapeMountPath(text.substr(a + 1, b - a - 1));
    // Drops entries whose mount point is not an absolute path, so what the caller gets starts with
    // a slash.
    if (root.empty() || root[0] != '/') continue;
    // A folder that has been mounted over appears more than once in the table; it is kept once, at
    // its first position. A linear search is enough for a list of at most 256.
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  }
  std::fclose(f);
  return roots;
}
// The leading :: on the forwarded call is essential here and in the other wrappers that share
// their name with a free function. Without it the name would resolve to this member, which would
// call itself without end.
void C_shell_services::ResetFpState() {
  Note("ResetFpState");
  ::ResetFpState();
}
void C_shell_services::ExitProcess(int code) {
  Note("ExitProcess", {}, code);
  // std::exit runs the atexit handlers and destroys static objects, g_default_services among them,
  // but does not unwind the stack. Locals of the callers are not destroyed, and control does not
  // come back.
  std::exit(code);
}
int C_shell_services::RemoveStaleTempFiles() {
  Note("RemoveStaleTempFiles");
  // The result is the sum of both clean-ups, for example 2 from the save folder and 1 from the
  // settings store give 3. The + does not fix which of the two runs first, so neither may depend
  // on the other.
  return GetPlainFiles().RemoveStaleTemporaryFiles(kSaveFolder) +
         GetSettingsStore().RemoveStaleTemporaryFiles();
}

// ---- data archives ----

void C_shell_services::DtaSetDtaFirstForce() {
  Note("dtaSetDtaFirstForce");
  dtaSetDtaFirstForce();
}
vorpak_archive* C_shell_services::DtaCreate(const char* name) {
  Note("dtaCreate", name);
  return dtaCreate(name);
}
std::string C_shell_services::DtaLastRefusal() { return dtaLastRefusal(); }
// A null archive counts as not locked, so the result of a failed open can be asked directly.
// ArchiveSetKey and ArchiveRelease make no such test and need a real archive.
bool C_shell_services::ArchiveLocked(vorpak_archive* archive) {
  return archive && archive->IsLocked();
}
void C_shell_services::ArchiveSetKey(vorpak_archive* archive, uint32_t key1, uint32_t key2) {
  // Only the file name goes into the note, so "/games/x/a.dta" is noted as "a.dta" and the text
  // does not depend on the install folder. The keys are left out. The temporary string lives until
  // Note returns, which is long enough for the view.
  Note("SetKey", std::filesystem::path(archive->Path()).filename().string());
  archive->SetKey(key1, key2);
}
void C_shell_services::ArchiveRelease(vorpak_archive* archive) {
  // The path has to be read before Release, because the archive may no longer exist afterwards.
  Note("ReleaseArchive", std::filesystem::path(archive->Path()).filename().string());
  archive->Release();
}
int32_t C_shell_services::DtaOpen(const char* name, uint32_t flags) {
  Note("dtaOpen", name);
  return dtaOpen(name, flags);
}
int32_t C_shell_services::DtaRead(int32_t handle, void* buffer, int32_t count) {
  // Notes the number of bytes asked for; the number returned by dtaRead goes to the caller
  // unchanged and is not noted.
  Note("dtaRead", {}, count);
  return dtaRead(handle, buffer, count);
}
void C_shell_services::DtaClose(int32_t handle) {
  Note("dtaClose");
  dtaClose(handle);
}

// ---- YGraph ----

YGraph* C_shell_services::GetYGraph() {
  Note("GetYGraph");
  return ::GetYGraph();
}
int32_t C_shell_services::GraphInit(YGraph* graph, const S_ygraph_init& init) {
  // Of the whole init structure the note keeps the right and bottom edges of the screen rectangle,
  // which equal width and height when the rectangle starts at 0, 0.
  Note("YGraph::Init", {}, init.screen.right, init.screen.bottom);
  return graph->Init(&init);
}
void C_shell_services::GraphSetCaption(YGraph* graph, const char* caption) {
  Note("YGraph::SetCaption", caption);
  graph->SetCaption(caption);
}
void C_shell_services::GraphSetFullScreen2D(YGraph* graph) {
  Note("YGraph::SetFullScreen2D");
  graph->SetFullScreen2D();
}
// The drawing, timing and input wrappers accept a null graph and do nothing or return a neutral
// value. The set-up calls, such as GraphInit and GraphSetCaption, and GraphClose use the pointer
// untested and need a live graph.
void C_shell_services::GraphClear(YGraph* graph, uint32_t colour, float depth, uint32_t flags) {
  Note("YGraph::Clear");
  if (graph) graph->Clear(colour, depth, flags);
}
void C_shell_services::GraphFlip(YGraph* graph) {
  Note("YGraph::Flip");
  if (graph) graph->Flip();
}
void* C_shell_services::GraphGetHWND(YGraph* graph) { return graph ? graph->GetHWND() : nullptr; }
void C_shell_services::GraphSetKeyboardMode(YGraph* graph, int32_t mode) {
  Note("YGraph::SetKeyboardMode", {}, mode);
  graph->SetKeyboardMode(mode);
}
void C_shell_services::GraphSetMouseMode(YGraph* graph, int32_t mode) {
  Note("YGraph::SetMouseMode", {}, mode);
  graph->SetMouseMode(mode);
}
void C_shell_services::GraphAddDirectory(YGraph* graph, const char* folder, int32_t flags) {
  Note("YGraph::AddDirectory", folder);
  graph->AddDirectory(folder, flags);
}
void C_shell_services::GraphSetRenderMode(YGraph* graph, int32_t mode, int32_t value) {
  Note("YGraph::SetRenderMode", {}, mode, value);
  if (graph) graph->SetRenderMode(mode, value);
}
void C_shell_services::GraphClose(YGraph* graph) {
  Note("YGraph::Close");
  graph->Close();
}
void C_shell_services::GraphResetTimer(YGraph* graph) {
  Note("YGraph::ResetTimer");
  if (graph) graph->ResetTimer();
}
bool C_shell_services::GraphProcessMessages(YGraph* graph) {
  Note("YGraph::ProcessMessages");
  // A null graph gives false, which the caller cannot tell from ProcessMessages itself returning
  // false.
  return graph && graph->ProcessMessages();
}
void C_shell_services::GraphUpdateMedia(YGraph* graph) {
  Note("YGraph::UpdateMedia");
  if (graph) graph->UpdateMedia();
}
void C_shell_services::GraphReadInput(YGraph* graph) {
  Note("YGraph::ReadInput");
  if (graph) graph->ReadInput();
}
int32_t C_shell_services::GraphGetKey(YGraph* graph) {
  Note("YGraph::GetKey");
  return graph ? graph->GetKey() : 0;
}
int32_t C_shell_services::GraphGetTimeDelta(YGraph* graph, int32_t min_ms, int32_t max_ms) {
  Note("YGraph::GetTimeDelta", {}, min_ms, max_ms);
  // Without a graph there is no clock to ask, so the smallest permitted step is returned: limits
  // of 1 and 100 give 1. Game time then still moves by a value within the caller's limits.
  return graph ? graph->GetTimeDelta(min_ms, max_ms) : min_ms;
}
uint32_t C_shell_services::GraphGetShiftState(YGraph* graph, int32_t reserved) {
  Note("YGraph::GetShiftState");
  return graph ? graph->GetShiftState(reserved) : 0;
}
int32_t C_shell_services::GraphGetCharForShift(YGraph* graph, int32_t key, uint32_t shift) {
  Note("YGraph::GetCharForShift", {}, key, shift);
  return graph ? graph->GetCharForShift(key, shift) : 0;
}

// ---- sound driver ----

YSnd_driver* C_shell_services::SndGetDriver() {
  Note("YSndGetDriver");
  return YSndGetDriver();
}
int32_t C_shell_services::SndInit(YSnd_driver* driver, void* window, uint32_t frequency,
                                  uint32_t channels, uint32_t bits, uint32_t flags) {
  // Channels and bits are passed to the driver but not noted, since a note has room for two
  // numbers.
  Note("YSnd_driver::Init", {}, frequency, flags);
  return driver->Init(window, frequency, channels, bits, flags);
}
void C_shell_services::SndRelease(YSnd_driver* driver) {
  Note("YSnd_driver::Release");
  driver->Release();
}

// ---- 3D driver, scene and frames ----

Y3D_driver* C_shell_services::Y3dGetDriver() {
  Note("Y3DGetDriver");
  return Y3DGetDriver();
}
int32_t C_shell_services::Y3dInit(Y3D_driver* driver, uint32_t flags) {
  Note("Y3D_driver::Init", {}, flags);
  return driver->Init(flags);
}
void C_shell_services::Y3dSetState(Y3D_driver* driver, uint32_t state, uint32_t value) {
  Note("Y3D_driver::SetState", {}, state, value);
  // The driver takes the state value wrapped in Y3D_arg, so this wrapper's callers can pass a
  // plain 32-bit number.
  driver->SetState(state, Y3D_arg(value));
}
void C_shell_services::Y3dRelease(Y3D_driver* driver) {
  Note("Y3D_driver::Release");
  driver->Release();
}
void C_shell_services::SceneSetCallback(Y3D_scene* scene, SceneCallbackFn callback, uint32_t mask) {
  Note("Y3D_scene::SetCallback", {}, mask);
  if (scene) scene->SetCallback(callback, mask);
}
void C_shell_services::SceneRender(Y3D_scene* scene) {
  Note("Y3D_scene::Render");
  if (scene) scene->Render();
}
// This query and SceneCamera make no note. Null in gives null out, so their results can go
// straight into the wrappers that accept a null frame.
Y3D_frame* C_shell_services::ScenePrimarySector(Y3D_scene* scene) {
  return scene ? scene->GetPrimarySector() : nullptr;
}
Y3D_frame* C_shell_services::SceneCamera(Y3D_scene* scene) {
  return scene ? scene->GetCamera() : nullptr;
}
Y3D_frame* C_shell_services::FrameFindChild(Y3D_frame* parent, const char* name) {
  Note("Y3D_frame::FindChildFrame", name);
  // A null parent gives null and not a crash, so searches can be nested: a missing scene gives no
  // primary sector, and that in turn gives no child.
  return parent ? parent->FindChildFrame(name, Y3DMASK_ANY) : nullptr;
}
void C_shell_services::FrameLinkTo(Y3D_frame* frame, Y3D_frame* parent) {
  // A null parent is accepted, noted as "none" and handed on to LinkTo. The frame itself must
  // exist.
  Note("Y3D_frame::LinkTo", parent ? parent->GetName() : "none");
  frame->LinkTo(parent, 0);
}
void C_shell_services::FrameUpdate(Y3D_frame* frame) {
  Note("Y3D_frame::Update");
  frame->Update();
}
void C_shell_services::FrameRelease(Y3D_frame* frame) {
  // The name is fetched before Release, since this may be the last reference and the frame could
  // be gone afterwards.
  Note("Y3D_frame::Release", frame->GetName());
  frame->Release();
}
void C_shell_services::FrameAddRef(Y3D_frame* frame) {
  Note("Y3D_frame::AddRef", frame->GetName());
  frame->AddRef();
}
const char* C_shell_services::FrameName(const Y3D_frame* frame) {
  // An empty string stands in for a missing frame, so callers can compare or print the result
  // without a null test of their own.
  return frame ? frame->GetName() : "";
}
void C_shell_services::FrameSetName(Y3D_frame* frame, const char* name) {
  Note("Y3D_frame::SetName", name);
  frame->SetName(name);
}
S_matrix C_shell_services::FrameWorldMatrix(Y3D_frame* frame) {
  // A missing frame acts as one that neither moves, turns nor scales: points multiplied by the
  // identity stay where they are.
  return frame ? frame->GetWorldMatrix() : S_matrix::MakeIdentity();
}
S_vector C_shell_services::FrameWorldDir(Y3D_frame* frame) {
  // The fallback is the z axis, which agrees with the identity matrix that FrameWorldMatrix gives
  // for a missing frame. It has length 1, so it can be used as a direction.
  return frame ? frame->GetWorldDir() : S_vector(0, 0, 1);
}
void C_shell_services::SetFramePos(Y3D_frame* frame, const S_vector& pos) {
  Note("SetFramePos");
  ::SetFramePos(frame, pos);
}
void C_shell_services::SetFrameDir(Y3D_frame* frame, const S_vector& dir, const S_vector& up) {
  Note("SetFrameDir");
  ::SetFrameDir(frame, dir, up);
}

// ---- input devices ----

bool C_shell_services::JoyCreateBase(YJoy_base** out, void* instance, void* window) {
  Note("CreateJoyBase");
  return CreateJoyBase(out, instance, window, 0, 0);
}
// The device wrappers from here to JoyBaseRelease use their pointers untested, so call them with a
// base or device that was really created.
int32_t C_shell_services::JoyNumDevices(YJoy_base* base) { return base->GetNumDevices(); }
bool C_shell_services::JoyCreateDevice(YJoy_base* base, YJoy_device** out, int32_t index,
                                       int32_t exclusive) {
  Note("YJoy_base::CreateDevice", {}, index, exclusive);
  return base->CreateDevice(out, index, exclusive);
}
void C_shell_services::JoyDeviceSetCooperativeLevel(YJoy_device* device, int32_t a, int32_t b) {
  Note("YJoy_device::SetCooperativeLevel", {}, a, b);
  device->SetCooperativeLevel(a, b);
}
void C_shell_services::JoyDeviceSetProperty(YJoy_device* device, int32_t property) {
  Note("YJoy_device::SetProperty", {}, property);
  device->SetProperty(property);
}
void C_shell_services::JoyDeviceUpdate(YJoy_device* device, int32_t flags) {
  Note("YJoy_device::Update", {}, flags);
  device->Update(flags);
}
void C_shell_services::JoyDeviceRelease(YJoy_device* device) {
  Note("YJoy_device::Release");
  device->Release();
}
void C_shell_services::JoyBaseRelease(YJoy_base* base) {
  Note("YJoy_base::Release");
  base->Release();
}

// ---- world and mission ----

void C_shell_services::GameInit() {
  Note("C_game::Init");
  // The wrappers that go through g_game directly do not test it. The game object has to exist
  // before them, unlike those that go through Mission().
  g_game->Init();
}
void C_shell_services::GameDone() {
  Note("C_game::Done");
  g_game->Done();
}
void C_shell_services::GameTick(int32_t dt_ms) {
  Note("C_game::Tick", {}, dt_ms);
  g_game->Tick(dt_ms);
}
int32_t C_shell_services::LoadMission(const char* name, uint8_t scene_flag, uint8_t show_loading) {
  Note("C_game::LoadMission", name);
  return g_game->LoadMission(name, scene_flag, show_loading);
}
std::string C_shell_services::MissionLoadFailure() { return LastMissionLoadFailure(); }
void C_shell_services::CloseMission() {
  Note("C_game::CloseMission");
  g_game->CloseMission();
}
void C_shell_services::ClearMissionCounters() {
  Note("ClearMissionCounters");
  // The next number is cleared along with the current one, so no mission number is left over in
  // either field.
  g_game->SetNextMissionNumber(0);
  g_game->SetMissionNumber(0);
}
Y3D_scene* C_shell_services::GameScene() { return g_game->GetScene(); }
int32_t C_shell_services::GetSkipFrames() { return g_game->GetSkipFrames(); }
void C_shell_services::SetSkipFrames(int32_t n) {
  Note("C_game::SetSkipFrames", {}, n);
  g_game->SetSkipFrames(n);
}
bool C_shell_services::DeleteActor(C_actor* actor) {
  Note("C_game::DeleteActor");
  return g_game->DeleteActor(actor);
}
void C_shell_services::AddActor(C_actor* actor, uint8_t temporary) {
  Note("C_game::AddActor", {}, temporary);
  g_game->AddActor(actor, temporary);
}
bool C_shell_services::MissionGameInit() {
  Note("C_mission::GameInit");
  C_mission* m = Mission();
  // The && stops at a missing mission, so false means either that there is none or that GameInit
  // itself returned false. MissionGameDone answers in the same way.
  return m && m->GameInit();
}
bool C_shell_services::MissionGameDone() {
  Note("C_mission::GameDone");
  C_mission* m = Mission();
  return m && m->GameDone();
}
bool C_shell_services::MissionRunning() {
  C_mission* m = Mission();
  return m && m->running;
}
int32_t C_shell_services::MissionEndState() {
  C_mission* m = Mission();
  // Without a mission the result is 0, the same as for a mission whose end_state is 0. Ask
  // MissionRunning as well where the difference matters.
  return m ? m->end_state : 0;
}
void C_shell_services::MissionPauseSounds() {
  Note("C_mission::PauseSounds");
  if (C_mission* m = Mission()) m->PauseSounds();
}
void C_shell_services::MissionResumeSounds(bool resume_streams) {
  Note("C_mission::ResumeSounds", {}, resume_streams);
  if (C_mission* m = Mission()) m->ResumeSounds(resume_streams);
}
void C_shell_services::MissionRefreshPlayers() {
  Note("C_mission::RefreshPlayers");
  if (C_mission* m = Mission()) m->RefreshPlayers();
}
bool C_shell_services::MissionMatchTypedCode(char typed) {
  Note("C_mission::MatchTypedCode", {}, typed);
  C_mission* m = Mission();
  return m && m->MatchTypedCode(typed);
}
// Returns -1 without a mission, 1 for a damaged tree and 0 for any other load result. A 0
// therefore says that the tree was not found damaged, not that kDamaged's counterparts were told
// apart.
int32_t C_shell_services::LoadTree(const char* path, int32_t flag) {
  Note("C_collision_world::LoadTree", path);
  C_mission* m = Mission();
  if (!m) return -1;
  if (m->collision_world.LoadTree(path, flag != 0) != C_collision_world::TreeLoad::kDamaged)
    return 0;
  // The caller receives just a number, so the reason is stored here for the mission loader's
  // failure text before the 1 is returned.
  SetMissionLoadFailure(m->collision_world.LoadError());
  return 1;
}
bool C_shell_services::CityCacheActive() { return g_game->city_cache.IsEnabled(); }
void C_shell_services::CityCacheTick(int32_t dt_ms) {
  Note("C_city_cache::Tick", {}, dt_ms);
  g_game->city_cache.Tick(static_cast<uint32_t>(dt_ms));
}

// ---- input actions, effects, recorder, texts ----

void C_shell_services::ControlsInit(YGraph* graph, YJoy_device* const* devices, int32_t count) {
  // The note has the device count; devices must point to at least that many entries, as the pair
  // is passed on unchecked.
  Note("C_controls::Init", {}, count);
  g_controls.Init(graph, devices, count);
}
void C_shell_services::ControlsUpdate(int32_t flags) {
  Note("C_controls::Update", {}, flags);
  g_controls.Update(flags);
}
void C_shell_services::ControlsZeroValues() {
  Note("C_controls::ZeroValues");
  g_controls.ZeroValues();
}
void C_shell_services::ForceFeedbackResetIds() {
  Note("C_force_feedback::ResetIds");
  // The force feedback object is a member of the game, unlike the global g_controls and
  // g_recorder, so this call needs g_game to exist.
  g_game->force_feedback.ResetIds();
}
// The step comes in by reference, which lets the recorder replace it for the rest of the caller's
// frame. The note holds the value from before the call.
void C_shell_services::RecorderAdvanceTime(int32_t& dt_ms) {
  Note("C_recorder::AdvanceTime", {}, dt_ms);
  g_recorder.AdvanceTime(dt_ms);
}
void C_shell_services::RecorderTick(int32_t dt_ms) {
  Note("C_recorder::Tick", {}, dt_ms);
  g_recorder.Tick(dt_ms);
}
bool C_shell_services::RecorderIsPlaying() { return g_recorder.IsPlaying(); }
void C_shell_services::RecorderSkip() {
  Note("C_recorder::Skip");
  g_recorder.Skip();
}
void C_shell_services::RecorderUnload() {
  Note("C_recorder::Unload");
  g_recorder.Unload();
}
void C_shell_services::LoadConsoleFont() {
  Note("LoadConsoleFont");
  ::LoadConsoleFont();
}
void C_shell_services::FreeConsoleFont() {
  Note("FreeConsoleFont");
  ::FreeConsoleFont();
}
void C_shell_services::DrawDebugLines() {
  Note("DrawDebugLines");
  ::DrawDebugLines();
}
void C_shell_services::ClearDebugLines() {
  Note("ClearDebugLines");
  ::ClearDebugLines();
}
void C_shell_services::DrawTextConsoles() {
  Note("DrawTextConsoles");
  ::DrawTextConsoles();
}
bool C_shell_services::SoundTableLoad(const char* path) {
  Note("C_sound_table::Load", path);
  return g_sound_table.Load(path);
}
void C_shell_services::SoundTableClear() {
  Note("C_sound_table::Clear");
  g_sound_table.Clear();
}

// ---- start-up tables and caches ----

void C_shell_services::ModelCacheAddDir(const char* dir) {
  Note("C_model_cache::AddDir", dir);
  g_model_cache.AddDir(dir);
}
void C_shell_services::SoundCacheAddDir(const char* dir) {
  Note("C_sound_cache::AddDir", dir);
  g_sound_cache.AddDir(dir);
}
void C_shell_services::AnimCacheAddDir(const char* dir) {
  Note("C_anim_cache::AddDir", dir);
  g_anim_cache.AddDir(dir);
}
void C_shell_services::ModelCacheClear() {
  Note("C_model_cache::Clear");
  g_model_cache.Clear();
}
void C_shell_services::SoundCacheClear() {
  Note("C_sound_cache::Clear");
  g_sound_cache.Clear();
}
void C_shell_services::AnimCacheClear() {
  Note("C_anim_cache::Clear");
  g_anim_cache.Clear();
}
void C_shell_services::MotionCacheClear() {
  Note("ClearMotionCache");
  ClearMotionCache();
}
void C_shell_services::LoadTyres() {
  Note("LoadTyres");
  ::LoadTyres();
}
void C_shell_services::BuildSurfaceTable() {
  Note("BuildSurfaceTable");
  ::BuildSurfaceTable();
}
void C_shell_services::LoadCarParticles() {
  Note("LoadCarParticles");
  ::LoadCarParticles();
}
void C_shell_services::FreeTyreTable() {
  Note("FreeTyreTable");
  ::FreeTyreTable();
}
void C_shell_services::ClearSurfaceTable() {
  Note("ClearSurfaceTable");
  ::ClearSurfaceTable();
}
void C_shell_services::FreeCarParticles() {
  Note("FreeCarParticles");
  ::FreeCarParticles();
}
void C_shell_services::LoadScriptPatches(const char* file_name) {
  Note("LoadScriptPatches", file_name);
  ::LoadScriptPatches(file_name);
}
void C_shell_services::FreeScriptPatches() {
  Note("FreeScriptPatches");
  ::FreeScriptPatches();
}
void C_shell_services::BuildAnimIndex() {
  Note("BuildAnimIndex");
  ::BuildAnimIndex();
}
void C_shell_services::FreeAnimIndex() {
  Note("FreeAnimIndex");
  ::FreeAnimIndex();
}
void C_shell_services::SetLanguage(uint16_t code) {
  Note("SetLanguage", {}, code);
  ::SetLanguage(code);
}
void C_shell_services::ShowLogos(const char* name, int32_t width, int32_t height) {
  // The size is noted in whole pixels and converted to float only for the call.
  Note("ShowLogos", name, width, height);
  ::ShowLogos(name, static_cast<float>(width), static_cast<float>(height));
}

// ---- profiles and menus ----

bool C_shell_services::ProfileSelect() {
  Note("ProfileSelect");
  return ::ProfileSelect();
}
bool C_shell_services::ProfileReselect() {
  Note("ProfileReselect");
  return ::ProfileReselect();
}
void C_shell_services::ProfileShutdownFree() {
  Note("C_profile::ShutdownFree");
  g_profile.ShutdownFree();
}
void C_shell_services::ProfileResetGameState() {
  Note("C_profile::ResetGameState");
  g_profile.ResetGameState();
}
bool C_shell_services::ProfileLoadGame() {
  Note("C_profile::LoadGame");
  return g_profile.LoadGame();
}
void C_shell_services::ProfileSetLastStolenCar(C_actor* car) {
  Note("C_profile::SetLastStolenCar");
  g_profile.SetLastStolenCar(car);
}
int32_t C_shell_services::RunMenu(C_menu_screen* screen, uint8_t draw_game, int32_t) {
  // The note keeps the raw draw_game number while RunMenu gets a plain true or false, so 2 is
  // noted as 2 and passed as true. A null screen is noted with an empty name and still passed on.
  Note("RunMenu", screen ? screen->GetName() : "", draw_game);
  return ::RunMenu(screen, draw_game != 0);
}
bool C_shell_services::MenuOpen() { return g_menu_top != nullptr; }
void C_shell_services::MenuDrawControls(int32_t which) {
  Note("C_menu_screen::DrawControls", {}, which);
  // Draws for the menu on top; with no menu open the call does nothing. MenuOpen tests the same
  // pointer.
  if (g_menu_top) g_menu_top->DrawControls(static_cast<uint32_t>(which));
}
void C_shell_services::ScreenOpen(C_menu_screen* screen) {
  Note("C_menu_screen::Open", screen->GetName());
  screen->Open();
}
void C_shell_services::ProgressSet(C_load_progress_screen* screen, float value) {
  // Notes hold whole numbers, so the progress is written in thousandths: 0.25 becomes 250. The
  // cast cuts off any remainder, while the screen gets the exact float.
  Note("C_load_progress_screen::SetPhaseProgress", {}, static_cast<int64_t>(value * 1000.0f));
  screen->SetPhaseProgress(value);
}
void C_shell_services::ProgressDraw(C_load_progress_screen* screen) {
  Note("C_load_progress_screen::DrawFrame");
  screen->DrawFrame();
}
void C_shell_services::RaceManagerCreate() {
  Note("C_race_manager::C_race_manager");
  // The game owns the manager. If one is already there, the new one is built first and the old one
  // destroyed on assignment, so for a moment both exist.
  g_game->race_manager = std::make_unique<C_race_manager>();
}
void C_shell_services::RunRaceMenu() {
  Note("RunRaceMenu");
  ::RunRaceMenu();
}
void C_shell_services::RaceManagerDestroy() {
  Note("C_race_manager::~C_race_manager");
  // Destroys the manager and leaves the pointer null, so a repeated call does nothing. Raw
  // pointers to the manager that were taken earlier are dead after this.
  g_game->race_manager.reset();
}
void C_shell_services::ShowCredits() {
  Note("ShowCredits");
  ::ShowCredits();
}
void C_shell_services::StartFreeRide() {
  Note("StartFreeRide");
  ::StartFreeRide();
}
void C_shell_services::StartFreeRideCar() {
  Note("StartFreeRideCar");
  ::StartFreeRideCar();
}
void C_shell_services::HudSetCinemaMode(bool on) {
  Note("C_hud::SetCinemaMode", {}, on);
  g_hud.SetCinemaMode(on);
}
void C_shell_services::HudTick(int32_t dt_ms) {
  Note("C_hud::Tick", {}, dt_ms);
  // The HUD takes an unsigned step, so a negative one must be raised to 0 first. Without the
  // clamp, -5 would turn into 4294967291 milliseconds. The note still shows the step as it was
  // passed in.
  g_hud.Tick(static_cast<uint32_t>(std::max(dt_ms, 0)));
}
void C_shell_services::HudDraw() {
  Note("C_hud::Draw");
  g_hud.Draw();
}
void C_shell_services::HudSetAmmo(int32_t loaded, int32_t spare) {
  Note("C_hud::SetAmmo", {}, loaded, spare);
  g_hud.SetAmmo(loaded, spare);
}
void C_shell_services::HudSetHealth(int32_t percent) {
  Note("C_hud::SetHealth", {}, percent);
  g_hud.SetHealth(percent);
}
void C_shell_services::HudAddMapMark(C_actor* actor, int32_t colour) {
  Note("C_hud::AddMapMark", {}, colour);
  g_hud.AddMapMark(actor, colour);
}

// ---- actors carried across a mission change ----

void C_shell_services::VehicleRemovePartObjects(C_car* car) {
  // The remove and add wrappers for part and frame objects keep no record of what was called last,
  // so pairing them is up to the caller. The vehicle is a member of the car, so the car must
  // exist.
  Note("C_vehicle::RemovePartObjects");
  car->vehicle.RemovePartObjects();
}
void C_shell_services::VehicleRemoveFrameObjects(C_car* car) {
  Note("C_vehicle::RemoveFrameObjects");
  car->vehicle.RemoveFrameObjects();
}
void C_shell_services::VehicleAddPartObjects(C_car* car) {
  Note("C_vehicle::AddPartObjects");
  car->vehicle.AddPartObjects();
}
void C_shell_services::VehicleAddFrameObjects(C_car* car) {
  Note("C_vehicle::AddFrameObjects");
  car->vehicle.AddFrameObjects();
}
void C_shell_services::VehicleSetSoundsOn(C_car* car, bool on) {
  Note("C_vehicle::SetSoundsOn", {}, on);
  car->vehicle.SetSoundsOn(on);
}
void C_shell_services::VehicleUnregisterSounds(C_car* car) {
  Note("C_vehicle::UnregisterSounds");
  car->vehicle.UnregisterSounds();
}
void C_shell_services::VehicleRegisterSounds(C_car* car) {
  Note("C_vehicle::RegisterSounds");
  car->vehicle.RegisterSounds();
}
void C_shell_services::VehicleSyncToFrame(C_car* car, uint32_t flags) {
  Note("C_vehicle::SyncToFrame", {}, flags);
  car->vehicle.SyncToFrame(flags);
}
void C_shell_services::VehicleSettle(C_car* car, int32_t ms) {
  Note("C_vehicle::Settle", {}, ms);
  car->vehicle.Settle(ms);
}
void C_shell_services::CarReset(C_car* car, int32_t flags) {
  Note("C_car::Reset", {}, flags);
  car->Reset(flags);
}
void C_shell_services::CarAfterPlacement(C_car* car) {
  Note("C_car::AfterPlacement");
  car->AfterPlacement();
}
void C_shell_services::CarSetSeatOccupant(C_car* car, C_human* human, int32_t seat) {
  // A null human is passed on to the car and noted as "none"; the seat number tells which seat was
  // meant in either case.
  Note("C_car::SetSeatOccupant", human ? "human" : "none", seat);
  car->SetSeatOccupant(human, seat, 0);
}
// A speed of 12.5 is noted as 1250, with anything below a hundredth cut off. The car itself gets
// the unrounded speed, and refresh reaches it as 1 or 0.
void C_shell_services::CarSetSpeed(C_car* car, float speed, bool refresh) {
  // Hundredths of m/s in the note, so a log compares exactly.
  Note("C_car::SetSpeed", {}, static_cast<int64_t>(speed * 100.0f), refresh);
  car->SetSpeed(speed, refresh ? 1 : 0);
}
void C_shell_services::HumanRemoveCollisionVolumes(C_human* human, bool skip_flagged) {
  Note("C_human::RemoveCollisionVolumes", {}, skip_flagged);
  human->RemoveCollisionVolumes(skip_flagged);
}
void C_shell_services::HumanInsertCollisionVolumes(C_human* human, bool all) {
  Note("C_human::InsertCollisionVolumes", {}, all);
  human->InsertCollisionVolumes(all);
}
void C_shell_services::HumanUpdateWeaponModel(C_human* human) {
  Note("C_human::UpdateWeaponModel");
  human->UpdateWeaponModel();
}
void C_shell_services::HumanResetAnimPlayer(C_human* human) {
  Note("C_anim_player::Reset");
  human->anim.anim_player.Reset();
}
void C_shell_services::HumanClearTrail(C_human* human) {
  Note("S_position_trail::Clear");
  human->trail.Clear();
}
void C_shell_services::HumanBindTracker(C_human* human) {
  Note("S_waypoint_tracker::Bind");
  // The tracker is a member of the same human it is bound to, so both have the same lifetime.
  human->tracker.Bind(human);
}
void C_shell_services::PlayerRegisterVisuals(C_player* player, Y3D_frame* frame) {
  Note("C_player::RegisterVisuals");
  // The note says RegisterVisuals but the method called is AddFadeVisuals; search for both names
  // when following this call.
  player->AddFadeVisuals(frame);
}
void C_shell_services::PlayerUpdateHudFlags(C_player* player) {
  Note("C_player::UpdateHudFlags");
  player->UpdateHudFlags();
}
void C_shell_services::PlayerLockControls(C_player* player, bool lock) {
  Note("C_player::LockControls", {}, lock);
  player->LockControls(lock);
}
void C_shell_services::ActorStoreInitialPose(C_actor* actor) {
  Note("C_actor::StoreInitialPose");
  actor->StoreInitialPose();
}
void C_shell_services::ActorRelease(C_actor* actor) {
  Note("C_actor::Release");
  // Breaks the frame's link to this actor before the release, as the frame can outlive the actor
  // and would keep pointing at it. The comparison matters when the frame has meanwhile been tied
  // to another actor, whose link must stay.
  if (actor->frame && GetFrameActor(actor->frame) == actor) UnlinkFrameActor(actor->frame);
  actor->Release();
}
void C_shell_services::CameraReset() {
  Note("C_game_camera::Reset");
  // The camera is a member of the mission, so without a mission there is nothing to reset and the
  // call is dropped. The other camera wrappers do the same, and a setting made then is not kept
  // for the next mission.
  if (C_mission* m = Mission()) m->camera.Reset();
}
void C_shell_services::CameraSetFrame(Y3D_frame* frame) {
  Note("C_game_camera::SetFrame");
  if (C_mission* m = Mission()) m->camera.SetFrame(frame);
}
void C_shell_services::CameraSetTarget(C_actor* actor) {
  Note("C_game_camera::SetTarget");
  if (C_mission* m = Mission()) m->camera.SetTarget(actor);
}
void C_shell_services::CameraSetCar(C_car* car) {
  Note("C_game_camera::SetCar");
  if (C_mission* m = Mission()) m->camera.SetCar(car);
}
