// The car driver's binding and the waypoint bookkeeping every step performs:
// curve radii, braking capacity, the aim, passing and advancing waypoints,
// the braking horizon and the look-ahead waypoint.
#include "game/ai/car_driver.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/car.h"
#include "platform/random.h"

namespace {

// Lamps lit per traffic-light phase; the car passes while 4 (green) is lit.
constexpr uint32_t kDriverLightLamps[10] = {1, 1, 1, 1, 1, 4, 4, 4, 4, 2};
constexpr uint32_t kDriverLightGreen = 4;

// Corners closer to a reversal than this count as straight.
constexpr float kStraightAngle = 3.05f;
// About 90 degrees.
constexpr float kRightAngle = 1.57f;
// About 2 degrees; the floor keeps the tangent in ComputeCurveRadii above zero.
constexpr float kSharpestAngle = 0.034f;

constexpr float kLeastLaneChangeDistance = 25.0f;

}  // namespace

bool DriverLightAllows(int32_t phase) {
  if (phase < 0 || phase > 9) return false;
  return (kDriverLightLamps[phase] & kDriverLightGreen) != 0;
}

C_car_driver::C_car_driver() = default;

C_car_driver::~C_car_driver() {
  waypoints.clear();
  waypoints.shrink_to_fit();
  predicted_path.clear();
  predicted_path.shrink_to_fit();
}

void C_car_driver::AttachCar(C_car* new_car) {
  car = new_car;
  if (!car) return;
  C_vehicle& v = car->vehicle;
  const S_vector& s = v.GetBoxSize(false);
  const S_vector& m = v.GetBoxOffset(false);
  // Each sphere sits mid-width and mid-height, one radius in from its end of the box. A box 1.8 x
  // 1.4 x 4.2 gives r 0.98 and centres at z 3.22 and 0.98, before the box offset is taken off.
  const float r = 0.7f * std::min({s.x, s.y, s.z});
  sphere_radius = r;
  front_sphere_centre = S_vector(s.x / 2.0f, s.y / 2.0f, s.z - r) - m;
  rear_sphere_centre = S_vector(s.x / 2.0f, s.y / 2.0f, r) - m;
  v.SetGear(1);
  stop_index = -1;
}

void C_car_driver::Restart() {
  previous_point = waypoints.empty() ? S_vector(0, 0, 0) : waypoints[0].Point();
  lane_change_distance = 30.0f;
  state_flags = 0;
  secondary_flags = 0;
  lane_options = 0;
  if (car) {
    car->contact.obstacle_flag = 0;
    C_vehicle& v = car->vehicle;
    uint32_t& lw = v.lights.light_word;
    lw &= ~(kLightIndicatorHold | kLightBrakeAuto);
    lw |= kLightReverseAuto;
    lw &= ~kLightBrake;
    v.NotifyChange();
    lw &= ~(kLightIndicatorLeft | kLightIndicatorRight);
    // Each restart draws its own blink times, 0.2 to 0.6 s off and 0.3 to 0.7 s on, so cars do not
    // blink in step.
    const float r1 = static_cast<float>(GameRand()) / static_cast<float>(kGameRandMax);
    const float r2 = static_cast<float>(GameRand()) / static_cast<float>(kGameRandMax);
    v.lights.blink_off_time = 0.2f + 0.4f * r1;
    v.lights.blink_on_time = 0.3f + 0.4f * r2;
  }
  signals.flags = 0;
  smoothed_look_ahead = 0.0f;
  final_speed = 0.0f;
  throttle_clock = 1;
  manoeuvre_time = 0;
  throttle_factor = 1.0f;
  racing_factor_in_view = racing_factor_out_of_view = 1.0f;
  waypoint_speeds_all_modes = 0;
}

void C_car_driver::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  if (obstacle == actor) obstacle = nullptr;
  if (lane_obstacle == actor) lane_obstacle = nullptr;
  if (ignored_actor_1 == actor) ignored_actor_1 = nullptr;
  if (ignored_actor_2 == actor) ignored_actor_2 = nullptr;
  if (designated_actor == actor) designated_actor = nullptr;
  if (static_cast<const C_actor*>(car) == actor) car = nullptr;
}

bool C_car_driver::WaypointHolds(const S_driver_waypoint& w) const {
  if (w.traffic_light && !DriverLightAllows(*w.traffic_light)) return true;
  const bool turning = (state_flags & (kDriverTurnLeft | kDriverTurnRight)) != 0;
  if (!turning && w.occupancy_a && *w.occupancy_a > 0) return true;
  if (turning && w.occupancy_b && *w.occupancy_b > 0) return true;
  return false;
}

