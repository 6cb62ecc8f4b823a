// C_mission: the runtime of the mission being played.
//
// One object for the program's life: C_game::Init creates it and sets its back
// pointer; GameInit fills it after a mission scene loads, Tick advances it once
// per frame, GameDone empties it again. The actor lists here only point to the
// actors, except registered_actors, which holds the mission's reference.
#pragma once

#include <cstdint>
#include <vector>

#include "game/city/chase_manager.h"
#include "game/city/police_manager.h"
#include "game/human/drop_list.h"
#include "game/objects/debris.h"
#include "game/objects/loose_objects.h"
#include "game/presentation/game_camera.h"
#include "platform/math3d.h"

class C_actor;
class C_crowd;
class C_game;
class C_program;
class Y3D_frame;

// A stored {program, event} target of the mission (time-out, fire, horn, fall).
struct S_stored_event {
  C_program* program = nullptr;
  int32_t event = 0;
};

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
  // Clears every reference that other objects hold to the actor.
  void ForgetActor(C_actor* actor, int32_t flags);
  C_actor* FindActorById(int32_t id) const;

  // ---- sounds paused for the in-game menu ----
  void PauseSounds();
  // The frame loop passes false when the player leaves the mission.
  void ResumeSounds(bool resume_streams);
  // The steering option to every player of the game's actor list.
  void RefreshPlayers();
  // Feeds a typed character to the typed-code matcher; true on a match.
  bool MatchTypedCode(char typed);

  // ---- difference-file programs ----
  // Restarts the last listed program whose name equals the text (ignoring
  // case); false when none.
  bool RestartDiffProgram(const char* name);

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
};
