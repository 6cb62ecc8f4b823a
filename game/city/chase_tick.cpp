// The chase manager's frame: each running entry's phase (route pursuit,
// direct pursuit, close pursuit, route following, the drive to a point), the
// horn at traffic ahead, braking near the target, and the checks that end a
// chase.
#include <algorithm>
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/city/chase_manager.h"
#include "game/city/chase_support.h"
#include "game/city/traffic_car.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/road_graph.h"
#include "game/vehicle/car.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"

namespace {

// These limits are squared so that they can be compared with LengthSquared without a square root.
// Route pursuit turns direct within 120 units, while direct pursuit counts the target as seen only
// within 100.
constexpr float kSightRangeSq = 120.0f * 120.0f;
constexpr float kDirectSightSq = 100.0f * 100.0f;
constexpr float kFarSq = 100.0f * 100.0f;
constexpr float kNearSq = 50.0f * 50.0f;
constexpr int32_t kStallMs = 20000;
constexpr int32_t kOverturnMs = 10000;
// The log tells of the first few phase changes, not of every one.
constexpr uint32_t kLoggedPhases = 4;

// The ten light phases as the chase reads them: 4 lets the car through.
constexpr int32_t kLightStates[10] = {1, 1, 1, 1, 1, 4, 4, 4, 4, 2};

}  // namespace

namespace chase {

// A car without a model (a bare test car) has only its actor position.
S_vector RefPoint(C_car* car) { return car->GetFrame() ? *car->GetEndPoint(true) : car->pos; }

// Reads the position held by the motion state rather than asking the model for its end point as
// RefPoint does. A null actor yields the origin, so callers test the target first where that
// matters.
S_vector StoredPos(const C_actor* a) {
  if (const C_car* c = AsCar(a)) return c->GetFrame() ? c->vehicle.motion.position : c->pos;
  S_vector p{0, 0, 0};
  if (a) const_cast<C_actor*>(a)->GetWorldPos(&p);
  return p;
}

C_car* TargetCar(const S_chase_entry& e) { return AsCar(e.target_car); }

// The target's car wins over the target, and the target over the fixed point. The raise is ignored
// for a car; for the other two it lifts the aim, so that a sight line does not run along the
// ground.
S_vector Aim(const S_chase_entry& e, float raise) {
  if (C_car* tc = TargetCar(e)) return RefPoint(tc);
  if (e.target) {
    S_vector p = StoredPos(e.target);
    p.y += raise;
    return p;
  }
  S_vector p = e.point;
  p.y += raise;
  return p;
}

// The second argument is the whole offset to the far end, not a unit direction. With no collision
// world loaded the line counts as clear.
bool LineClear(const S_vector& from, const S_vector& dir) {
  C_collision_world* world = CollWorld();
  if (!world) return true;
  S_vector hit{0, 0, 0};
  return world->TestLineStatic(&from, &dir, &hit, nullptr, 0) == nullptr;
}

// The damage is read under show-energy kind 1, and the kind that was set before is put back, so
// the read leaves the car's setting as it was. Callers take 0 as wrecked and less than 0.15 as too
// damaged to go on.
float Condition(C_car* car) {
  const int32_t kind = car->SetShowEnergy(1);
  const float d = car->GetDamage();
  car->SetShowEnergy(kind);
  return d;
}

bool WheelLost(const C_car* car) {
  for (const S_vehicle_wheel* w : car->vehicle.wheels)
    if (w && (w->flags & kWheelLost)) return true;
  return false;
}

// 0.52 radians is about 30 degrees, so a car leaning steeply on its side counts as well as one on
// its roof.
bool Overturned(const C_car* car) {
  return car->vehicle.motion.axis_up.AngleTo(S_vector(0, 1, 0)) > 0.52f;
}

// A long manoeuvre time is not enough: the car must also have one of its first two contact bytes
// set and be in the current sector.
bool Stalled(const S_chase_entry& e, int32_t limit_ms) {
  const C_car* car = e.car;
  return static_cast<int32_t>(e.driver->manoeuvre_time) > limit_ms &&
         (car->contact.contact_bytes[0] || car->contact.contact_bytes[1]) &&
         car->in_current_sector;
}

bool Driven(const C_car* car) {
  return car->vehicle.controls.throttle[0] != 0.0f || car->vehicle.controls.brake != 0.0f;
}

float AngleBetween(const S_vector& a, const S_vector& b) { return a.AngleTo(b); }

// The arrive (or catch) distance grown by the angle between the velocities.
float GrowByAngle(const S_chase_entry& e, float base) {
  C_car* tc = TargetCar(e);
  // At low speed, or with the target behind, the base distance stands. Otherwise the factor is
  // 40/π: velocities at right angles add 20 and opposed ones add 40, so a base of 8 becomes 28 or
  // 48.
  if (!tc || e.car->vehicle.GetSpeed() <= 8.0f) return base;
  const S_vector& v = e.car->vehicle.motion.velocity;
  const S_vector to = tc->vehicle.motion.position - e.car->vehicle.motion.position;
  if (to.Dot(v) < 0.0f) return base;
  return base + 12.732395f * AngleBetween(v, tc->vehicle.motion.velocity);
}

// Point i stores the length of the stretch leading to it from point i - 1, one per lane. Call it
// again whenever a point's predecessor changes; index 0 has none and is ignored.
void SetLaneLengths(std::vector<S_driver_waypoint>& w, size_t i) {
  if (i == 0 || i >= w.size()) return;
  for (int32_t l = 0; l < kDriverLanes; ++l)
    w[i].lane_lengths[l] = (w[i].lane_points[l] - w[i - 1].lane_points[l]).Length();
}

void DriverTargets(C_car_driver& d, C_actor* a, C_actor* b, C_actor* c) {
  d.ignored_actor_1 = a;
  d.ignored_actor_2 = b;
  d.designated_actor = c;
}

}  // namespace chase

