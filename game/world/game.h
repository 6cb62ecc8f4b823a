// C_game: the world container, one static object for the program's life.
//
// It owns the engine scene, the mission runtime, the walk and road graphs, the
// texture-scroll list, the particle effects, the actors of the current mission
// (the actor list owns them; every other list only points), the mission
// programs of the scene object file, the city cache and its fades, the force
// feedback, the race manager while a race runs, the game options and the
// registries of objects kept for reuse. Reached everywhere through g_game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/framework/actor_world.h"
#include "game/presentation/force_feedback.h"
#include "game/world/city_cache.h"
#include "game/world/game_options.h"
#include "platform/math3d.h"

class C_actor;
class C_chunk_file;
class C_effects;
class C_load_progress_screen;
class C_mission;
class C_program;
class C_race_manager;
class C_road_graph;
class C_tex_scroll_list;
class C_walk_graph;
class Y3D_driver;
class Y3D_frame;
class Y3D_scene;
class Y3D_visual;

// An engine object ticked by the game every frame (a model playing a script
// animation); the flag drops it at mission end.
struct S_ticked_object {
  Y3D_frame* object;
  uint8_t remove_at_mission_end;
};

// A running fade-in of a visual. The clocks are 32-bit: a long fade must end.
struct S_fade {
  Y3D_visual* visual;
  int32_t elapsed_ms;
  int32_t duration_ms;
};

// Registry records (see StoreActor and the other registry operations).
struct S_parked_object {
  C_actor* actor;          // null for a parked frame alone
  Y3D_frame* frame;        // the model frame
  std::string model_name;  // the model's file name after its last backslash
  uint8_t release_frame;
};

struct S_keyed_frame {
  uint32_t key_a;
  uint32_t key_b;
  Y3D_frame* frame;
};

// A script's request to leave for another mission (CHANGE_MISSION), which the
// frame loop carries out between two frames, taking the player and the
// player's car along when an entry frame is named.
inline constexpr size_t kMissionNameSize = 32;  // 31 characters and the terminator
struct S_mission_change {
  bool pending = false;
  char next_mission[kMissionNameSize] = {};
  // The frame of the next mission where the carried actor is put; empty: nothing is carried.
  char entry_frame_name[kMissionNameSize] = {};
  // The carried actor: the player's car when he drives, else the player himself.
  C_actor* player_car = nullptr;
  // The player when he sits in player_car, else none.
  C_actor* player = nullptr;
  // Placement of player_car relative to the frame of the program that asked.
  S_vector carried_pos{0.0f, 0.0f, 0.0f};
  S_vector carried_dir{0.0f, 0.0f, 1.0f};
  S_vector carried_up{0.0f, 1.0f, 0.0f};
  // km/h; above 0 the carried car drives on, 0 it is settled, below 0 it keeps what it has.
  float carried_speed = 0.0f;

  // Copy a name into the request, cut to 31 characters.
  void SetNextMission(const char* name);
  void SetEntryFrameName(const char* name);
};

// Fades shorter than this are refused.
inline constexpr int32_t kMinFadeMs = 83;

class C_game : public C_actor_world {
public:
  C_game();
  ~C_game();
  C_game(const C_game&) = delete;
  C_game& operator=(const C_game&) = delete;

  // ---- life ----
  // Makes the scene on the 3D driver of the process (g_y3d_driver; a scene of
  // its own without one).
  void Init();
  void Done();
  void Tick(int32_t dt_ms);

  // ---- missions (mission loading) ----
  // 0 on success, 1 when the scene object file was not read.
  int32_t LoadMission(const char* name, uint8_t scene_flag, uint8_t show_loading_screen);
  void CloseMission();
  // Reads "%s\scene2.bin" of the folder: 0 on success (an empty file
  // included), 1 when a chunk header came short, 3 when the file is missing.
  int32_t LoadScene2(const char* folder);

  // ---- actors ----
  // A new actor of the class of the type number, or null (see the factory).
  C_actor* CreateActor(uint32_t type);
  void AddActor(C_actor* actor, uint8_t temporary);
  bool RemoveActor(C_actor* actor);
  bool DeleteActor(C_actor* actor);
  void DeleteAllActors();
  void DeleteTemporaryActors();
  bool IsPermanentActor(const C_actor* actor) const;
  // Exact, case-sensitive frame name; searched from the last actor.
  C_actor* FindActorByName(const char* name) const;

