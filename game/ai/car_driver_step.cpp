// The car driver's step: the pipelines of traffic, chase and racing, how
// fast the car may go (stopping distance, curves, obstacles, the turning
// circle, the end of the path), where it steers, and the controls it hands
// to the vehicle.
#include <algorithm>
#include <climits>
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/navigation/collision_world.h"
#include "game/racing/race_manager.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"

namespace {

// Combined radius of the car and the obstacle in the encounter prediction.
constexpr float kEncounterRadius2 = 3.24f;  // 1.8 m
// Seconds of travel the obstacle sweep looks ahead.
constexpr float kSweepSeconds = 6.0f;
// With this half-width the sweep covers a tube 1.8 m across along the car's motion, rather than a
// single line.
constexpr float kSweepRadius = 0.9f;
constexpr float kBrakingHorizonExtra = 15.0f;
// Corners this tight are taken at walking pace whatever the grip.
constexpr float kTightCornerRadius = 4.0f;
constexpr float kTightCornerSpeed = 5.0f;
constexpr float kChaseLookAheadCap = 30.0f;
// Throttle silence after an oncoming obstacle: the player, anybody else.
constexpr int32_t kOncomingPlayerMs = -3000;
// The traffic step writes these into throttle_clock, Update adds dt to it, and Controls gives
// throttle only above 0. So -1500 means a second and a half without throttle, counted from the
// last step that still saw the oncoming obstacle.
constexpr int32_t kOncomingOtherMs = -1500;

// Both in the same sense: positive with positive, negative with negative.
bool SameSign(float a, float b) { return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f); }

}  // namespace

// Clears what belongs to a single step, then hands over to one pipeline. The answer is 0 only when
// there is nothing to drive: no car, no waypoints, or an index past the last one. The pipelines
// index waypoints[current_index] relying on that check.
uint8_t C_car_driver::Update(uint32_t dt) {
  if (!car) return 0;
  C_vehicle& v = car->vehicle;
  v.controls.steer_to_target = 0;
  step.count = static_cast<uint32_t>(waypoints.size());
  if (step.count == 0 || current_index >= step.count) return 0;

  // Saturates: it only has to stay above 0 once the car may give throttle.
  const int64_t clock = static_cast<int64_t>(throttle_clock) + dt;
  // The sum is formed in 64 bits, so a clock near INT32_MAX cannot wrap to a negative value and
  // silence the throttle.
  throttle_clock = clock > INT32_MAX ? INT32_MAX : static_cast<int32_t>(clock);
  v.SetHandbrake(false);
  close_flags = 0;
  step.braking_horizon_index = 0;
  step.speed_factor = 1.0f;
  step.brake = 0.0f;
  // These two flags describe states that last over several steps. The other secondary flags, such
  // as a refused parking place, hold for one step and must be raised again.
  secondary_flags &= kDriverParked | kDriverRecoveryPoints;

  // Reversing to the recovery point takes precedence over the mode's own pipeline, which stays out
  // until StepReversingToPoint clears the flag.
  if (state_flags & kDriverReversingToPoint) return StepReversingToPoint(dt);
  switch (mode) {
    case kDriveTraffic: return StepTraffic(dt);
    case kDriveChase: return StepChase(dt);
    case kDriveRacing: return StepRacing(dt);
    default: return Controls(dt, false);
  }
}

// From the stopping distance to the corner speed: what every pipeline plans
// once the car knows its waypoint.
void C_car_driver::PlanCornerSpeed(uint32_t dt) {
  // The order matters: the smoothing moves towards the stopping distance just computed, and the
  // corner speed reads both the look-ahead waypoint and the smoothed distance.
  ComputeStoppingDistance();
  FindBrakingHorizon(kBrakingHorizonExtra);
  SmoothLookAhead(static_cast<float>(dt) * 0.001f);
  FindLookAheadWaypoint();
  ComputeCornerSpeed();
}