using namespace chase;

void C_chase_manager::Tick(int32_t dt_ms) {
  const uint32_t dt = static_cast<uint32_t>(std::clamp(dt_ms, 0, kChaseMaxDt));
  for (size_t i = entries.size(); i-- > 0;) {
    S_chase_entry& e = entries[i];
    if (!e.car) continue;
    if (e.car->GetMode() == kModeHeld) e.state = kChaseGaveUp;
    if (e.state != kChaseRunning) continue;
    const uint32_t phase = e.flags & (kChaseRoute | kChaseDirect | kChaseClose);
    // A chase car that came to rest is woken: only its driver's pedals would.
    if (e.car->GetMode() == kModeIdle) e.car->SetMode(kModeActive);
    const C_human* h = AsHuman(e.target);
    // Worked out anew each frame, as the target may get in or out of a car. When target_car equals
    // target, the target is not a human riding in a car; DirectPursuit relies on this.
    e.target_car = h && h->GetCar() ? static_cast<C_actor*>(h->GetCar()) : e.target;
    // The order decides when several flags are set. A stuck road drive keeps kChaseToPointRoad but
    // is caught one branch earlier by kChaseStuck, and returns to RoadDrive once that flag is
    // dropped.
    if (e.flags & kChaseRoute)
      RoutePursuit(i, dt);
    else if (e.flags & kChaseDirect)
      DirectPursuit(i, dt);
    else if (e.flags & kChaseClose)
      ClosePursuit(e, dt);
    else if (e.flags & (kChaseFollowRoute | kChaseStuck))
      FollowRoute(i, dt);
    else if (e.flags & kChaseToPointRoad)
      RoadDrive(e, dt);
    else if (e.flags & kChaseToPointDirect) {
      e.driver->Update(dt);
      // Index 0 means the route is finished. A path under way is started at index 1, with the
      // car's own position as point 0.
      if (e.driver->current_index == 0) e.state = kChaseArrived;
    }
    if (!(e.flags & (kChaseToPointDirect | kChaseToPointRoad))) Horn(e, dt);
    // Runs after the phase code, so that its full brake is applied on top of whatever the driver
    // chose this frame.
    if (!(e.flags & kChaseFollowRoute)) BrakeNearTarget(e);
    const C_human* driver = e.car->GetSeatOccupant(0);
    const bool dead = driver && driver->IsDead();
    if (dead) e.state = kChaseDriverDead;
    LogChange(e, phase);
    // A dead driver ends the loop for this frame; entries with lower indices wait for the next
    // Tick. HoldFinished still runs.
    if (dead) break;
  }
  HoldFinished();
}

