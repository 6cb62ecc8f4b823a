// The vehicle's visual updates: steering and spinning the wheel models and
// the band strips that follow the wheels. The particles are in
// vehicle_particles.cpp.
#include <cmath>
#include <vector>

#include "game/vehicle/vehicle.h"
#include "platform/math3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_types.h"
#include "platform/y3d_visual.h"

namespace {

constexpr float kVisualsTwoPi = 6.2831855f;

// Bit 0x8 marks rot as current and clearing 0x10 marks the matrix as outdated; UpdateWheelSpin and
// UpdateBandStrips test these bits before reading either one.
void MarkRotChanged(Y3D_frame* f) { f->flags = (f->flags & ~0x134u) | 0x40000008u; }
// Unlike MarkRotChanged this leaves 0x10 and 0x8 alone, since a move does not affect the rotation.
void MarkPosChanged(Y3D_frame* f) { f->flags = (f->flags & ~0x120u) | 0x40000000u; }

// The bottom of a wheel's travel in body coordinates, x dropped.
S_vector BandWheelBottom(const S_vehicle_wheel& w) {
  // With mount.y 0.5, radius 0.4 and extension 0.2 the bottom lies at y = -0.1.
  return S_vector(0.0f, w.mount.y - (w.radius + w.extension), w.mount.z);
}

}  // namespace

// Moves steer_angle toward steer_target at a rate that depends on speed, then gives each steered
// wheel its own angle. steer_max is only computed here; the angle is not clamped to it.
void C_vehicle::UpdateSteering(float dt) {
  S_vehicle_control_state& c = controls;
  const S_vehicle_param_state& p = params;
  // f is 1 at standstill and 0 from top speed up, blending the standing and top speed values. At
  // speed 10 of 40 it is 0.75, so limits of 0.6 standing and 0.2 at top speed give 0.5. A zero top
  // speed selects the top speed values.
  float f = p.top_speed != 0.0f ? 1.0f - motion.speed / p.top_speed : 0.0f;
  if (f < 0.0f) f = 0.0f;
  c.steer_max = p.steer_angle_top_speed + (p.steer_angle_standing - p.steer_angle_top_speed) * f;
  if (c.steer_direct) {
    c.steer_angle = c.steer_target;
  } else {
    // Returning means the target lies on the other side of zero or closer to it; that uses the
    // return rates.
    const bool returning = c.steer_target * c.steer_angle < 0.0f ||
                           std::fabs(c.steer_angle) > std::fabs(c.steer_target);
    const float rate =
        returning
            ? p.steer_return_top_speed + (p.steer_return_standing - p.steer_return_top_speed) * f
            : p.steer_rate_top_speed + (p.steer_rate_standing - p.steer_rate_top_speed) * f;
    const float step = rate * dt;
    // A step that would reach or pass the target lands exactly on it, so the angle does not swing
    // around it.
    if (step < std::fabs(c.steer_target - c.steer_angle))
      c.steer_angle += c.steer_target > c.steer_angle ? step : -step;
    else
      c.steer_angle = c.steer_target;
  }
  // A car without a standing angle has no Ackermann share.
  c.ackermann_share = p.steer_angle_standing != 0.0f
                          ? std::fabs(c.steer_angle) / p.steer_angle_standing * p.ackermann_angle
                          : 0.0f;
  const float a = c.steer_angle;
  const float k = c.ackermann_share;
  for (size_t i = wheels.size(); i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w || !(w->flags & kWheelSteered)) continue;
    const bool left = (i % 2) == 0;
    const float s = w->steer_share;
    // Even indices are left wheels. The share k shortens the left wheel's angle for positive a and
    // the right one's for negative a: with a = 0.4, k = 0.05 and s = 1, left gets 0.35 and right
    // 0.4.
    float t = left ? (a > 0.0f ? s * (a - k) : s * a) : (a > 0.0f ? s * a : s * (a + k));
    // Wheels on either side of base_com.z turn in opposite senses.
    if (w->mount.z >= motion.base_com.z) t = -t;
    if (!w->hub_frame) continue;
    S_quat q = S_quat::Make(S_vector(0, 1, 0), t);
    q.Normalize();
    w->hub_frame->rot = q;
    MarkRotChanged(w->hub_frame);
  }
}

