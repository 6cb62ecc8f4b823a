// The ways a car leaves the traffic or joins it: a traffic police car handed
// to the police, a gang car whose crew chases the player who rammed it, a
// traffic car somebody gets into, a driver shot dead at the wheel, and a
// police car handed back to the traffic. In each take-over a new car of the
// same model takes the traffic car's place and motion; the slot lets its own
// car go at the tick's next visit.
#include <algorithm>
#include <cstdio>

#include "game/ai/ai_event.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/car_driver.h"
#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/city/police_manager.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_later.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/anim_table.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/road_graph.h"
#include "game/ui/hud.h"
#include "game/ui/inventory.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_trace.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

// One entry for each gang car that SpawnGangCar sends out. Either crew pointer may be null when
// that member could not be made or the seat was empty.
std::vector<S_traffic_chase> g_traffic_chases;

namespace {

// The hit must be faster than this; exactly 5.0 provokes nobody.
constexpr float kGangProvokeSpeed = 5.0f;
constexpr char kDeadDriverAnim[] = "smrt auto ridic01.Y3D";

C_mission* SpecialMission() { return g_game ? g_game->GetMission() : nullptr; }

S_traffic_slot* SlotOf(const C_car* car) {
  for (size_t i = g_traffic_slots.size(); i-- > 0;)
    if (g_traffic_slots[i]->car == car) return g_traffic_slots[i];
  return nullptr;
}

// Selects the new car's name prefix, the order in which it is set up and whether it is made
// transient.
enum class E_takeover { kPolice, kGang, kReplace };

float RefuelAmount(const C_car& car) {
  S_car_setup setup;
  car.vehicle.GetSetup(setup);
  // A tank of 60 and a random 0.5 give 60 * 0.4 + 0.02 = 24.02; the constant keeps the tank from
  // being empty when the random part is 0.
  return setup.tank_size * (0.8f * RandomFloat()) + 0.02f;
}

void CopyMotion(C_car& from, C_car& to) {
  to.vehicle.SetVelocity(from.vehicle.motion.velocity);
  // The speed is the length of the velocity and so never negative, even if the traffic car was
  // rolling backwards.
  to.vehicle.motion.speed = from.vehicle.motion.velocity.Length();
  to.vehicle.NotifyChange();
  to.vehicle.SetAngularVelocity(from.vehicle.motion.spin);
  to.vehicle.NotifyChange();
}

// Steps 1 to 3 of a take-over: the new car at the traffic car's place, in the
// mission; null when the car, its frame or its model cannot be made.
C_car* MakeTakeOverCar(S_traffic_slot& s, E_takeover kind) {
  C_car* t = s.car;
  Y3D_frame* tf = s.car_frame;
  // Leaves before anything is created; the failure exits further down must release what exists by
  // then.
  if (!t || !tf) return nullptr;
  auto* frame = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  if (!frame) return nullptr;
  std::string model = t->GetModelName();
  for (char& c : model) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  char file[64];
  // A model "Sedan" in colour variant 2 loads "sedan02.y3d".
  std::snprintf(file, sizeof(file), "%s0%u.y3d", model.c_str(), t->colour_variant);
  if (g_model_cache.Load(frame, file, 0, nullptr, nullptr) < 0) {
    frame->Release();
    return nullptr;
  }
  const char* prefix =
      kind == E_takeover::kPolice ? "Police auto" : kind == E_takeover::kGang ? "Kavran car"
                                                                              : "Brevi auto";
  char name[48];
  // The shared counter keeps names apart. It moves on even if the car then fails, which merely
  // leaves a gap in the numbers.
  std::snprintf(name, sizeof(name), "%s%d", prefix, g_traffic_car_counter++);
  frame->SetName(name);
  auto* car = new C_car;
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  const auto place = [&] {
    SetFramePos(frame, tf->GetWorldPos());
    SetFrameRot(frame, tf->rot);
    frame->Update();
  };
  const auto link = [&] {
    if (scene) frame->LinkTo(scene->GetPrimarySector(), 0);
  };
  // Pursuit cars bind their frame first and start from a Reset; a replacement is placed first and
  // then takes over the old car's setup.
  if (kind != E_takeover::kReplace) {
    if (!car->SetFrame(frame)) {
      car->Release();
      frame->Release();
      return nullptr;
    }
    link();
    // The gang car is reset before it is placed, the police car after, so only the police car's
    // Reset sees the final position.
    if (kind == E_takeover::kGang) car->Reset(0);
    place();
    if (kind == E_takeover::kPolice) car->Reset(0);
  } else {
    link();
    place();
    if (!car->SetFrame(frame)) {
      // Here the frame is already linked into the scene and has to be taken out before its
      // release; the failure exit above comes before linking.
      frame->LinkTo(nullptr, 0);
      car->Release();
      frame->Release();
      return nullptr;
    }
    S_car_setup setup;
    // Carries the traffic car's own parameters over, so the player gets the car that was standing
    // there rather than the model's defaults.
    t->vehicle.GetSetup(setup);
    car->vehicle.ApplyParams(setup, 0);
  }
  car->GameInit();
  if (C_mission* mission = SpecialMission()) mission->AddActor(car);
  car->SetOwnsModel(1);
  if (kind != E_takeover::kReplace) car->SetTransient(1);
  return car;
}

// Steps 4 and 5: the motion copied, the slot asked to let its car go.
void FinishTakeOver(S_traffic_slot& s, C_car& car, bool engine) {
  // Runs while the slot still holds its old car, the source of the motion. Callers set the new
  // car's speed to 0 beforehand; doing so afterwards would undo the copy.
  CopyMotion(*s.car, car);
  if (engine) car.vehicle.SetEngineOn(true, true);
  // Also marks the slot as spent: the police and gang searches in this unit pass over it from now
  // on, so one traffic car is not handed over twice.
  s.release_request = 1;
}

}  // namespace

