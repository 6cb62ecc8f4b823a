// C_mission: the runtime of the mission being played.
//
// One object for the program's life: C_game::Init creates it and sets its back
// pointer; GameInit fills it after a mission scene loads, Tick advances it once
// per frame, GameDone empties it again and ReleaseMissionResources frees what
// only a new scene load rebuilds (pools, templates, textures, props).
//
// Ownership: the mission owns every list, the embedded managers and the heap
// records kept in them. Actors belong to the game's actor list; the mission
// holds one reference for each actor in registered_actors, every other actor
// list only points. Engine frames that the mission creates itself (pools,
// templates, pooled sounds and lights, the two props) hold one engine
// reference each; everything else it points to is borrowed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/ai_car_crews.h"
#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/ai_sight_grid.h"
#include "game/ai/hunt_manager.h"
#include "game/city/chase_manager.h"
#include "game/city/police_manager.h"
#include "game/framework/period_timer.h"
#include "game/framework/screen_metrics.h"
#include "game/human/drop_list.h"
#include "game/navigation/collision_world.h"
#include "game/objects/debris.h"
#include "game/objects/loose_objects.h"
#include "game/presentation/game_camera.h"
#include "game/presentation/text_console.h"
#include "game/ui/inventory.h"
#include "game/world/combat_world.h"
#include "game/world/noise_list.h"
#include "game/world/rmorph.h"
#include "game/world/use_area.h"
#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;
class C_car;
class C_crowd;
class C_fire_effect;
class C_game;
class C_grenade;
class C_human;
class C_obstacle_index;
class C_people_index;
class C_program;
class C_rail_car_index;
class C_shell_case;
class C_stone;
class Y3D_frame;
class Y3D_light;
class Y3D_model;
class Y3D_shadow;
class Y3D_sound;
class Y3D_texture;
class Y3D_visual;
class Y3D_volume;
class YGraph_image;
struct S_cache_instance;

// ---- records of the mission's lists ----

// The placement of a frame taken from its place (carried boxes, models put
// onto cars).
struct S_attached_placement {
  Y3D_frame* frame = nullptr;
  Y3D_frame* parent = nullptr;
  S_vector pos{0.0f, 0.0f, 0.0f};
  S_vector dir{0.0f, 0.0f, 1.0f};  // local Z, normalised
};

// A visual whose light level follows the static lighting where its owner stands.
struct S_lit_visual {
  C_actor* owner = nullptr;
  Y3D_frame* visual = nullptr;
  uint16_t flags = 0;  // bit 0: any frame kind, the whole tree below it
  S_vector offset{0.0f, 0.0f, 0.0f};
  float level = 1.0f;
  float target = 1.0f;
  uint32_t sample_time = 0;
};

// An actor whose mode follows the camera's sector.
struct S_auto_hide {
  C_actor* actor = nullptr;
  uint32_t stamp = 0;  // saved_ticks when its mode last changed
};

struct S_traffic_light {
  Y3D_frame* model = nullptr;
  Y3D_frame* red = nullptr;
  Y3D_frame* orange = nullptr;
  Y3D_frame* green = nullptr;
  uint8_t phase_b = 0;  // driven by light_phase_b, else light_phase_a
};

struct S_alarm_or_phone {
  Y3D_frame* frame = nullptr;          // scene model, or none
  S_cache_instance* object = nullptr;  // city-cache object, or none
  uint8_t kind = 0;                    // 0 alarm, 1 phone box
};

// One gunshot handed to the mission (passed by value).
struct S_shot_request {
  C_actor* shooter = nullptr;  // may be none
  S_vector origin{0.0f, 0.0f, 0.0f};
  S_vector segment{0.0f, 0.0f, 1.0f};  // direction times range
  float damage = 0.0f;                 // of the whole shot
  int32_t muzzle_effect = 0;           // effect type; below 1 none
  Y3D_frame* muzzle_frame = nullptr;
  int32_t pellets = 0;  // below 2: one bullet
};

// A bullet in flight.
struct S_flying_shot {
  S_vector origin{0.0f, 0.0f, 0.0f};
  S_vector segment{0.0f, 0.0f, 0.0f};
  float range = 0.0f;
  S_vector position{0.0f, 0.0f, 0.0f};
  float damage = 0.0f;
  C_actor* shooter = nullptr;
  Y3D_frame* breakable_frame = nullptr;
  S_coll_element* static_element = nullptr;
  S_vector hit_point{0.0f, 0.0f, 0.0f};
  S_vector hit_normal{0.0f, 0.0f, 0.0f};
  uint8_t static_hit = 0;
  int32_t impact_sound = -1;
  uint8_t material = 0;
};

struct S_shadow_template {
  Y3D_shadow* shadow = nullptr;  // one engine reference
  std::string name;              // file name after its last backslash
};

// The shadow of one actor frame.
struct S_shadow_record {
  Y3D_frame* frame = nullptr;
  Y3D_shadow* shadow = nullptr;  // one engine reference
  Y3D_frame* standby = nullptr;  // shown while the shadow is off
  uint8_t active = 0;            // the shadow hangs under the frame
  std::string name;              // template name; empty: by index
  int32_t template_index = 0;
  float distance = 0.0f;  // squared distance at the last switch
};

// An effect with a sound started for a glass pane.
struct S_detector_effect {
  int32_t id = -1;
  uint8_t covered = 0;
  S_vector position{0.0f, 0.0f, 0.0f};
  Y3D_sound* sound = nullptr;  // one engine reference, or none
};

struct S_paused_sound {
  Y3D_sound* sound = nullptr;
  float volume = 1.0f;
  uint8_t loop = 0;
  int32_t setting = 0;
  uint32_t position = 0;
};

