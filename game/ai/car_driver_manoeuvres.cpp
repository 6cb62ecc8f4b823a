// What interrupts the car driver's ordinary driving: lane changes and the
// pull-over-and-park order of traffic, indicators before junctions, backing
// up to face the aim, and the recovery of a stuck chase or racing car by two
// waypoints of its own (back to B, then forward through A beside the block).
#include <algorithm>
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/navigation/collision_world.h"
#include "game/vehicle/car.h"

namespace {

constexpr float kManoeuvreSpeed = 3.0f;
// The lane change is complete once the rear is this close to the new lane.
constexpr float kLaneReached = 0.6f;
constexpr float kLaneSweepRadius = 0.6f;
constexpr float kParkingSpeed = 4.0f;

// The car's own body is no obstacle to the recovery's sweeps.
struct S_own_body_ignored {
  C_collision_world* world;
  explicit S_own_body_ignored(C_car& car) : world(CollWorld()) {
    if (world) world->SetIgnoredFrame(&car.vehicle.placement.main_volume, nullptr);
  }
  ~S_own_body_ignored() {
    if (world) world->SetIgnoredFrame(nullptr, nullptr);
  }
};

}  // namespace

void C_car_driver::TryLaneChange() {
  lane_obstacle = nullptr;
  const uint32_t c = current_index, p = previous_index;
  S_driver_waypoint& cur = waypoints[c];
  S_driver_waypoint& prev = waypoints[p];
  const uint8_t lc = cur.Lane();
  const S_vector a = step.reference_point - cur.PointIn(lc);
  const S_vector b = prev.PointIn(lc) - cur.PointIn(lc);
  if (lc == prev.Lane() || !cur.OnSegment() || c == 0 || !(a.Length() < lane_change_distance))
    return;
  if (!(signals.flags & (kDriverWishLeft | kDriverWishRight)))
    signals.flags |= lc < prev.Lane() ? kDriverWishLeft : kDriverWishRight;

  const bool park = (lane_options & kLaneChangePark) != 0;
  // Back along the new lane, past the car.
  const S_vector start = park ? cur.PointIn(lc) : step.aim_point;
  const float length =
      park ? a.Length() + 2.0f : (step.reference_point - step.aim_point).Length() + 2.0f;
  const S_vector motion = DriverUnit(b) * length;
  S_vector hit{0, 0, 0};
  const bool free = (lane_options & kLaneChangeUnchecked) ||
                    !car->TestActors(start, motion, kLaneSweepRadius, &hit, &lane_obstacle);
  if (free && !obstacle) {
    prev.lane = lc;
    previous_point = prev.PointIn(lc);
    step.aim_point = cur.PointIn(lc);
    state_flags |= kDriverLaneChange;
    return;
  }
  // The lane is not free: wait for a gap.
  if (park) secondary_flags |= kDriverParkRefused;
  if (step.corner_speed > 6.0f) {
    step.corner_speed = 6.0f;
    step.aim_vector = DriverUnit(step.aim_vector) * step.stopping_distance;
  }
  if (a.LengthSquared() < 225.0f) {
    step.corner_speed = 0.0f;
    step.aim_vector = S_vector(0, 0, 0);
    step.speed_factor = 0.0f;
  }
}

void C_car_driver::UpdateLaneChange() {
  // Measured across the road only: the rear reference point stands well
  // above the lane line, which lies on the road.
  S_vector lane = step.aim_point - previous_point;
  lane.y = 0.0f;
  const S_vector r = *car->GetEndPoint(false);
  S_vector u{0, 0, 0};
  float e = 1.0e16f;
  if (!(lane.LengthSquared() < kMathTiny)) {
    u = DriverUnit(lane);
    S_vector rel = r - previous_point;
    rel.y = 0.0f;
    e = (rel - u * rel.Dot(u)).Length();
  }
  if (e <= kLaneReached) {
    car->contact.obstacle_flag = 0;
    state_flags &= ~kDriverLaneChange;
    signals.flags &= ~(kDriverWishLeft | kDriverWishRight);
    if (lane_options & kLaneChangePark) state_flags |= kDriverParking;
    return;
  }
  // Other cars' obstacle tests see the side the car sweeps into.
  S_vector n(u.z, u.y, -u.x);
  if (n.Dot(car->vehicle.motion.axis_forward) < 0.0f) n = -n;
  car->contact.obstacle_flag_point = r + n * e;
  car->contact.obstacle_flag = 1;
  if (step.corner_speed > 10.0f) {
    step.corner_speed = 10.0f;
    step.aim_vector = DriverUnit(step.aim_vector) * (0.8f * step.stopping_distance);
  }
}