// The phase argument holds the flags from before the frame's work, so a difference means the phase
// changed during it. The counter is shared by all entries and rises only on a real change, thanks
// to the short-circuit. An ending is logged once, because Tick skips the entry afterwards.
void C_chase_manager::LogChange(const S_chase_entry& e, uint32_t phase) {
  static const char* const kStates[] = {"running", "arrived", "gave up", "driver dead", "wrecked"};
  const char* name = e.car->GetFrame() ? e.car->GetFrame()->GetName() : "?";
  const uint32_t now = e.flags & (kChaseRoute | kChaseDirect | kChaseClose);
  if (now != phase && e.state == kChaseRunning && ++logged_phases <= kLoggedPhases)
    dbgPrintf("C_chase_manager::Tick(%s): %s pursuit", name,
              now & kChaseDirect ? "direct" : now & kChaseClose ? "close" : "route");
  if (e.state != kChaseRunning)
    dbgPrintf("C_chase_manager::Tick(%s): the chase ends, %s (state %d)", name,
              e.state >= 0 && e.state <= 4 ? kStates[e.state] : "other", e.state);
}

// Repeated every tick, so a finished car stays braked for as long as its entry remains. Cars whose
// driver died are left to roll.
void C_chase_manager::HoldFinished() {
  for (S_chase_entry& e : entries) {
    if (!e.car || e.state == kChaseRunning || e.state == kChaseDriverDead) continue;
    e.car->vehicle.controls.driver_present = 0;
    e.car->vehicle.SetBrake(1.0f);
    e.car->vehicle.SetThrottle(0.0f, true);
  }
}

void C_chase_manager::RoutePursuit(size_t i, uint32_t dt) {
  S_chase_entry& e = entries[i];
  C_car_driver& d = *e.driver;
  // A new route is planned when there is none or the last waypoint has become the current one.
  if (d.waypoints.empty() || d.current_index + 1 >= d.waypoints.size()) {
    C_road_graph* g = Graph();
    const S_vector at = e.car->vehicle.motion.position;
    const S_vector goal = e.target_car ? StoredPos(e.target_car) : e.point;
    const uint16_t from = g ? g->FindNearestPoint(at.x, at.y, at.z) : kRoadNone;
    const uint16_t to = g ? g->FindNearestPoint(goal.x, goal.y, goal.z) : kRoadNone;
    if (from != to && from != kRoadNone && to != kRoadNone) {
      PlanRoute(e, static_cast<uint16_t>(from | kRoadPointBit),
                static_cast<uint16_t>(to | kRoadPointBit), kPlanPursuit, at, goal);
      for (S_driver_waypoint& w : d.waypoints) w.speed = 1000.0f;
      // The car's own position becomes point 0, and a blank lane entry goes in with it so that
      // waypoints and route lanes keep the same indices. Point 1 now has a new predecessor, so its
      // lengths are measured again.
      d.waypoints.insert(d.waypoints.begin(), ChaseWaypoint(RefPoint(e.car), 1000.0f, 1.5f));
      e.route.lanes.insert(e.route.lanes.begin(), S_traffic_waypoint{});
      SetLaneLengths(d.waypoints, 1);
      // The graph only leads to the road point nearest the goal, so a chase to a fixed point gets
      // the goal itself as a slower last waypoint.
      if (!e.target) {
        d.waypoints.push_back(ChaseWaypoint(e.point, 10.0f, 1.5f));
        e.route.lanes.resize(d.waypoints.size());
        SetLaneLengths(d.waypoints, d.waypoints.size() - 1);
      }
    }
    d.current_index = 1;
    // The threshold is the waypoint index above which CommonChecks runs the give-up timer. On the
    // first plan the timer is 0 and the threshold of 10000 keeps it stopped; on a later plan the
    // timer is not 0, and -1 lets it run at any index. Setting the timer to 1 records that a plan
    // was made.
    e.threshold = e.timer != 0 ? -1.0f : 10000.0f;
    e.timer = 1;
  }
  AvoidBlocker(i, dt);
  e.tick_ms += static_cast<int32_t>(dt);
  if (e.tick_ms >= 200) {
    e.tick_ms = 0;
    const S_vector from = RefPoint(e.car);
    const S_vector to = Aim(e, 1.0f) - from;
    if (to.LengthSquared() < kSightRangeSq) {
      const bool clear = LineClear(from, to);
      // Neither a route to follow nor a view of the target leaves nothing to drive by.
      if (!clear && d.waypoints.empty()) {
        e.state = kChaseGaveUp;
      } else if (clear && !(d.secondary_flags & kDriverRecoveryPoints)) {
        // The road route is replaced by a two-point path from the car to the target, with matching
        // lane entries, and the driver is updated at once so that it does not steer by the old
        // points for a frame.
        e.flags = (e.flags & ~kChaseRoute) | kChaseDirect;
        S_vector aim = Aim(e, 0.2f);
        d.waypoints = {ChaseWaypoint(from, 1000.0f, 3.0f), ChaseWaypoint(aim, 1000.0f, 3.0f)};
        e.route.lanes.assign(2, S_traffic_waypoint{});
        SetLaneLengths(d.waypoints, 1);
        d.current_index = 1;
        d.Update(dt);
        e.tick_ms = 0;
        e.timer = 0;
      }
    }
  }
  CommonChecks(e, dt);
}

