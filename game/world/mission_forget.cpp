// Keeping references consistent: forgetting actors that go away, the memory of
// scene frame placements, and the stored events of the mission.
#include <algorithm>
#include <cstring>

#include "game/ai/ai_car_crews.h"
#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/framework/actor.h"
#include "game/framework/growable_list.h"
#include "game/framework/kstring.h"
#include "game/framework/profile.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/navigation/ai_clusters.h"
#include "game/objects/bottle.h"
#include "game/objects/box.h"
#include "game/objects/detector.h"
#include "game/objects/dog.h"
#include "game/objects/pumper.h"
#include "game/objects/rigid_body.h"
#include "game/presentation/recorder.h"
#include "game/presentation/speech.h"
#include "game/racing/race_manager.h"
#include "game/rail/elevated_train.h"
#include "game/rail/rail_car_index.h"
#include "game/rail/railway.h"
#include "game/script/program.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/fire_effect.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/obstacle_index.h"
#include "game/world/people_index.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"

namespace {

void ClearIf(S_stored_event& slot, const C_program* program) {
  if (slot.program && slot.program == program) slot = {};
}

void Send(const S_stored_event& slot) {
  if (slot.program) slot.program->SendEvent(slot.event);
}

bool IsBelow(const Y3D_frame* frame, const Y3D_frame* root) {
  for (const Y3D_frame* f = frame; f; f = f->GetParent())
    if (f == root) return true;
  return false;
}

}  // namespace