void C_car_driver::JunctionIndicators() {
  if (signals.flags & (kDriverWishLeft | kDriverWishRight)) return;
  if (!(state_flags & (kDriverTurnLeft | kDriverTurnRight))) return;
  if (!((step.reference_point - step.aim_point).Length() < 30.0f)) return;
  if (current_index + 1 >= step.count || waypoints[current_index + 1].OnSegment()) return;
  signals.flags |= state_flags & kDriverTurnLeft ? kDriverWishLeft : kDriverWishRight;
}

bool C_car_driver::StepParking() {
  C_vehicle& v = car->vehicle;
  uint32_t& lw = v.lights.light_word;
  if (!(lane_options & kLaneChangePark)) {
    // The owner withdrew the order: drive on.
    lw |= kLightBrakeAuto;
    state_flags &= ~kDriverParking;
    return false;
  }
  const float speed = v.GetSpeed();
  if (!(secondary_flags & kDriverParked) && speed < 0.4f) {
    v.SetEngineOn(false, false);
    lw |= kLightIndicatorHold;
    if (!(lw & kLightOn)) {
      lw &= ~kLightBeaconRight;
      v.NotifyChange();
      lw &= ~kLightBeaconLeft;
      v.NotifyChange();
    }
    lw |= kLightBrakeAuto;
    v.drive.auto_gearbox = 1;
    v.SetSpeedLimit(kDriverNoSpeedLimit);
    v.controls.steer_direct = v.controls.throttle_direct = 0;
    v.controls.brake_direct = v.controls.clutch_direct = 0;
    v.sounds.horn_on = 0;
  }
  if ((secondary_flags & kDriverParked) || speed < 0.1f) {
    secondary_flags |= kDriverParked;
    return true;
  }
  step.speed_factor = 0.0f;
  return false;
}

uint8_t C_car_driver::StepReversingToPoint(uint32_t dt) {
  C_vehicle& v = car->vehicle;
  PrepareStep(dt, false);
  AdvanceWaypoint();
  if (2.0f * v.motion.mass > step.grip_sum) return 1;
  v.drive.auto_gearbox = 0;
  v.SetGear(-1);
  if (v.drive.gear != -1) {
    // Reverse not engaged (yet): stand still on the brake.
    step.speed_factor = 0.0f;
    step.brake = 1.0f;
  }
  if (mode == kDriveTraffic) {
    step.corner_speed = final_speed;
    ComputeBrake();
  }
  target_speed = kManoeuvreSpeed;
  steering = 0.0f;
  if (step.aim_vector.Length() > 0.2f) steering = SteeringToAim(false);
  const uint8_t rear_contact =
      mode == kDriveRacing ? car->contact.contact_bytes[3] : car->contact.contact_bytes[1];
  if ((mode == kDriveChase || mode == kDriveRacing) &&
      (current_index > recovery_index || (rear_contact && v.drive.gear == -1))) {
    state_flags &= ~kDriverReversingToPoint;
    current_index = recovery_index;
    EraseWaypoint(recovery_index);
  }
  return Controls(dt, true);
}

