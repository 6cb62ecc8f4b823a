// C_mission: the runtime of the mission being played.
//
// One object for the program's life: C_game::Init creates it and sets its back
// pointer; GameInit fills it after a mission scene loads, Tick advances it once
// per frame, GameDone empties it again. The actor lists here only point to the
// actors, except registered_actors, which holds the mission's reference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/city/chase_manager.h"
#include "game/city/police_manager.h"
#include "game/framework/use_area.h"
#include "game/human/drop_list.h"
#include "game/objects/debris.h"
#include "game/objects/loose_objects.h"
#include "game/presentation/game_camera.h"
#include "game/ui/inventory.h"
#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;
class C_crowd;
class C_game;
class C_program;
class Y3D_frame;
class Y3D_shadow;
class YGraph_image;

// ---- save games: what the mission block carries ----
// A music stream of the mission; owns its media object.
struct S_music_stream {
  YGraph_image* stream = nullptr;
  int32_t id = 0;
  uint32_t flags = 0;        // kStreamLoop, kStreamCityMusic
  std::string file_name;     // empty: none
  float volume = 1.0f;       // before the music option is applied
};
enum : uint32_t {
  kStreamLoop = 0x1,
  kStreamCityMusic = 0x2,    // never written into save games
};
struct S_stream_fade {
  int32_t id = 0;
  float start = 0.0f;
  float end = 0.0f;
  int16_t elapsed = 0;
  int16_t duration = 0;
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
};

// An event sent to a program when a pedestrian with this model is killed.
struct S_kill_event {
  C_program* program = nullptr;
  int32_t event = 0;
  std::string name;  // model name, at most 31 characters
};


// ---- what the script commands need of the mission (mission_script_services.cpp) ----

// Where the race of RACING_MISSION6_START writes its result: a variable of a
// program, found again by program and index when the race ends. The program
// may have gone (ForgetProgram clears the target) and its array may have been
// sized anew in the meantime, so no address into it is kept.
struct S_race_result_target {
  C_program* program = nullptr;
  int32_t index = -1;
};

// An actor whose mode the mission tick switches with the camera's sector.
struct S_auto_hide {
  C_actor* actor = nullptr;
  uint32_t stamp = 0;
};

// The end state that a result of the "gamefailed" screen leads to: 1275
// leaves, 1276 is the second choice, 1277 and 19 reload; any other result
// keeps the current one.
int32_t FailedScreenEndState(int32_t result, int32_t current);
// Signal (0) to every listed actor, the last first.
void StopAllActors();

class C_mission {
public:
  C_mission();
  ~C_mission();
  C_mission(const C_mission&) = delete;
  C_mission& operator=(const C_mission&) = delete;

  // ---- life of a mission ----
  bool GameInit();
  bool GameDone();
  void ReleaseMissionResources();
  void Tick(int32_t dt_ms);
  void ApplyModeChanges();

  // ---- actor lists ----
  void AddActor(C_actor* actor);
  void AddActorNoActivate(C_actor* actor);
  void RemoveActorLater(C_actor* actor);
  void RemoveActor(C_actor* actor);
  void DestroyQueuedActor(C_actor* actor);
  void DestroyRegisteredActors();
  C_actor* FindActorById(int32_t id) const;

  // ---- sounds paused for the in-game menu ----
  void PauseSounds();
  // The frame loop passes false when the player leaves the mission.
  void ResumeSounds(bool resume_streams);
  // The steering option to every player of the game's actor list.
  void RefreshPlayers();
  // Feeds a typed character to the typed-code matcher; true on a match.
  bool MatchTypedCode(char typed);

  // ---- forgetting actors, frame states and stored events (mission_forget.cpp) ----
  // Clears every reference that the mission, the other actors and the
  // programs hold to the actor; with keep_scripts the programs' variables
  // are left alone.
  void ForgetActor(C_actor* actor, bool keep_scripts);
  // Drops every stored event and kill event that names the program.
  void ForgetProgram(const C_program* program);
  void RememberFrameState(Y3D_frame* frame);
  void ForgetFrameState(Y3D_frame* frame);
  // Drops the records of the frame and of all its descendants.
  void DetachFrameFromList(Y3D_frame* frame);
  // Puts every remembered frame back and empties the list (GameDone).
  void RestoreFrameStates();
  void SetTimeoutEvent(C_program* program, int32_t event) { timeout_event = {program, event}; }
  void SetPlayerFireEvent(C_program* program, int32_t event) { fire_event = {program, event}; }
  void SetPlayerHornEvent(C_program* program, int32_t event) { horn_event = {program, event}; }
  void SetPlayerFallEvent(C_program* program, int32_t event) { water_fall_event = {program, event}; }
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