// Every holder of an actor pointer is cleared here, in this order; a holder
// that a later subsystem adds gets its line in this list.
void C_mission::ForgetActor(C_actor* actor, bool keep_scripts) {
  if (!actor) return;
  obstacle_index->Forget(actor);
  people_index->Forget(actor);
  rail_cars->Forget(actor);
  const bool is_car = AsCar(actor) != nullptr;
  C_program* own_program = GetActorProgram(actor);

  // 1. The other actors: scripts, the enemies' AI, the humans' references,
  // rigid bodies, cars.
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_actor* other = g_actor_list[i];
    if (C_detector* detector = AsDetector(other)) {
      if (!keep_scripts) detector->program.ForgetActor(actor);
    } else if (C_enemy* enemy = AsEnemy(other)) {
      if (!keep_scripts) enemy->C_program::ForgetActor(actor);
      enemy->ForgetActor(actor);
      enemy->obstacles.obstacle_volume = nullptr;
    }
    if (C_human* human = AsHuman(other)) human->ForgetActor(actor);
    if (C_rigid_body* body = AsRigidBody(other)) body->ForgetActor(actor);
    if (C_box* box = AsBox(other)) box->ForgetActor(actor);
    if (C_bottle* thrown = AsBottle(other)) thrown->ForgetActor(actor);
    if (C_car* car = AsCar(other)) car->ForgetActor(actor);
    if (C_traffic_car* traffic = AsTrafficCar(other)) traffic->ForgetActor(actor);
    // ---- dogs: their target and the obstacles of their path
    if (C_dog* dog = AsDog(other)) dog->ForgetActor(actor);
    // ---- end of dogs
    // ---- attendants: the car they serve
    if (C_pumper* pumper = AsPumper(other)) pumper->ForgetActor(actor);
    // ---- end of attendants
  }
  // The mission programs and those of the difference file hold actors too.
  if (!keep_scripts) {
    if (g_game)
      for (C_program* p : g_game->GetPrograms()) p->ForgetActor(actor);
    for (C_program* p : diff_programs) p->ForgetActor(actor);
  }
  // 2. Shots in flight lose their shooter.
  for (S_flying_shot& shot : shots_in_flight)
    if (shot.shooter == actor) shot.shooter = nullptr;
  // 3. The noise list.
  noise.ForgetActor(actor);
  sight_grid.ForgetActor(actor);
  g_profile.ForgetActor(actor);
  // 4. A car: the player forgets it; its scrape marks go dark.
  if (is_car) {
    if (C_player* p = player != actor ? AsPlayer(player) : nullptr) p->ForgetActor(actor);
    StopCarContactEffects(actor);
  }
  // 5. Fires burning on the actor's frame go out with it.
  if (Y3D_frame* frame = actor->GetFrame()) {
    for (size_t i = 0; i < fires.size();) {
      if (fires[i]->frame != frame) {
        ++i;
        continue;
      }
      fires[i]->Stop();
      fires[i] = std::move(fires.back());
      fires.pop_back();
    }
  }
  // 6. The hunts, AI groups, car crews and car trips, the clusters' actor
  // spots; the collision world's query.
  hunts.ForgetActor(actor);
  ai_groups.ForgetActor(actor);
  car_crews.ForgetActor(actor);
  car_trips.ForgetActor(actor);
  g_ai_clusters.ForgetActor(actor);
  collision_world.ForgetActor(actor);
  // 7. The chase cars, their targets and blockers.
  chase.OnActorRemoved(actor);
  // ---- racing: the racers' cars, figures, pass targets and drivers
  if (game && game->race_manager) game->race_manager->ForgetActor(actor);
  // ---- end of racing
  // 8. A human leaves its seat, stops talking and leaves the animated humans.
  if (C_human* human = AsHuman(actor)) {
    C_car* car = AsCar(human->car.vehicle);
    if (car && human->car.seat >= 0) car->SetSeatOccupant(nullptr, human->car.seat, 0);
    ::StopSpeechOf(actor);
    // The body the player could use lies inside the person.
    for (S_use_area& area : human->body.corpse_areas) use_areas.Remove(&area);
  }
  if (C_enemy* enemy = AsEnemy(actor)) enemy->RemoveUseArea();
  ListRemoveAll(animated_humans, actor);
  StopSpeechOf(actor);  // the script speeches the mission lists
  // 9. The frame tag of the hunt code.
  if (actor->GetFrame()) RemoveFrameTag(actor->GetFrame());
  // 10. The mission's own references and its tick lists.
  if (player == actor) player = nullptr;
  if (view_actor == actor) view_actor = nullptr;
  ListRemoveAll(active_actors, actor);
  ListRemoveAll(idle_actors, actor);
  // 11. Stored events and kill events of the actor's program.
  if (own_program) ForgetProgram(own_program);
  // 12. The taxi passenger.
  if (taxi_passenger == actor) taxi_passenger = nullptr;
  // 13. The visuals lit by the actor's place.
  for (size_t i = lit_visuals.size(); i-- > 0;) {
    if (lit_visuals[i].owner != actor) continue;
    lit_visuals[i] = lit_visuals.back();
    lit_visuals.pop_back();
  }
  // 14. The steering wheels of a car's drivers.
  if (is_car) {
    for (size_t i = steering_wheels.size(); i-- > 0;) {
      if (steering_wheels[i].car != actor) continue;
      if (steering_wheels[i].model)
        steering_wheels[i].model->StopAnimation(steering_wheels[i].stage);
      steering_wheels[i] = steering_wheels.back();
      steering_wheels.pop_back();
    }
  }
  // 15. The game camera's target, car, dialog, race cameras and frames.
  camera.ForgetActor(actor);
  // 16. The HUD's map mark, shown car and compass target.
  g_hud.ForgetActor(actor);
  // 17. The police: their list of actors to take away (an exploded car's
  // wreck) and every suspect record that names the actor.
  police.RemoveDisposableActor(actor);
  police.ForgetActor(actor);
  // 18. The recorder's bindings and lists.
  g_recorder.ForgetActor(actor);
  // 19. The list of trains, and a train that had it as the train ahead.
  if (C_railway* train = AsRailway(actor)) {
    std::erase(g_all_trains, train);
    for (C_railway* other : g_all_trains) other->ForgetTrain(train);
  }
  if (actor && actor->type == kActorElevatedTrain)
    for (C_actor* other : g_actor_list)
      if (C_elevated_train* elevated = AsElevatedTrain(other)) elevated->ForgetTrain(actor);
  // 20. The pedestrians' awaited and hitting cars and their heads' look targets.
  ForgetPedestrianActor(actor);
}

void C_mission::ForgetProgram(const C_program* program) {
  if (!program) return;
  ClearIf(timeout_event, program);
  ClearIf(fire_event, program);
  ClearIf(horn_event, program);
  ClearIf(water_fall_event, program);
  if (race6_result.program == program) race6_result = {};
  // Trains of both kinds keep the program of their wagon event.
  for (C_actor* actor : g_actor_list) {
    if (C_elevated_train* elevated = AsElevatedTrain(actor)) elevated->ForgetProgram(program);
    C_railway* train = AsRailway(actor);
    if (train && train->wagon_event_program == program) train->SetWagonEvent(nullptr, 0);
  }
  for (size_t i = kill_events.size(); i-- > 0;) {
    if (kill_events[i].program == program) {
      kill_events[i] = std::move(kill_events.back());
      kill_events.pop_back();
    }
  }
}