// Turns each wheel model by the distance in travel, or by the engine's speed while a driven wheel
// spins, then clears travel so that no distance is used twice. Forward motion lowers spin_angle.
void C_vehicle::UpdateWheelSpin(float dt) {
  const S_vehicle_drive_state& d = drive;
  // Reverse is gear -1 and uses slot 0, neutral uses slot 1.
  const int32_t slot = d.gear + 1;
  const float ratio = slot >= 0 && slot < kVehicleGearSlots ? d.gear_ratio[slot] : 0.0f;
  // Neutral (ratio 0) turns nothing.
  const float e = ratio != 0.0f ? kVisualsTwoPi / ratio * d.engine_revs * dt : 0.0f;
  for (size_t i = wheels.size(); i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w) continue;
    if (!(w->flags & (kWheelLocked | kWheelLost)) && w->radius > 0.0f) {
      const bool driven = (w->flags & (uint32_t{kWheelDriven} | kWheelCountedDriven)) != 0;
      if (!driven) {
        // Distance over radius gives radians: 0.7 of travel on a 0.35 radius turns the wheel by 2.
        w->spin_angle -= w->roll_dir.Dot(w->travel) / w->radius;
      } else if (w->flags & kWheelSpinning) {
        // The radius ratio keeps the rim distance equal: a wheel twice the drive wheel's radius
        // turns half as far.
        const float turn = d.drive_wheel_radius / w->radius * e;
        if (d.gear > 0)
          w->spin_angle -= turn;
        else if (d.gear == -1)
          w->spin_angle += turn;
      } else {
        // Off the ground a driven wheel measures its travel along the body's forward axis instead
        // of roll_dir.
        const S_vector& along = (w->flags & kWheelTouching) ? w->roll_dir : motion.axis_forward;
        w->spin_angle -= along.Dot(w->travel) / w->radius;
      }
      if (w->spin_angle > kVisualsTwoPi)
        w->spin_angle -= kVisualsTwoPi;
      else if (w->spin_angle < 0.0f)
        w->spin_angle += kVisualsTwoPi;
      if (Y3D_frame* f = w->wheel_frame) {
        const S_quat q_spin = S_quat::Make(S_vector(1, 0, 0), w->spin_angle);
        S_vector z;
        // The wobble axis is the frame's z row from before this update. If 0x10 is clear the
        // matrix lags behind rot and must be rebuilt first, which is the usual case after
        // MarkRotChanged below.
        if (f->flags & 0x10) {
          z = f->local_matrix.GetRow(2);
          z.Normalize();
        } else {
          f->flags |= 0x10;
          f->rot.Normalize();
          f->local_matrix.SetRot3(f->rot);
          z = f->local_matrix.GetRow(2);
        }
        S_quat q = q_spin * S_quat::Make(z, w->wobble);
        q.Normalize();
        f->rot = q;
        MarkRotChanged(f);
      }
    }
    // Cleared for locked and lost wheels too, otherwise the distance slid would turn the wheel at
    // once when it rolls again.
    w->travel = S_vector(0, 0, 0);
  }
}

// Stretches each enabled strip between its end points in the side plane, then scrolls the texture
// on both sides. The scroll follows engine revs, not wheel travel: halfway between idle and
// maximum it adds half of visual_factor per unit of dt.
void C_vehicle::UpdateBandStrips(float dt) {
  S_vehicle_visual_state& vs = visuals;
  const S_vehicle_drive_state& d = drive;
  const float span = d.max_revs - d.idle_revs;
  const float rise =
      span != 0.0f ? (d.engine_revs - d.idle_revs) / span * params.visual_factor * dt : 0.0f;
  std::vector<S_band_strip>* sides[2] = {&vs.band_strips_left, &vs.band_strips_right};
  float* scrolls[2] = {&vs.band_scroll_left, &vs.band_scroll_right};
  // A strip names its wheel by frame name: one outside the wheels, or a
  // missing wheel, leaves the strip as modelled.
  const auto wheel_at = [&](size_t index) -> const S_vehicle_wheel* {
    return index < wheels.size() ? wheels[index] : nullptr;
  };
  for (int side = 0; side < 2; ++side) {
    std::vector<S_band_strip>& strips = *sides[side];
    for (size_t i = strips.size(); i-- > 0;) {
      S_band_strip& b = strips[i];
      if (!(b.band_flags & 0x1) || !b.frame) continue;
      const S_vehicle_wheel* w = wheel_at(b.wheel_index);
      if (!w) continue;
      Y3D_frame* f = b.frame;
      const S_vector at(0.0f, f->pos.y, f->pos.z);
      S_vector v, dir;
      // With 0x2 or 0x4 the strip runs between its own frame position and one wheel's bottom, and
      // the bit picks the direction. Otherwise it spans two wheels.
      if (b.band_flags & 0x6) {
        v = at - BandWheelBottom(*w);
        dir = (b.band_flags & 0x2) ? v : v * -1.0f;
      } else {
        // Left and right wheels alternate, so the next wheel on the same side is two further on;
        // the last one has none and its strip is skipped.
        const S_vehicle_wheel* next = wheel_at(static_cast<size_t>(b.wheel_index) + 2);
        if (!next) continue;
        const S_vector a = BandWheelBottom(*w);
        v = a - BandWheelBottom(*next);
        dir = v;
        // Frame flag 0x80 keeps the strip's position; otherwise it follows the wheel bottom in y
        // and z and keeps its own x.
        if (!(f->flags & 0x80)) {
          f->pos = S_vector(f->pos.x, a.y, a.z);
          MarkPosChanged(f);
        }
      }
      dir.Normalize();
      // A strip with rest length 0.8 spanning 1.0 is scaled to 1.25; without a rest length it
      // keeps scale 1.
      f->scale = S_vector(1.0f, 1.0f, b.rest_length != 0.0f ? v.Length() / b.rest_length : 1.0f);
      // Must come before MarkRotChanged, which sets 0x8 and would declare an outdated rot current.
      if (!(f->flags & 0x8)) f->rot = S_quat::Make(f->local_matrix);
      MarkRotChanged(f);
      f->SetDir(dir, 0.0f);
      f->Update();
    }
    float& scroll = *scrolls[side];
    scroll += rise;
    // Only the fraction is kept, with its sign: 1.3 becomes 0.3 and -1.3 becomes -0.3.
    if (scroll > 1.0f)
      scroll -= std::floor(scroll);
    else if (scroll < -1.0f)
      scroll -= std::ceil(scroll);
    // Runs over all strips of the side, including those the stretch loop skipped. The type checks
    // must precede the casts and the mesh access.
    for (S_band_strip& b : strips) {
      if (!b.frame || b.frame->GetType() != Y3DFRAME_VISUAL) continue;
      auto* visual = static_cast<Y3D_visual*>(b.frame);
      if (visual->GetVisualType() != Y3DVISUAL_OBJECT || !visual->GetMesh()) continue;
      visual->GetMesh()->tex_offset[0].x = scroll;
    }
  }
}
