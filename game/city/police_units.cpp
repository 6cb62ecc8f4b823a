// Police units sent after a suspect (police pedestrians, police cars from the
// traffic crewed from the policemen's pool, support cars placed on the road)
// and the disposal of the units and other spent actors once they are out of
// the way: a pooled actor goes back to its pool, any other leaves the mission.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/city/chase_manager.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_later.h"
#include "game/framework/actor.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/road_graph.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

C_mission* UnitsMission() { return g_game ? g_game->GetMission() : nullptr; }

constexpr float kPoliceFullTurn = 6.2831853f;
constexpr int32_t kSupportTries = 10;

// A crewed traffic police car no longer counts as the traffic's.
void LowerTrafficPoliceCount(C_actor* actor) {
  // The floor at 0 keeps the count from going negative. The test reads police_crew, so a caller
  // that also clears that mark has to call this first.
  C_car* car = AsCar(actor);
  if (car && car->traffic.police_crew) g_traffic_police_count = std::max(0, g_traffic_police_count - 1);
}

// The search kind and radius of each pursuit state.
struct S_police_dispatch_kind {
  int32_t kind;
  float radius;
};
// The default row serves state 0, where an officer or a first offence can call for units before
// any pursuit has a state. Its 50 m is wider than the 25 m of state 1.
S_police_dispatch_kind PoliceDispatchKind(uint16_t pursuit_state) {
  switch (pursuit_state) {
    case 1:
      return {2, 25.0f};
    case 2:
      return {4, 45.0f};
    case 3:
      return {0, 65.0f};
    default:
      return {2, 50.0f};
  }
}

// The cars the player and the AI people of the game sit in or are about to
// get into.
void CarsUsedByPeople(std::unordered_set<const C_actor*>& out) {
  // Cleared here so that a caller can reuse one set over several rounds without keeping cars from
  // the round before.
  out.clear();
  for (const C_actor* a : g_actor_list) {
    if (a->GetType() != kActorPlayer && a->GetType() != kActorEnemy) continue;
    const auto* h = static_cast<const C_human*>(a);
    if (h->car.vehicle) out.insert(h->car.vehicle);
    // Somebody still walking to a car does not show in its seats yet, so the pending car is taken
    // as well.
    if (h->car.pending_vehicle) out.insert(h->car.pending_vehicle);
  }
}

}  // namespace

// ---- the lists ----

void C_police_manager::AddDisposableActor(C_actor* actor) {
  // An actor may stand in the list only once. Disposal takes out one entry and then gives the
  // actor away, so a second entry would be left pointing at an actor that has already gone.
  if (actor && std::find(disposable.begin(), disposable.end(), actor) == disposable.end())
    disposable.push_back(actor);
}

// Takes the actor off the list without disposing of it: it stays in the mission but no longer
// follows anybody. The last entry fills the gap, so the list keeps no order.
void C_police_manager::RemoveDisposableActor(C_actor* actor) {
  for (size_t i = disposable.size(); i-- > 0;) {
    if (disposable[i] != actor) continue;
    LowerTrafficPoliceCount(actor);
    RemovePursuerEverywhere(actor);
    disposable[i] = disposable.back();
    disposable.pop_back();
    return;
  }
}

// New cars go to the back because TrimSpawnedActors takes the front one as the oldest. A car that
// is added again keeps its old place.
void C_police_manager::AddSpawnedActor(C_actor* car) {
  if (car && std::find(spawned.begin(), spawned.end(), car) == spawned.end())
    spawned.push_back(car);
}

// Does nothing for an actor that is not a known suspect. A unit is listed once per suspect, which
// keeps the growth test in PassTwo true to the number of units.
void C_police_manager::AddPursuer(C_actor* suspect, C_actor* unit) {
  S_police_suspect* s = FindSuspect(suspect);
  if (!s || !unit) return;
  if (std::find(s->pursuers.begin(), s->pursuers.end(), unit) == s->pursuers.end())
    s->pursuers.push_back(unit);
}

// A unit can stand in the lists of several suspects, so all of them are searched.
void C_police_manager::RemovePursuerEverywhere(C_actor* unit) {
  for (auto& s : suspects)
    for (size_t i = s->pursuers.size(); i-- > 0;)
      if (s->pursuers[i] == unit) {
        // The walk runs from the back, so the entry moved into this place has already been looked
        // at and none is skipped.
        s->pursuers[i] = s->pursuers.back();
        s->pursuers.pop_back();
      }
}

// ---- into play ----