// The opening the chase and the racing pipelines share; -1 to go on, else the
// answer of the step (backing up, or nothing under the wheels).
int C_car_driver::OpenFollowStep(uint32_t dt) {
  C_vehicle& v = car->vehicle;
  v.lights.light_word &= ~kLightBrakeAuto;
  PrepareStep(dt, !(state_flags & kDriverBackingUp));
  state_flags &= ~kDriverLeftJunction;
  if (state_flags & kDriverBackingUp) return StepBackingUp(dt);
  if (!(secondary_flags & kDriverRecoveryPoints)) CheckWaypointPassed();
  AdvanceWaypoint();
  // The grip is a force, so this asks whether the wheels could give the car 2 m/s² of
  // acceleration. A 1000 kg car needs a grip of 2000. Below that the step ends without Controls,
  // so the pedals, the steering, the lights and the horn keep their last state.
  if (2.0f * v.motion.mass > step.grip_sum) return 1;
  PlanCornerSpeed(dt);
  return -1;
}

// Each stage tightens step.corner_speed or changes the length of step.aim_vector, and ComputeBrake
// then turns the two into a brake value. A new limit therefore has to come before ComputeBrake.
// ComputeSteering has to come after it, because it rebuilds aim_vector from aim_point and so
// discards the shortened lengths.
uint8_t C_car_driver::StepTraffic(uint32_t dt) {
  C_vehicle& v = car->vehicle;
  ignored_actor_1 = ignored_actor_2 = nullptr;
  // A car that is fully parked ends its step here, before the light flags below are cleared.
  // StepParking answers false while the car is still rolling and also when the order was
  // withdrawn, and then the ordinary step goes on.
  if ((state_flags & kDriverParking) && StepParking()) return 1;
  v.lights.light_word &= ~kLightOn;
  v.NotifyChange();
  v.lights.light_word &= ~kLightBrakeAuto;
  state_flags &= ~kDriverLeftJunction;

  PrepareStep(dt, true);
  CheckWaypointPassed();
  AdvanceWaypoint();
  // Nothing carries the car (in the air, on its side): the controls stay.
  if (2.0f * v.motion.mass > step.grip_sum) return 1;

  PlanCornerSpeed(dt);

  // The stop line of a red light, a busy crossing or the stop index.
  if (!(step.waypoint_distance > step.stopping_distance)) {
    // Within the stopping distance the car brakes to a halt only if the waypoint holds it or is
    // the stop index. The aim vector takes the length of the stopping distance in either case, and
    // ComputeBrake uses that length as the room left.
    if (WaypointHolds(waypoints[current_index]) ||
        static_cast<int64_t>(current_index) == stop_index)
      step.corner_speed = 0.0f;
    step.aim_vector = DriverUnit(step.aim_vector) * step.stopping_distance;
  }

  // Moves aim_point only. The aim_vector keeps its planned length for the brake until
  // ComputeSteering replaces it.
  ComputeAimPoint();
  secondary_flags &= ~kDriverBehindDesignated;
  TryLaneChange();
  // TryLaneChange may have raised the flag a moment ago, so a new lane change is already followed
  // in the step that starts it.
  if (state_flags & kDriverLaneChange) UpdateLaneChange();
  const float speed = v.GetSpeed();
  CheckObstacleAhead(speed * kSweepSeconds);

  JunctionIndicators();
  if (state_flags & kDriverObstacleOncoming) StartOncomingSignals();
  if ((state_flags & kDriverLaneChange) && (lane_options & kLaneChangePark)) {
    // The corner speed makes ComputeBrake slow the car down to 4, and the target speed keeps it
    // there as the speed limit that Controls passes to the vehicle.
    step.corner_speed = std::min(step.corner_speed, 4.0f);
    target_speed = std::min(target_speed, 4.0f);
  }

  CheckTurningCircle();
  // Comes after CheckTurningCircle, which can write a corner speed of its own. With a zero aim
  // vector ComputeBrake finds no room left and applies the full braking capacity.
  if (state_flags & kDriverParking) {
    step.aim_vector = S_vector(0, 0, 0);
    step.corner_speed = 0.0f;
  }
  if (current_index + 1 >= step.count && step.corner_speed > final_speed)
    step.corner_speed = final_speed;
  ComputeBrake();
  if (speed < 0.3f) step.brake = 0.0f;
  // No shifting down into a standstill while braking.
  v.drive.auto_gearbox = speed < 2.0f && step.brake > 0.0f && v.drive.gear >= 1 ? 0 : 1;
  ComputeSteering();

  // Milliseconds since the line along the aim last met static geometry. The test follows
  // ComputeSteering, so it runs to the real aim point and not along a vector shortened for
  // braking.
  clear_way_time += dt;
  if (C_collision_world* world = CollWorld()) {
    S_vector hit{0, 0, 0};
    if (world->TestLineStatic(&step.reference_point, &step.aim_vector, &hit, nullptr, 0))
      clear_way_time = 0;
  }
  // Written anew in each step that sees the oncoming obstacle, so the silence starts over until
  // the obstacle is gone. Controls reads the clock right after, and the throttle is already cut in
  // this step.
  if (state_flags & kDriverObstacleOncoming)
    throttle_clock =
        obstacle && obstacle->GetType() == kActorPlayer ? kOncomingPlayerMs : kOncomingOtherMs;
  return Controls(dt, false);
}