  // ---- ticked engine objects ----
  void AddTicked(Y3D_frame* object, uint8_t remove_at_mission_end);
  void RemoveTicked(Y3D_frame* object);
  void PurgeTicked();

  // ---- mission programs ----
  void CompileAll();
  void ClearPrograms();
  void FireNamedEvent(const char* name);
  void AddProgram(C_program* program) { programs_.push_back(program); }
  std::vector<C_program*>& GetPrograms() { return programs_; }

  // ---- fades ----
  // Null for a null visual or a duration below kMinFadeMs. The returned entry
  // stays valid until the fade list changes.
  S_fade* AddFade(Y3D_visual* visual, int32_t duration_ms);
  void FinishFades();
  const std::vector<S_fade>& GetFades() const { return fades_; }

  // ---- the loading screen while a scene loads ----
  // The scene loader's progress report (event 8 the scene file, 10000 the
  // game's own steps; phase 0 start, 1 progress, 2 end).
  static void LoadProgressCallback(uint32_t event, float value, uint32_t phase, uintptr_t unused);
  void ReportLoadProgress(uint32_t event, float value, uint32_t phase);
  // The screen the report opened because the load opened none, and the value last drawn.
  C_load_progress_screen* progress_screen = nullptr;
  float progress_last = 0.0f;

  // ---- what actors need of the world ----
  int32_t NewActorId() override { return NextActorId(); }
  Y3D_frame* ActorCurrentSector() override { return current_sector_; }
  Y3D_scene* ActorScene() override { return scene_; }
  void NoteActorModeChange() override;
  void NoteActorMoved(C_actor* actor) override;
  void RegisterRecordedActor(C_actor* actor, uint32_t size1, uint32_t size2,
                             uint32_t size3) override;
  void UnregisterRecordedActor(C_actor* actor) override;
  int32_t RecorderPlayTime() override;
  Y3D_anim_set* RecordedAnim(int32_t index) override;
  void SetRecordedCameraPose(const S_vector& pos, const S_quat& rot) override;
  bool SweepObstacles(C_actor* mover, const S_vector& s, const S_vector& m, float r, float* best,
                      C_actor** hit) override;
  C_actor* ObstacleStandIn() override;

  // ---- options and view ----
  S_game_options& GetOptions() { return options_; }
  void ApplyViewSettings();
  // Render state 4 (the W buffer): 1 when on and the options allow it, else 0.
  void SetWBuffer(bool on);
  void ResetViewSettings();

  // ---- registries ----
  bool StoreActor(C_actor* actor, uint8_t release_frame);
  // In the main actor list and not in the second.
  bool IsOnlyInMainList(const C_actor* actor) const;
  int32_t StoreFrame(Y3D_frame* frame);
  C_actor* TakeStoredActor(const char* model_name, int32_t type);
  Y3D_frame* TakeStoredFrame(const char* model_name);
  // The entry stays valid until the keyed list changes.
  S_keyed_frame* StoreKeyedFrame(uint32_t key_a, uint32_t key_b, Y3D_frame* frame);
  Y3D_frame* TakeKeyedFrame(uint32_t key_a, uint32_t key_b);
  bool HoldActor(C_actor* actor);
  bool ReleaseHeldActor(C_actor* actor);
  bool UnholdActor(C_actor* actor);
  void ClearRegistries();
  const std::vector<S_parked_object>& GetParked() const { return parked_; }
  const std::vector<C_actor*>& GetHeld() const { return held_; }
  const std::vector<S_keyed_frame>& GetKeyed() const { return keyed_; }

