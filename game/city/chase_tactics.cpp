// How a chasing car behaves near other cars: close pursuit of its target
// (staying behind, side attacks, sharing the target's sides in a group,
// overtaking) and the detour around a car that blocks its way.
#include <algorithm>
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/city/chase_manager.h"
#include "game/city/chase_support.h"
#include "game/navigation/collision_world.h"
#include "game/vehicle/car.h"
#include "platform/random.h"

using namespace chase;

namespace {

constexpr uint32_t kTacticMask = 3330;
// Any of these flags sends ClosePursuit into its side attack branch, and HeldSides counts a side
// as taken only for entries that have one of them.
constexpr uint32_t kSideAttack = kChaseSideFront | kChaseSideRear | kChaseGroupSideA |
                                 kChaseGroupSideB;

// Without a collision world this returns false and leaves the hit point unwritten, so callers may
// read it only after true.
bool Hits(const S_vector& from, const S_vector& dir, S_vector* at = nullptr) {
  C_collision_world* world = CollWorld();
  if (!world) return false;
  S_vector hit{0, 0, 0};
  const bool any = CollTestLineGrid(world, &from, &dir, &hit, nullptr, kTacticMask, 0) != nullptr;
  if (at) *at = hit;
  return any;
}

// The target car's corners grown by the margin, in the world: 1 front -x,
// 2 front +x, 3 rear -x, 4 rear +x (index 0..3).
void WorldCorners(C_car* car, float margin, S_vector* out) {
  // The corners come in the car's own frame and are turned into the world by its matrix. Callers
  // rely on the index order: side 1 uses 0 and 2, side 0 uses 1 and 3.
  S_vector local[4];
  car->GetCorners(margin, local);
  const S_matrix& m = car->GetFrame()->GetWorldMatrix();
  for (int k = 0; k < 4; ++k) out[k] = local[k] * m;
}

S_vector Unit(S_vector v) {
  v.Normalize();
  return v;
}

// Moves the second waypoint of the close path, in all lanes, and renews the length leading to it.
// A path with fewer than two waypoints is left alone.
void SetSecond(S_chase_entry& e, const S_vector& p) {
  std::vector<S_driver_waypoint>& w = e.driver->waypoints;
  if (w.size() < 2) return;
  for (S_vector& q : w[1].lane_points) q = p;
  SetLaneLengths(w, 1);
}

// Sides held by other entries in a side attack on the same target car.
void HeldSides(const std::vector<S_chase_entry>& entries, const S_chase_entry& me, bool held[2],
               bool* group_member) {
  // Index 1 stands for the side marked by kChaseSide1. An entry counts only while it approaches or
  // is in contact; a car that is merely waiting holds no side.
  held[0] = held[1] = false;
  if (group_member) *group_member = false;
  for (const S_chase_entry& o : entries) {
    if (&o == &me || o.target_car != me.target_car || o.state != kChaseRunning) continue;
    if ((o.flags & kSideAttack) && (o.flags & (kChaseContact | kChaseApproach)))
      held[(o.flags & kChaseSide1) ? 1 : 0] = true;
    if (group_member && (o.flags & (kChaseGroup | kChaseSidesHeld))) *group_member = true;
  }
}

}  // namespace