// A short positional sound that belongs to no actor.
struct S_one_shot_sound {
  Y3D_sound* sound = nullptr;  // one engine reference
  int32_t id = 0;
  float target_volume = 1.0f;
  float rate = 0.0f;  // volume per ms; negative while fading out
  uint8_t fading = 0;
  uint32_t last_position = 0;
};

// One projected mark of the ring.
struct S_mark {
  Y3D_visual* visual = nullptr;  // 'PROJ', one engine reference
  S_coll_volume volume;
  uint8_t volume_in_use = 0;  // the volume is filed in the collision world
  uint8_t growing = 0;
  float growth = 1.0f;
  Y3D_frame* frame = nullptr;
};

// A car's scrape mark: its projector lies on a surface the car rubbed.
struct S_contact_slot {
  Y3D_visual* visual = nullptr;  // 'PROJ', one engine reference
  Y3D_visual* surface = nullptr;
  C_car* car = nullptr;  // none: a free slot
  int32_t uses = 0;      // reuses for new contacts since the slot was taken
};

struct S_light_flash {
  Y3D_light* light = nullptr;  // one engine reference
  int32_t time_left = 0;       // below 1: free
  uint16_t flags = 0;          // bit 0: flicker
};

// A bullet fly-by sound.
struct S_whiz_sound {
  Y3D_sound* sound = nullptr;  // one engine reference
  int32_t ms = -1;             // until it starts; -1 idle
};

inline constexpr uint8_t kMissionBlockVersion = 10;

// A stored {program, event} target of the mission (time-out, fire, horn, fall).
struct S_stored_event {
  C_program* program = nullptr;
  int32_t event = 0;
};

// A scene frame's placement, remembered before a script or an actor first
// moves it, so that the next mission finds the scene as loaded.
struct S_frame_state {
  Y3D_frame* frame = nullptr;
  S_vector pos;
  S_quat rot;
  S_vector scale;
  Y3D_frame* parent = nullptr;
  uint8_t on = 0;
  uint8_t held = 0;  // the record holds a reference while a script keeps the frame unlinked
};

// An event sent to a program when a pedestrian with this model is killed.
struct S_kill_event {
  C_program* program = nullptr;
  int32_t event = 0;
  std::string name;  // model name, at most 31 characters
};

struct S_steering_wheel {
  Y3D_model* model = nullptr;
  C_car* car = nullptr;
  int32_t stage = 0;
  uint8_t formula = 0;  // kind 1 ("FormuleVolant"), else kind 0
};

// The number of a box that has none yet (a delivered or dropped box).
inline constexpr int32_t kBoxNoNumber = 121212;

// A box that characters can carry.
struct S_box {
  Y3D_frame* frame = nullptr;  // one engine reference
  S_use_area area;             // offered while the box can be picked up
  S_coll_volume volume;        // oriented box, with its own matrices
  S_matrix matrix;
  S_matrix inverse;
  int32_t id = kBoxNoNumber;
  uint8_t on_ground = 1;
};

struct S_box_destination {
  Y3D_frame* frame = nullptr;  // one engine reference
  int32_t id = 0;
};

// A music stream of the mission; owns its media object.
struct S_music_stream {
  YGraph_image* stream = nullptr;
  int32_t id = 0;
  uint32_t flags = 0;     // kStreamLoop, kStreamCityMusic
  std::string file_name;  // empty: none
  float volume = 1.0f;    // before the music option is applied
};
enum : uint32_t {
  kStreamLoop = 0x1,
  kStreamCityMusic = 0x2,  // never written into save games
};

struct S_stream_fade {
  int32_t id = 0;
  float start = 0.0f;
  float end = 0.0f;
  int16_t elapsed = 0;
  int16_t duration = 0;
};

struct S_active_speech {
  C_actor* actor = nullptr;
  int32_t slot = 0;
};

struct S_scream_zone {
  Y3D_volume* zone = nullptr;
  uint16_t mask = 0;
};

// Where the race of "RACING_MISSION6_START" writes its result: a variable of
// a program, found again by program and index when the race ends. The program
// may have gone (ForgetProgram clears the target) and its array may have been
// sized anew in the meantime, so no address into it is kept.
struct S_race_result_target {
  C_program* program = nullptr;
  int32_t index = -1;
};

// ---- sizes and values ----
inline constexpr int32_t kStonePoolSize = 32;
inline constexpr int32_t kShellPoolSize = 100;
inline constexpr int32_t kSmallShellPoolSize = 30;
inline constexpr int32_t kBulletHolePoolSize = 100;
inline constexpr int32_t kMarkCount = 100;
inline constexpr int32_t kMarkTextureCount = 10;
inline constexpr int32_t kContactSlotCount = 100;
inline constexpr int32_t kSoundPoolSize = 10;
inline constexpr int32_t kLightFlashCount = 10;
inline constexpr int32_t kWhizSoundCount = 3;
inline constexpr int32_t kShadowTemplateCount = 43;

// Bullets fly at 300 m/s (0.3 m per ms).
inline constexpr float kBulletSpeed = 0.3f;
// Bullet holes and pooled bullet-hole visuals carry this frame name.
inline constexpr char kBulletHoleName[] = "dUra_fiRe";
// Material rows that shots and explosions break or drop.
inline constexpr uint32_t kMaterialChandelier = 24;
inline constexpr uint32_t kMaterialGlass = 41;

// Grenade kinds of ThrowGrenade.
enum : int32_t {
  kGrenadeTimed = 0,
  kGrenadeContact = 1,
  kMolotovTimed = 2,
  kMolotovContact = 3,
};

// end_state values read by the frame loop.
enum : int32_t {
  kEndNone = 0,
  kEndLeave = 1,
  kEndFailedChoice = 2,  // the "gamefailed" screen's result 1276
  kEndReload = 3,
};