  // ---- accessors ----
  std::vector<C_actor*>& GetActors() { return actors_; }
  const std::vector<C_actor*>& GetTemporaryActors() const { return temporary_; }
  C_mission* GetMission() const { return mission_; }
  C_effects* GetEffects() const { return effects_; }
  Y3D_scene* GetScene() const { return scene_; }
  C_walk_graph* GetWalkGraph() const { return walk_graph_; }
  C_road_graph* GetRoadGraph() const { return road_graph_; }
  C_tex_scroll_list* GetTexScrollList() const { return tex_scrolls_; }
  void SetNextMissionNumber(int32_t n) { pending_mission_number_ = n; }
  int32_t GetNextMissionNumber() const { return pending_mission_number_; }
  int32_t GetMissionNumber() const { return mission_number_; }
  void SetMissionNumber(int32_t n) { mission_number_ = n; }
  void CommitMissionNumber() {
    mission_number_ = pending_mission_number_;
    pending_mission_number_ = 0;
  }
  void SetSkipFrames(int32_t n) { frames_not_presented_ = n; }
  int32_t GetSkipFrames() const { return frames_not_presented_; }
  int32_t NextActorId() { return ++actor_id_counter_; }
  int32_t GetActorIdCounter() const { return actor_id_counter_; }
  void SetActorIdCounter(int32_t n) { actor_id_counter_ = n; }
  bool IsMissionLoaded() const { return mission_loaded_ != 0; }
  void SetMissionLoaded(bool on) { mission_loaded_ = on ? 1 : 0; }
  Y3D_frame* GetCurrentSector() const { return current_sector_; }
  void SetCurrentSector(Y3D_frame* sector) { current_sector_ = sector; }
  const std::string& GetMissionName() const { return mission_name_; }
  void SetMissionName(const char* name) { mission_name_ = name ? name : ""; }
  void SetVolumeRestorePending(bool on) { volume_restore_pending_ = on ? 1 : 0; }
  uint32_t scene_word_a = 0, scene_word_b = 0;  // chunk 0xAFFF of the scene object file

  S_mission_change mission_change;
  C_city_cache city_cache;
  C_force_feedback force_feedback;
  // The racing mode's manager: made for the race menu or a script's race,
  // none while no race runs.
  std::unique_ptr<C_race_manager> race_manager;

private:
  int32_t actor_id_counter_ = 0;
  uint8_t mission_loaded_ = 0;
  // A load that failed left the world partly filled: the next close empties
  // it although no mission is loaded.
  uint8_t partial_load_ = 0;
  Y3D_scene* scene_ = nullptr;
  std::vector<S_ticked_object> ticked_;
  C_mission* mission_ = nullptr;
  C_tex_scroll_list* tex_scrolls_ = nullptr;
  C_walk_graph* walk_graph_ = nullptr;
  C_road_graph* road_graph_ = nullptr;
  std::vector<C_actor*> actors_;     // owns the actors
  std::vector<C_actor*> temporary_;  // subset deleted at mission end
  // Which list holds each actor, so that membership costs no search.
  static constexpr uint8_t kListedActor = 1;     // in actors_
  static constexpr uint8_t kTemporaryActor = 2;  // in temporary_
  std::unordered_map<const C_actor*, uint8_t> actor_flags_;
  uint8_t ActorFlags(const C_actor* actor) const;
  // Takes the actor out of both lists; true when it was in actors_.
  bool Unlist(C_actor* actor);
  std::vector<C_program*> programs_;  // owned
  Y3D_frame* current_sector_ = nullptr;
  std::string mission_name_;
  C_effects* effects_ = nullptr;
  int32_t pending_mission_number_ = 0;
  int32_t mission_number_ = 0;
  int32_t frames_not_presented_ = 0;
  uint8_t volume_restore_pending_ = 0;
  std::vector<S_fade> fades_;
  S_game_options options_;
  std::vector<S_parked_object> parked_;
  std::vector<C_actor*> held_;
  std::vector<S_keyed_frame> keyed_;
  // Frames the scene object file took out of the scene, kept until the
  // mission closes because actors or lists may still point to them.
  std::vector<Y3D_frame*> retired_frames_;
};

extern C_game* g_game;

// One actor kind of the factory's table: its type number, the name scripts
// know it by (null: none) and the maker of its class (null: the code that
// needs such an actor constructs it, the factory makes none).
struct S_actor_kind {
  int32_t type;
  const char* script_name;
  C_actor* (*create)();
};
// Every kind number, in ascending order; a new kind is one row there.
std::span<const S_actor_kind> ActorKinds();
// The type of a script name, compared without regard to case; -1 when none.
int32_t FindActorTypeByName(const char* name);