// Held at 0, so one call too many cannot make the count negative and falsify later sums.
void DecTrafficPoliceCount() { g_traffic_police_count = std::max(0, g_traffic_police_count - 1); }
void DecTrafficGangCount() { g_traffic_gang_count = std::max(0, g_traffic_gang_count - 1); }

int32_t SpawnPoliceCar(C_actor* target, std::vector<C_car*>& out, int32_t count, bool ahead_only,
                       C_car* allowed, float max_distance_squared) {
  int32_t made = 0;
  C_mission* mission = SpecialMission();
  // Walks back from the last slot until count cars are made. Found cars are appended to out, whose
  // earlier contents stay.
  for (size_t i = g_traffic_slots.size(); i-- > 0 && count > 0;) {
    S_traffic_slot& s = *g_traffic_slots[i];
    // With allowed given, the search is limited to that car and to cars whose driver is dead.
    if (allowed && s.car != allowed && !(s.car && s.car->riders.driver_dead)) continue;
    if (!s.police || !s.active || !s.car_frame || !s.car || s.release_request) continue;
    // Without a target the tests of distance, direction and sight are all left out.
    if (target) {
      S_vector tp;
      target->GetWorldPos(&tp);
      const S_vector from = s.car->vehicle.motion.position;
      const S_vector to = tp - from;
      if (to.LengthSquared() > max_distance_squared) continue;
      // A negative dot product means that the target lies behind the police car.
      if (ahead_only && to.Dot(s.car->vehicle.motion.axis_forward) < 0.0f) continue;
      // The sight line runs from one end of the car to the target; static geometry in between
      // rules the car out. With no collision world there is no such test.
      const S_vector ref = *s.car->GetEndPoint(true);
      const S_vector dir = tp - ref;
      S_vector hit{0, 0, 0};
      if (C_collision_world* world = CollWorld())
        if (world->TestLineStatic(&ref, &dir, &hit, nullptr, 0)) continue;
    }
    // A road block car of the same model is used first, and a new one is made only if there is
    // none. The reused car needs its mode, sector, place and visibility set here, which
    // MakeTakeOverCar does for a new one.
    C_car* car = TakeRoadBlockCarByModel(s.car->GetModelName());
    if (car) {
      Y3D_frame* f = car->GetFrame();
      car->SetMode(kModeActive);
      if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr; scene && f)
        f->LinkTo(scene->GetPrimarySector(), 0);
      if (f) {
        SetFramePos(f, s.car_frame->GetWorldPos());
        SetFrameRot(f, s.car_frame->rot);
        f->Update();
        f->SetOn(true);
      }
    } else {
      car = MakeTakeOverCar(s, E_takeover::kPolice);
      // A failed car does not use up count, so the search goes on with the next slot.
      if (!car) continue;
    }
    car->SetSpeed(0.0f, 1);
    S_car_setup setup;
    car->vehicle.GetSetup(setup);
    car->vehicle.SetFuel(setup.tank_size);
    FinishTakeOver(s, *car, true);
    // Balanced by DecTrafficPoliceCount, which has to be called when such a car is gone.
    ++g_traffic_police_count;
    out.push_back(car);
    --count;
    ++made;
  }
  if (made && mission) dbgPrintf("SpawnPoliceCar: %d police cars leave the traffic", made);
  return made;
}