// Fits a circle into each corner from the current waypoint on. The angle is taken between the way
// in and the way back from the next point, so pi is straight on and 0 a full reversal. The way in
// starts as the car's own direction.
void C_car_driver::ComputeCurveRadii() {
  const uint32_t count = static_cast<uint32_t>(waypoints.size());
  if (current_index >= count) return;
  S_vector d = car ? car->dir : S_vector(0, 0, 1);
  uint32_t i = current_index;
  for (; i + 1 < count; ++i) {
    S_driver_waypoint& w = waypoints[i];
    const S_vector a = P(i) - P(i + 1);
    float l = a.Length();
    // The curve may start no farther from the corner than the waypoint's radius.
    if (l > w.radius) l = w.radius;
    float theta = a.AngleTo(d);
    if (theta < kStraightAngle) {
      if (theta < kRightAngle && mode == kDriveChase)
        theta = kRightAngle;
      else if (theta < kSharpestAngle)
        theta = kSharpestAngle;
      // Radius = tan(half the angle) x the tangent length: a right angle with 10 m gives about 10
      // m, a sharper corner less. In chase mode corners sharper than a right angle were raised to
      // one above, so they get that larger radius too.
      w.curve_radius = std::tan(theta / 2.0f - 0.0001f) * l;
    } else {
      w.curve_radius = kDriverStraightRadius;
    }
    d = -a;
  }
  waypoints[i].curve_radius = kDriverStraightRadius;
}

// Needs a bound car, step.count set and current_index inside the path; none of these is checked
// here.
void C_car_driver::PrepareStep(uint32_t dt, bool front) {
  const uint32_t count = step.count;
  // Neighbours wrap round, so the first waypoint's previous one is the last.
  previous_index = current_index == 0 ? count - 1 : current_index - 1;
  step.next_index = current_index + 1 >= count ? 0 : current_index + 1;
  if (mode == kDriveTraffic) {
    speed_factor_clock += static_cast<float>(dt);
    if (speed_factor_clock > speed_factor_period) {
      speed_factor_clock = 0.0f;
      // Gives 0.65 to just under 1: a 20 m/s waypoint is driven at 13 to 19.9 m/s until the next
      // draw.
      random_speed_factor = static_cast<float>(GameRand() % 100) * 0.01f * 0.35f + 0.65f;
    }
    target_speed = waypoints[current_index].speed * random_speed_factor;
  } else {
    target_speed = kDriverNoSpeedLimit;
  }
  ComputeCurveRadii();

  C_vehicle& v = car->vehicle;
  step.braking_grip_sum = v.wheel_state.brake_grip_sum;
  step.grip_sum = v.wheel_state.grip_sum;
  step.total_brake_force = v.params.brake_total;
  float b = step.total_brake_force;
  // The capacity is held below what the tyres can pass on. Brakes of 12000 on a grip of 10000 give
  // 9000; a braking grip of 8000 then lowers that to 7200. The floor of 1 keeps it positive when
  // the wheels have no grip.
  if (b > step.grip_sum) b = 0.9f * step.grip_sum;
  if (b > step.braking_grip_sum) b = 0.9f * step.braking_grip_sum;
  if (b < 1.0f) b = 1.0f;
  step.braking_capacity = b;
  step.brake_force = brake_factor * b;
  step.brake_floor = brake_floor_factor * b;

  step.car_direction = car->dir;
  step.right_axis = v.motion.axis_right;
  step.up_axis = v.motion.axis_up;
  step.reference_point = *car->GetEndPoint(front);

  const S_driver_waypoint& cur = waypoints[current_index];
  const S_driver_waypoint& prev = waypoints[previous_index];
  // Along a segment the car keeps the lane it drives in.
  step.aim_point = prev.OnSegment() && cur.OnSegment() ? cur.PointIn(prev.Lane()) : cur.Point();
  step.aim_vector = step.aim_point - step.reference_point;
}

void C_car_driver::CheckWaypointPassed() {
  // While reversing or on recovery points an aim behind the car is normal and must not count as
  // passed.
  if ((state_flags & (kDriverBackingUp | kDriverReversingToPoint)) ||
      (secondary_flags & kDriverRecoveryPoints))
    return;
  previous_point = waypoints[previous_index].Point();
  const S_vector& ref = step.reference_point;
  const S_vector& aim = step.aim_vector;
  const S_vector to_next = P(step.next_index) - ref;
  // Passed when the aim lies behind the car, the next waypoint ahead, and the previous one on the
  // aim's side. Facing +z from 0 with previous -30, current -2 and next 20, all three hold.
  if (aim.Dot(step.car_direction) < 0.0f && to_next.Dot(step.car_direction) > 0.0f &&
      (previous_point - ref).Dot(aim) > 0.0f)
    state_flags |= kDriverAdvance;
  const bool passes_by_angle =
      mode == kDriveChase || (mode == kDriveRacing && !waypoints[current_index].special);
  // The last waypoint is left out, since its next one wraps to the start of the path.
  if (passes_by_angle && current_index + 1 < step.count) {
    const S_vector& velocity = car->vehicle.motion.velocity;
    const float a1 = aim.AngleTo(velocity);
    const float a2 = to_next.AngleTo(velocity);
    // Also passed when the car moves over 0.7 rad (about 40 degrees) off the aim, heads more
    // towards the next waypoint, and is within 30 m of the aim.
    if (a1 > 0.7f && a1 > a2 && aim.LengthSquared() < 900.0f) state_flags |= kDriverAdvance;
  }
}