void C_mission::ForgetVolume(const S_coll_volume* volume) {
  g_hud.ForgetVolume(volume);
  for (const std::vector<C_actor*>* list : {&active_actors, &idle_actors})
    for (C_actor* a : *list)
      if (C_enemy* enemy = AsEnemy(a); enemy && enemy->obstacles.obstacle_volume == volume)
        enemy->obstacles.obstacle_volume = nullptr;
}

void C_mission::SendTimeoutEvent() { Send(timeout_event); }
void C_mission::SendStoredEventA() { Send(fire_event); }
void C_mission::SendHornEvent() { Send(horn_event); }
void C_mission::SendStoredEventB() { Send(water_fall_event); }

void C_mission::AddKillEvent(C_program* program, int32_t event, const char* model_name) {
  S_kill_event record;
  record.program = program;
  record.event = event;
  record.name = model_name ? model_name : "";
  if (record.name.size() > 31) {
    dbgPrintf("C_mission::AddKillEvent: name cut to 31 characters: %s", record.name.c_str());
    record.name.resize(31);
  }
  kill_events.push_back(std::move(record));
}

void C_mission::SendKillEvents(const char* model_path) {
  if (!model_path) return;
  const char* slash = std::strrchr(model_path, '\\');
  const char* name = slash ? slash + 1 : model_path;
  // A handler may register or forget kill events: walk a copy.
  std::vector<S_kill_event> records = kill_events;
  for (size_t i = records.size(); i-- > 0;) {
    const S_kill_event& r = records[i];
    if (!r.program || !EqualNoCase(r.name.c_str(), name)) continue;
    // Records dropped while sending are not followed.
    bool still_there = std::any_of(kill_events.begin(), kill_events.end(),
                                   [&](const S_kill_event& k) { return k.program == r.program; });
    if (still_there) r.program->SendEvent(r.event);
  }
}

void C_mission::RememberFrameState(Y3D_frame* frame) {
  if (!frame || GetFrameActor(frame)) return;
  for (const S_frame_state& s : frame_placements)
    if (s.frame == frame) return;
  if (!(frame->flags & Y3DFF_QUAT_OK)) SyncFrameMatrix(frame);
  S_frame_state s;
  s.frame = frame;
  s.pos = frame->pos;
  s.rot = frame->rot;
  s.scale = frame->scale;
  s.parent = frame->GetParent();
  s.on = frame->IsOn() ? 1 : 0;
  frame_placements.push_back(s);
}

bool C_mission::HoldFrameState(Y3D_frame* frame) {
  for (S_frame_state& s : frame_placements) {
    if (s.frame != frame) continue;
    if (!s.held) frame->AddRef();
    s.held = 1;
    return true;
  }
  return false;
}

void C_mission::ForgetFrameState(Y3D_frame* frame) {
  for (size_t i = frame_placements.size(); i-- > 0;) {
    if (frame_placements[i].frame == frame) {
      if (frame_placements[i].held) frame->Release();
      frame_placements[i] = frame_placements.back();
      frame_placements.pop_back();
    }
  }
}

void C_mission::DetachFrameFromList(Y3D_frame* frame) {
  if (!frame) return;
  for (size_t i = frame_placements.size(); i-- > 0;) {
    if (IsBelow(frame_placements[i].frame, frame)) {
      if (frame_placements[i].held) frame_placements[i].frame->Release();
      frame_placements[i] = frame_placements.back();
      frame_placements.pop_back();
    }
  }
}

void C_mission::RestoreFrameStates() {
  for (size_t i = frame_placements.size(); i-- > 0;) {
    const S_frame_state& s = frame_placements[i];
    Y3D_frame* f = s.frame;
    f->SetOn(s.on != 0);
    SetFramePos(f, s.pos);
    SetFrameRot(f, s.rot);
    f->SetScale(s.scale);
    f->LinkTo(s.parent, 0);
    f->Update();
    // Linked again: the link holds it now.
    if (s.held) f->Release();
  }
  frame_placements.clear();
}
