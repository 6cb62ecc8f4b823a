/*
 * Holds everything that outlives a single mission: the scene, the graphs, the effects, the mission
 * object, the actors and the objects set aside for reuse. Init builds these parts, Tick advances
 * them once a frame, and Done takes them down so that Init can run again. Actors are tracked
 * twice, in ordered lists and in a flag map that answers membership questions, and both must
 * change together. Parked, held and keyed objects wait in registries of their own until they are
 * taken back or ClearRegistries ends them.
 */
#include "game/world/game.h"

#include "game/framework/growable_list.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/framework/engine_handles.h"
#include "game/framework/kstring.h"
#include "game/framework/resource_cache.h"
#include "game/framework/sound_volume.h"
#include "game/human/player.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/effects.h"
#include "game/presentation/recorder.h"
#include "game/racing/race_manager.h"
#include "game/script/opcodes.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "game/world/city_cache.h"
#include "game/world/mission.h"
#include "game/world/tex_scroll_list.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"

namespace {
C_game g_game_object;

void ReleaseFrameObject(Y3D_frame* frame) {
  if (frame) frame->Release();
}

// The actor list stays in the order of registration: the one removed leaves a
// gap that the later ones close.
bool RemoveKeepingOrder(std::vector<C_actor*>& list, C_actor* actor) {
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] == actor) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

// The model's file name after its last backslash; empty for other frames.
std::string ModelFileName(const Y3D_frame* frame) {
  // The type test must come first, as the cast below holds for models only. "models\lamp.y3d"
  // gives "lamp.y3d", and a name without a backslash is returned whole.
  if (!frame || frame->GetType() != Y3DFRAME_MODEL) return {};
  std::string name = static_cast<const Y3D_model*>(frame)->GetFileName();
  size_t cut = name.find_last_of('\\');
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

void ApplyCameraRange(Y3D_scene* scene, float far_range) {
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  if (!camera) return;
  camera->SetRange(0.05f, far_range);
  camera->Update();
}

void SetDriverState(uint32_t state, float value) {
  if (g_y3d_driver) g_y3d_driver->SetState(state, value);
}

// Frees the frame's cell unless it names another actor (an actor never takes
// a frame that another one owns, so that link is not this actor's to break).
void UnlinkActorFrame(C_actor* actor) {
  Y3D_frame* frame = actor->frame;
  if (!frame) return;
  C_actor* owner = GetFrameActor(frame);
  if (!owner || owner == actor) UnlinkFrameActor(frame);
}

}  // namespace

C_game* g_game = &g_game_object;
// Actors reach the world through g_game, whatever other containers tests make.
static const bool kActorWorldSet = (SetActorWorld(&g_game_object), true);

C_game::C_game() = default;

// Actors go first, while the mission and the scene still exist, and the scene goes last.
C_game::~C_game() {
  // At exit only what the container owns goes; the caches, the recorder and
  // the other globals may already be gone, so Done is the shutdown's call.
  for (size_t i = actors_.size(); i-- > 0;) actors_[i]->Release();
  for (size_t i = programs_.size(); i-- > 0;) delete programs_[i];
  for (size_t i = retired_frames_.size(); i-- > 0;) retired_frames_[i]->Release();
  delete tex_scrolls_;
  delete walk_graph_;
  delete road_graph_;
  delete effects_;
  delete mission_;
  if (scene_) scene_->Release();
  // Another container may have become the actors' world since, and its link must stay.
  if (ActorWorld() == this) SetActorWorld(nullptr);
}

// ---- life ----

void C_game::Init() {
  // The scene marks the game as initialised, so a second call does nothing. Done sets it back to
  // null, which lets Init build everything anew.
  if (scene_) return;
  Y3D_frame* scene =
      g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_SCENE) : Y3DNewFrame(Y3DFRAME_SCENE);
  scene_ = static_cast<Y3D_scene*>(scene);
  if (!tex_scrolls_) tex_scrolls_ = new C_tex_scroll_list;
  if (!walk_graph_) walk_graph_ = new C_walk_graph;
  if (!road_graph_) road_graph_ = new C_road_graph;
  if (!effects_) effects_ = new C_effects;
  effects_->SetScene(scene_);
  fades_.clear();
  if (!mission_) {
    mission_ = new C_mission;
    mission_->game = this;
  }
}