void C_police_manager::PutPolicemanIntoPlay(C_human* man, C_car* car, int32_t seat, bool support,
                                            S_police_suspect& s) {
  // Takes a pooled policeman from rest to a seat in the car, then lists him for disposal and as a
  // pursuer. The pool must have handed him over already.
  C_mission* mission = UnitsMission();
  // The frame may still hold a place and heading from earlier use, so both are reset before he is
  // reactivated.
  if (Y3D_frame* frame = man->GetFrame()) {
    SetFramePos(frame, S_vector(0.0f, 0.0f, 0.0f));
    frame->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
    frame->Update();
  }
  man->Reactivate();
  if (C_enemy* e = AsEnemy(man)) e->ResetAI();
  man->UnlockMode();
  if (mission) mission->AddActorNoActivate(man);
  // Dispatch crews carry a pistol; support crews a rifle as well, in hand.
  S_inventory_item pistol;
  pistol.item = 8;
  pistol.ammo = 6;
  pistol.spare = 30;
  uint16_t in_hand = 8;
  if (support) {
    S_inventory_item rifle;
    rifle.item = 11;
    rifle.ammo = 8;
    rifle.spare = 30;
    man->inventory.AddItem(rifle, false);
    // ActivateWeapon below picks by item number, so the number may change to the rifle's only
    // where the rifle has been added.
    in_hand = 11;
  }
  man->inventory.AddItem(pistol, false);
  man->inventory.ActivateWeapon(in_hand, nullptr);
  man->UpdateWeaponModel();
  man->SitInCar(car, seat);
  AddDisposableActor(man);
  AddPursuer(s.actor, man);
}

// Dispose undoes the crew mark and the map mark set here, so anything new that is switched on for
// the car's time in play needs its counterpart there.
void C_police_manager::PutPoliceCarIntoPlay(C_car* car) {
  AddDisposableActor(car);
  car->traffic.police_crew = 1;
  car->vehicle.SetLights(true);
  car->vehicle.NotifyChange();
  car->vehicle.SetIndicatorHold(false);
  g_hud.AddMapMark(car, static_cast<int32_t>(kPoliceMarkColour));
}

// ---- dispatch ----

void C_police_manager::DispatchUnits(C_actor* suspect, bool skip_if_incognito, bool by_officer) {
  // Looks first for police on foot, then for traffic cars to crew from the pool. The offence
  // reason serves one call only: each way out after the suspect is found resets it, so the next
  // dispatch does not announce an old offence.
  S_police_suspect* s = FindSuspect(suspect);
  if (!s) return;
  ++dispatches;
  if (skip_if_incognito && s->incognito) {
    s->reason = kReasonNone;
    return;
  }
  C_mission* mission = UnitsMission();
  const bool is_player = mission && mission->GetPlayer() == suspect;
  const S_police_dispatch_kind k = PoliceDispatchKind(s->pursuit_state);
  // Worked out before the rammed mark is cleared further down; moved below that, it would allow
  // foot police after a ramming as well.
  const bool foot_allowed = s->pursuit_state < 3 && !(s->flags & kOffenceRammed);

  // Police pedestrians nearby.
  std::vector<C_actor*> recruits;
  RecruitPolicePedestrians(suspect, k.kind, recruits, foot_allowed, k.radius, !by_officer);
  // Recruits become pursuers here, while car crews are added by PutPolicemanIntoPlay.
  for (C_actor* r : recruits) AddPursuer(suspect, r);
  if (!recruits.empty() && s->reason > kReasonNone && is_player)
    g_hud.ShowText(by_officer ? 2201 : 2100 + s->reason, kPoliceMarkColour);

  // The police car he rammed is the one allowed to come.
  C_car* rammed = nullptr;
  // The ramming is spent by one dispatch. Mark and car pointer go together, so a later call cannot
  // pick the same car again on the strength of it.
  if (s->flags & kOffenceRammed) {
    s->flags &= static_cast<uint16_t>(~kOffenceRammed);
    rammed = s->rammed_car;
    s->rammed_car = nullptr;
  }

  // Police cars of the traffic, two policemen each.
  int32_t cars_sent = 0;
  const int32_t idle = CountIdlePolicemen();
  if (idle > 1) {
    std::vector<C_car*> cars;
    // Each car needs two men, so five idle policemen allow two cars at most. The radius goes in
    // squared: 45 m in state 2 becomes 2025.
    SpawnPoliceCar(suspect, cars, idle / 2, foot_allowed, rammed, k.radius * k.radius);
    for (size_t i = cars.size(); i-- > 0;) {
      C_car* car = cars[i];
      std::vector<C_actor*> crew;
      for (int32_t seat = 0; seat < 2; ++seat) {
        C_human* man = TakeRoadBlockPoliceman();
        // If the pool runs dry the car goes out with the men it has; with none at all it gets no
        // hunt.
        if (!man) break;
        PutPolicemanIntoPlay(man, car, seat, false, *s);
        crew.push_back(man);
      }
      PutPoliceCarIntoPlay(car);
      ++cars_sent;
      if (!crew.empty() && mission) {
        const float range = 300.0f;
        mission->hunts.CreateHunt(suspect, k.kind, crew, !by_officer, &range);
      }
    }
  }
  if (cars_sent > 0 && s->reason > kReasonNone && is_player)
    g_hud.ShowText(by_officer ? 2202 : 2150 + s->reason, kPoliceMarkColour);
  // The log tells each rise of the pursuit and every unit sent.
  if (s->pursuit_state > dispatch_logged_state || cars_sent > 0 || !recruits.empty()) {
    // The logged state only rises here, so a pursuit that drops and climbs back to the same state
    // is not logged again unless units are sent.
    dispatch_logged_state = std::max(dispatch_logged_state, s->pursuit_state);
    dbgPrintf(
        "police: units sent after a suspect wanted at pursuit state %d (offence %d): %zu on "
        "foot, %d cars, %d policemen idle",
        s->pursuit_state, s->reason, recruits.size(), cars_sent, CountIdlePolicemen());
  }
  s->reason = kReasonNone;
}