void ReportPoliceCarHit(C_car* car, C_actor* hitter, float speed) {
  MissionTrace("ReportPoliceCarHit");
  for (size_t i = g_traffic_slots.size(); i-- > 0;) {
    S_traffic_slot& s = *g_traffic_slots[i];
    // Counts only while the car is still a police car of the traffic; after the hand-over the slot
    // no longer answers for it.
    if (s.car != car || !s.police || s.release_request) continue;
    if (C_mission* mission = SpecialMission())
      mission->GetPoliceManager()->ReportPoliceCarRammed(hitter, car, speed);
    return;
  }
}

void ProvokeGangCar(C_car* car, C_actor* hitter, float speed) {
  MissionTrace("ProvokeGangCar");
  C_mission* mission = SpecialMission();
  C_actor* player = mission ? mission->GetPlayer() : nullptr;
  const C_car* hit_car = AsCar(hitter);
  // The null test matters: without a mission player is null as well, and a missing hitter would
  // otherwise pass for the player.
  const bool by_player =
      (hitter && hitter == player) || (hit_car && hit_car->drive.player_driving);
  for (size_t i = g_traffic_slots.size(); i-- > 0;) {
    S_traffic_slot& s = *g_traffic_slots[i];
    if (s.car != car || !s.gang || !by_player || s.release_request) continue;
    // A slower hit by the player also ends the search, but has no effect.
    if (speed > kGangProvokeSpeed) SpawnGangCar(car, hitter);
    return;
  }
}

namespace {

// A crew member of a gang car: a copy of the slot's figure as an armed
// enemy seated at once; null when it cannot be made.
C_enemy* MakeGangMember(Y3D_frame* figure, const char* name, C_car& car, int32_t seat,
                        int32_t group, C_actor* target) {
  C_mission* mission = SpecialMission();
  // The figure may be missing, as SpawnGangCar passes the driver's model unchecked; the gang car
  // then goes without that member.
  if (!figure || !mission) return nullptr;
  auto* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  if (!model) return nullptr;
  if (figure->GetType() == Y3DFRAME_MODEL)
    model->CopyFrom(static_cast<const Y3D_model*>(figure));
  else
    model->Duplicate(figure);
  model->SetName(name);
  model->SetOn(true);
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
    model->LinkTo(scene->GetPrimarySector(), 0);
  auto* enemy = new C_enemy;
  // The combat settings of a spawned gunman.
  enemy->params[0] = static_cast<float>(10 + GameRand() % 2);
  enemy->params[1] = 1.1f;
  enemy->params[2] = 16.0f;
  enemy->params[3] = 1.0f;
  enemy->params[4] = 1.0f;
  enemy->params[5] = 0.9f;
  // Until SetOwnsFrame below, the model belongs to this function, so both objects are released on
  // failure.
  if (!enemy->SetFrame(model)) {
    enemy->Release();
    model->Release();
    return nullptr;
  }
  enemy->SetOwnsFrame(1);
  enemy->city_armed = 1;
  mission->AddActor(enemy);
  S_inventory_item item;
  // One roll against rising bounds: 30% item 8, 30% item 9, 20% item 7, and 10% each for items 10
  // and 12. A roll of 65 gives item 7.
  const int32_t r = GameRand() % 100;
  if (r < 30) {
    item.item = 8, item.ammo = 6, item.spare = 30;
  } else if (r < 60) {
    item.item = 9, item.ammo = 7, item.spare = 35;
  } else if (r < 80) {
    item.item = 7, item.ammo = 6, item.spare = 30;
  } else if (r < 90) {
    item.item = 10, item.ammo = 50, item.spare = 200;
  } else {
    item.item = 12, item.ammo = 8, item.spare = 32;
  }
  enemy->inventory.AddItem(item, false);
  S_drop_list drop;
  enemy->inventory.HolsterHandItem(&drop, false, false);
  enemy->UpdateWeaponModel();
  enemy->SetTransient(1);
  enemy->ResetState();
  // The seat is recorded on both sides, here with the enemy and by SetSeatOccupant with the car;
  // the two must name the same seat.
  enemy->SitInCar(&car, seat);
  model->SetOn(true);
  car.SetSeatOccupant(enemy, seat, 80.0f);
  if (S_ai_group* g = mission->ai_groups.FindGroup(group)) g->AddMember(enemy, 0);
  // Sent last, when the member is armed, seated and in the group, so that the alarm meets a figure
  // ready to act on it.
  enemy->OnEvent(target, kAiEventAlarm, 1000.0f);
  return enemy;
}

}  // namespace

