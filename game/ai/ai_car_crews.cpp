/*
 * Turns enemies that share a target into car crews and takes each member from the ground to a
 * seat, through the drive and out again. JoinCrew fills a gathering crew; once the target drives
 * off, Update's timed check finds a car through the group and splits the fitting members into a
 * separate crew that holds the car. That crew is checked every kCrewCheckMs, and in the updates
 * between checks MemberSteps passes the steps on to the enemies. Disband releases the car and
 * sends the members back to JoinCrew. All crews live by value in one vector, so references into it
 * die when a crew is added or erased.
 */
#include "game/ai/ai_car_crews.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/city/traffic_car.h"
#include "game/navigation/collision_world.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {

C_mission* CrewMission() { return g_game ? g_game->GetMission() : nullptr; }
uint32_t CrewClock() {
  C_mission* mission = CrewMission();
  return mission ? mission->GetTime() : 0;
}

constexpr uint32_t kCrewDoorTestMask = 0x140502;
// A car the group searches for lies strictly within 50 m of the crew.
constexpr float kCrewCarReach2 = 2500.0f;

// A null actor yields the world origin, so a distance taken from it is still a number but means
// nothing.
S_vector CrewModelPos(const C_actor* a) {
  S_vector p(0.0f, 0.0f, 0.0f);
  if (a) a->GetWorldPos(&p);
  return p;
}
// Squared distance on the ground plane, height ignored; limits compared with it are squares too,
// so 0.16 stands for 0.4 m.
float CrewFlat2(const S_vector& a, const S_vector& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}
float CrewCarSpeed(const C_car* car) { return car ? car->vehicle.GetSpeed() : 0.0f; }
bool CrewIsPerson(const C_actor* a) {
  return a && (a->type == kActorPlayer || a->type == kActorEnemy);
}
C_actor* CrewVehicle(const C_actor* a) {
  const C_human* h = AsHuman(const_cast<C_actor*>(a));
  return h ? h->car.vehicle : nullptr;
}
void CrewLeaveChase(C_car* car) {
  if (C_mission* mission = CrewMission(); mission && car) mission->chase.RemoveCar(car);
}
// The float travels as its raw bits, not as a converted integer: 2.0f is passed as 0x40000000.
void CrewSetPreset(C_enemy* e, float v) {
  if (e) e->SetStatePreset(kEnemyFight, 8, std::bit_cast<uint32_t>(v), 0, false);
}

}  // namespace

// ---- one crew ----

int32_t S_ai_car_crew::FindMember(const C_actor* enemy) const {
  for (size_t i = 0; i < members.size(); ++i)
    if (members[i].member == enemy) return static_cast<int32_t>(i);
  return -1;
}

// Three passes in falling preference: the first member whose group has cars, then the first with a
// nonzero group, then simply the first. It has to run after each change of membership that can
// remove the leader, because leader is a plain pointer.
void S_ai_car_crew::ElectLeader() {
  if (members.empty()) {
    leader = nullptr;
    return;
  }
  C_mission* mission = CrewMission();
  leader = nullptr;
  for (const S_ai_crew_member& m : members)
    if (mission && mission->ai_groups.GroupHasCars(m.member->state.group_id)) {
      leader = m.member;
      break;
    }
  if (!leader)
    for (const S_ai_crew_member& m : members)
      if (m.member->state.group_id != 0) {
        leader = m.member;
        break;
      }
  if (!leader) leader = members[0].member;
  const int32_t group = leader->state.group_id;
  // Group 0 means no group, so with it even the leader gets same_group 0. The loop rewrites the
  // flag of every member.
  for (S_ai_crew_member& m : members)
    m.same_group = group != 0 && m.member->state.group_id == group;
}