// Text ids of the "gamefailed" screen.
inline constexpr uint32_t kTextDrowned = 5980003;
inline constexpr uint32_t kTextDied = 13980002;

// The end_state that a result of the "gamefailed" screen leads to; any other
// result keeps the current one.
int32_t FailedScreenEndState(int32_t result, int32_t current);

// The mask of a scream zone's name: the hexadecimal digits after its first
// "("; 0 without one.
uint16_t ScreamZoneMask(const char* name);

// 1 while ShowCityLife keeps the city life hidden: trains stand still (read
// by the rail and AI code).
extern uint8_t g_city_traffic_on;

// The two mission text consoles.
extern C_text_console g_mission_consoles[2];

// Loading progress of GameInit, 0..1, on the loading screen when one exists.
void ReportInitProgress(float p);
// Files the sector and every sector below it with the vehicle code.
void RegisterSectorTree(Y3D_frame* frame);
// Loads the motion file of an animation name ("name.ext" -> "name.tck").
void PreloadMotion(const char* name);
// Signal (0) to every actor of the game's actor list.
void StopAllActors();
// The damage a shot of that range still does at a distance: full up to a
// third of the range, falling to nothing at the range, none beyond.
float ShotDamageAt(float damage, float distance, float range);
// Orders shadow records by their squared distance, nearest first.
bool CompareShadowDistance(const S_shadow_record& a, const S_shadow_record& b);
// Distance of p in front of the plane through q with normal n: p.n - q.n.
float PlaneDistance(const S_vector& p, const S_vector& q, const S_vector& n);
// Sets the light level of the frame, when it is a lit visual, and of every
// frame below it (mission_lightness.cpp).
void SetVisualTreeLevel(Y3D_frame* frame, float level);

class C_mission {
public:
  C_mission();
  ~C_mission();
  C_mission(const C_mission&) = delete;
  C_mission& operator=(const C_mission&) = delete;

  // ---- life of a mission ----
  // False when the mission already runs (nothing changed).
  bool GameInit();
  // False when the mission does not run (nothing changed).
  bool GameDone();
  // Frees the pools, templates, textures and props; only once per build.
  void ReleaseMissionResources();
  void Tick(int32_t dt_ms);
  // Moves every actor into the tick list of its mode.
  void ApplyModeChanges();

  // ---- actor lists ----
  // Registers the actor (its GameInit slot first) into the list of its mode.
  void AddActor(C_actor* actor);
  // The same without the GameInit slot.
  void AddActorNoActivate(C_actor* actor);
  // Mode 2 now; destroyed at the end of the tick.
  void RemoveActorLater(C_actor* actor);
  // Out of every list at once; the caller owns the actor again.
  void RemoveActor(C_actor* actor);
  void DestroyQueuedActor(C_actor* actor);
  // Every registered actor but the player and the player's car ends.
  void DestroyRegisteredActors();
  C_actor* FindActorById(int32_t id) const;

  // ---- script speeches and the sound pause (mission_sound_pause.cpp) ----
  void AddSpeech(C_actor* actor, int32_t slot);
  // Drops every entry of the slot, whoever speaks in it.
  void RemoveSpeech(C_actor* actor, int32_t slot);
  // Stops and drops every speech of the actor.
  void StopSpeechOf(C_actor* actor);
  // Each paused sound holds one engine reference until ResumeSounds.
  void PauseSounds();
  // The frame loop passes false when the player leaves the mission.
  void ResumeSounds(bool resume_streams);
  // Forgets what PauseSounds kept without playing it again.
  void DropPausedSounds();
  // The steering option to every player of the game's actor list.
  void RefreshPlayers();
  // Feeds a typed character to the typed-code matcher (mission_typed_codes.cpp):
  // true while a code is being typed (two characters or more) or one ran.
  bool MatchTypedCode(char typed);
  void RunTypedCodeAction(int32_t action);
  // Pedestrians shown, or the city traffic instead.
  void ShowCityLife(bool show);
  // The film-music list: the id's index, appended when absent; the id at an
  // index (-1 outside the list); every listed stream destroyed.
  int32_t AddFilmMusic(int32_t stream_id);
  int32_t GetFilmMusic(int32_t index) const;
  void StopFilmMusic();

  // ---- forgetting actors, frame states and stored events (mission_forget.cpp) ----
  // Clears every reference that the mission, the other actors and the
  // programs hold to the actor; with keep_scripts the programs' variables
  // are left alone.
  void ForgetActor(C_actor* actor, bool keep_scripts);
  // Drops every stored event and kill event that names the program.
  void ForgetProgram(const C_program* program);
  // The enemies of the tick lists that steer round the volume let go of it
  // (a human takes its volumes out of the collision world).
  void ForgetVolume(const S_coll_volume* volume);
  // The car's scrape projectors leave the scene and go dark; the slots keep
  // their car and surface (mission_contact_effects.cpp).
  void StopCarContactEffects(const C_actor* car);
  // A scrape where the car rubs a scene visual of a scraping surface class.
  void CarContactEffect(C_car* car, Y3D_frame* touched, int32_t surface_class,
                        const S_vector& point, const S_vector& impulse);
  // Three scrapes near the point: the least used of them; else a free slot,
  // else the other car's slot farthest from the camera (beyond 5 m); or -1.
  int32_t FindContactSlot(const C_car* car, const Y3D_visual* surface, const S_vector& point);
  void RefitContactSlots(const C_car* car, Y3D_visual* surface);
  void RememberFrameState(Y3D_frame* frame);
  // The remembered frame's record keeps it alive (one reference) until it is
  // put back, so a script may unlink it; false when the frame has no record.
  bool HoldFrameState(Y3D_frame* frame);
  void ForgetFrameState(Y3D_frame* frame);
  // Drops the records of the frame and of all its descendants.
  void DetachFrameFromList(Y3D_frame* frame);
  // Puts every remembered frame back and empties the list (GameDone).
  void RestoreFrameStates();
  void SetTimeoutEvent(C_program* program, int32_t event) { timeout_event = {program, event}; }
  void SetPlayerFireEvent(C_program* program, int32_t event) { fire_event = {program, event}; }
  void SetPlayerHornEvent(C_program* program, int32_t event) { horn_event = {program, event}; }
  void SetPlayerFallEvent(C_program* program, int32_t event) {
    water_fall_event = {program, event};
  }
  void SendTimeoutEvent();
  void SendStoredEventA();  // the player fires
  void SendHornEvent();
  void SendStoredEventB();  // the player falls into water
  void AddKillEvent(C_program* program, int32_t event, const char* model_name);
  // Sends the event of every record whose name is the path's last part.
  void SendKillEvents(const char* model_path);
  std::vector<S_frame_state> frame_placements;
  std::vector<S_kill_event> kill_events;