uint8_t C_car_driver::StepChase(uint32_t dt) {
  C_vehicle& v = car->vehicle;
  if (const int opened = OpenFollowStep(dt); opened >= 0) return static_cast<uint8_t>(opened);

  // A chasing car takes corners at one and a half times the planned speed: the 5 of a tight corner
  // becomes 7.5. The limits set further down are not raised by this.
  step.corner_speed *= 1.5f;
  if (smoothed_look_ahead > kChaseLookAheadCap) smoothed_look_ahead = kChaseLookAheadCap;
  // Searched a second time because the cap may have shortened the look-ahead since
  // PlanCornerSpeed.
  const float d = FindLookAheadWaypoint();
  const uint32_t l = step.look_ahead_index;
  // Aim at the point of the path at the look-ahead distance.
  if (!(secondary_flags & kDriverRecoveryPoints) && way_checks_enabled) {
    if (current_index < l) {
      if (l == 0 || l >= step.count) {
        step.aim_point = P(std::min(l, step.count - 1));
      } else {
        const float length = waypoints[l].Length();
        // The share of the stretch to go back from waypoint l. With d = 35, a look-ahead of 30 and
        // a stretch of 20 m, f is 0.25, and the aim lies a quarter of the way from l towards l -
        // 1. A stretch without length gives 1 instead of a division by zero.
        float f = length > 0.0f ? (d - smoothed_look_ahead) / length : 1.0f;
        if (f > 1.0f) f = 1.0f;
        step.aim_point = P(l) + (P(l - 1) - P(l)) * f;
      }
      step.aim_vector = step.aim_point - step.reference_point;
    } else if (d > kChaseLookAheadCap && l > 0) {
      step.aim_point = P(l) + DriverUnit(P(l - 1) - P(l)) * (d * 0.5f);
      step.aim_vector = step.aim_point - step.reference_point;
    }
  }

  secondary_flags &= ~kDriverBehindDesignated;
  const float speed = v.GetSpeed();
  CheckObstacleAhead(speed * kSweepSeconds);
  // Too fast for the circle through the aim, with room around: a handbrake turn.
  if (CheckTurningCircle() && speed > 2.0f && clear_way_time > 1000) v.SetHandbrake(true);

  if (current_index + 1 >= step.count && step.corner_speed > final_speed)
    step.corner_speed = final_speed;
  ComputeBrake();
  v.drive.auto_gearbox = speed < 2.0f && step.brake > 0.0f && v.drive.gear >= 1 ? 0 : 1;
  ComputeSteering();
  // Follows ComputeSteering because it needs the rebuilt aim vector and because its full brake has
  // to outlast the brake release of a slide.
  WallCheck(dt);

  bool erased = false;
  // Recover can insert or erase waypoints and move current_index, so step.look_ahead_index and
  // references into the path no longer hold afterwards. Only Controls follows, and it does not
  // read the path.
  const bool recovering = Recover(car->contact.contact_bytes[0] != 0, &erased);
  return Controls(dt, recovering || (state_flags & kDriverObstacleOncoming));
}