void SpawnGangCar(C_car* car, C_actor* hitter) {
  S_traffic_slot* s = SlotOf(car);
  C_mission* mission = SpecialMission();
  // A dead driver cannot give chase. The car is read only after a slot was found for it.
  if (!s || !mission || car->riders.driver_dead) return;
  C_car* gang = MakeTakeOverCar(*s, E_takeover::kGang);
  if (!gang) return;
  gang->SetSpeed(0.0f, 1);
  S_car_setup setup;
  gang->vehicle.GetSetup(setup);
  gang->vehicle.SetFuel(setup.tank_size);
  FinishTakeOver(*s, *gang, true);
  gang->traffic.gang_crew = 1;
  gang->traffic.counted_by_traffic = 1;
  // Until the slot lets go of it, the old car stands in the same place as the new one; with
  // collisions left on the two would push each other apart.
  s->car->vehicle.SetCollisions(false, false);
  C_actor* target = hitter;
  // When a car did the hitting, the crew goes for whoever sits in its seat 0, which may be nobody.
  if (C_car* c = AsCar(hitter)) target = c->GetSeatOccupant(0);
  // Driver and passenger join one new group, made before either of them so that its number can be
  // passed to both.
  const int32_t group = mission->ai_groups.NewGroup();
  C_enemy* driver = MakeGangMember(s->driver_model, "kavran0", *gang, 0, group, target);
  C_enemy* passenger =
      s->passenger_model ? MakeGangMember(s->passenger_model, "kavran1", *gang, 1, group, target)
                         : nullptr;
  g_traffic_chases.push_back({gang, driver, passenger});
  mission->chase.AddCar(gang, target, 0x200, 20, S_vector(0, 0, 0), 1.0f);
  // Raised once for each car, whatever the size of its crew, and lowered by DecTrafficGangCount.
  ++g_traffic_gang_count;
  dbgPrintf("SpawnGangCar: the gang's %s gives chase with %d men", gang->GetFrame()->GetName(),
            (driver ? 1 : 0) + (passenger ? 1 : 0));
}

C_car* ReplaceTrafficCar(C_car* car) {
  S_traffic_slot* s = nullptr;
  for (size_t i = g_traffic_slots.size(); i-- > 0 && !s;)
    if (g_traffic_slots[i]->car == car) s = g_traffic_slots[i];
  // The caller must go on with the returned car: the same one if it is not in the traffic or was
  // already replaced, a new one after a take-over, null if that failed.
  if (!s) return car;
  // This car already took a traffic car's place, so it gets fresh fuel instead of a second
  // replacement.
  if (s->replaced) {
    car->vehicle.SetFuel(RefuelAmount(*car));
    car->SetLevel(car->GetLevel());
    return car;
  }
  C_car* fresh = MakeTakeOverCar(*s, E_takeover::kReplace);
  if (!fresh) return nullptr;
  // A parked car with its engine off stays off, unlike the pursuit cars, which always start with
  // it running.
  const bool engine = s->car->vehicle.sounds.engine_running != 0;
  FinishTakeOver(*s, *fresh, engine);
  // Hides and locks the old car at once, because it shares its place with the new one until the
  // slot releases it.
  s->car_frame->SetOn(false);
  s->car->EnableUse(false);
  fresh->vehicle.SetFuel(RefuelAmount(*fresh));
  dbgPrintf("ReplaceTrafficCar: %s takes the traffic car's place", fresh->GetFrame()->GetName());
  return fresh;
}

void KillTrafficDriver(C_car* car, Y3D_frame* figure) {
  MissionTrace("KillTrafficDriver");
  S_traffic_slot* s = nullptr;
  for (size_t i = g_traffic_slots.size(); i-- > 0 && !s;)
    if (g_traffic_slots[i]->car == car) s = g_traffic_slots[i];
  // The figure must be the driver or passenger of this very slot; anything else is ignored, as is
  // a car outside the traffic.
  if (!s || !figure || (figure != s->driver_model && figure != s->passenger_model)) return;
  if (C_mission* mission = SpecialMission())
    mission->DetachSteeringWheel(static_cast<Y3D_model*>(figure));
  // The slot's door animation is reused for the slump, so whatever it was playing gives way.
  s->door_anim.BindFrame(figure);
  S_play_params p;
  p.file = kDeadDriverAnim;
  p.once = 1;
  p.fade_rate = 4.0f;
  if (s->door_anim.Play(p)) {
    // Advancing by the full length in one step puts the figure straight into the final pose.
    int32_t time = 0, length = 0;
    s->door_anim.GetTime(&time, &length);
    s->door_anim.Update(length);  // the figure slumps at once
  }
  // Only the driver's death marks the car. That mark keeps SpawnGangCar from starting a chase and
  // lets SpawnPoliceCar consider the car beside the allowed one. It is set even if the animation
  // could not be played.
  if (figure == s->driver_model) car->riders.driver_dead = 1;
  dbgPrintf("KillTrafficDriver: the %s of a traffic car slumps dead",
            figure == s->driver_model ? "driver" : "passenger");
}