// Each call builds a fresh path of two waypoints to the target, and the flags then pick the
// tactic. A side attack goes from choosing a side to approach to contact, an overtaking from
// choosing a side to approach to ahead, one step per call. The checks at the end decide whether
// the chase is over.
void C_chase_manager::ClosePursuit(S_chase_entry& e, uint32_t dt) {
  C_car_driver& d = *e.driver;
  C_car* car = e.car;
  C_car* tc = TargetCar(e);
  const S_vector& v = car->vehicle.motion.velocity;
  // Tries side 1 and then side 0 and starts the approach on the first free one; with both blocked
  // the flags stay as they are. It reads the target car, so it may be called only when there is
  // one.
  const auto probe = [&](bool both_free_only) {
    // Side 1 is the car's -x side, side 0 its +x side.
    const S_vector from = RefPoint(car);
    S_vector corners[4];
    // The corners are moved out by the car's own axle offset plus 0.15, so that a path through
    // them leaves room for the car itself.
    WorldCorners(tc, car->vehicle.GetAxlePoint(false).x + 0.15f, corners);
    // Grows with the square of the speed: 10 gives 4 and 20 gives 16.
    const float reach = car->vehicle.GetSpeed() * car->vehicle.GetSpeed() * 0.04f;
    for (int side = 1; side >= 0; --side) {
      const S_vector lateral = car->vehicle.motion.axis_right * (side == 1 ? -5.0f : 5.0f);
      S_vector at;
      // The side line is 5 long, but only a hit within 4 rules the side out.
      if (Hits(from, lateral, &at) && (at - from).Length() <= 4.0f) continue;
      const S_vector rear = corners[side == 1 ? 2 : 3], front = corners[side == 1 ? 0 : 1];
      // The second line runs along the target's side from its rear corner towards the front, where
      // the car is about to drive.
      if (Hits(rear, Unit(front - rear) * reach)) continue;
      e.flags |= kChaseApproach;
      if (side == 1)
        e.flags |= kChaseSide1;
      else
        e.flags &= ~kChaseSide1;
      return;
    }
    (void)both_free_only;
  };

  if (!(d.secondary_flags & kDriverRecoveryPoints)) {
    const S_vector from = RefPoint(car);
    S_vector aim = Aim(e, 0.0f);
    const float catch_distance = GrowByAngle(e, 10.0f);
    // Too far away for close tactics: the chase goes back to the direct drive with its timers
    // cleared, and the checks at the end are passed over for this call.
    if ((aim - from).Length() > catch_distance) {
      e.timer = e.tick_ms = 0;
      e.threshold = 100000.0f;
      e.flags = (e.flags & ~kChaseClose) | kChaseDirect;
      return;
    }
    // Leads the target by half a unit of time: at a velocity of 20 the aim moves 10 ahead. The
    // distance check above uses the aim without this lead.
    if (tc) aim += tc->vehicle.motion.velocity * 0.5f;
    d.waypoints = {ChaseWaypoint(from, 1000.0f, 2.0f), ChaseWaypoint(aim, 1000.0f, 2.0f)};
    e.route.lanes.assign(2, S_traffic_waypoint{});
    SetLaneLengths(d.waypoints, 1);
    d.current_index = 1;
    // The approach and the ahead step move the second waypoint first and then run their own
    // Update, so running it here too would advance the driver twice in one call.
    if (!(e.flags & (kChaseAhead | kChaseApproach))) d.Update(dt);

    const S_vector aim_to = aim - from;
    if (e.flags & kChaseStayBehind) {
      // Compares squares: the car brakes fully within 8 of the led aim.
      if (aim_to.LengthSquared() < 64.0f) car->vehicle.SetBrake(1.0f);
      DriverTargets(d, nullptr, nullptr, e.target_car);
    } else if (!(e.flags & (kChaseGroup | kChaseSidesHeld)) ||
               (e.flags & (kChaseGroupSideA | kChaseGroupSideB))) {
      const float axle_z = car->vehicle.GetAxlePoint(false).z;
      const S_vector own_front = *car->GetEndPoint(true);
      const S_vector own_rear = *car->GetEndPoint(false);
      if (tc && (e.flags & kSideAttack)) {
        const S_vector t_front = *tc->GetEndPoint(true), t_rear = *tc->GetEndPoint(false);
        const S_vector& tv = tc->vehicle.motion.velocity;
        // The two cars move in nearly the same direction, within 0.5 radians or about 29 degrees.
        const bool level = AngleBetween(v, tv) < 0.5f;
        if (e.flags & kChaseContact) {
          DriverTargets(d, e.target, e.target_car, nullptr);
          const S_vector dd = own_front - t_rear;
          const float a_fwd = AngleBetween(dd, car->vehicle.motion.axis_forward);
          bool end;
          // Contact ends when the own front has fallen behind the target's rear, is within 0.6 of
          // it, or is within 1 and points towards it.
          if (e.flags & kChaseSideFront) {
            end = dd.Dot(v) < 0.0f || dd.LengthSquared() < 0.36f ||
                  (dd.LengthSquared() < 1.0f && a_fwd < 1.3f);
          } else {
            // The target's last wheel behind the own front: hold back.
            if ((t_rear - own_front).Dot(v) < 0.0f) car->vehicle.SetBrake(0.01f);
            if (car->vehicle.GetSpeed() - tc->vehicle.GetSpeed() > 1.0f)
              car->vehicle.SetBrake(1.0f);
            end = AngleBetween(dd, v) > 2.1f || dd.LengthSquared() < 0.36f ||
                  (dd.LengthSquared() < 1.0f && a_fwd < 1.3f);
          }
          // Giving up the group side as well sends a group car back to the group branch on the
          // next call.
          if (end) e.flags &= ~(kChaseContact | kChaseGroupSideA | kChaseGroupSideB);
        } else if (e.flags & kChaseApproach) {
          S_vector corners[4];
          WorldCorners(tc, car->vehicle.GetAxlePoint(false).x + 0.15f, corners);
          const S_vector corner = corners[(e.flags & kChaseSide1) ? 0 : 1];
          const S_vector look = corner + Unit(tv) * axle_z;
          // The way past the corner is blocked: the approach is dropped and the car brakes, and a
          // later call may choose a side again.
          if (Hits(own_front, look - own_front)) {
            e.flags &= ~kChaseApproach;
            car->vehicle.SetBrake(1.0f);
          } else {
            SetSecond(e, corner);
            // An attack on the front is alongside once the target's front end is more than 1.2
            // radians off the own direction; one on the rear once the own front has moved past the
            // target's rear end.
            const bool alongside = (e.flags & kChaseSideFront)
                                       ? AngleBetween(t_front - own_front, v) > 1.2f
                                       : AngleBetween(own_front - t_rear, v) < 1.2f;
            if (alongside) {
              e.flags &= ~kChaseApproach;
              if (level) e.flags |= kChaseContact;
            }
            d.Update(dt);
          }
        } else {
          // A side is chosen only while the target is still ahead and both cars move the same way.
          if (level && (StoredPos(tc) - car->vehicle.motion.position).Dot(v) > 0.0f) {
            bool held[2];
            HeldSides(entries, e, held, nullptr);
            // With no side held, or a group side already given, the probe looks for room. With one
            // side held the other is taken without a probe, and with both held the car waits for
            // its turn, unless kChaseNoWait is set.
            if ((!held[0] && !held[1]) || (e.flags & (kChaseGroupSideA | kChaseGroupSideB))) {
              probe(false);
            } else if (!held[1]) {
              e.flags |= kChaseApproach | kChaseSide1;
            } else if (!held[0]) {
              e.flags = (e.flags | kChaseApproach) & ~kChaseSide1;
            } else if (!(e.flags & kChaseNoWait)) {
              e.flags |= kChaseSidesHeld;
            }
          }
          if (!(e.flags & kChaseApproach) && (StoredPos(e.target) - own_front).Length() < 5.0f)
            car->vehicle.SetBrake(1.0f);
          DriverTargets(d, nullptr, nullptr, e.target_car);
        }
      } else if (tc && (e.flags & kChaseOvertake)) {
        const S_vector t_front = *tc->GetEndPoint(true);
        const S_vector& tv = tc->vehicle.motion.velocity;
        const bool level = AngleBetween(v, tv) < 0.5f;
        if (e.flags & kChaseAhead) {
          DriverTargets(d, e.target, e.target_car, nullptr);
          // In front of the target the aim keeps moving along the target's direction, 5 beyond its
          // front plus the own axle offset, so the car stays on its line.
          SetSecond(e, t_front + Unit(tv) * (axle_z + 5.0f));
          d.Update(dt);
          // Almost straight ahead of the target, within 0.25 radians, the car brakes to block it.
          if (AngleBetween(car->vehicle.motion.position - t_front, tv) < 0.25f)
            car->vehicle.SetBrake(1.0f);
          // The ahead step ends when the target's position is in front of the own rear end again.
          if ((StoredPos(tc) - own_rear).Dot(v) > 0.0f) e.flags &= ~kChaseAhead;
        } else if (e.flags & kChaseApproach) {
          S_vector corners[4];
          WorldCorners(tc, car->vehicle.GetAxlePoint(false).x + 0.15f, corners);
          const S_vector corner = corners[(e.flags & kChaseSide1) ? 0 : 1];
          const S_vector look = corner + Unit(tv) * axle_z;
          if (Hits(own_front, look - own_front)) {
            e.flags &= ~kChaseApproach;
            car->vehicle.SetBrake(1.0f);
          } else {
            SetSecond(e, look);
            // The approach is complete when the own rear end has passed the target's front,
            // measured along the target's motion.
            if ((t_front - own_rear).Dot(tv) < 0.0f) {
              e.flags &= ~kChaseApproach;
              if (level) e.flags |= kChaseAhead;
            }
            d.Update(dt);
          }
        } else {
          if (level && (StoredPos(tc) - car->vehicle.motion.position).Dot(v) > 0.0f) probe(false);
          if (!(e.flags & kChaseApproach) && (StoredPos(e.target) - own_front).Length() < 5.0f)
            car->vehicle.SetBrake(1.0f);
          DriverTargets(d, nullptr, nullptr, e.target_car);
        }
      }
    } else {
      // The group chase: the cars share the target car's two sides.
      C_actor* hit = car->damage.last_attacker;
      // The attacker is taken out and put back only if it is the target car and the aim is within
      // 8. Such a hit makes the car brake and stop waiting for a side; other hits are forgotten.
      car->damage.last_attacker = nullptr;
      if (hit && hit == e.target_car && aim_to.LengthSquared() < 64.0f) {
        car->damage.last_attacker = hit;
        car->vehicle.SetBrake(1.0f);
        e.flags &= ~kChaseSidesHeld;
      }
      if ((e.flags & kChaseGroup) && !(e.flags & kChaseNoWait)) {
        bool held[2], member = false;
        HeldSides(entries, e, held, &member);
        if (member && (!held[0] || !held[1])) {
          // Side 1 is assumed and cleared again if side 0 is free, so side 0 is preferred when
          // both are. Remainders 0 to 50 give group side B, 51 to 99 group side A.
          e.flags |= kChaseApproach | kChaseSide1 |
                     (GameRand() % 100 < 51 ? kChaseGroupSideB : kChaseGroupSideA);
          if (!held[0]) e.flags &= ~kChaseSide1;
        }
      }
      DriverTargets(d, e.target, e.target_car, nullptr);
    }
  } else {
    d.Update(dt);
  }

  // Checks of close pursuit.
  const float condition = Condition(car);
  // Tested before the lower limit below, because zero is also under 0.15 and would otherwise end
  // as arrived.
  if (condition == 0.0f) {
    e.state = kChaseWrecked;
    return;
  }
  if (condition < 0.15f || WheelLost(car)) e.state = kChaseArrived;
  if (Overturned(car)) {
    if (car->vehicle.GetSpeed() < 3.0f) {
      e.tick_ms += static_cast<int32_t>(dt);
      // An overturned and nearly still car ends the chase after more than 10000 ms: with steps of
      // 40 that is call 251, at 10040. Moving at 3 or faster starts the count again.
      if (e.tick_ms > 10000) e.state = kChaseArrived;
    } else {
      e.tick_ms = 0;
    }
  }
  if (Stalled(e, e.target ? 20000 : 10000)) e.state = kChaseArrived;
  if (tc) {
    if (Driven(tc)) {
      e.timer = 0;
    } else {
      e.timer += static_cast<int32_t>(dt);
      // A target car without anyone at the pedals ends the chase once this has lasted over 500 ms
      // and the car has nearly stopped; a driver who returns resets the timer.
      if (e.timer > 500 && tc->vehicle.GetSpeed() < 1.5f) e.state = kChaseArrived;
    }
  } else {
    e.state = kChaseArrived;
  }
}