uint8_t C_car_driver::StepRacing(uint32_t dt) {
  C_vehicle& v = car->vehicle;
  // This and the climb factor are set before the shared opening, so they also hold in steps that
  // end there.
  v.wheel_state.grip_bonus = 0.3f;
  car->drive.climb_factor_floor =
      car->in_current_sector ? racing_factor_in_view : racing_factor_out_of_view;
  if (const int opened = OpenFollowStep(dt); opened >= 0) return static_cast<uint8_t>(opened);
  ComputeAimPoint();
  secondary_flags &= ~kDriverBehindDesignated;
  const float speed = v.GetSpeed();
  CheckObstacleAhead(speed * kSweepSeconds);
  CheckTurningCircle();

  if (current_index + 1 >= step.count && step.corner_speed > final_speed)
    step.corner_speed = final_speed;
  ComputeBrake();
  v.drive.auto_gearbox = speed < 2.0f && step.brake > 0.0f && v.drive.gear >= 1 ? 0 : 1;
  ComputeSteering();
  WallCheck(dt);

  bool erased = false;
  const bool recovering = Recover(car->contact.contact_bytes[2] != 0, &erased);
  if (!erased) {
    // The integrator's aids: grip control from the first gear, self-braking.
    v.drive.traction_gear = 0;
    v.drive.stability_assist = 1;
  }
  return Controls(dt, recovering);
}

// Casts a line from the side of the car's front towards which the wheels are turned, along the
// aim. A hit counts as a wall when the normal's y is under 0.5, a surface steeper than 60 degrees;
// ramps and ground are ignored. The normal starts out pointing up, so an unfilled one is no wall
// either.
void C_car_driver::WallCheck(uint32_t dt) {
  C_vehicle& v = car->vehicle;
  clear_way_time += dt;
  C_collision_world* world = CollWorld();
  if (!world) return;
  const float half_width = v.GetBoxSize(false).x * 0.5f;
  const float side = v.controls.steer_angle < 0.0f ? -half_width : half_width;
  const S_vector from = step.reference_point + step.right_axis * side;
  S_vector hit{0, 0, 0}, normal{0, 1, 0};
  if (world->TestLineStatic(&from, &step.aim_vector, &hit, &normal, 0) &&
      std::fabs(normal.y) < 0.5f) {
    clear_way_time = 0;
    if (v.GetSpeed() > 10.0f) step.brake = 1.0f;
  }
}

// Speed squared over twice the deceleration, plus a tenth in reserve. With 1000 kg, a brake force
// of 8000 and 20 m/s on the flat, the deceleration is 8, the time 2.5 s and the distance 27.5 m.
// Uphill the slope force helps the brake, downhill it works against it. If nearly nothing is left,
// the distance becomes huge instead of dividing by zero.
void C_car_driver::ComputeStoppingDistance() {
  const C_vehicle& v = car->vehicle;
  const float mass = v.motion.mass;
  const float speed = v.GetSpeed();
  S_vector h = step.car_direction;
  h.y = 0.0f;
  const float pitch = h.AngleTo(step.car_direction);
  float slope = std::sin(pitch) * mass * 10.0f;
  if (step.car_direction.y < 0.0f) slope = -slope;
  const float f = slope + step.brake_force;
  if (f > 0.1f && mass > 0.0f) {
    const float decel = f / mass;
    step.stop_time = speed / decel;
    step.stopping_distance = 1.1f * 0.5f * decel * step.stop_time * step.stop_time;
  } else {
    step.stop_time = step.stopping_distance = 1.0e9f;
  }
}

// The look-ahead grows by 5 m per second and shrinks by 15, so going from 10 to 25 m takes three
// seconds and the way back one. Stopping at the target keeps it from swinging around it.
void C_car_driver::SmoothLookAhead(float dt_s) {
  const float target = step.stopping_distance;
  if (smoothed_look_ahead < target) {
    smoothed_look_ahead += 5.0f * dt_s;
    if (smoothed_look_ahead > target) smoothed_look_ahead = target;
  } else if (smoothed_look_ahead > target) {
    smoothed_look_ahead -= 15.0f * dt_s;
    if (smoothed_look_ahead < target) smoothed_look_ahead = target;
  }
}