// radius2 is the squared distance from the centre to the farthest member: two members at x = 0 and
// x = 6 give centre 3 and radius2 9. An empty crew returns early, which avoids a division by zero
// and keeps the old values.
void S_ai_car_crew::UpdateCentre() {
  if (members.empty()) return;
  S_vector sum(0.0f, 0.0f, 0.0f);
  for (const S_ai_crew_member& m : members) sum += CrewModelPos(m.member);
  centre = sum * (1.0f / static_cast<float>(members.size()));
  radius2 = 0.0f;
  for (const S_ai_crew_member& m : members)
    radius2 = std::max(radius2, (CrewModelPos(m.member) - centre).LengthSquared());
}

// The limit depends on how the target travels. In a train it is 10 m; in a car faster than 2 it is
// the crew's own radius, so with radius2 49 a car 8 m away (64) is far; in another kind of vehicle
// it is never far. On foot or in a slow car it takes more than 100 m, measured flat.
bool S_ai_car_crew::IsTargetFar() const {
  if (!CrewIsPerson(target)) return false;
  C_actor* v = CrewVehicle(target);
  if (AsRailway(v)) return (CrewModelPos(v) - centre).LengthSquared() > 100.0f;
  S_vector at = CrewModelPos(target);
  if (const C_car* car = AsCar(v)) {
    at = CrewModelPos(car);
    if (CrewCarSpeed(car) > 2.0f && (at - centre).LengthSquared() > radius2) return true;
  } else if (v) {
    return false;
  }
  return CrewFlat2(at, centre) > 10000.0f;
}

int32_t S_ai_car_crew::CountUsableSeats(C_car* c) const {
  const int32_t n = c ? c->GetSeatCount() : 0;
  for (int32_t i = 0; i < n; ++i) {
    const C_human* occupant = c->GetSeatOccupant(i);
    if (occupant && FindMember(occupant) < 0) return 0;
    S_vector door, motion;
    if (!c->GetSeatPoints(i, &door, &motion, false)) return 0;
    // The negated motion makes the tested line start at the door point and run against the seat's
    // motion vector; one hit rejects the whole car, not just this seat.
    const S_vector back = -motion;
    if (CollTestLineGrid(CollWorld(), &door, &back, nullptr, nullptr, kCrewDoorTestMask, 0))
      return 0;
  }
  return n;
}

// Members sitting in another vehicle, of kind 2 or from a group other than the leader's stay
// behind. On failure neither the crew nor the car has been changed, since all tests come before
// the first write.
bool S_ai_car_crew::SplitIntoCar(C_car* c, S_ai_car_crew* out) {
  const int32_t n = CountUsableSeats(c);
  if (n == 0 || !leader) return false;
  std::vector<C_enemy*> chosen;
  for (const S_ai_crew_member& m : members) {
    if (static_cast<int32_t>(chosen.size()) >= n) break;
    C_actor* v = CrewVehicle(m.member);
    if ((v && v != c) || m.member->state.kind == 2 ||
        m.member->state.group_id != leader->state.group_id)
      continue;
    chosen.push_back(m.member);
  }
  if (chosen.empty()) return false;
  const auto lead = std::find(chosen.begin(), chosen.end(), leader);
  // Index is seat, so the leader is moved to the front to get seat 0, while the others keep their
  // order: A, B, L, D becomes L, A, B, D.
  if (lead != chosen.end()) std::rotate(chosen.begin(), lead, lead + 1);
  // A new car crew on this crew's target; the car is reserved from now on.
  S_ai_car_crew crew;
  crew.next_check = CrewClock();
  crew.state = kCrewInCar;
  crew.target = target;
  // The car must be set before AddMember, which compares each member's vehicle with it to choose
  // the first step.
  crew.car = c;
  c->traffic.crew_reference = kCrewCarReserved;
  for (C_enemy* e : chosen) crew.AddMember(e);
  crew.ElectLeader();
  // The mark 2 lives only until the erase below; ElectLeader then writes 0 or 1 again. A crew
  // emptied here is left for Update to erase.
  for (S_ai_crew_member& m : members)
    if (std::find(chosen.begin(), chosen.end(), m.member) != chosen.end()) m.same_group = 2;
  members.erase(std::remove_if(members.begin(), members.end(),
                               [](const S_ai_crew_member& m) { return m.same_group == 2; }),
                members.end());
  if (!members.empty()) ElectLeader();
  *out = std::move(crew);
  return true;
}