// Puts a detour of four waypoints into the path for the length of one Update, takes it out again
// and then chooses the waypoint to aim at. Only e.blocker lasts between calls, so the detour is
// worked out anew from the positions of both cars each time.
void C_chase_manager::AvoidBlocker(size_t index, uint32_t dt) {
  S_chase_entry& e = entries[index];
  C_car_driver& d = *e.driver;
  C_car* car = e.car;
  // A newly seen car replaces the blocker; otherwise the one from earlier calls stays.
  if (d.state_flags & kDriverObstacleIsCar) e.blocker = d.obstacle;
  C_car* blocker = AsCar(e.blocker);
  if (!blocker || d.waypoints.empty() || !blocker->GetFrame()) {
    if (!blocker) e.blocker = nullptr;
    d.Update(dt);
    return;
  }
  // The blocker's corners with a margin, and the own path in its frame.
  S_vector c[4];
  blocker->GetCorners(car->vehicle.GetAxlePoint(false).x + 0.5f, c);
  const S_matrix* inv = blocker->GetInvMatrix(false);
  const S_vector own_front = *car->GetEndPoint(true);
  const S_vector& v = car->vehicle.motion.velocity;
  const S_vector p = inv ? own_front * *inv : own_front;
  const S_vector q = inv ? (own_front + v) * *inv : own_front + v;
  const S_vector lv = q - p;
  const S_vector& bdir = blocker->vehicle.motion.axis_forward;
  const float angle = AngleBetween(v, bdir);
  int first = 0, second = 1;
  // Between about 60 and 120 degrees the paths cross; outside that the car moves along the
  // blocker.
  if (angle > 1.05f && angle < 2.1f) {
    // Crossing: the end of the blocker the path meets (plane x = 0).
    const float t = std::fabs(lv.x) > 1e-6f ? -p.x / lv.x : 0.0f;
    // From x -10 and z 4 with a step of 5 and -1, t is 2 and z there is 2, so the path meets the
    // front end, corners 0 and 1.
    const bool front = p.z + lv.z * t > 0.0f;
    first = front ? 0 : 2;
    second = front ? 1 : 3;
    // Moving towards +x meets the -x corner first; the other way round the two are swapped.
    if (v.Dot(blocker->vehicle.motion.axis_right) < 0.0f) std::swap(first, second);
  } else {
    // Along: the side the path passes (plane z = 0).
    const float t = std::fabs(lv.z) > 1e-6f ? -p.z / lv.z : 0.0f;
    // From x 1 and z -8 with a step of -0.5 and 4, t is 2 and x there is 0, which is not above 0,
    // so the -x side is taken.
    const bool plus_x = p.x + lv.x * t > 0.0f;
    first = plus_x ? 1 : 0;
    second = plus_x ? 3 : 2;
    if (v.Dot(bdir) < 0.0f) std::swap(first, second);
  }
  const S_matrix& m = blocker->GetFrame()->GetWorldMatrix();
  const S_vector a = c[first] * m, b = c[second] * m;
  S_vector dir = b - a;
  dir.Normalize();
  const size_t at = std::min<size_t>(d.current_index, d.waypoints.size());
  // Beyond the second corner the line goes on for 200 and 400, so the driver still has waypoints
  // ahead after passing it.
  const S_vector detour[4] = {a, b, b + dir * 200.0f, b + dir * 400.0f};
  std::vector<S_driver_waypoint> inserted;
  for (int k = 0; k < 4; ++k) inserted.push_back(ChaseWaypoint(detour[k], 1000.0f, 0.5f));
  d.waypoints.insert(d.waypoints.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(),
                     inserted.end());
  // Covers the four new waypoints and the one after them, whose previous waypoint has changed.
  for (size_t k = at; k < at + 5 && k < d.waypoints.size(); ++k) SetLaneLengths(d.waypoints, k);
  // The first corner counts as passed within 0.6 of it or once it lies behind the car; the driver
  // then heads for the second one.
  const bool passed =
      (own_front - a).LengthSquared() < 0.36f || (own_front - a).Dot(v) > 0.0f;
  if (passed) d.current_index = static_cast<uint32_t>(at + 1);
  d.current_index = std::max<uint32_t>(d.current_index, static_cast<uint32_t>(at));
  const uint8_t detour_byte = d.way_checks_enabled;
  // The way checks are off only for this Update and only until the first corner is passed; the
  // saved value goes back right after.
  if (!passed) d.way_checks_enabled = 0;
  d.Update(dt);
  d.way_checks_enabled = detour_byte;
  // With the detour at 3, its corners are 3 and 4, so an index of 5 means both are behind and the
  // blocker can be forgotten.
  if (d.current_index > at + 1) e.blocker = nullptr;
  // The detour goes again; the car aims at the farthest waypoint it sees.
  const size_t after = d.current_index;
  // Relies on Update leaving the four inserted waypoints where they were put.
  d.waypoints.erase(d.waypoints.begin() + static_cast<std::ptrdiff_t>(at),
                    d.waypoints.begin() + static_cast<std::ptrdiff_t>(at + 4));
  if (!d.waypoints.empty()) SetLaneLengths(d.waypoints, std::min(at, d.waypoints.size() - 1));
  // Turns the index back into one for the shorter list and starts the search one earlier: with at
  // 3, an index of 8 becomes 4 and then 3, and one inside the detour gives 3 and then 2.
  size_t k = after > at + 4 ? after - 4 : at;
  k = k > 0 ? k - 1 : 0;
  const size_t n = d.waypoints.size();
  if (n > 0) {
    k = std::min(k, n - 1);
    while (k + 1 < n && (d.waypoints[k + 1].Point() - own_front).LengthSquared() <
                            (d.waypoints[k].Point() - own_front).LengthSquared())
      ++k;
    // One step more if the car is already past the nearest waypoint on the way to the next.
    if (k + 1 < n &&
        (d.waypoints[k + 1].Point() - d.waypoints[k].Point()).Dot(own_front - d.waypoints[k].Point()) >
            0.0f)
      ++k;
    // The sight line starts 1 above the car's front end. Each hit moves the choice one waypoint
    // back, but not below the driver's current index.
    S_vector up = own_front;
    up.y += 1.0f;
    while (k > d.current_index && k > 0) {
      const S_vector to = d.waypoints[k].Point() - up;
      S_vector hit{0, 0, 0};
      if (!CollTestLine(&up, &to, &hit, nullptr, 0xffffffffu, 0)) break;
      --k;
    }
    // The chosen waypoint lies behind the car's motion, so the blocker is dropped and the next
    // call starts without it unless it is seen again.
    if ((d.waypoints[k].Point() - own_front).Dot(v) < 0.0f) e.blocker = nullptr;
    d.current_index = static_cast<uint32_t>(k);
  }
  // Comes after Update, so the light braking above a speed of 30 is applied on top of what the
  // driver has set.
  if (car->vehicle.GetSpeed() > 30.0f) car->vehicle.SetBrake(0.3f);
}