void C_game::Done() {
  g_sound_cache.Clear();
  g_model_cache.Clear();
  g_anim_cache.Clear();
  // Has to come before the deletes below, while the mission, the scene and the graphs are still
  // there.
  CloseMission();
  delete tex_scrolls_;
  // Each pointer is cleared after its delete, so the destructor finds nothing to free twice and
  // Init sees that the part is absent.
  tex_scrolls_ = nullptr;
  delete walk_graph_;
  walk_graph_ = nullptr;
  delete road_graph_;
  road_graph_ = nullptr;
  delete effects_;
  effects_ = nullptr;
  // A mission that was never closed (a save game loaded before any mission
  // ran) may still hold stream images.
  if (mission_) mission_->DestroyAllStreams();
  delete mission_;
  mission_ = nullptr;
  if (scene_) scene_->Release();
  scene_ = nullptr;
  mission_name_.clear();
}

void C_game::Tick(int32_t dt_ms) {
  if (volume_restore_pending_ && frames_not_presented_ < 1) {
    volume_restore_pending_ = 0;
    RestoreSoundVolume();
  }
  if (tex_scrolls_) tex_scrolls_->Tick(dt_ms);
  if (scene_) scene_->Tick(dt_ms);
  if (g_y3d_driver) g_y3d_driver->Tick(dt_ms);
  // Walking downwards means that an entry erased during its own tick makes the loop skip no other:
  // the ones that shift have already been ticked.
  for (size_t i = ticked_.size(); i-- > 0;) ticked_[i].object->Tick(dt_ms);
  if (mission_ && mission_->running) mission_->Tick(dt_ms);
  // Fades: an ended fade takes the last entry into its place, which is then
  // advanced in the same frame.
  for (size_t i = 0; i < fades_.size();) {
    S_fade& f = fades_[i];
    f.elapsed_ms += dt_ms;
    // With 250 ms gone of 1000 the visual gets alpha 0.25. The step that reaches or passes the
    // duration falls through and sets exactly 1.
    if (f.elapsed_ms < f.duration_ms) {
      float factor = static_cast<float>(f.elapsed_ms) / static_cast<float>(f.duration_ms);
      f.visual->SetAlpha(std::clamp(factor, 0.0f, 1.0f));
      ++i;
      continue;
    }
    f.visual->SetAlpha(1.0f);
    // Gives back the reference AddFade took. It must happen before the entry is overwritten by the
    // last one.
    f.visual->Release();
    fades_[i] = fades_.back();
    fades_.pop_back();
  }
}

// ---- actors ----

void C_game::AddActor(C_actor* actor, uint8_t temporary) {
  // No reference is added here, yet DeleteActor and the destructor release the actor: the game
  // takes over the caller's reference.
  if (!actor) return;
  uint8_t& flags = actor_flags_[actor];
  // A second registration changes nothing, not even the kind: a permanent actor added again as
  // temporary stays permanent.
  if (flags & kListedActor) return;
  flags |= kListedActor;
  actors_.push_back(actor);
  if (temporary && !(flags & kTemporaryActor)) {
    flags |= kTemporaryActor;
    temporary_.push_back(actor);
  }
}

uint8_t C_game::ActorFlags(const C_actor* actor) const {
  // Uses find because operator[] would create an entry for every actor merely asked about. The
  // pointer serves as a key and is not followed, so an actor already freed can still be looked up.
  auto it = actor_flags_.find(actor);
  return it == actor_flags_.end() ? 0 : it->second;
}

bool C_game::Unlist(C_actor* actor) {
  auto it = actor_flags_.find(actor);
  if (it == actor_flags_.end()) return false;
  // Copied before the erase, which makes the iterator invalid.
  const uint8_t flags = it->second;
  actor_flags_.erase(it);
  if (flags & kTemporaryActor) ListRemove(temporary_, actor);
  return (flags & kListedActor) && RemoveKeepingOrder(actors_, actor);
}