// Places a new police car on the road at about the given distance and crews it from the pool.
// Returns false when no car was placed; by then no policeman has been taken, so there is nothing
// to give back.
bool C_police_manager::CallSupport(C_actor* suspect, int32_t kind, float distance) {
  const C_road_graph* roads = g_game ? g_game->GetRoadGraph() : nullptr;
  C_mission* mission = UnitsMission();
  if (!suspect) return false;
  // Counts refused calls too, since it comes before the checks.
  ++support_calls;
  if (CountIdlePolicemen() < 2 || !roads || roads->points.empty()) return false;
  S_police_suspect* s = FindSuspect(suspect);
  if (!s || !mission || !suspect->GetFrame()) return false;
  // 1. A road point about the distance away, in a random direction.
  const S_vector at = suspect->GetFrame()->GetWorldPos();
  S_vector place;
  bool found = false;
  for (int32_t t = 0; t < kSupportTries && !found; ++t) {
    S_vector offset(0.0f, 0.0f, distance);
    RotateY(offset, RandomFloat() * kPoliceFullTurn);
    const S_vector probe = at + offset;
    const uint16_t p = roads->FindNearestPoint(probe.x, probe.y, probe.z);
    // An index outside the points means that no usable point was found, so this try is dropped.
    if (p >= roads->points.size()) continue;
    place = S_vector(roads->points[p].x, roads->points[p].y, roads->points[p].z);
    // The nearest road point to the probe can lie back towards the suspect, so it must keep at
    // least about two thirds of the distance. For 200 m that is 132 m, compared squared as 17424.
    const float limit = 0.66f * distance;
    found = (place - at).LengthSquared() > limit * limit;
  }
  if (!found) return false;
  // 2. The car facing him.
  S_vector facing = at - place;
  facing.Normalize();
  C_car* car = PlaceRoadBlockCar(place, facing);
  if (!car) return false;
  // 3-4. Its crew, and their hunt.
  std::vector<C_actor*> crew;
  for (int32_t seat = 0; seat < 2; ++seat) {
    C_human* man = TakeRoadBlockPoliceman();
    if (!man) break;
    PutPolicemanIntoPlay(man, car, seat, true, *s);
    crew.push_back(man);
  }
  PutPoliceCarIntoPlay(car);
  if (!crew.empty()) {
    // The hunt's range reaches 20 m beyond the asked distance, 220 m for a call at 200 m, because
    // the car starts roughly that far away.
    const float range = distance + 20.0f;
    mission->hunts.CreateHunt(suspect, kind, crew, (s->flags & kOffenceForced) != 0, &range);
  }
  dbgPrintf("police: a support car with %zu policemen at (%.1f, %.1f, %.1f), %.0f m from %s",
            crew.size(), place.x, place.y, place.z, std::sqrt((place - at).LengthSquared()),
            suspect->GetFrame()->GetName());
  return true;
}

// ---- disposal ----

void C_police_manager::Dispose(C_actor* actor) {
  // The caller takes the actor out of the disposable list first. This clears the other references
  // to it, then offers it to the pool; only an actor the pool does not take is removed from the
  // mission.
  C_mission* mission = UnitsMission();
  RemovePursuerEverywhere(actor);
  if (C_car* car = AsCar(actor)) {
    g_hud.RemoveMapMark(car);
    if (mission) mission->chase.RemoveCar(car);
    // Must come before the crew mark is cleared, because the count is lowered only for a car that
    // still has it.
    LowerTrafficPoliceCount(car);
    car->traffic.police_crew = 0;
  }
  if (mission) mission->ForgetActor(actor, false);
  if (ReturnRoadBlockActor(actor)) return;
  if (mission) {
    mission->ForgetActor(actor, false);
    mission->RemoveActorLater(actor);
  }
}

