// The motion of the vehicle's body: a step split into equal sub-steps, each
// integrated semi-implicitly (forces, then velocity and spin, then the turn
// about the centre of mass and the move), with the collision pass, the
// wheels, the rest test and the engine.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "game/vehicle/vehicle.h"
#include "platform/y3d_frame.h"

namespace {

S_matrix MotionRotationOnly(const S_matrix& m) {
  S_matrix r = m;
  r.SetPos(S_vector(0, 0, 0));
  return r;
}

// v within +-bound; a bound below zero holds nothing.
float MotionClampSymmetric(float v, float bound) {
  const float b = std::max(0.0f, bound);
  return std::clamp(v, -b, b);
}

S_vector MotionNormalized(S_vector v) {
  v.Normalize();
  return v;
}

// Bit for bit, so that a zero's sign and a NaN count as they are.
bool SameBits(const S_vector& a, const S_vector& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

S_vehicle_body_pose PoseOf(const S_vehicle_motion_state& m) {
  return S_vehicle_body_pose{m.position, m.axis_forward, m.axis_up, m.axis_right};
}

void RestorePose(S_vehicle_motion_state& m, const S_vehicle_body_pose& p) {
  m.position = p.position;
  m.axis_forward = p.axis_forward;
  m.axis_up = p.axis_up;
  m.axis_right = p.axis_right;
}

// Turns the body from the pose by h of spin about the world centre of mass
// (the spin taken in the pose's own axes, right, up, forward in that order),
// makes the axes orthonormal again and moves it by h of velocity.
void TurnAndMove(S_vehicle_motion_state& m, const S_vehicle_body_pose& from, float h) {
  const S_vector s = m.spin * h;
  const S_vector delta(s.Dot(from.axis_right), s.Dot(from.axis_up), s.Dot(from.axis_forward));
  const S_quat q = S_quat::Make(from.axis_right, delta.x) * S_quat::Make(from.axis_up, delta.y) *
                   S_quat::Make(from.axis_forward, delta.z);
  const S_matrix r = q.RotationMatrix();
  m.axis_forward = from.axis_forward.RotateByMatrix(r);
  m.axis_up = from.axis_up.RotateByMatrix(r);
  m.position = (from.position - m.com_world).RotateByMatrix(r) + m.com_world;
  m.axis_right = m.axis_up.Cross(m.axis_forward);
  m.axis_up = m.axis_forward.Cross(m.axis_right);
  m.axis_right.Normalize();
  m.axis_up.Normalize();
  m.axis_forward.Normalize();
  m.position += m.velocity * h;
}

}  // namespace

void C_vehicle::SetVelocity(const S_vector& v) {
  motion.velocity = v;
  motion.speed = v.Length();
}

void C_vehicle::PlaceModel() {
  if (!model) return;
  SetFramePos(model, motion.position);
  SetFrameDir(model, motion.axis_forward, motion.axis_up);
}

bool C_vehicle::SubStep(float dt, float drive_a, float drive_b) {
  S_vehicle_motion_state& m = motion;
  const S_vehicle_param_state& p = params;
  float drag = 0.0f, downforce_front = 0.0f, downforce_rear = 0.0f;
  if (m.speed > 0.0f) {
    const float v2 = m.speed * m.speed;
    drag = 0.65f * p.drag_coefficient * p.drag_area * v2;
    downforce_front = 0.65f * p.downforce_front_coefficient * p.downforce_front_area * v2;
    downforce_rear = 0.65f * p.downforce_rear_coefficient * p.downforce_rear_area * v2;
  }
  if (controls.brake == 0.0f) controls.brake_held = 0.0f;  // the brake ramp restarts

  m.step_distance = 0.0f;
  m.step_time = dt;
  const S_vector old_forward = m.axis_forward;
  m.prev_body_matrix = m.body_matrix;
  m.prev_body_inverse = m.body_inverse;
  m.step_start = PoseOf(m);

  if (dt > m.max_step) {
    const int32_t n = static_cast<int32_t>(dt / m.max_step) + 1;
    m.substep_count = static_cast<uint16_t>(n);
    m.substep_index = 0;
    const float h = dt / static_cast<float>(n);
    for (int32_t i = 0; i < n; ++i)
      Integrate(h, drag, downforce_front, downforce_rear, drive_a, drive_b);
  } else {
    m.substep_count = 1;
    m.substep_index = 0;
    Integrate(dt, drag, downforce_front, downforce_rear, drive_a, drive_b);
  }
  for (S_vehicle_wheel* w : wheels)
    if (w) w->bump_distance += m.step_distance;

  // The radius of the path driven in this step.
  const S_vector old_flat = old_forward - m.axis_up * old_forward.Dot(m.axis_up);
  const float a = m.axis_forward.AngleTo(old_flat);
  m.turn_radius = a > 0.0f ? m.step_distance / a : 0.0f;
  bool gripping = true;
  for (const S_vehicle_wheel* w : wheels)
    if (w && (w->flags & (kWheelSkidding | kWheelSpinning))) gripping = false;
  if (m.turn_radius > 0.0f && m.turn_radius < m.min_turn_radius && gripping)
    m.min_turn_radius = m.turn_radius;
  if (controls.steer_angle != 0.0f && m.speed < 2.0f && std::fabs(m.turn_radius) < 0.001f)
    m.turn_radius = m.min_turn_radius;
  if (controls.steer_angle < 0.0f) m.turn_radius = -m.turn_radius;

  controls.ramp_step = dt;
  return true;
}

bool C_vehicle::Integrate(float h, float drag, float downforce_front, float downforce_rear,
                          float drive_a, float drive_b) {
  S_vehicle_motion_state& m = motion;
  ++m.substep_index;

  // Air: drag against the motion and, with downforce, the two pushes down.
  S_vector force = m.velocity_dir * -drag;
  S_vector torque(0, 0, 0);
  if (features & kFeatureDownforce) {
    const S_vector pf = m.downforce_point_front * m.body_matrix;
    const S_vector ff = m.axis_up * -downforce_front;
    force += ff;
    torque += ff.Cross(pf - m.com_world);
    const S_vector pr = m.downforce_point_rear * m.body_matrix;
    const S_vector fr = m.axis_up * -downforce_rear;
    force += fr;
    torque += fr.Cross(pr - m.com_world);
  }

  // The tyres, and what the touching wheels push into the body.
  float torque_sum = 0.0f;
  const float drive_sum = ApplyTyreForces(h, drive_a, drive_b, &torque_sum);
  S_vector normal_sum(0, 0, 0), suspension_sum(0, 0, 0);
  float lat_grip_sum = 0.0f, long_grip_sum = 0.0f;
  bool touching = false, driven_skids = false;
  for (size_t i = wheels.size(); i-- > 0;) {
    const S_vehicle_wheel* w = wheels[i];
    if (!w || !(w->flags & kWheelTouching) || (w->flags & kWheelLost)) continue;
    force += w->suspension_force + w->tyre_force;
    torque += w->suspension_force.Cross(w->contact_point - m.com_world) +
              w->tyre_force.Cross(w->centre - m.com_world);
    normal_sum += w->contact_normal;
    suspension_sum += w->suspension_force;
    lat_grip_sum += w->lat_grip;
    long_grip_sum += w->long_grip;
    touching = true;
    if (WheelIsDriven(*w) && (w->flags & kWheelSkidding)) driven_skids = true;
  }
  force += m.ext_force;
  torque += m.ext_torque;

  // Low-speed hold: cancel what would make a standing or crawling car creep.
  if (m.speed < 3.0f && touching) {
    S_vector q = (suspension_sum + m.weight_force).RotateByMatrix(m.body_rotation_inverse);
    q.x = MotionClampSymmetric(q.x, lat_grip_sum);
    const float hold_x = -(1.0f - m.speed / 3.0f) * q.x;
    float hold_z = 0.0f;
    if (drive.gear != 0 && m.speed < 2.0f && controls.throttle[0] < 0.3f &&
        controls.throttle[1] < 0.3f && !driven_skids) {
      // The grip the drive leaves; none when the drive takes it all.
      q.z = MotionClampSymmetric(q.z, long_grip_sum - drive_sum);
      hold_z = -(1.0f - m.speed * 0.5f) * q.z;
    }
    force += S_vector(hold_x, 0.0f, hold_z).RotateByMatrix(m.body_rotation);
  }

  force += m.weight_force;
  m.velocity += force * (h / m.mass);
  // The direction is taken again after the move; unless the hold or the
  // collision pass changed the velocity it is this one.
  const S_vector integrated_velocity = m.velocity;
  const S_vector integrated_dir = MotionNormalized(m.velocity);
  m.velocity_dir = integrated_dir;

  // Standing hold on level ground while the drive is blocked.
  if ((m.state_flags & kVehicleDriveBlocked) && drive.drive_contact && !m.keep_awake &&
      torque_sum < 0.0f && MotionNormalized(normal_sum).Dot(m.axis_up) > 0.98f) {
    m.velocity = S_vector(0, 0, 0);
    m.velocity_dir = S_vector(0, 0, 0);
  }

  S_vector tb = torque.RotateByMatrix(m.body_rotation_inverse);
  tb.x *= m.inv_inertia[0];
  tb.y *= m.inv_inertia[1];
  tb.z *= m.inv_inertia[2];
  m.spin += tb.RotateByMatrix(m.body_rotation) * h;

  m.step_distance += m.velocity.Length() * h;

  const S_vehicle_body_pose start = PoseOf(m);
  TurnAndMove(m, start, h);
  PlaceModel();

  if (features & kFeatureBodyCollisions) CollisionPass(h, start);

  // The matrices of the new placement.
  if (model) {
    m.body_matrix = model->GetWorldMatrix();
    m.body_inverse = m.body_matrix.Inverse();
    m.body_rotation = MotionRotationOnly(m.body_matrix);
    m.body_rotation_inverse = MotionRotationOnly(m.body_inverse);
  }
  m.com_world = m.com_local * m.body_matrix;

  if (controls.steer_to_target) {
    const S_vector d = controls.steer_target_point - m.position;
    float s = std::min(d.AngleTo(m.axis_forward) / controls.steer_max, 1.0f);
    if (std::isnan(s)) s = 0.0f;  // no angle and no steering range
    if (d.Dot(m.axis_right) <= 0.0f) s = std::max(-s, -1.0f);
    SetSteering(s);
    UpdateSteering(h * 1000.0f);
  }

  // Rest test and wheels.
  m.rolling_speed = 0.0f;
  const bool resting = m.velocity.Length() < 0.01f && m.spin.Length() < 0.015f &&
                       drive.drive_contact && !m.keep_awake;
  m.velocity_dir =
      SameBits(m.velocity, integrated_velocity) ? integrated_dir : MotionNormalized(m.velocity);
  m.speed = m.velocity.Length();
  const S_vector rolled = UpdateWheels(h, -m.axis_up, true);
  if (rolled.LengthSquared() > 0.5f)
    m.rolling_speed = std::fabs(MotionNormalized(rolled).Dot(m.velocity_dir)) * m.speed;
  else
    m.rolling_speed = m.speed;
  if (resting) {
    if (controls.throttle[0] < 0.3f) {
      m.velocity = m.velocity_dir = m.spin = S_vector(0, 0, 0);
      m.speed = 0.0f;
    }
    m.state_flags |= kVehicleAtRest;
  }

  if (drive.drive_mode == 0 || drive.drive_mode == 2) UpdateEngineRevs(h, drive_a + drive_b);
  m.heading_angle = m.velocity.AngleTo(m.axis_forward);
  return true;
}

void C_vehicle::CollisionPass(float h, const S_vehicle_body_pose& substep_start) {
  S_vehicle_motion_state& m = motion;
  const bool previous = m.collided != 0;
  m.collided = 0;
  S_vehicle_body_pose from;
  if (features & kFeatureCollideEverySubStep) {
    // body_matrix and body_inverse still hold the sub-step's start.
    m.prev_body_matrix = m.body_matrix;
    m.prev_body_inverse = m.body_inverse;
    from = substep_start;
  } else {
    if (m.substep_index != m.substep_count) return;
    from = m.step_start;
  }
  if (!(m.velocity.Length() > 0.1f || m.spin.Length() > 0.05f || m.keep_awake || previous)) return;
  m.push_static = m.push_moving = S_vector(0, 0, 0);
  m.collided = CollideParts(collisions.coll_nodes, m.push_static, m.push_moving, m.max_impulse,
                            m.max_impulse_vec, m.body_test, static_cast<int32_t>(h * 1000.0f))
                   ? 1
                   : 0;
  if (!m.collided) return;
  // Back to the from-state, then one sub-step with the motion the contacts left.
  RestorePose(m, from);
  PlaceModel();
  TurnAndMove(m, from, h);
  if (previous) {
    if (m.push_static.LengthSquared() > 0.0025f)
      m.position += m.push_static;
    else if (m.push_moving.LengthSquared() > 0.0025f)
      m.position += m.push_moving;
  }
  PlaceModel();
  if (m.velocity.Length() < 0.2f && m.spin.Length() < 0.08f) {
    m.velocity = m.spin = S_vector(0, 0, 0);
    m.state_flags |= kVehicleAtRest;
  }
}