// The actor is not released and its frame stays linked; the game's reference passes back to the
// caller.
bool C_game::RemoveActor(C_actor* actor) { return Unlist(actor); }

bool C_game::IsOnlyInMainList(const C_actor* actor) const {
  const uint8_t flags = ActorFlags(actor);
  return (flags & kListedActor) && !(flags & kTemporaryActor);
}

bool C_game::DeleteActor(C_actor* actor) {
  if (!actor || !(ActorFlags(actor) & kListedActor)) return false;
  // The frame is reached through the actor, so it must be unlinked before Release, which may
  // destroy the actor.
  UnlinkActorFrame(actor);
  Unlist(actor);
  actor->Release();
  return true;
}

void C_game::DeleteAllActors() {
  std::vector<C_actor*> list;
  // The lists are emptied before the first release, so an actor that calls back into the game
  // while dying finds itself unlisted and cannot disturb this loop.
  list.swap(actors_);
  temporary_.clear();
  actor_flags_.clear();
  for (size_t i = list.size(); i-- > 0;) {
    C_actor* actor = list[i];
    UnlinkActorFrame(actor);
    actor->Release();
  }
}

void C_game::DeleteTemporaryActors() {
  std::vector<C_actor*> list;
  list.swap(temporary_);
  for (C_actor* actor : list) {
    auto it = actor_flags_.find(actor);
    // The temporary mark goes first because the list behind it has just been swapped out; Unlist
    // then has no need to search for the actor there.
    if (it != actor_flags_.end()) it->second &= static_cast<uint8_t>(~kTemporaryActor);
  }
  for (size_t i = list.size(); i-- > 0;) {
    C_actor* actor = list[i];
    // Releasing one actor may have removed another from the game. The flag lookup detects that
    // without touching the other actor's memory.
    if (!(ActorFlags(actor) & kListedActor)) continue;
    Unlist(actor);
    UnlinkActorFrame(actor);
    actor->Release();
  }
}

bool C_game::IsPermanentActor(const C_actor* actor) const {
  // Equality, not a bit test: the actor must be listed and carry no other flag.
  return ActorFlags(actor) == kListedActor;
}

C_actor* C_game::FindActorByName(const char* name) const {
  if (!name) return nullptr;
  // Searched from the end, so among equal frame names the actor registered last wins. Unlike the
  // names of programs, case counts here.
  for (size_t i = actors_.size(); i-- > 0;) {
    C_actor* actor = actors_[i];
    if (actor->frame && std::strcmp(actor->frame->GetName(), name) == 0) return actor;
  }
  return nullptr;
}

// ---- ticked objects ----

void C_game::AddTicked(Y3D_frame* object, uint8_t remove_at_mission_end) {
  if (!object) return;
  for (const auto& t : ticked_)
    if (t.object == object) return;
  // Only a model that holds an animation on stage 0 is ticked.
  if (object->GetType() != Y3DFRAME_MODEL || static_cast<Y3D_model*>(object)->HasAnimation(0) == 0)
    return;
  // The frame is borrowed, without a reference, so it has to be taken out with RemoveTicked before
  // it is freed.
  ticked_.push_back({object, remove_at_mission_end});
}

