// Turning and walking toward a point, for the computer's people: TurnTo
// turns the body at its turning rate, WalkTo makes one step toward the point
// with the movement commands. Angles are taken from the direction toward the
// target to the facing, positive when the target lies to the right.
#include <cmath>

#include "game/framework/vector_helpers.h"
#include "game/human/human.h"

namespace {

constexpr float kSteerPi = 3.14159265f;
constexpr float kSteerQuarter = kSteerPi * 0.25f;

float SteerAngle(const S_vector& want, const S_vector& face) {
  return AngleBetween2D(S_vector2(want), S_vector2(face));
}

void SteerHalt(C_human& h) {
  h.move.velocity = h.move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
  h.move.speed_blend = 0.0f;
}

// Puts the person on the target's x and z; the caller's target takes its height.
void SteerArrive(C_human& h, S_vector& target) {
  h.pos = S_vector(target.x, h.pos.y, target.z);
  target.y = h.pos.y;
}

}  // namespace

bool C_human::TurnTo(const S_vector& target, int32_t dt_ms, bool moving, bool keep_facing) {
  if (car.vehicle && car.vehicle->GetType() == kActorCar) return true;
  S_vector want(target.x - pos.x, 0.0f, target.z - pos.z);
  want.Normalize();
  const S_vector face = dir;
  const float a = SteerAngle(want, face);
  float step = live[7] * 0.003f;
  if (!moving) step *= 1.5f;
  float m = step * static_cast<float>(dt_ms);
  if (a > 0.0f) m = -m;
  if (std::fabs(a) < std::fabs(m)) {
    dir = want;
    return false;
  }
  if (!keep_facing && std::fabs(a) > 2.09f) {
    anim.req_anim_state = 10;
    SteerHalt(*this);
    return true;
  }
  if (moving) {
    if (a > 0.087f) anim.req_anim_state = 9;
    if (a < -0.087f) anim.req_anim_state = 8;
    move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
    move.speed_blend = 0.0f;
  }
  S_vector turned = face;
  RotateYFlat(turned, m);
  dir = turned;
  return true;
}

bool C_human::WalkTo(S_vector& target, int32_t dt_ms, bool run, int32_t stuck_counter, bool stop,
                     bool exact) {
  if (car.vehicle) return true;
  const S_vector d = target - pos;
  const float dd = d.x * d.x + d.z * d.z;
  const float j = dd + 0.0001f;
  if (stuck_counter > 20) run = false;
  const float factor = live[7];
  const float dt = static_cast<float>(dt_ms);
  // 2. Arrived.
  if (j < 0.001f && std::fabs(d.y) < 2.0f) {
    if (!stop) MoveForward(run);
    return false;
  }
  // 3. Near the target: always walking, side-stepping where it lies aside.
  if (!exact && (stop ? j < 4.0f : j < 0.64f) && std::fabs(d.y) < 1.5f) {
    S_vector unit = d;
    unit.Normalize();
    const float u = SteerAngle(unit, dir);
    if (dt * factor * 1.7f * 0.001f >= std::sqrt(dd)) {
      if (stop)
        SteerArrive(*this, target);
      else if (std::fabs(u) < 0.087f)
        MoveForward(false);
      move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
      move.speed_blend = 0.0f;
      return false;
    }
    if (std::fabs(u) > dt * (factor * 0.003f + 0.0001f)) {
      const float au = std::fabs(u);
      for (int k = 1; k <= 4; ++k) {
        if (std::fabs(au - kSteerQuarter * static_cast<float>(k)) >= 0.07f) continue;
        if (k == 4)
          MoveBack();
        else if (u > 0.0f)
          k == 1 ? MoveForwardRight(false) : k == 2 ? StrafeRight(false) : MoveBackRight();
        else
          k == 1 ? MoveForwardLeft(false) : k == 2 ? StrafeLeft(false) : MoveBackLeft();
        return true;
      }
      if (au < kSteerPi / 8.0f) {
        TurnTo(target, dt_ms * 4, stop, false);
        return true;
      }
      // Turn so that the target falls on the nearest side-step direction.
      float nearest = kSteerPi;
      if (au < 3.0f * kSteerPi / 8.0f)
        nearest = kSteerQuarter;
      else if (au < 5.0f * kSteerPi / 8.0f)
        nearest = 2.0f * kSteerQuarter;
      else if (au < 7.0f * kSteerPi / 8.0f)
        nearest = 3.0f * kSteerQuarter;
      S_vector aim = dir;
      // A turn by (nearest - |u|) away from the target's side leaves the
      // target at the nearest direction.
      RotateYFlat(aim, u > 0.0f ? -(au - nearest) : (au - nearest));
      const S_vector aim_point = pos + aim;
      TurnTo(aim_point, dt_ms * 4, stop, false);
      return true;
    }
  }
  // 4. On the way.
  S_vector flat(d.x, 0.0f, d.z);
  const float k = std::fabs(SteerAngle(flat, dir));
  if (k > 1.3f) {
    move.velocity = S_vector(0.0f, 0.0f, 0.0f);
    if (!TurnTo(target, dt_ms * 2, true, exact)) Stop();
    return true;
  }
  const float v = run ? 5.2f : 1.9f;
  if (k / (factor * 3.0f + 0.0001f) > std::sqrt(j) / (v * (factor + 0.0001f))) {
    SteerHalt(*this);
    TurnTo(target, dt_ms, true, exact);
    return true;
  }
  const float s = run ? 5.0f : 1.7f;
  if (std::sqrt(j) < dt * 0.001f * factor * s) {
    if (!stop) {
      TurnTo(target, dt_ms, false, exact);
      MoveForward(run);
    } else {
      TurnTo(target, dt_ms, true, exact);
      SteerArrive(*this, target);
      SteerHalt(*this);
    }
    return false;
  }
  move.velocity = dir * (s * factor);
  TurnTo(target, dt_ms, false, exact);
  MoveForward(run);
  return true;
}