void C_car_driver::ComputeCornerSpeed() {
  const float mass = car->vehicle.motion.mass;
  // corner is the lowest limit up to the look-ahead waypoint, first the limit of the current
  // waypoint alone. Both stay at no limit when the look-ahead waypoint is the last one.
  float corner = kDriverNoSpeedLimit, first = kDriverNoSpeedLimit;
  const uint32_t l = step.look_ahead_index;
  if (l + 1 < step.count) {
    for (uint32_t i = current_index; i <= l; ++i) {
      const S_driver_waypoint& w = waypoints[i];
      if (mode == kDriveTraffic || waypoint_speeds_all_modes) corner = std::min(corner, w.speed);
      const float r = w.curve_radius;
      if (r > kTightCornerRadius) {
        // The speed at which the grip just holds the car on the circle.
        float v = mass > 0.0f ? std::sqrt(step.grip_sum * r / mass) : kDriverNoSpeedLimit;
        // In racing the waypoint's own speed replaces the grip speed unless it is 500 or more
        // above it. With a grip speed of 12.6, a waypoint speed of 30 is taken, while one of 600
        // leaves 12.6 in force.
        if (mode == kDriveRacing && !waypoint_speeds_all_modes && w.speed < v + 500.0f) v = w.speed;
        corner = std::min(corner, v);
      } else {
        corner = std::min(corner, kTightCornerSpeed);
      }
      if (i == current_index) first = corner;
    }
  }
  // Measured to the edge of the waypoint's circle, so it turns negative inside it. It needs the
  // aim vector at full length, before the later stages shorten it.
  step.waypoint_distance = step.aim_vector.Length() - waypoints[current_index].radius;
  // Waypoints beyond the current one count once it lies within the look-ahead.
  if (step.waypoint_distance > smoothed_look_ahead) corner = first;
  step.corner_speed = corner;
}

// Shifts the aim from the waypoint back along the stretch towards previous_point, so that the car
// steers along the line and does not cut straight across to a distant waypoint.
void C_car_driver::ComputeAimPoint() {
  S_vector& t = step.aim_point;
  const S_vector& p = step.reference_point;
  const S_vector& w = previous_point;
  const float d = (p - t).Length();
  if (mode == kDriveRacing && waypoints[current_index].special) {
    // With the waypoint 40 m away the aim moves 30 m back, about 10 m ahead of a car on the line.
    // Closer than 10 m the special waypoint itself remains the aim, and the path beyond it is not
    // considered.
    if (d > 10.0f) t = t + DriverUnit(w - t) * (d - 10.0f);
    return;
  }
  if ((mode == kDriveChase || mode == kDriveRacing) && !(secondary_flags & kDriverRecoveryPoints) &&
      way_checks_enabled) {
    if (d < 10.0f && current_index + 1 < step.count) {
      // The point 10 m along the path from the car.
      float sum = d;
      uint32_t i = current_index;
      for (; i + 1 < step.count; ++i) {
        const float seg = (P(i + 1) - P(i)).Length();
        if (sum + seg >= 10.0f) {
          // With d = 4 and stretches of 3 and 8 m, the sum reaches 7 and then 15. The aim goes 5 m
          // back from the end of the second stretch, which is 10 m along the path.
          t = P(i + 1) + DriverUnit(P(i) - P(i + 1)) * (sum + seg - 10.0f);
          return;
        }
        sum += seg;
      }
      t = P(i);
    } else {
      // On the last waypoint d can be under 10. The factor is then negative and the aim moves past
      // the waypoint: at d = 4 it lies 6 m beyond.
      t = t + DriverUnit(w - t) * (d - 10.0f);
    }
    return;
  }
  // A far waypoint: aim 6 m ahead along the stretch.
  if (d > 11.0f && (w - t).LengthSquared() > d * d) t = t + DriverUnit(w - t) * (d - 6.0f);
}