// The member's seat is the crew size before it is added, so the order of calls hands out the
// seats. Someone already in that seat starts at 8; someone in a wrong seat, or in another car
// slower than 0.5, starts at 6, which lasts until the member is on foot; the rest start at 0.
void S_ai_car_crew::AddMember(C_enemy* enemy) {
  const int32_t k = static_cast<int32_t>(members.size());
  int32_t step = 0;
  C_actor* v = CrewVehicle(enemy);
  if (v && v == car) {
    if (car->GetSeatCount() > k && car->GetSeatOccupant(k) == enemy) {
      step = 8;
    } else {
      step = 6;
      enemy->UseActor(car, 2, 0, false);
    }
  } else if (C_car* other = AsCar(v); other && CrewCarSpeed(other) < 0.5f) {
    step = 6;
    enemy->UseActor(other, 2, 0, false);
  }
  members.push_back({enemy, step, 1});
}

// ---- the group's car search ----

C_car* S_ai_group::FindCar(const S_ai_car_crew& crew) const {
  C_mission* mission = CrewMission();
  // Besides answering, this lowers best, so it has to stay the last test in each condition: a car
  // refused by a later test would otherwise shrink the reach for the cars after it.
  const auto nearer = [&](C_car* car, float& best) {
    if (!car || !car->IsUsable(3)) return false;
    const float d2 = (CrewModelPos(car) - crew.centre).LengthSquared();
    if (d2 >= best) return false;
    best = d2;
    return true;
  };
  float best = kCrewCarReach2;
  C_car* found = nullptr;
  for (C_actor* a : cars) {
    C_car* car = AsCar(a);
    if (car && car->traffic.crew_reference < kCrewCarReserved && CrewCarSpeed(car) <= 1.0f &&
        nearer(car, best))
      found = car;
  }
  // A group car wins even if a stranger's car stands closer. The three lists below share one best,
  // so together they give the nearest car of them all.
  if (found || !mission) return found;
  best = kCrewCarReach2;
  const auto& active = mission->active_actors;
  for (size_t i = active.size(); i-- > 0;) {
    C_car* car = AsCar(active[i]);
    if (car && CrewCarSpeed(car) <= 0.5f && car->traffic.crew_reference < kCrewCarReserved &&
        nearer(car, best))
      found = car;
  }
  const auto& idle = mission->idle_actors;
  for (size_t i = idle.size(); i-- > 0;) {
    C_car* car = AsCar(idle[i]);
    if (car && car->traffic.crew_reference < kCrewCarReserved && nearer(car, best)) found = car;
  }
  const auto& stopped = GetStoppedTrafficCars();
  for (size_t i = stopped.size(); i-- > 0;) {
    C_car* car = stopped[i] ? stopped[i]->car : nullptr;
    if (car && car->traffic.crew_reference < kCrewCarReserved && nearer(car, best)) found = car;
  }
  // The returned pointer may differ from the car measured above, so the caller must reserve and
  // use the returned one.
  if (found && found->traffic.traffic_car) return ReplaceTrafficCar(found);
  return found;
}

// ---- the manager ----

void C_ai_car_crews::JoinCrew(C_enemy* enemy, C_actor* target) {
  if (!enemy) return;
  for (S_ai_car_crew& c : crews) {
    // A crew is joined only while it gathers and only if its leader has the same kind, so enemies
    // of different kinds form separate crews against one target.
    if (c.target != target || c.state == kCrewInCar || !c.leader ||
        c.leader->state.kind != enemy->state.kind)
      continue;
    if (c.FindMember(enemy) >= 0) return;
    c.members.push_back({enemy, 0, 0});
    c.ElectLeader();
    // Each newcomer postpones the check by a second, giving others time to join: a crew formed at
    // 10000 is due after 10500, and one more member makes that 11500.
    c.next_check += 1000;
    return;
  }
  S_ai_car_crew c;
  c.members.push_back({enemy, 0, 0});
  c.target = target;
  dbgPrintf("C_ai_car_crews::JoinCrew(%s): a crew gathers against %s",
            enemy->GetFrame() ? enemy->GetFrame()->GetName() : "",
            target && target->GetFrame() ? target->GetFrame()->GetName() : "(none)");
  c.next_check = CrewClock() + 500;
  c.ElectLeader();
  crews.push_back(std::move(c));
}