  // ---- services of the script commands (mission_script_services.cpp; the
  // sound, stream, shadow, mark, light-cache and difference-file ones are
  // least forms until those parts of the mission runtime exist) ----
  // Model frames made by MODEL_CREATE: false for none or a listed frame.
  bool AddCreatedModel(Y3D_frame* frame);
  // False for none or an unlisted frame.
  bool RemoveCreatedModel(Y3D_frame* frame);
  // The float stack of FLOATREG_PUSH and FLOATREG_POP; the first push after
  // GameInit empties the stacks first. An empty stack leaves out alone.
  void PushFloat(float value);
  void PopFloat(float* out);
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
  void HideShellCases();
  void HideMarksOf(Y3D_frame* frame);
  Y3D_shadow* AttachFrameEffect(Y3D_frame* frame, int32_t list, int32_t template_index,
                                Y3D_frame* standby, const char* name);
  bool DetachFrameEffect(Y3D_frame* frame, int32_t list);
  void BuildLightCache();
  // A positional one-shot sound: its id, or -1.
  int32_t PlaySoundAt(Y3D_frame* parent, const char* file, int32_t type, float x, float y, float z,
                      float near_range, float far_range, float volume, bool fade_in, float fade_rate,
                      int32_t extra);
  void FadeOutAllStreams(int32_t duration_ms);
  // A music stream's id, or -1 without a media object.
  int32_t CreateStream(uint32_t flags);
  bool OpenStream(const char* file, int32_t id);
  YGraph_image* FindStream(int32_t id);
  void FadeStream(int32_t id, float start, float end, int32_t duration_ms);
  std::vector<Y3D_frame*> released_frames;  // created models, one engine reference each
  uint8_t stacks_stale = 0;                  // set by GameInit, cleared by the next push
  std::vector<S_auto_hide> auto_hide_actors;
  int32_t race6_state = 0;                   // 2 requested, 10 done
  S_race_result_target race6_result;
  uint8_t anim_preload = 0;
  uint8_t actor_lightness_on = 0;
  int32_t weather_request = -1;

  // ---- accessors ----
  uint32_t GetTime() const { return time_ms; }
  C_actor* GetPlayer() const { return player; }
  C_game_camera* GetCamera() { return &camera; }
  C_police_manager* GetPoliceManager() { return &police; }
  void SetViewActor(C_actor* actor);
  void RefreshWeather(bool refresh, int32_t parameter);

  // ---- members, in order ----
  // The members of the mission runtime that other subsystems use so far; the
  // full set is added here as the mission runtime is built.
  uint8_t running = 0;
  C_game* game = nullptr;
  int32_t end_state = 0;
  C_game_camera camera;
  C_actor* player = nullptr;
  C_actor* view_actor = nullptr;
  std::vector<C_actor*> active_actors;   // tick list 0
  std::vector<C_actor*> idle_actors;     // tick list 1
  uint8_t modes_changed = 0;
  std::vector<C_actor*> animated_humans;
  std::vector<C_actor*> registered_actors;  // holds the mission's reference
  std::vector<C_actor*> removal_queue;
  std::vector<C_actor*> temporary_actors;
  C_actor* taxi_passenger = nullptr;
  C_loose_objects loose_objects;
  C_debris debris;
  C_crowd* crowd = nullptr;
  uint8_t failed_request = 0;
  uint8_t clear_diff_request = 0;
  std::vector<Y3D_frame*> diff_frames;
  std::vector<C_actor*> diff_actors;
  std::vector<C_program*> diff_programs;
  uint32_t time_ms = 0;
  uint32_t saved_ticks = 0;
  uint32_t ticks = 0;
  C_chase_manager chase;
  uint8_t night_mission = 0;
  S_stored_event timeout_event, fire_event, horn_event, water_fall_event;
  C_drop_list drops;
  C_police_manager police;
  uint8_t mission_done = 0;
  uint32_t flags = 0;
  uint8_t fresh_load = 0;
  uint8_t resources_built = 0;
  uint8_t score_shown = 0;
  int32_t freeride_score = 0;
  uint8_t script_ended = 0;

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
  // Members the block carries; their services belong to the runtime.
  std::vector<S_music_stream> music_streams;
  std::vector<S_stream_fade> stream_fades;
  int32_t next_stream_id = 0;
  int32_t current_city_stream = -1;
  int32_t previous_city_stream = -1;
  std::vector<std::unique_ptr<C_inventory>> inventory_stack;  // bottom first
  std::vector<uint32_t> character_stack;                      // bottom first
  std::vector<float> float_stack;                             // bottom first
  C_use_area_list use_areas;
};