  // ---- difference-file programs ----
  // Restarts the last listed program whose name equals the text (ignoring
  // case); false when none.
  bool RestartDiffProgram(const char* name);
  // Removes what the last difference file added (mission_diff.cpp).
  void UndoDiff();
  // Out of the tick lists, forgotten, ended and deleted.
  void EndDiffActor(C_actor* actor);

  // ---- services of the script commands (mission_script_services.cpp; the
  // others live with their service) ----
  // Model frames made by MODEL_CREATE: false for none or a listed frame.
  bool AddCreatedModel(Y3D_frame* frame);
  // False for none or an unlisted frame.
  bool RemoveCreatedModel(Y3D_frame* frame);
  // The script value stacks (mission_value_stacks.cpp); the first push after
  // GameInit empties the three stacks first, a push of none does nothing.
  // Pops read by position; an empty stack leaves out alone.
  void PushFloat(float value);
  void PopFloat(float* out);
  void PushInventory(C_human* human);
  void PopInventory(C_human* human);
  // Sixteen values per push; a pop restores only the five energies.
  void PushCharacter(C_human* human);
  void PopCharacter(C_human* human);
  void ClearInventoryStack();
  void ClearCharacterStack();
  void ClearFloatStack();
  void ApplyStaleStacks();
  // Adds the actor once (none: nothing).
  void AddAutoInvisible(C_actor* actor);
  void SetScriptEnded(bool on) { script_ended = on ? 1 : 0; }
  void SetNightMission(bool on) { night_mission = on ? 1 : 0; }
  void SetWeatherRequest(int32_t count) { weather_request = count; }
  // Requests the race start of the next tick.
  void SetRacingState(bool on) { race6_state = on ? 2 : 0; }
  void SetRaceResultTarget(C_program* program, int32_t index) { race6_result = {program, index}; }
  // Writes the race result into its target when the program still lives and
  // the index is still inside its array; the target is used up either way.
  void WriteRaceResult(float value);
  // Removes what an earlier difference file added and loads "diff\<name>".
  void SaveLoadDiff(const char* name);
  // Takes the pooled shell cases out of the scene (mission_thrown.cpp).
  void HideShellCases();
  // Switches off every mark that belongs to the frame (mission_marks.cpp).
  void HideMarksOf(Y3D_frame* frame);
  // The frame casts a shadow of a template in list 0 (characters) or 1
  // (cars); none when the frame has one in that list already
  // (mission_shadows.cpp). The shadow stays off until the next switch pass.
  Y3D_shadow* AttachFrameEffect(Y3D_frame* frame, int32_t list, int32_t template_index,
                                Y3D_frame* standby, const char* name);
  bool DetachFrameEffect(Y3D_frame* frame, int32_t list);
  void BuildLightCache();
  // A positional one-shot sound made from a sound file: its id, or -1
  // (mission_sounds.cpp).
  int32_t PlaySoundAt(Y3D_frame* parent, const char* file, int32_t type, float x, float y, float z,
                      float near_range, float far_range, float volume, bool fade_in,
                      float fade_rate, int32_t extra);

  // ---- music streams and city music (mission_music.cpp) ----
  // Playing streams fade out (or stop at once when music is almost off).
  void FadeOutAllStreams(int32_t duration_ms);
  // A music stream's id, or -1 with sound switched off or without a media
  // object.
  int32_t CreateStream(uint32_t flags);
  // Opens the file into the stream (an ".ogg" not found is tried as ".mp3");
  // another stream holding the same file goes first. False for no name or
  // no such stream.
  bool OpenStream(const char* file, int32_t id);
  void DestroyStream(int32_t id);
  YGraph_image* FindStream(int32_t id);
  S_music_stream* FindStreamRecord(int32_t id);
  // The stream's own volume only; the caller sets the engine's.
  void SetStreamVolume(int32_t id, float volume);
  void SetStreamLoop(int32_t id, bool loop);
  // The music option times each stream's own volume, after an options change.
  void ApplyMusicVolume();
  // Durations below 1 ms do nothing; above 32767 ms they are cut to it.
  void FadeStream(int32_t id, float start, float end, int32_t duration_ms);
  // The city music fades out; the next zone check may start it again.
  void StopCityMusic();
  void SetCityMusic(bool off);

  // ---- accessors ----
  uint32_t GetTime() const { return time_ms; }
  C_actor* GetPlayer() const { return player; }
  C_game_camera* GetCamera() { return &camera; }
  C_noise_list* GetNoiseEvents() { return &noise; }
  C_police_manager* GetPoliceManager() { return &police; }
  // Fades out, then runs the "gamefailed" screen with the text and takes its
  // end state (drowning, death and the police's arrest).
  void FailedScreenCheck(uint32_t text_id);
  int32_t GetFreerideScore() const { return freeride_score; }
  // Only a player (type 2) or an enemy (type 27) becomes the view actor.
  void SetViewActor(C_actor* actor);