void C_car_driver::AdvanceWaypoint() {
  const uint32_t count = step.count;
  const bool requested = (state_flags & kDriverAdvance) != 0;
  const S_driver_waypoint& cur = waypoints[current_index];
  bool advance = step.aim_vector.Length() < cur.radius || requested;
  // A waypoint already marked as passed is not held by a light or a counter: the car is beyond it.
  // The stop index below holds even then.
  if (advance && !requested && WaypointHolds(cur)) {
    step.speed_factor = 0.0f;
    advance = false;
  }
  // Compared as signed 64-bit values, so a stop_index of -1 matches no waypoint.
  if (advance && static_cast<int64_t>(current_index) == stop_index) {
    step.speed_factor = 0.0f;
    advance = false;
  }
  if (advance) {
    // Tests the waypoint before the one just reached, so the turn wishes end once the car has come
    // out of the junction.
    if (!waypoints[previous_index].OnSegment()) {
      state_flags |= kDriverLeftJunction;
      signals.flags &= ~(kDriverWishLeft | kDriverWishRight);
    }
    current_index = current_index + 1 >= count ? 0 : current_index + 1;
    previous_index = current_index == 0 ? count - 1 : current_index - 1;
    const S_driver_waypoint& now = waypoints[current_index];
    const S_driver_waypoint& prev = waypoints[previous_index];
    step.aim_point = prev.OnSegment() ? now.PointIn(prev.Lane()) : now.Point();
    step.aim_vector = step.aim_point - step.reference_point;
    if (now.Lane() != prev.Lane()) {
      const float span = (prev.PointIn(now.Lane()) - step.aim_point).Length();
      // 20 to 59 percent of the stretch, at least 25 m: a 100 m stretch gives 25 to 59 m, a 40 m
      // one always 25 m.
      lane_change_distance = static_cast<float>(GameRand() % 40 + 20) * 0.01f * span;
      if (lane_change_distance < kLeastLaneChangeDistance)
        lane_change_distance = kLeastLaneChangeDistance;
    }
    previous_point = prev.Point();
  }
  // Cleared even when the stop index refused the advance; CheckWaypointPassed has to ask again.
  state_flags &= ~kDriverAdvance;
  if (current_index + 2 >= count) near_end = 1;
}

void C_car_driver::FindBrakingHorizon(float extra) {
  int64_t horizon = current_index == 0 ? static_cast<int64_t>(step.count) - 1
                                       : static_cast<int64_t>(current_index) - 1;
  float d = step.aim_vector.Length();
  const float h = extra + step.stopping_distance;
  if (d < h) {
    // Walks on until the distance passes the horizon. From waypoint 3, with 20 m to the aim, 25 m
    // segments and a horizon of 50 m, the sums 45 and 70 end at index 4, the start of the segment
    // holding the 50 m point.
    for (uint32_t i = current_index; i + 1 < step.count; ++i) {
      d += (P(i + 1) - P(i)).Length();
      ++horizon;
      if (d > h) break;
    }
  }
  step.braking_horizon_index = horizon < 0 ? 0 : static_cast<uint32_t>(horizon);
}

float C_car_driver::FindLookAheadWaypoint() {
  float d = step.aim_vector.Length();
  step.look_ahead_index = current_index;
  if (d < smoothed_look_ahead) {
    for (uint32_t i = current_index + 1; i < step.count; ++i) {
      // Uses the stored lane lengths, not the distance between points. If the path ends first, the
      // result is shorter than the look-ahead.
      d += waypoints[i].Length();
      step.look_ahead_index = i;
      if (d > smoothed_look_ahead) break;
    }
  }
  if (car->vehicle.GetSpeed() > 3.0f && step.look_ahead_index + 1 >= step.count) near_end = 1;
  return d;
}

// Renews step.count, which the loops above use as their bound. current_index and stop_index are
// not moved, so erasing an earlier waypoint makes them name the one after.
void C_car_driver::EraseWaypoint(uint32_t index) {
  if (index >= waypoints.size()) return;
  waypoints.erase(waypoints.begin() + index);
  step.count = static_cast<uint32_t>(waypoints.size());
}