// With all set, everything in the list goes whatever its place or state. Otherwise each actor is
// judged by its distance from the camera over the ground; height does not count.
void C_police_manager::DisposeFarActors(bool all) {
  S_vector camera(0.0f, 0.0f, 0.0f);
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (Y3D_frame* cam = scene ? scene->GetCamera() : nullptr) camera = cam->GetWorldPos();
  // The cars people ride or are about to get into, found once a pass.
  std::unordered_set<const C_actor*> used;
  bool used_known = false;
  bool repeat = true;
  while (repeat) {
    // The people set is built again in each round, because a man disposed of in the last one may
    // have been the reason a car was kept.
    used_known = false;
    repeat = false;
    for (size_t i = 0; i < disposable.size();) {
      C_actor* actor = disposable[i];
      bool dispose = all;
      if (!all) {
        // An actor without a frame is taken to be at the camera, so it counts as near.
        S_vector at = camera;
        if (actor->GetFrame()) at = actor->GetFrame()->GetWorldPos();
        const float dx = at.x - camera.x, dz = at.z - camera.z;
        const bool near = dx * dx + dz * dz <= kPoliceDisposeNear2;
        if (C_car* car = AsCar(actor)) {
          // Near: kept while it is shown; far: while anybody sits in it or
          // is on his way to it.
          if (near) {
            dispose = !(car->GetFrame() && car->GetFrame()->IsOn());
          } else {
            bool occupied = false;
            for (int32_t seat = 0; seat < car->GetSeatCount() && !occupied; ++seat)
              occupied = car->GetSeatOccupant(seat) != nullptr;
            // Walking the whole actor list is put off until a far, empty car needs it, and is then
            // done once a round.
            if (!occupied && !used_known) {
              CarsUsedByPeople(used);
              used_known = true;
            }
            dispose = !occupied && !used.contains(car);
          }
        } else if (C_enemy* e = AsEnemy(actor)) {
          // A living policeman of class 4 stays until his state says finished, however far he is.
          // Anybody else, the dead included, is due as soon as he is far.
          const bool police_unit = e->human_class == 4 && e->IsAlive();
          const bool due = police_unit ? (e->state.state_flags & kEnemyStateFinished) != 0 : !near;
          if (due) {
            C_car* car = AsCar(e->car.vehicle);
            // Near the camera he stays seated in view and merely stops counting as a pursuer.
            if (car && near) {
              RemovePursuerEverywhere(e);
            } else if (car) {
              // The seat is freed so that the car can go too. The car may already have been kept
              // earlier in this round, hence another round. Each repeat follows a removal, so the
              // list shrinks and the loop ends.
              car->SetSeatOccupant(nullptr, e->car.seat, 0);
              repeat = true;
              dispose = true;
            } else {
              dispose = true;
            }
          }
        } else {
          dispose = true;
        }
      }
      if (!dispose) {
        ++i;
        continue;
      }
      // The last entry moves into this place, so the index stays where it is and that entry is
      // judged next.
      disposable[i] = disposable.back();
      disposable.pop_back();
      Dispose(actor);
    }
  }
  if (all) disposable.clear();
}

// Goes by the body's disposable mark alone; neither distance nor the camera matters here.
void C_police_manager::DisposeFinishedEnemies() {
  for (size_t i = disposable.size(); i-- > 0;) {
    C_enemy* e = AsEnemy(disposable[i]);
    if (!e || !e->body.disposable) continue;
    disposable[i] = disposable.back();
    disposable.pop_back();
    Dispose(e);
  }
}

// A car the player left behind: a pooled one goes back to its pool.
void C_police_manager::TrimSpawnedActors() {
  // Drops the oldest cars until kPoliceSpawnedKept remain.
  C_mission* mission = UnitsMission();
  while (spawned.size() > kPoliceSpawnedKept) {
    C_actor* oldest = spawned.front();
    // Erased from the front rather than swapped with the last, since the order of the list is the
    // age of the cars.
    spawned.erase(spawned.begin());
    if (mission) mission->ForgetActor(oldest, false);
    g_hud.RemoveMapMark(oldest);
    if (!ReturnRoadBlockActor(oldest) && mission) mission->RemoveActorLater(oldest);
  }
}

void C_police_manager::RemoveSpawnedActors() {
  C_mission* mission = UnitsMission();
  const C_actor* player_car = g_game ? g_game->mission_change.player_car : nullptr;
  for (size_t i = spawned.size(); i-- > 0;) {
    C_actor* actor = spawned[i];
    // The car noted for the mission change leaves the mission directly. It is neither offered to
    // the pool nor queued for later removal.
    if (actor == player_car) {
      if (mission) mission->RemoveActor(actor);
      continue;
    }
    if (mission) mission->ForgetActor(actor, false);
    g_hud.RemoveMapMark(actor);
    if (!ReturnRoadBlockActor(actor) && mission) mission->RemoveActorLater(actor);
  }
  spawned.clear();
}