  // ---- services of the mission that the tick, init and done call ----
  // Shots and bullet flight (mission_shots.cpp). FireShot resolves the
  // static hit at once and queues every bullet; always true.
  bool FireShot(S_shot_request request);
  // Moves the queued bullets on; once per tick.
  void UpdateShots(int32_t dt_ms);
  // Unlinks every bullet hole that hangs below the frame, which goes away.
  void StopLinkedSounds(Y3D_frame* frame);
  // Explosions and fire (mission_explosions.cpp).
  void Explosion(C_actor* source, const S_vector* centre, float radius, float strength,
                 bool damage_actors, bool alternative_effect, bool debris, int32_t sound_id);
  // The blast's damage to one actor that static geometry does not shield.
  void BlastActor(C_actor* actor, float squared_distance, const S_vector* centre, float radius,
                  float strength);
  // A pooled stone flies; nothing while the next one still flies.
  void ThrowStone(const S_vector* from, float min_speed, float max_speed);
  void SplashSurfaceEffect(const S_vector* point, int32_t count);
  // A burning spot at the position (relative to the frame when one is given).
  void StartFire(const S_vector* position, Y3D_frame* frame, int32_t duration_ms, float radius,
                 int32_t strength, bool damages);
  // The scorch mark of explosions and fires.
  Y3D_visual* AddBlastMark(const S_vector* centre);
  // A one-shot sound of the sound table at a point of the parent's space (the
  // world's without one), at the table's volume unless one of 0 or more is
  // given: its id, or -1.
  int32_t PlaySoundId(const S_vector& at, int32_t sound_id, float volume = -1.0f,
                      Y3D_frame* parent = nullptr);
  // Shell cases and grenades (mission_thrown.cpp).
  void EjectShellCase(Y3D_frame** ejection_frame, const S_vector* direction, bool second_pool,
                      bool use_direction);
  // A flying grenade or incendiary bottle of a kGrenade*/kMolotov* kind; none
  // when its model cannot be had.
  C_grenade* ThrowGrenade(int32_t kind, const S_vector* position, const S_vector* velocity,
                          bool throw_it, Y3D_frame* model);
  // One-shot sounds (mission_sounds.cpp). The mission takes the caller's
  // reference of the sound frame and starts it; the sound's id.
  int32_t AddOneShotSound(Y3D_frame* sound);
  // Fades the sound out at the rate, or stops it at once; an unknown id does nothing.
  void HoldSound(int32_t id, bool fade_out, float rate);
  void ClearOneShotSounds();
  // Projected marks (mission_marks.cpp): the ring's oldest mark becomes the
  // new one; none for a kind outside 0..9 or without its texture. Fitting
  // changes position and direction in place.
  Y3D_visual* AddMark(S_vector* position, S_vector* direction, float rotation, const S_vector* size,
                      float size_spread, int32_t kind, bool fitted, float factor,
                      bool collision_volume, bool growing, Y3D_frame* frame);
  // The same mark turned by an up vector instead of a roll angle (footprints).
  Y3D_visual* AddOrientedMark(S_vector* position, S_vector* direction, const S_vector* up,
                              const S_vector* size, float size_spread, int32_t kind, bool fitted,
                              float factor, bool collision_volume, bool growing, Y3D_frame* frame);
  // Shadows (mission_shadows.cpp).
  void LoadShadowTemplate(const char* file);
  void ApplyShadowTemplate(S_shadow_record& record);
  // False for an index outside the table or a frame without a record in the list.
  bool SetFrameEffectIndex(Y3D_frame* frame, int32_t list, int32_t template_index);
  // Steering wheels of drivers (mission_steering.cpp): once per model.
  void AttachSteeringWheel(Y3D_model* model, C_car* car, int32_t stage, bool formula);
  void DetachSteeringWheel(Y3D_model* model);
  // Light flashes (mission_light_flashes.cpp).
  void AddLightFlash(const S_vector& position, float range, int32_t duration_ms, uint16_t flags);
  // A city-cache object that a shot or a car knocks over.
  void KnockCityObject(S_coll_element* element, const S_vector& point, const S_vector& velocity,
                       C_actor* actor);
  // Actor services. Bodies that fell out of a car play out their animation
  // on their own player until they lie still (mission_actor_services.cpp):
  // listed once, the index returned.
  int32_t AddAnimatedHuman(C_actor* human);
  void RemoveAnimatedHuman(C_actor* actor);
  void UpdateAnimatedHumans(int32_t dt_ms);
  // Deaths queued by scripts: listed once, the index returned; the tick
  // makes players and enemies among them corpses and empties the queue.
  int32_t QueueDeath(C_actor* human);
  void ProcessPendingCorpses();
  // Every enemy of the tick lists is blocked (hidden when asked) or let go
  // again; other actors are left alone.
  void HideActors(bool block, bool hide);
  // Players and enemies drop their weapon action and place their weapon
  // model anew before a cut-scene.
  void PrepareHumansForCutscene();
  // Presentation services (mission_presentation.cpp). Effects started while
  // a cut-scene plays end together; an id may be listed twice.
  void AddCutsceneEffect(int32_t id);
  void EndEffects();
  void RefreshWeather(bool read, int32_t parameter);
  // A glass pane's effect with its sound, near the camera at detail level 3.
  void AddDetectorEffect(Y3D_frame* frame);
  void ClearDetectorEffects();
  void ShowFreerideScore(bool show);
  // The new free-ride total; shown when the score is.
  void SetPlayerHudValue(int32_t score);
  void StepBlinker();
  // Music streams and city music.
  void UpdateStreamFades(int32_t dt_ms);
  void UpdateLoopingStreams();
  // The zone check of the city music (the tick keeps its 10 s timer).
  void CheckCityMusic();
  void FindCityMusicFrames();
  void DestroyAllStreams();
  // Traffic lights and signs (mission_traffic_lights.cpp).
  void FindTrafficLights();
  // Lamps from the phase counters; absent lamps are skipped.
  void UpdateTrafficLights();
  // Every lamp lit, the list emptied (GameDone).
  void ClearTrafficLights();
  // A broken light drops out of the cycle.
  void ForgetTrafficLight(Y3D_frame* model);
  void FindTrafficSigns();
  // Carried boxes and delivery points (mission_boxes.cpp). A frame already
  // registered only takes the number when it had none.
  void AddBox(Y3D_frame* frame, int32_t id);
  void RemoveBox(Y3D_frame* frame);
  // Offers every free, uncovered, numbered box to the player.
  void RefreshBoxAreas();
  // The frame's index; a frame already listed keeps its number.
  int32_t AddBoxDestination(Y3D_frame* frame, int32_t id);
  // Picking the box up offers its delivery place: the box's number, or -1
  // (not carrying, no record, no delivery place for it).
  int32_t SelectBoxDestination(bool carrying, Y3D_frame* box_frame);
  void RefreshCarriedDestination();
  void RememberPlacement(Y3D_frame* frame);
  void ForgetPlacement(Y3D_frame* frame);
  void RestorePlacement(Y3D_frame* frame);
  // The remembered place in the world; false without a record.
  bool GetPlacementPos(Y3D_frame* frame, S_vector* out);
  void PutBoxAt(Y3D_frame* box_frame, Y3D_frame* destination);
  // Where the human goes next: its delivery place while it carries, else the
  // nearest low box of the number.
  Y3D_frame* FindBoxFrame(C_human* human, int32_t id);
  int32_t CountBoxes(int32_t id) const;
  int32_t CountBoxDestinations(int32_t id) const;
  // Boxes of the number riding on the actor (on its frame or below it).
  int32_t CountBoxesOn(const C_actor* actor, int32_t id) const;
  // The actor's cargo lies free (on) or rides without collision (off).
  void SetCargoCollision(C_actor* actor, bool on);
  // The first box of the number is put down at the last delivery point of it.
  void MoveBox(int32_t id);
  // Actor lightness (mission_lightness.cpp): a visual of the owner fades
  // toward the static light where the owner stands. The record's index.
  int32_t AddDetailVisual(C_actor* owner, Y3D_frame* visual, uint16_t flags,
                          const S_vector& offset);
  void RemoveDetailVisual(Y3D_frame* visual);
  void UpdateLitVisuals(int32_t dt_ms);
  void ClearDetailVisuals();
  // Light flashes and light cache (mission_light_flashes.cpp).
  void UpdateLightFlashes(int32_t dt_ms);
  // One pass at once, and another at the next tick (camera changes).
  void UpdateLightCache();
  // Each cached light on while the camera is within its reach; the tick's
  // pass every 2023 ms.
  void LightCachePass();
  // Keeps the scene camera's rotation for the tick that puts it back.
  void SaveCameraRotation();
  // Scene markers (mission_markers.cpp).
  void FindRoadblockPoints();
  void FindAlarmsAndPhones();
  void FindTaxiPoints();
  void FindScreamZones();
  // The camera's mask and every player's and enemy's own mask.
  void UpdateScreamZones();
  // The passenger sits alive in a car that the player shares or the player walks.
  bool IsTaxiPassengerValid() const;
  // A model about to break leaves the list.
  void ForgetAlarmOrPhone(Y3D_frame* frame);
  // Whether the frame is one of the listed phone-box or alarm models (an alarm
  // counts too).
  bool IsPhoneFrame(const Y3D_frame* frame) const;
  // Built-in city collision boxes (mission_city_boxes.cpp): only with the
  // city cache; out of the collision grid again at GameDone.
  void CreateCityBoxes();
  // The box at the index of the arrays, in the grid.
  void AddCityBox(int32_t index, const S_vector& pos, const S_vector& axis, float angle_deg,
                  const S_vector& scale);
  void DestroyCityBoxes();
  // The detector that city-cache missions get at GameInit.
  void CreateCityDetector();