// Racing asks the race manager for the car ahead. The other modes sweep along the motion, and a
// chase also predicts whether the paths meet and drops the obstacle if they meet too far off.
// Callers pass the distance covered in kSweepSeconds as look.
void C_car_driver::CheckObstacleAhead(float look) {
  C_vehicle& v = car->vehicle;
  obstacle = nullptr;
  step.sweep_start = step.reference_point;
  state_flags &= ~(kDriverObstacleIsCar | kDriverObstacleOncoming);
  const S_vector& velocity = v.motion.velocity;
  // The extra 0.1 leaves the sweep a length even when the car stands still.
  const float reach = std::fabs(look + 0.1f);
  if (v.GetSpeed() > 0.1f) {
    step.sweep_motion = DriverUnit(velocity) * reach;
    // A velocity more than a right angle away from the car's direction means it is rolling
    // backwards, so the sweep starts at the rear.
    if (velocity.AngleTo(step.car_direction) > 1.57f) step.sweep_start = *car->GetEndPoint(false);
  } else {
    step.sweep_motion = DriverUnit(step.aim_vector) * reach;
    if (v.drive.gear < 0) step.sweep_start = *car->GetEndPoint(false);
  }

  if (mode == kDriveRacing) {
    C_race_manager* race = g_game ? g_game->race_manager.get() : nullptr;
    obstacle = race ? race->FindCarAhead(car, this) : nullptr;
    if (obstacle && obstacle == designated_actor) {
      step.corner_speed = 0.0f;
      step.speed_factor = 0.0f;
      secondary_flags |= kDriverBehindDesignated;
    }
    return;
  }

  C_actor* hit_actor = nullptr;
  const bool hit = car->TestActors(step.sweep_start, step.sweep_motion, kSweepRadius,
                                   &step.sweep_hit_point, &hit_actor);
  obstacle = hit_actor;
  // The sweep is long, but the car reacts only to hits near its stopping distance. At 20 m/s it
  // reaches 120 m, while with a look-ahead of 27.5 a hit counts only under 28.5 m. A farther actor
  // still stays in obstacle.
  const float look_reach = smoothed_look_ahead + 1.0f;
  if (hit && (step.sweep_start - step.sweep_hit_point).Length() < look_reach &&
      !(hit_actor && (hit_actor == ignored_actor_1 || hit_actor == ignored_actor_2))) {
    const bool designated = hit_actor && hit_actor == designated_actor;
    if (designated) secondary_flags |= kDriverBehindDesignated;
    // Traffic stops for anything; a chase car only behind its designated actor.
    if (!(mode == kDriveChase && !designated)) {
      step.corner_speed = 0.0f;
      step.speed_factor = 0.0f;
    }
    // Ends the aim vector at the hit, so ComputeBrake has just that distance to slow down in.
    step.aim_vector =
        DriverUnit(step.aim_vector) * (step.sweep_hit_point - step.sweep_start).Length();
    if (step.aim_vector.LengthSquared() < 3.0f) close_flags |= kDriverObstacleClose;
    if (hit_actor && hit_actor->GetDir().Dot(step.sweep_motion) < 0.0f)
      state_flags |= kDriverObstacleOncoming;
    if (hit_actor && hit_actor->GetType() == kActorCar &&
        !(secondary_flags & kDriverBehindDesignated))
      state_flags |= kDriverObstacleIsCar;
  }

  if (obstacle && mode != kDriveTraffic) {
    // Where the car and the obstacle meet along the path within the look distance.
    const S_vector& ref = step.reference_point;
    // Each point carries a time from 0 to 1, where 1 stands for kSweepSeconds from now. The
    // obstacle's displacement below covers the same span, so both can be compared at equal times.
    predicted_path.clear();
    auto add = [this](const S_vector& p, float t) { predicted_path.push_back({p.x, p.y, p.z, t}); };
    add(ref, 0.0f);
    const float d0 = (P(current_index) - ref).Length();
    if (d0 > look) {
      add(ref + (P(current_index) - ref) * (look / d0), 1.0f);
    } else {
      float s = 0.0f;
      bool ended = false;
      for (uint32_t i = current_index + 1; i < step.count; ++i) {
        const float seg = (P(i) - P(i - 1)).Length();
        if (s + seg > look) {
          const float f = seg > 0.0f ? (look - s) / seg : 0.0f;
          add(P(i - 1) + (P(i) - P(i - 1)) * f, 1.0f);
          ended = true;
          break;
        }
        add(P(i), look > 0.0f ? (s + seg) / look : 1.0f);
        s += seg;
      }
      if (!ended) add(P(step.count - 1), 1.0f);
    }
    S_vector vel{0, 0, 0};
    obstacle->GetVelocity(&vel);
    const S_vector ov = vel * kSweepSeconds;
    const S_vector o = obstacle->GetPos();
    float best = 1000.0f;
    for (size_t k = 0; k + 1 < predicted_path.size(); ++k) {
      const S_driver_path_point& a = predicted_path[k];
      const S_driver_path_point& b = predicted_path[k + 1];
      const S_vector p0(a.x, a.y, a.z), p1(b.x, b.y, b.z);
      const S_vector r0 = p0 - (o + ov * a.t);
      const S_vector dr = (p1 - p0) - ov * (b.t - a.t);
      const float rr = r0.LengthSquared(), dd = dr.LengthSquared();
      float s;
      if (rr <= kEncounterRadius2) {
        s = 0.0f;
      } else if (dd <= 0.0f) {
        s = -1.0f;
      } else {
        const float bq = 2.0f * r0.Dot(dr);
        // Solves for the moment the gap shrinks to 1.8 m, taking the earlier root. With r0 10 m
        // long and dr 20 m straight against it, q is 5184, the roots are 0.59 and 0.41, and at
        // 0.41 the gap is 10 - 8.2 = 1.8 m.
        const float q = bq * bq - 4.0f * dd * (rr - kEncounterRadius2);
        if (q < 0.0f) {
          s = q;
        } else {
          const float root = std::sqrt(q);
          s = std::min((root - bq) / (2.0f * dd), (-bq - root) / (2.0f * dd));
        }
      }
      const float t = a.t + s * (b.t - a.t);
      if (t >= 0.0f) {
        if (t >= best) break;
        best = t;
      }
    }
    // best times look is the way along the path to the meeting. With a look-ahead of 20 and a look
    // of 60, a meeting at 0.41 lies 24.6 m off, beyond 21, and the obstacle is dropped.
    if (smoothed_look_ahead + 1.0f < best * look) {
      obstacle = nullptr;
      state_flags &= ~(kDriverObstacleIsCar | kDriverObstacleOncoming);
      secondary_flags &= ~kDriverBehindDesignated;
    }
  }
  step.last_sweep_motion = step.sweep_motion;
  step.last_sweep_start = step.sweep_start;
}