void C_chase_manager::DirectPursuit(size_t i, uint32_t dt) {
  S_chase_entry& e = entries[i];
  C_car_driver& d = *e.driver;
  // While the driver works through recovery points the trail is neither trimmed nor extended.
  if (d.secondary_flags & kDriverRecoveryPoints) {
    d.Update(dt);
    CommonChecks(e, dt);
    return;
  }
  // Passed points are dropped so the trail cannot grow without end. Index and threshold fall
  // together, which keeps their comparison in CommonChecks unchanged: at index 6 two points go and
  // the index becomes 4.
  while (d.current_index > 4 && !d.waypoints.empty()) {
    d.waypoints.erase(d.waypoints.begin());
    if (!e.route.lanes.empty()) e.route.lanes.erase(e.route.lanes.begin());
    --d.current_index;
    e.threshold -= 1.0f;
  }
  C_car* tc = TargetCar(e);
  if (!d.waypoints.empty()) {
    const S_vector aim = Aim(e, 0.0f);
    // A new trail point is laid once the target is this far from the last one. At a target speed
    // of 20 that is 5 + 6 = 11 units; at 10 or less it stays 5.
    float catch_distance = 5.0f;
    if (tc && tc->vehicle.GetSpeed() > 10.0f) catch_distance += 0.3f * tc->vehicle.GetSpeed();
    if ((d.waypoints.back().Point() - aim).Length() > catch_distance) {
      // Copying the last point carries over its speed and other settings; then every lane is moved
      // onto the aim.
      S_driver_waypoint w = d.waypoints.back();
      for (S_vector& p : w.lane_points) p = aim;
      d.waypoints.push_back(w);
      e.route.lanes.resize(d.waypoints.size());
      SetLaneLengths(d.waypoints, d.waypoints.size() - 1);
    }
  }
  AvoidBlocker(i, dt);
  const S_vector from = RefPoint(e.car);
  if (e.target) {
    e.tick_ms += static_cast<int32_t>(dt);
    // Twice a second the view is tested. Seeing the target clears the give-up timer and puts the
    // threshold out of reach; losing it sets -1, so the timer runs until the target is seen again
    // or the limit passes.
    if (e.tick_ms >= 500) {
      e.tick_ms = 0;
      const S_vector to = Aim(e, 1.0f) - from;
      if (to.LengthSquared() < kDirectSightSq && LineClear(from, to)) {
        e.timer = 0;
        e.threshold = 100000.0f;
      } else {
        e.threshold = -1.0f;
      }
    }
  } else {
    e.timer = 0;
    e.threshold = 100000.0f;
  }
  if (e.target_car == e.target || (tc && tc->vehicle.GetSpeed() < 2.0f))
    DriverTargets(d, nullptr, nullptr, e.target_car);
  else
    DriverTargets(d, e.target, e.target_car, nullptr);
  // The distance is measured to the end of the trail, not to the target itself, and ranges from 8
  // to 48.
  const float arrive = GrowByAngle(e, 8.0f);
  if (!d.waypoints.empty() && (d.waypoints.back().Point() - from).Length() < arrive) {
    e.timer = 0;
    e.tick_ms = 0;
    e.flags = (e.flags & ~kChaseDirect) | kChaseClose;
    // A human riding in a car is not caught yet: the chase goes on as close pursuit. CommonChecks
    // comes after this and may still replace the arrival, for instance with a wreck.
    if (e.target_car == e.target) e.state = kChaseArrived;
  }
  CommonChecks(e, dt);
}