  // ---- members, in order (frame_placements and kill_events stand with
  // their services above) ----
  std::vector<Y3D_frame*> shown_frames;     // switched on again by GameDone
  std::vector<Y3D_frame*> released_frames;  // one engine reference each
  std::vector<S_attached_placement> car_models;
  uint8_t running = 0;
  C_game* game = nullptr;
  int32_t end_state = kEndNone;
  C_game_camera camera;
  C_actor* player = nullptr;
  C_actor* view_actor = nullptr;
  std::vector<C_actor*> active_actors;  // tick list 0: mode 0, ticked
  std::vector<C_actor*> idle_actors;    // tick list 1: mode 1
  // The actors near a look-ahead sweep (game/world/obstacle_index.h).
  std::unique_ptr<C_obstacle_index> obstacle_index;
  // The people of tick list 0 by where they stand (game/world/people_index.h).
  std::unique_ptr<C_people_index> people_index;
  // The cars near a train's front (game/rail/rail_car_index.h).
  std::unique_ptr<C_rail_car_index> rail_cars;
  uint8_t modes_changed = 0;
  std::vector<C_actor*> animated_humans;
  std::vector<C_actor*> registered_actors;  // holds the mission's reference
  std::vector<C_actor*> removal_queue;
  std::vector<C_actor*> temporary_actors;
  std::vector<S_lit_visual> lit_visuals;
  int32_t lit_visual_cursor = 0;
  uint8_t actor_lightness_on = 0;
  std::vector<Y3D_light*> light_cache;
  S_countdown_timer light_cache_timer{-1, 2023, 1};  // the light-cache pass; out at 0
  std::vector<S_auto_hide> auto_hide_actors;
  S_period_timer pedestrian_timer;  // the active pedestrian manager, 6000 ms from GameInit
  S_period_timer light_step_timer;  // traffic-light steps, 3000 ms from GameInit
  int32_t light_phase_a = 0, light_phase_b = 0;
  std::vector<S_traffic_light> traffic_lights;
  std::vector<S_roadblock_point> road_blocks;
  std::vector<S_alarm_or_phone> alarms;
  std::vector<S_flying_shot> shots_in_flight;
  std::vector<uint16_t> traffic_signs;  // city-cache model indices
  std::vector<Y3D_frame*> taxi_points;
  C_actor* taxi_passenger = nullptr;
  C_loose_objects loose_objects;
  C_debris debris;
  S_screen_metrics screen_metrics;
  std::vector<S_shadow_template> shadow_templates;
  std::vector<S_shadow_record> player_shadows, car_shadows;
  S_period_timer shadow_timer;     // the shadow pass, 823 ms from GameInit
  uint8_t shadow_list_toggle = 0;  // 1: player_shadows next, 0: car_shadows
  C_rmorph mesh_morph;
  std::vector<S_detector_effect> detector_effects;
  // Scene models broken into glass pieces: hidden for the rest of the mission.
  std::vector<Y3D_frame*> broken_models;
  std::vector<S_paused_sound> paused_sounds;
  std::vector<int32_t> paused_streams;
  std::vector<S_one_shot_sound> one_shot_sounds;
  S_period_timer one_shot_timer;  // the one-shot sound pass, 813 ms from GameInit
  int32_t next_sound_id = 0;
  int32_t fading_sounds = 0;
  std::vector<std::unique_ptr<C_fire_effect>> fires;
  std::array<C_stone*, kStonePoolSize> stone_pool{};
  int32_t next_stone = 0;
  std::array<C_shell_case*, kShellPoolSize> shell_pool{};
  int32_t next_shell = 0;
  std::array<C_shell_case*, kSmallShellPoolSize> shell_pool_small{};
  int32_t next_small_shell = 0;
  std::array<Y3D_visual*, kBulletHolePoolSize> bullet_hole_pool{};
  int32_t next_bullet_hole = 0;
  std::vector<Y3D_visual*> bullet_hole_templates;
  std::array<S_mark, kMarkCount> marks{};
  std::array<Y3D_texture*, kMarkTextureCount> mark_textures{};
  int32_t next_mark = 0;
  int32_t growing_marks = 0;
  C_use_area_list use_areas;
  float player_speed = 0.0f;  // m/s
  S_vector last_player_pos{0.0f, 0.0f, 0.0f};
  C_crowd* crowd = nullptr;
  std::array<Y3D_sound*, kSoundPoolSize> sound_pool{};
  std::array<S_light_flash, kLightFlashCount> light_flashes{};
  std::array<S_whiz_sound, kWhizSoundCount> whiz_sounds{};
  uint8_t failed_request = 0;
  uint8_t clear_diff_request = 0;
  std::vector<Y3D_frame*> diff_frames;
  std::vector<C_actor*> diff_actors;
  std::vector<C_program*> diff_programs;
  // Difference programs taken away while one of their own commands ran;
  // freed by the next UndoDiff that finds them idle.
  std::vector<std::unique_ptr<C_program>> diff_retired;
  uint32_t time_ms = 0;
  uint32_t saved_ticks = 0;
  uint32_t ticks = 0;
  C_chase_manager chase;
  C_noise_list noise;
  uint8_t night_mission = 0;
  S_stored_event timeout_event, fire_event, horn_event, water_fall_event;
  std::vector<S_steering_wheel> steering_wheels;
  float wheel_anim_length[2] = {0.0f, 0.0f};
  C_drop_list drops;
  C_police_manager police;
  uint8_t stacks_stale = 0;
  std::vector<std::unique_ptr<C_inventory>> inventory_stack;  // bottom first
  std::vector<uint32_t> character_stack;                      // bottom first
  std::vector<float> float_stack;                             // bottom first
  std::vector<std::unique_ptr<S_box>> boxes;                  // the area's address stays put
  std::vector<S_box_destination> box_destinations;
  S_use_area destination_area;
  uint8_t mission_done = 0;
  int32_t race6_state = 0;  // 2 requested, 10 done
  S_race_result_target race6_result;
  std::vector<C_actor*> pending_corpses;
  char typed_chars[32] = {};
  uint32_t flags = 0;
  std::vector<S_music_stream> music_streams;
  std::vector<S_stream_fade> stream_fades;
  int32_t next_stream_id = 0;
  std::vector<S_active_speech> active_speech;
  std::vector<int32_t> effects_to_end;
  uint8_t anim_preload = 0;
  std::vector<Y3D_volume*> city_music_frames;
  S_countdown_timer city_music_timer{-1, 10000, 0};  // the zone check of the city music
  Y3D_frame* current_city_zone = nullptr;
  int32_t current_city_stream = -1;
  int32_t previous_city_stream = -1;
  uint8_t city_music_off = 0;
  std::vector<int32_t> film_music;
  int32_t death_countdown = 7000;
  std::array<S_contact_slot, kContactSlotCount> contact_slots{};
  std::vector<S_scream_zone> scream_zones;
  uint16_t scream_mask = 1;
  S_countdown_timer scream_timer{-1, 513, 0};  // the scream-zone pass
  uint8_t weather_on = 0;
  int32_t weather_count = 0;
  int32_t weather_request = -1;
  uint8_t fresh_load = 0;
  uint8_t resources_built = 0;
  uint8_t score_shown = 0;
  int32_t freeride_score = 0;
  // A person killed by the player pays kill_value onto the score while
  // pay_kills is set.
  uint8_t pay_kills = 0;
  int32_t kill_value = 0;
  uint8_t camera_rot_saved = 0;
  S_quat saved_camera_rot{1.0f, 0.0f, 0.0f, 0.0f};
  Y3D_frame* sheet_model = nullptr;  // one engine reference
  Y3D_frame* money_model = nullptr;  // one engine reference
  uint8_t typed_code_state = 0;
  uint8_t script_ended = 0;
  int32_t blink_count = 0;
  int32_t blink_timer = 0;
  uint8_t blink_on = 0;
  std::vector<std::string> name_copies;
  std::vector<std::unique_ptr<S_coll_volume>> city_boxes;
  std::vector<S_matrix> city_box_matrices;
  std::vector<S_matrix> city_box_inverses;
  int32_t city_box_count = 0;
  std::vector<Y3D_frame*> city_box_frames;
  // The mission's AI managers and its collision world: the static elements
  // of its tree and the moving volumes of its actors.
  C_hunt_manager hunts;
  C_ai_group_manager ai_groups;
  C_ai_car_trips car_trips;
  C_ai_car_crews car_crews;
  C_ai_sight_grid sight_grid;  // where the enemies look for people
  C_collision_world collision_world;
  // The services the shots, explosions, fires and marks call: the live ones,
  // or a test's twin.
  C_live_combat_world live_combat{this};
  C_combat_world* combat = &live_combat;