uint8_t C_car_driver::StepBackingUp(uint32_t dt) {
  C_vehicle& v = car->vehicle;
  target_speed = kManoeuvreSpeed;
  // Reversing with opposite lock turns the nose towards the aim.
  steering = SteeringToAim(true);
  v.drive.auto_gearbox = 0;
  v.SetGear(-1);
  step.speed_factor = v.drive.gear == -1 ? 1.0f : 0.0f;
  step.brake = 0.0f;
  if ((step.car_direction.AngleTo(step.aim_vector) < 0.34f && v.drive.gear == -1) ||
      car->contact.contact_bytes[1])
    state_flags &= ~kDriverBackingUp;
  return Controls(dt, true);
}

bool C_car_driver::Recover(bool stuck_contact, bool* erased) {
  C_vehicle& v = car->vehicle;
  *erased = false;
  bool backing_end = false;
  if (secondary_flags & kDriverRecoveryPoints) {
    backing_end = true;
    if (current_index > recovery_index) {
      // The side point A was passed.
      current_index = recovery_index;
      EraseWaypoint(recovery_index);
      secondary_flags &= ~kDriverRecoveryPoints;
      *erased = true;
    }
  }
  const bool stuck = stuck_contact && v.GetSpeed() < 2.0f &&
                     !(state_flags & (kDriverBackingUp | kDriverReversingToPoint)) &&
                     v.drive.gear > 0;
  if (!stuck || current_index >= step.count) return backing_end;
  if (secondary_flags & kDriverRecoveryPoints) {
    // Stuck again on the way to A: A goes.
    EraseWaypoint(current_index);
    secondary_flags &= ~kDriverRecoveryPoints;
    *erased = true;
    return backing_end;
  }

  const S_vector f = front_sphere_centre * v.motion.body_matrix;
  const S_vector& dir = step.car_direction;
  S_own_body_ignored own(*car);
  if (dir.AngleTo(step.aim_vector) > 0.5f) {
    // Facing away from the aim and blocked ahead: back up first.
    if (CollTestSphere(f, dir, sphere_radius, nullptr, nullptr, 0, 0))
      state_flags |= kDriverBackingUp;
    return backing_end;
  }
  // A side point beside the block, left first.
  S_vector q = f - step.right_axis * 3.0f;
  if (CollTestSphere(q, dir * 2.0f, sphere_radius, nullptr, nullptr, 0, 0)) {
    q = f + step.right_axis * 3.0f;
    if (CollTestSphere(q, dir * 2.0f, sphere_radius, nullptr, nullptr, 0, 0)) return backing_end;
  }
  S_vector ground{0, 0, 0};
  const S_vector down_a(0.0f, -10.0f, 0.0f);
  const S_vector from_a(q.x, q.y + 4.0f, q.z);
  if (CollTestLine(&from_a, &down_a, &ground, nullptr, kCollNoObjects, 0)) q.y = ground.y + 0.3f;

  S_driver_waypoint side;
  side.lane_points[0] = q;
  side.created[0] = side.created[1] = 1;
  side.speed = 100.0f;
  side.radius = 1.0f;
  side.special = 1;

  S_vector q2 = *car->GetEndPoint(false) - dir * 3.5f;
  const float com_y = v.motion.com_world.y;
  const S_vector from_b(q2.x, com_y, q2.z);
  const S_vector down_b(0.0f, -5.0f, 0.0f);
  q2.y =
      CollTestLine(&from_b, &down_b, &ground, nullptr, kCollNoObjects, 0) ? ground.y + 0.5f : com_y;
  S_driver_waypoint back;
  back.lane_points[0] = q2;
  back.created[0] = back.created[1] = 1;
  back.speed = 10.0f;
  back.radius = 1.0f;
  back.special = 1;
  side.lane_lengths[0] = (q - q2).Length();

  // The path reads B, A, then the old current waypoint.
  waypoints.insert(waypoints.begin() + current_index, side);
  waypoints.insert(waypoints.begin() + current_index, back);
  step.count = static_cast<uint32_t>(waypoints.size());
  recovery_index = current_index;
  state_flags |= kDriverReversingToPoint;
  secondary_flags |= kDriverRecoveryPoints;
  return true;
}