void C_ai_car_crews::LeaveCrew(C_enemy* enemy, C_actor* target) {
  for (size_t i = 0; i < crews.size(); ++i) {
    S_ai_car_crew& c = crews[i];
    if (target && (c.target != target || !c.leader || c.leader->state.kind != enemy->state.kind))
      continue;
    const int32_t at = c.FindMember(enemy);
    if (at < 0) continue;
    // Later members move down one index, and in a car crew also one seat, because MemberSteps
    // takes the seat from the index.
    c.members.erase(c.members.begin() + at);
    if (c.state == kCrewGathering) {
      if (c.members.empty())
        crews.erase(crews.begin() + static_cast<std::ptrdiff_t>(i));
      else
        c.ElectLeader();
    } else if (c.members.empty()) {
      // A car crew cannot just be erased like a gathering one: Disband also takes back the car's
      // reservation.
      Disband(i);
    } else if (c.leader == enemy) {
      c.ElectLeader();
    }
    return;
  }
}

// The pointer leads into the crews vector and holds only until a crew is added or erased.
S_ai_car_crew* C_ai_car_crews::FindCrewMember(const C_enemy* enemy, const C_actor* target,
                                              int32_t* out_index) {
  for (S_ai_car_crew& c : crews) {
    if (target && c.target != target) continue;
    const int32_t at = c.FindMember(enemy);
    if (at < 0) continue;
    if (out_index) *out_index = at;
    return &c;
  }
  if (out_index) *out_index = -1;
  return nullptr;
}

void C_ai_car_crews::Disband(size_t index, bool rejoin) {
  if (index >= crews.size()) return;
  // A copy is needed, since the entry is erased before the members are read again for rejoining
  // and JoinCrew may reallocate the vector.
  const S_ai_car_crew crew = crews[index];
  // A running reservation of 666 drops to 0 and FindCar may pick the car again. A word below 666
  // is left alone, so the unsigned value cannot wrap.
  if (crew.car && crew.car->traffic.crew_reference >= kCrewCarReserved)
    crew.car->traffic.crew_reference -= kCrewCarReserved;
  for (const S_ai_crew_member& m : crew.members) {
    m.member->RemoveStatePreset(kEnemyFight);
    m.member->actions.Clear(false);
  }
  crews.erase(crews.begin() + static_cast<std::ptrdiff_t>(index));
  if (!rejoin) return;
  for (const S_ai_crew_member& m : crew.members) JoinCrew(m.member, crew.target);
}