  // ---- save games: the mission block ----
  // The block of a save game written by the mission: clock, mission number,
  // HUD timer, free-ride score, the script value stacks, the music streams
  // with their fades, the car pursuits and the dropped weapons.
  // An upper bound of what SaveState writes.
  int32_t GetSaveSize(bool with_streams) const;
  // False when the car-pursuit block fails.
  bool SaveState(ByteWriter& out, bool with_streams) const;
  // The loader's first look: false unless the version is right; otherwise
  // the game takes the saved mission number. The cursor does not move.
  bool PeekSaveState(const ByteReader& in);
  // False, with the mission's own fields unchanged, when the block is not
  // whole or not of this version.
  bool LoadState(ByteReader& in);
  // Whether a block reads whole, changing nothing: the save-game loader asks
  // before it tears the running mission down.
  static bool CheckSaveState(ByteReader in);

private:
  // Step groups of the tick (mission.cpp), in call order.
  void TickWeatherBuffer();
  void TickFailureScreens(int32_t dt_ms);
  void TickClocks(int32_t dt_ms);
  void TickActors(int32_t dt_ms);
  void TickCamera(int32_t dt_ms);
  void TickPeopleAndObjects(int32_t dt_ms);
  void TickManagers(int32_t dt_ms);
  void TickDetectorsAndZones(int32_t dt_ms);
  void TickSoundsAndLights(int32_t dt_ms);
  void TickFiresAndRaces(int32_t dt_ms);
  void TickEndOfFrame(int32_t dt_ms);
  // Step groups of GameInit (mission_init.cpp), in call order.
  void ReadWeatherAndMuteSound();
  void ResetMissionValues();
  void StartAiManagers();
  void RegisterSectors();
  void ResetClocksAndLists();
  void ResetServices();
  void StartScripts();
  void StartEffects();
  void ResetDiffAndFrames();
  uintptr_t HoldDriverState();
  void SetUpTextConsoles();
  void LoadClustersAndCarTables();
  void ResetSpeechAndWheels();
  void LoadShadowTemplates();
  void FindPlayer();
  void StartCrowdAndDoors();
  void StartActors();
  void BuildTickLists();
  void StartCameraAndMotions();
  void StartWorldObjects();
  void FindSceneMarkers();
  void StartShadows();
  void LoadMarkTextures();
  void LoadProps();
  void StartPlayerAndRace(uintptr_t saved_driver_state);
  void EndScripts();
  void StartCityCache();
  void SetRunning();
  void FixUpScene();
  // Step groups of GameDone (mission_done.cpp), in call order.
  void ResetPresentation();
  void ClearSoundsAndLights();
  void ResetCamera();
  void RemoveTrafficCars();
  void EndPoliceAndStoreCars();
  void EndRace();
  void EndEffectsAndDiff();
  void ClearWheelsLightsAndConsoles();
  void RemoveShadows();
  void EndFiresAndActors();
  void EndSceneActors();
  void EndManagers();
  void TakePoolsOutOfScene();
  void RemoveBoxesAndFrames();
  void ClearCollisionAndMarkers();
  void EndScriptsAndStreams();
  void DeleteMissionActors();
  void PutBackPropsAndWeather();
  // AddMark and AddOrientedMark: with an up vector the mark is turned by it,
  // else by the roll angle.
  Y3D_visual* PlaceMark(S_vector* position, S_vector* direction, const S_vector* up, float rotation,
                        const S_vector* size, float size_spread, int32_t kind, bool fitted,
                        float factor, bool collision_volume, bool growing, Y3D_frame* frame);
  // The rest of the private work.
  void ChooseActivePedestrianManager();
  void UpdateAutoHidden();
  void UpdateOneShotSounds(int32_t dt_ms);
  void ShadowPass();
  void UpdateDetectorEffects();
  void UpdateGrowingMarks(int32_t dt_ms);
  void UpdateSteeringWheels();
  void DestroyRemovalQueue();
  void DropReference(C_actor* actor);
  void BuildPools();
};

// The waiting text on a cleared screen while a mission ends (its end and the
// garage screens).
void ShowMissionWaitingText();