// Lays the tightest circle the grip allows at this speed on the side of the aim. An aim inside it
// cannot be reached without slowing down. The limit uses the aim's distance from the centre as
// radius and 85% of the grip: 10 m, 8000 and 1000 kg give about 8.2 m/s. True means the car is
// above that limit.
bool C_car_driver::CheckTurningCircle() {
  const C_vehicle& v = car->vehicle;
  const float mass = v.motion.mass;
  const float speed = v.GetSpeed();
  float r = step.grip_sum > 0.0f ? mass * speed * speed / step.grip_sum : kDriverStraightRadius;
  if (r < v.motion.min_turn_radius) r = v.motion.min_turn_radius;
  const S_vector& com = v.motion.com_world;
  const bool right = (step.aim_point - com).Dot(step.right_axis) > 0.0f;
  const S_vector c = right ? com + step.right_axis * r : com - step.right_axis * r;
  step.turn_circle_centre = c;
  if ((step.aim_point - c).LengthSquared() < r * r && mass > 0.0f) {
    const float limit = std::sqrt((c - step.aim_point).Length() * 0.85f * step.grip_sum / mass);
    if (speed > limit) {
      step.corner_speed = limit;
      step.aim_vector = DriverUnit(step.aim_vector) * step.stopping_distance;
      return true;
    }
  }
  return false;
}

// Leaves step.brake alone when the car is not too fast. Otherwise s is the distance full braking
// needs: from 20 to 10 m/s at 8 m/s² it is 18.75 m. With 37.5 m of room half the force is enough,
// and a force under brake_floor is dropped altogether. When the room is too short, or there is
// none, the whole capacity is used.
void C_car_driver::ComputeBrake() {
  const C_vehicle& v = car->vehicle;
  const float speed = v.GetSpeed();
  const float dv = speed - step.corner_speed;
  if (dv <= 0.0f) return;
  const float mass = v.motion.mass;
  const float total = step.total_brake_force;
  if (!(total > 0.0f) || !(mass > 0.0f)) {
    step.brake = 1.0f;  // no brake to share out: all of it
    return;
  }
  const float a = step.brake_force / mass;
  const float t = dv / a;
  const float s = speed * t - 0.5f * a * t * t;
  const float d = step.aim_vector.Length() - waypoints[current_index].radius;
  if (s < d) {
    float f = (s / d) * a * mass;
    if (f > step.braking_capacity)
      f = step.braking_capacity;
    else if (f < step.brake_floor)
      f = 0.0f;
    step.brake = f / total;
  } else {
    step.brake = step.braking_capacity / total;
  }
}