void C_chase_manager::CommonChecks(S_chase_entry& e, uint32_t dt) {
  C_car* car = e.car;
  const S_vector from = RefPoint(car);
  const S_vector goal = e.target ? StoredPos(e.target) : e.point;
  if (e.target_car || !e.target) {
    // A car outside the current sector and over 100 units from its goal drives without collisions.
    // This is decided on every call, so they return as soon as either condition ends.
    const bool far = !car->in_current_sector && (goal - from).LengthSquared() > kFarSq;
    car->traffic.chase_far = far ? 1 : 0;
    car->vehicle.SetCollisions(!far, false);
  }
  if (e.target_car && static_cast<float>(e.driver->current_index) > e.threshold) {
    e.timer += static_cast<int32_t>(dt);
    if (static_cast<float>(e.timer) > e.limit) e.state = kChaseGaveUp;
  }
  const float condition = Condition(car);
  if (condition == 0.0f) {
    e.state = kChaseWrecked;
    return;
  }
  // A car that breaks down within 50 units of its goal counts as arrived, farther off as having
  // given up.
  const int32_t out = (goal - from).LengthSquared() < kNearSq ? kChaseArrived : kChaseGaveUp;
  if (condition < 0.15f || WheelLost(car)) e.state = out;
  if (Overturned(car)) {
    if (car->vehicle.GetSpeed() < 3.0f) {
      e.tick_ms += static_cast<int32_t>(dt);
      if (e.tick_ms > kOverturnMs) e.state = out;
    } else {
      e.tick_ms = 0;
    }
  }
  if (Stalled(e, kStallMs)) e.state = kChaseArrived;
}

void C_chase_manager::FollowRoute(size_t i, uint32_t dt) {
  S_chase_entry& e = entries[i];
  C_car_driver& d = *e.driver;
  C_car* car = e.car;
  // RoadDrive sets traffic mode, so chase mode has to be set here on every frame, including for a
  // stuck road drive.
  d.mode = kDriveChase;
  if (d.secondary_flags & kDriverRecoveryPoints) {
    d.Update(dt);
  } else {
    AvoidBlocker(i, dt);
    if (e.flags & kChaseStuck) {
      e.timer += static_cast<int32_t>(dt);
      // After 15 seconds the stuck spell ends: what RoadDrive set is undone and the timer cleared,
      // since RoadDrive counts standing time in the same field.
      if (e.timer > 15000) {
        e.flags &= ~kChaseStuck;
        d.waypoint_speeds_all_modes = 0;
        d.mode = kDriveTraffic;
        e.timer = 0;
      }
    } else if (e.target) {
      const S_vector to = StoredPos(e.target) - car->vehicle.motion.position;
      const S_vector& v = car->vehicle.motion.velocity;
      // Here the limit is a squared distance and the threshold a speed. The car brakes when the
      // target is behind it, too far off, and it is still going fast; a limit of 900 means 30
      // units.
      if (to.LengthSquared() > e.limit && car->vehicle.GetSpeed() > e.threshold &&
          to.Dot(v) < 0.0f)
        car->vehicle.SetBrake(1.0f);
    }
  }
  if (!(e.flags & kChaseFollowRoute)) return;  // a stuck road drive ends by its own rules
  if (d.current_index == 0) e.state = kChaseArrived;
  const float condition = Condition(car);
  if (condition == 0.0f) {
    e.state = kChaseWrecked;
    return;
  }
  if (condition < 0.15f || WheelLost(car)) e.state = kChaseGaveUp;
  if (Overturned(car)) {
    if (car->vehicle.GetSpeed() < 3.0f) {
      e.tick_ms += static_cast<int32_t>(dt);
      if (e.tick_ms > kOverturnMs) e.state = kChaseGaveUp;
    } else {
      e.tick_ms = 0;
    }
  }
  if (Stalled(e, kStallMs)) e.state = kChaseArrived;
}