void C_game::RemoveTicked(Y3D_frame* object) {
  for (size_t i = ticked_.size(); i-- > 0;) {
    if (ticked_[i].object == object) {
      ticked_.erase(ticked_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void C_game::PurgeTicked() {
  for (size_t i = 0; i < ticked_.size();) {
    if (ticked_[i].remove_at_mission_end) {
      // The last entry fills the gap and the index stays put, so that entry is examined next. This
      // changes the order, which RemoveTicked preserves.
      ticked_[i] = ticked_.back();
      ticked_.pop_back();
    } else {
      ++i;
    }
  }
}

// ---- programs ----

void C_game::CompileAll() {
  for (size_t i = programs_.size(); i-- > 0;) programs_[i]->Compile();
}

void C_game::ClearPrograms() {
  for (size_t i = programs_.size(); i-- > 0;) programs_[i]->Clear();
}

void C_game::FireNamedEvent(const char* name) {
  if (!name) return;
  // Programs from the difference file come first and replace a game program of the same name for
  // this event.
  if (mission_ && mission_->RestartDiffProgram(name)) {
    dbgPrintf("C_game::FireNamedEvent(%s): a difference-file program ran", name);
    return;
  }
  // One program at most is started: the last in the list whose name matches, ignoring case.
  for (size_t i = programs_.size(); i-- > 0;) {
    // A program without a name is never started by name.
    if (!programs_[i]->name.empty() && EqualNoCase(programs_[i]->GetName(), name)) {
      C_program& program = *programs_[i];
      program.Restart();
      const std::vector<S_command>& commands = program.GetCommands();
      // The range test must come before the commands are indexed, since a program may end past its
      // last one. The log counts from 1, so pc 0 is shown as command 1.
      if (program.pc >= commands.size())
        dbgPrintf("C_game::FireNamedEvent(%s): ran past its last command (%zu)", name,
                  commands.size());
      else if (commands[program.pc].opcode == OP_END)
        dbgPrintf("C_game::FireNamedEvent(%s): ran to END (command %u of %zu)", name,
                  program.pc + 1, commands.size());
      else
        dbgPrintf("C_game::FireNamedEvent(%s): stopped at command %u of %zu", name, program.pc + 1,
                  commands.size());
      return;
    }
  }
  // A mission handles only the events it has programs for: the others go
  // unlogged.
}

// ---- fades ----

S_fade* C_game::AddFade(Y3D_visual* visual, int32_t duration_ms) {
  // A fade shorter than kMinFadeMs is refused with the alpha untouched, so the visual simply stays
  // as it was.
  if (!visual || duration_ms < kMinFadeMs) return nullptr;
  // The list keeps its own reference, so the visual survives until Tick or FinishFades lets go of
  // it.
  visual->AddRef();
  visual->SetAlpha(0.0f);
  fades_.push_back({visual, 0, duration_ms});
  // Points into the vector, so it is good only until the list of fades next changes.
  return &fades_.back();
}

// Jumps each running fade to its end state; merely clearing the list would leave visuals half
// transparent and their references held.
void C_game::FinishFades() {
  for (size_t i = fades_.size(); i-- > 0;) {
    fades_[i].visual->SetAlpha(1.0f);
    fades_[i].visual->Release();
  }
  fades_.clear();
}

// ---- view ----

void C_game::ApplyViewSettings() {
  bool cache = city_cache.IsEnabled();
  // With the city cache on, the view distance is scaled: 200 with a factor of 1.5 gives 300.
  // Because of this test, the settings must be applied again after the cache is loaded or cleared.
  ApplyCameraRange(
      scene_, cache ? options_.view_distance * options_.view_factor_b : options_.view_distance);
  float a = options_.view_factor_a;
  // Without the cache the factor may not fall below 1: 0.7 becomes 1.0, while with the cache it
  // stays 0.7.
  if (!cache && a < 1.0f) a = 1.0f;
  SetDriverState(20, a);
  if (mission_) mission_->RefreshWeather(false, -1);
}

void C_game::ResetViewSettings() {
  ApplyCameraRange(scene_, options_.view_distance);
  SetDriverState(20, 1.0f);
}

// ---- registries ----

namespace {
bool IsPlayerOrPlayerCar(const C_actor* actor, const C_mission* mission) {
  // Storing and holding both refuse these actors, as either would take the player or the car in
  // use out of play.
  if (!mission || !mission->player) return false;
  if (actor == mission->player) return true;
  const C_player* player = AsPlayer(mission->player);
  return player && player->car.vehicle == actor;
}

void ClearSeats(C_car* car) {
  for (int32_t s = car->GetSeatCount(); s-- > 0;) car->SetSeatOccupant(nullptr, s, 0);
}
}  // namespace

bool C_game::StoreActor(C_actor* actor, uint8_t release_frame) {
  if (!actor || !actor->frame || actor->frame->GetType() != Y3DFRAME_MODEL) return false;
  if (IsPlayerOrPlayerCar(actor, mission_)) return false;
  // Parking an actor twice would let it be handed out twice and released twice by ClearRegistries.
  for (const auto& p : parked_)
    if (p.actor == actor) return false;
  if (C_human* human = AsHuman(actor)) {
    human->Deactivate();
  } else if (C_car* car = AsCar(actor)) {
    car->Reset(2);
    ClearSeats(car);
  }
  // Done before parking, so whoever takes the actor later gets it in its initial pose.
  actor->RestoreInitialPose();
  parked_.push_back({actor, actor->frame, ModelFileName(actor->frame), release_frame});
  return true;
}

// A frame already parked, even one parked with its actor, gives its existing index. Taking an
// object moves the last entry into the gap, so an index holds only until the next take.
int32_t C_game::StoreFrame(Y3D_frame* frame) {
  for (size_t i = 0; i < parked_.size(); ++i)
    if (parked_[i].frame == frame) return static_cast<int32_t>(i);
  parked_.push_back({nullptr, frame, ModelFileName(frame), 0});
  return static_cast<int32_t>(parked_.size() - 1);
}

C_actor* C_game::TakeStoredActor(const char* model_name, int32_t type) {
  if (!model_name) return nullptr;
  for (size_t i = parked_.size(); i-- > 0;) {
    C_actor* actor = parked_[i].actor;
    // Both the actor type and the model must match, since different kinds of actor can share a
    // model. The search runs from the end of the list.
    if (!actor || actor->type != type || !EqualNoCase(parked_[i].model_name.c_str(), model_name))
      continue;
    actor->UnlockMode();
    // The order of parked objects does not matter, so the last entry fills the gap. The actor was
    // read beforehand, as this overwrites its entry.
    parked_[i] = std::move(parked_.back());
    parked_.pop_back();
    // Undoes what StoreActor did for each kind: a person is activated again, and a car stands
    // still with its fuel set anew.
    if (C_human* human = AsHuman(actor)) {
      if (C_enemy* enemy = AsEnemy(actor)) enemy->ResetState();
      human->Reactivate();
    } else if (C_car* car = AsCar(actor)) {
      car->SetSpeed(0.0f, 1);
      car->vehicle.SetFuel(car->GetFuelSetting());
    }
    return actor;
  }
  return nullptr;
}

Y3D_frame* C_game::TakeStoredFrame(const char* model_name) {
  if (!model_name) return nullptr;
  for (size_t i = parked_.size(); i-- > 0;) {
    // Entries with an actor are passed over, so a frame is not taken away from the parked actor
    // that uses it.
    if (parked_[i].actor || !EqualNoCase(parked_[i].model_name.c_str(), model_name)) continue;
    Y3D_frame* frame = parked_[i].frame;
    parked_[i] = std::move(parked_.back());
    parked_.pop_back();
    return frame;
  }
  return nullptr;
}

S_keyed_frame* C_game::StoreKeyedFrame(uint32_t key_a, uint32_t key_b, Y3D_frame* frame) {
  // The first frame stored under a pair of keys stays. A caller can compare the frame in the
  // returned entry with its own to see whether it was accepted. The pointer lasts until the
  // registry changes.
  for (size_t i = keyed_.size(); i-- > 0;)
    if (keyed_[i].key_a == key_a && keyed_[i].key_b == key_b) return &keyed_[i];
  keyed_.push_back({key_a, key_b, frame});
  return &keyed_.back();
}

Y3D_frame* C_game::TakeKeyedFrame(uint32_t key_a, uint32_t key_b) {
  for (size_t i = keyed_.size(); i-- > 0;) {
    if (keyed_[i].key_a != key_a || keyed_[i].key_b != key_b) continue;
    Y3D_frame* frame = keyed_[i].frame;
    keyed_[i] = keyed_.back();
    keyed_.pop_back();
    return frame;
  }
  return nullptr;
}

bool C_game::HoldActor(C_actor* actor) {
  if (!actor || IsPlayerOrPlayerCar(actor, mission_) || ListContains(held_, actor)) return false;
  if (C_car* car = AsCar(actor)) {
    ClearSeats(car);
    car->Reset(2);
  }
  actor->RestoreInitialPose();
  // Only the pointer is kept: unlike parked actors, held ones are not released by ClearRegistries,
  // so their references stay with someone else.
  held_.push_back(actor);
  return true;
}

// Ends the actor's part in the game with GameDone, whereas UnholdActor returns it to play. Both
// leave the actor's references alone.
bool C_game::ReleaseHeldActor(C_actor* actor) {
  for (size_t i = held_.size(); i-- > 0;) {
    if (held_[i] != actor) continue;
    actor->GameDone();
    held_[i] = held_.back();
    held_.pop_back();
    return true;
  }
  return false;
}

bool C_game::UnholdActor(C_actor* actor) {
  for (size_t i = held_.size(); i-- > 0;) {
    if (held_[i] != actor) continue;
    if (C_car* car = AsCar(actor)) {
      car->SetSpeed(0.0f, 1);
      car->vehicle.SetFuel(car->GetFuelSetting());
    }
    actor->UnlockMode();
    held_[i] = held_.back();
    held_.pop_back();
    return true;
  }
  return false;
}

void C_game::ClearRegistries() {
  for (size_t i = parked_.size(); i-- > 0;) {
    S_parked_object& p = parked_[i];
    if (p.actor) {
      p.actor->GameDone();
      p.actor->Release();
      // The frame comes from the entry and not from the actor, which the release above may have
      // destroyed. The flag given to StoreActor decides whether it is released here.
      if (p.release_frame) ReleaseFrameObject(p.frame);
    } else {
      ReleaseFrameObject(p.frame);
    }
  }
  parked_.clear();
  // These must be ended while the list is still filled; after the clear the game would no longer
  // know them.
  for (size_t i = held_.size(); i-- > 0;) held_[i]->GameDone();
  held_.clear();
  for (size_t i = keyed_.size(); i-- > 0;) ReleaseFrameObject(keyed_[i].frame);
  keyed_.clear();
}

void C_game::SetWBuffer(bool on) {
  if (g_y3d_driver) g_y3d_driver->SetState(4, on && options_.wbuffer_allowed ? 1 : 0);
}

// ---- the mission-change request ----

namespace {
void CopyMissionName(char (&out)[kMissionNameSize], const char* name) {
  // Leaves room for the terminator: a name that is too long is cut to kMissionNameSize - 1
  // characters, and null gives an empty string.
  size_t n = name ? strnlen(name, kMissionNameSize - 1) : 0;
  if (n) std::memcpy(out, name, n);
  out[n] = '\0';
}
}  // namespace

void S_mission_change::SetNextMission(const char* name) { CopyMissionName(next_mission, name); }
void S_mission_change::SetEntryFrameName(const char* name) {
  CopyMissionName(entry_frame_name, name);
}

// ---- what actors need of the world ----

void C_game::NoteActorModeChange() {
  // Sets just a flag, so any number of mode changes before the mission looks at it count as one.
  if (mission_) mission_->modes_changed = 1;
}

void C_game::RegisterRecordedActor(C_actor* actor, uint32_t size1, uint32_t size2, uint32_t size3) {
  g_recorder.RegisterActor(actor, size1, size2, size3);
}

void C_game::UnregisterRecordedActor(C_actor* actor) { g_recorder.UnregisterActor(actor, false); }

int32_t C_game::RecorderPlayTime() { return static_cast<int32_t>(g_recorder.GetPlayTime()); }

Y3D_anim_set* C_game::RecordedAnim(int32_t index) { return g_recorder.GetAnim(index); }

void C_game::SetRecordedCameraPose(const S_vector& pos, const S_quat& rot) {
  g_recorder.SetCameraPose(pos, rot);
}