void C_car_driver::ComputeSteering() {
  C_vehicle& v = car->vehicle;
  step.aim_vector = step.aim_point - step.reference_point;
  v.SetClutch(1.0f);
  if (v.GetSpeed() > 2.0f) {
    // The yaw rate in the car's axes.
    const float w = v.motion.spin.RotateByMatrix(car->GetInvMatrix()).y;
    // steering still holds the angle from the step before; only its sign matters here.
    if (SameSign(w, steering)) v.SetHandbrake(false);
    const float k = std::fabs(w) > 1.5f ? 0.6f : 0.7f;
    // The rear slides: steer into the slide with the clutch open. A car with
    // fewer than three wheels has no rear wheel to ask.
    const S_vehicle_wheel* rear =
        v.wheels.size() >= 3 && v.wheel_count >= 3 ? v.wheels[2] : nullptr;
    if (rear && v.motion.axis_forward.AngleTo(rear->ground_velocity) > k) {
      step.aim_vector = v.motion.velocity;
      step.brake = 0.0f;
      v.SetHandbrake(false);
      v.SetClutch(0.0f);
    }
  }
  const float max_steer = v.controls.steer_max;
  if (step.aim_vector.Length() > 0.2f) {
    // The double cross product removes the part of the aim along the car's up axis, so the angle
    // is measured in the car's own plane on slopes too.
    step.flat_aim_vector = step.up_axis.Cross(step.aim_vector).Cross(step.up_axis);
    float angle = step.flat_aim_vector.AngleTo(step.car_direction);
    if (angle <= max_steer && v.drive.gear == -1) v.SetGear(1);
    if (angle > max_steer) angle = max_steer;
    // AngleTo gives no side, so the sign comes from the right axis: negative is left.
    if (step.aim_vector.Dot(step.right_axis) < 0.0f) angle = -angle;
    if (mode == kDriveChase || mode == kDriveRacing) {
      v.controls.steer_target_point =
          step.reference_point + DriverUnit(step.flat_aim_vector) * 20.0f;
      v.controls.steer_to_target = 1;
    }
    steering = max_steer > 0.0f ? angle / max_steer : 0.0f;
  } else {
    // With the aim too close to give a direction, the last steering is kept. Controls left it as
    // an angle, and the division turns it back into a share of the full lock.
    steering = max_steer > 0.0f ? steering / max_steer : 0.0f;
  }
}

float C_car_driver::SteeringToAim(bool inverted) {
  const C_vehicle& v = car->vehicle;
  const float max_steer = v.controls.steer_max;
  step.flat_aim_vector = step.up_axis.Cross(step.aim_vector).Cross(step.up_axis);
  const float angle = std::min(step.flat_aim_vector.AngleTo(step.car_direction), max_steer);
  if (!(max_steer > 0.0f)) return 0.0f;
  const bool left = step.aim_vector.Dot(step.right_axis) < 0.0f;
  if (inverted) return left ? angle / max_steer : -angle / max_steer;
  return left ? -angle / max_steer : angle / max_steer;
}

// The last stage of a step that drives. It expects steering as a share of the lock and leaves it
// as an angle, which ComputeSteering relies on in the next step. The backing argument does not
// choose a gear; it only lets manoeuvre_time run on instead of starting again at 0.
uint8_t C_car_driver::Controls(uint32_t dt, bool backing) {
  C_vehicle& v = car->vehicle;
  S_vehicle_control_state& c = v.controls;
  manoeuvre_time = backing ? manoeuvre_time + dt : 0;
  c.steer_direct = 1;
  c.throttle_direct = 1;
  c.brake_direct = 1;
  c.clutch_direct = 0;
  v.SetSpeedLimit(target_speed);
  v.SetSteeringLinearity(1.0f);
  float throttle = 0.0f;
  if (throttle_clock > 0 && car->IsUsable(kUsableBothSides))
    throttle = throttle_factor * step.speed_factor;
  v.SetThrottle(std::clamp(throttle, 0.0f, 1.0f), true);
  const float brake = std::clamp(step.brake, 0.0f, 1.0f);
  v.SetBrake(brake);
  v.SetSteering(std::clamp(steering, -1.0f, 1.0f));
  steering *= c.steer_max;
  // Gets the clamped brake, since any value above 0 restarts the hold time of the brake lights.
  UpdateLights(dt, brake);
  UpdateHorn(dt);
  return 1;
}