void C_chase_manager::RoadDrive(S_chase_entry& e, uint32_t dt) {
  C_car_driver& d = *e.driver;
  d.mode = kDriveTraffic;
  d.Update(dt);
  if (d.current_index == 0) {
    e.state = kChaseArrived;
    return;
  }
  if (e.flags & kChaseNoWait) return;
  C_car* car = e.car;
  // Counts time spent standing with a driver present; any movement starts it over. Stops of up to
  // two seconds are ignored.
  if (car->vehicle.controls.driver_present && car->vehicle.GetSpeed() < 1.0f)
    e.timer += static_cast<int32_t>(dt);
  else
    e.timer = 0;
  if (e.timer <= 2000) return;
  bool stuck = false;
  if (d.obstacle) {
    const S_driver_waypoint* w =
        d.current_index < d.waypoints.size() ? &d.waypoints[d.current_index] : nullptr;
    const int32_t* light = w ? w->traffic_light : nullptr;
    // No light counts as green, while a value outside the table counts as red.
    const bool green = !light || (*light >= 0 && *light < 10 && kLightStates[*light] == 4);
    if (green)
      stuck = e.timer > 15000;
    else
      e.timer -= static_cast<int32_t>(dt);  // waiting at the light
  } else {
    stuck = true;
  }
  if (stuck) {
    // From the next tick FollowRoute drives the car in chase mode. The timer starts at 0 there to
    // measure the 15 seconds.
    e.flags |= kChaseStuck;
    d.waypoint_speeds_all_modes = 1;
    e.timer = 0;
  }
}

void C_chase_manager::Horn(S_chase_entry& e, uint32_t dt) {
  C_car* car = e.car;
  if ((e.flags & kChaseStuck) || car->vehicle.sounds.siren_on) return;
  // Above zero this is the honking time left; below zero it is how long the horn has been silent.
  e.horn_ms -= static_cast<int32_t>(dt);
  const float speed = car->vehicle.GetSpeed();
  const S_vector& v = car->vehicle.motion.velocity;
  // This is a squared distance: 50 units at speed 28 or more, about 35 at speed 14, and nothing at
  // rest.
  const float reach = std::min(1.0f, speed / 28.0f) * 2500.0f;
  bool found = false;
  const std::vector<S_traffic_slot*>& slots = GetTrafficSlots();
  for (size_t k = slots.size(); k-- > 0 && !found;) {
    const S_traffic_slot* s = slots[k];
    if (!s->car || s->car == car) continue;
    const S_vector to = s->car->vehicle.motion.position - car->vehicle.motion.position;
    found = to.LengthSquared() < reach && AngleBetween(to, v) < 0.5f;
  }
  if (e.horn_ms > 0) {
    car->vehicle.sounds.horn_on = 1;
  } else {
    car->vehicle.sounds.horn_on = 0;
    // With nobody ahead the silence is held at -1, so the wait before a honk builds up only while
    // a car is in the way.
    if (!found) e.horn_ms = -1;
  }
  // The wait needed is drawn anew each frame, between 200 and 999 ms, and a honk lasts 200 to 799
  // ms.
  if (speed > 4.0f && e.horn_ms < -(GameRand() % 800) - 200)
    e.horn_ms = GameRand() % 600 + 200;
}

void C_chase_manager::BrakeNearTarget(S_chase_entry& e) {
  if (!e.target_car) return;
  C_car* car = e.car;
  const float d2 = (StoredPos(e.target_car) - car->vehicle.motion.position).LengthSquared();
  const float own = car->vehicle.GetSpeed();
  bool brake = false;
  if (C_car* tc = TargetCar(e)) {
    const float other = tc->vehicle.GetSpeed();
    // For a nearly standing car the allowed speed is 14 between 15 and 30 units away, and 5 nearer
    // than that.
    if (other < 2.0f && d2 < 900.0f) {
      brake = d2 > 225.0f ? own > 14.0f : own > 5.0f;
    } else if (d2 < 400.0f) {
      // Cars in a group or with their sides held may close in much faster. Others brake by closing
      // speed: at 16 against 10 a car keeps going at 18 units, where it must also exceed 17, but
      // brakes at 14 units.
      if (e.flags & (kChaseGroup | kChaseSidesHeld))
        brake = own - other > 15.0f && own > 15.0f;
      else if (d2 < 225.0f)
        brake = own - other > 4.0f;
      else
        brake = own - other > 4.0f && own > 17.0f;
    }
  } else {
    // A target that is not a car gets more room: the speed limit is 14 within 40 units, 5 within
    // 25 and 2.5 within 15.
    if (d2 < 1600.0f && own > 14.0f) brake = true;
    if (d2 < 225.0f)
      brake = brake || own > 2.5f;
    else if (d2 < 625.0f)
      brake = brake || own > 5.0f;
  }
  if (brake) car->vehicle.SetBrake(1.0f);
}