void C_ai_car_crews::ForgetActor(C_actor* actor) {
  if (!actor) return;
  // Walking down keeps the indices still to be visited valid while entries are erased here or
  // appended by a rejoin.
  for (size_t i = crews.size(); i-- > 0;) {
    if (i >= crews.size()) continue;
    S_ai_car_crew& c = crews[i];
    if (c.target == actor) {
      if (c.state == kCrewGathering) {
        crews.erase(crews.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        // Disband does not touch the chase manager, so the car leaves the chase first, while c
        // still exists.
        CrewLeaveChase(c.car);
        // Nobody gathers again for a target that is leaving.
        Disband(i, false);
      }
    } else if (c.car == actor) {
      // Disband still writes to the car, so ForgetActor must be called before the actor is
      // destroyed.
      Disband(i);
    } else {
      c.members.erase(std::remove_if(c.members.begin(), c.members.end(),
                                     [&](const S_ai_crew_member& m) { return m.member == actor; }),
                      c.members.end());
      if (!c.members.empty()) {
        c.ElectLeader();
      } else if (c.state == kCrewGathering) {
        crews.erase(crews.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        CrewLeaveChase(c.car);
        Disband(i);
      }
    }
  }
}

void C_ai_car_crews::GameInit() { crews.clear(); }

// Crews are dropped without Disband, so no enemy or car pointer is followed here.
void C_ai_car_crews::GameDone() {
  for (S_ai_car_crew& c : crews) c.members.clear();
  crews.clear();
}

// ---- the frame ----

void C_ai_car_crews::CheckGathering(size_t index) {
  S_ai_car_crew& c = crews[index];
  C_mission* mission = CrewMission();
  C_car* far_car = CrewIsPerson(c.target) ? AsCar(CrewVehicle(c.target)) : nullptr;
  if (!far_car || !mission || !c.leader) return;
  // Only a target more than 20 m from the centre and moving faster than 3 is worth a car;
  // otherwise the crew goes on gathering and looks again at the next check.
  if ((CrewModelPos(far_car) - c.centre).LengthSquared() <= 400.0f || CrewCarSpeed(far_car) <= 3.0f)
    return;
  const S_ai_group* group = mission->ai_groups.FindGroup(c.leader->state.group_id);
  C_car* car = group ? group->FindCar(c) : nullptr;
  S_ai_car_crew split;
  // The push may reallocate crews and leave c dangling, so nothing may use it afterwards. Update
  // walks downwards and meets the new crew only in its next call.
  if (car && c.SplitIntoCar(car, &split)) crews.push_back(std::move(split));
}

bool C_ai_car_crews::CheckCarCrew(size_t index) {
  S_ai_car_crew& c = crews[index];
  C_mission* mission = CrewMission();
  C_car* car = c.car;
  const uint32_t now = CrewClock();
  // Every member hears where the target is.
  int32_t aboard = 0;
  // Each member gets its own contact object, because OnEvent takes ownership of it.
  for (const S_ai_crew_member& m : c.members) {
    auto contact = std::make_unique<S_ai_contact>();
    if (c.target && c.target->GetFrame()) {
      contact->position = c.target->GetFrame()->GetWorldPos();
      contact->direction = c.target->GetFrame()->GetWorldDir();
    }
    contact->time = now;
    contact->human = AsHuman(c.target);
    m.member->OnEvent(nullptr, kAiEventContact, std::move(contact));
    if (CrewVehicle(m.member) == car) ++aboard;
  }
  const bool all_aboard = aboard == static_cast<int32_t>(c.members.size());
  const float speed = CrewCarSpeed(car);
  // The timer adds 2000 per check while all are aboard and the car is slower than 2; otherwise it
  // returns to 4000. From there three slow checks give 6000, 8000 and 10000, which ends the drive.
  // From 0, the value while the car is still being boarded, it takes five. Once set, the
  // kCrewDriveOver mark keeps this block from running again.
  if (c.stuck_timer < kCrewDriveOver) {
    if (all_aboard && speed < 2.0f)
      c.stuck_timer += kCrewCheckMs;
    else
      c.stuck_timer = 4000;
    if (c.stuck_timer >= 10000 && c.stuck_timer < kCrewDriveOver) {
      if (mission) mission->chase.SetCarState(car, 2);
      c.stuck_timer = kCrewDriveOver;
    }
  }
  const auto all_steps = [&](int32_t step) {
    for (S_ai_crew_member& m : c.members) m.step = step;
  };
  if (all_aboard) {
    // With the target out of its vehicle the chase ends within 25 m, and the members get out only
    // when the car has nearly stopped.
    if (!CrewVehicle(c.target)) {
      if ((CrewModelPos(car) - CrewModelPos(c.target)).LengthSquared() < 625.0f)
        CrewLeaveChase(car);
      if (speed < 0.5f) all_steps(6);
      return true;
    }
    const C_human* driver = car ? car->GetSeatOccupant(0) : nullptr;
    if (driver && !driver->IsAlive()) {
      CrewLeaveChase(car);
      if (speed < 0.5f) {
        all_steps(6);
        // Zero frees the car for other crews at once; a later Disband sees a value below 666 and
        // subtracts nothing.
        car->traffic.crew_reference = 0;
      }
      return true;
    }
    if (c.stuck_timer >= kCrewDriveOver) {
      car->traffic.crew_reference = kCrewCarFinished;
      CrewLeaveChase(car);
      all_steps(6);
      return false;
    }
    // Seat 0 drives with step 7 and the others ride with step 8. This repeats at each check, as
    // does the AddCar call below.
    for (size_t i = 0; i < c.members.size(); ++i) c.members[i].step = i == 0 ? 7 : 8;
    const S_ai_group* group =
        mission && c.leader ? mission->ai_groups.FindGroup(c.leader->state.group_id) : nullptr;
    const float factor = group ? group->GetCarValue(car) : 1.0f;
    if (!mission) return true;
    mission->chase.AddCar(car, c.target, 0x200, 300000, S_vector(0.0f, 0.0f, 0.0f), factor);
    switch (mission->chase.GetCarState(car)) {
      // States 1 and 3 leave the reservation at 666, so the car is free again after disbanding,
      // unlike after 2 and 4.
      case 1:
      case 3:
        CrewLeaveChase(car);
        all_steps(6);
        return false;
      case 2:
        // The mark makes the next check with members outside take the disbanding branch even if
        // the target is still far.
        c.stuck_timer = kCrewDriveOver;
        car->traffic.crew_reference = kCrewCarFinished;
        CrewLeaveChase(car);
        all_steps(6);
        return false;
      case 4:
        car->traffic.crew_reference = kCrewCarFinished;
        CrewLeaveChase(car);
        all_steps(6);
        return false;
      default: return true;
    }
  }
  if (!c.IsTargetFar() || c.stuck_timer >= kCrewDriveOver) {
    CrewLeaveChase(car);
    if (speed < 0.5f) {
      // Set by step 5, a member at its door about to get in. Disbanding would clear that member's
      // actions midway, so it waits for a later check. Disband destroys c, hence the immediate
      // return.
      bool fighting = false;
      for (S_ai_crew_member& m : c.members) {
        if (CrewVehicle(m.member))
          m.step = 6;
        else if (m.step != 5)
          m.step = 2;
        fighting = fighting || m.step == 5;
      }
      if (!fighting) Disband(index);
    }
    return false;
  }
  if (speed > 0.5f) return true;
  c.stuck_timer = 0;
  // The flat offset is shortened to 0.8 before it is compared with the crew radius and 7 m, so the
  // car may really be 8.75 m away (8.75 * 0.8 = 7). Once the leader sits inside, distance no
  // longer matters and all members still outside are sent to their doors.
  S_vector o = CrewModelPos(car) - c.centre;
  o.y = 0.0f;
  o.x *= 0.8f;
  o.z *= 0.8f;
  const float o2 = o.LengthSquared();
  const bool leader_in = c.leader && CrewVehicle(c.leader) == car;
  for (S_ai_crew_member& m : c.members) {
    if (CrewVehicle(m.member) == car)
      m.step = 8;
    else if (leader_in || (o2 <= c.radius2 && o2 <= 49.0f))
      m.step = 4;
    else if (m.step == 2)
      m.step = 1;
    else if (m.step == 3)
      m.step = 4;
  }
  return true;
}

void C_ai_car_crews::MemberSteps(S_ai_car_crew& c) {
  C_mission* mission = CrewMission();
  C_car* car = c.car;
  const uint32_t now = CrewClock();
  C_actor* player = mission ? mission->GetPlayer() : nullptr;
  for (size_t i = 0; i < c.members.size(); ++i) {
    S_ai_crew_member& m = c.members[i];
    C_enemy* e = m.member;
    // The default for this update: a case that only changes m.step leaves 2 in force, and the new
    // step's own value follows at the next call. Step 2 has no case and simply keeps it.
    CrewSetPreset(e, 2.0f);
    const S_ai_memory_entry* entry = e->perception.memory.Find(c.target);
    // Both flags come from the member's memory of the target, so without an entry they are false.
    const bool attacked = entry && now - entry->seen_shooting < 2000;
    const bool seen = entry && now - entry->last_seen < 3000;
    const int32_t seat = static_cast<int32_t>(i);
    const S_vector at = CrewModelPos(e);
    const auto hold = [&](float v) { CrewSetPreset(e, v); };
    C_actor* v = CrewVehicle(e);
    switch (m.step) {
      case 0:
        if (i == 0)
          m.step = attacked && c.members.size() <= 2 ? 2 : 9;
        else
          m.step = 1;
        break;
      case 1: {
        const float d2 = (CrewModelPos(car) - at).LengthSquared();
        // A fresh attack stops the approach. Otherwise only the leader walks on to the car, while
        // the rest come within 5 m and wait at step 3 until CheckCarCrew sends them to their
        // doors.
        if (attacked && seen)
          m.step = d2 < 25.0f ? 3 : 2;
        else if (e == c.leader)
          m.step = 4;
        else if (d2 < 25.0f)
          m.step = 3;
        else
          hold(1.0f);
        break;
      }
      case 3: hold(3.0f); break;
      case 4: {
        S_vector door, motion;
        if (attacked || !car || !car->GetSeatPoints(seat, &door, &motion, false)) {
          m.step = 3;
          break;
        }
        const bool seat_free = !car->GetSeatOccupant(seat);
        // Shortcut out of the player's reach: with the player over 100 m away and the door within
        // 20 m, the member is put into its free seat without walking.
        if (player && (CrewModelPos(player) - at).LengthSquared() > 10000.0f &&
            (door - at).LengthSquared() < 400.0f && seat_free) {
          e->SitInCar(car, seat);
          m.step = 8;
          if (seat == 0) car->vehicle.SetEngineOn(true, true);
        } else if (CrewFlat2(door, at) < 0.16f) {
          m.step = seat_free ? 5 : 11;
        } else {
          hold(4.0f);
        }
        break;
      }
      case 5: {
        if (v && v == car) {
          m.step = 8;
          if (seat == 0) car->vehicle.SetEngineOn(true, true);
        } else if (!v) {
          S_vector door, motion;
          // Boarding starts within 0.4 m of the door but is given up only beyond 1 m; the gap
          // keeps a member from flipping between steps 4 and 5.
          if (car && car->GetSeatPoints(seat, &door, &motion, false) && CrewFlat2(door, at) > 1.0f)
            m.step = 4;
          else
            hold(5.0f);
        } else {
          m.step = 6;
        }
        break;
      }
      case 6:
        if (v)
          hold(6.0f);
        else
          m.step = 2;
        break;
      case 7: hold(7.0f); break;
      case 8: hold(8.0f); break;
      // A taken seat has no exit here; CheckCarCrew moves the member back to step 4, where the
      // seat is tested again.
      case 11: hold(11.0f); break;
      case 9: m.step = attacked && seen && i == 0 ? 3 : 4; break;
      default: break;
    }
  }
}

void C_ai_car_crews::Update() {
  const uint32_t now = CrewClock();
  for (size_t i = crews.size(); i-- > 0;) {
    if (i >= crews.size()) continue;
    S_ai_car_crew& c = crews[i];
    if (c.members.empty()) {
      crews.erase(crews.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (c.next_check < now) {
      // The next time is written before the check, which may destroy c. The centre must be fresh
      // too, since the car search and the distance tests read it.
      c.next_check = now + kCrewCheckMs;
      c.UpdateCentre();
      if (c.state == kCrewGathering) {
        CheckGathering(i);
      } else if (!CheckCarCrew(i)) {
        // The crews not yet reached keep their old next_check and are therefore still due in the
        // next call.
        return;
      }
    } else if (c.state == kCrewInCar) {
      MemberSteps(c);
    }
  }
}
