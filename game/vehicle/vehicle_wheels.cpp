// Wheel ground contact and suspension: each wheel finds the ground below
// its mount (two axle probes serve all wheels in the ordinary case, a query
// per wheel in the precise mode, none for wheels held while the car rests),
// its centre and hub frame follow, the spring and damper give its load, a
// hard compression becomes one bump-stop impulse, and the ground velocity and
// rolling direction feed the tyre model.
#include <algorithm>
#include <cmath>

#include "game/navigation/collision_world.h"
#include "game/vehicle/tyre_table.h"
#include "game/vehicle/vehicle.h"
#include "platform/y3d_frame.h"

namespace {

// A ground plane found below the wheels.
struct S_wheel_plane {
  const S_coll_hit* element = nullptr;
  S_vector point{0, 0, 0};
  S_vector normal{0, 0, 0};
};

// The ray from o along r against the plane through p with unit normal n:
// the hit counts up to one ray length on either side of the origin.
bool WheelRayPlane(const S_vector& o, const S_vector& r, const S_vector& p, const S_vector& n,
                   S_vector& hit) {
  const float k = r.Dot(n);
  if (std::fabs(k) < 1e-8f) return false;
  const float d = -n.Dot(p);
  const float t = -(n.Dot(o) + d) / k;
  const S_vector h = o + r * t;
  if ((h - o).LengthSquared() > r.LengthSquared()) return false;
  hit = h;
  return true;
}

// The flag word of a hit: an element's own, none for a moving volume.
uint32_t WheelHitFlags(const S_coll_hit* hit) {
  if (!hit || CollHitIsVolume(hit)) return 0;
  return static_cast<const S_coll_element*>(hit)->flags;
}

constexpr uint32_t kWheelPlatformElement = 0x10000;

}  // namespace

S_vector C_vehicle::UpdateWheels(float dt, const S_vector& down, bool bump_stops) {
  S_vehicle_motion_state& m = motion;
  const S_vehicle_wheel_state& ws = wheel_state;
  const size_t count = wheels.size();
  const S_vector& up = m.axis_up;
  const auto radius_of = [](const S_vehicle_wheel& w) {
    return (w.flags & kWheelPunctured) ? w.flat_radius : w.radius;
  };
  const auto origin_of = [&](const S_vehicle_wheel& w) {
    return (w.mount + S_vector(w.wheel_offset_x, 0.0f, 0.0f)) * m.body_matrix;
  };
  const auto ray_of = [&](const S_vehicle_wheel& w) {
    return down * (radius_of(w) + w.travel_length + w.bump_offset);
  };

  // Step 1: how the ground is found. While the platform flag is set the
  // wheels ask per wheel, so a car on a platform keeps its contact.
  const bool platform = (m.state_flags & kVehiclePlatformContact) != 0;
  bool per_wheel = (features & kFeatureWheelQueries) != 0 || platform;
  S_wheel_plane probes[2];
  bool probe_hit[2] = {false, false};
  if (count > 0 && !platform) {
    bool resting = false;
    if (m.speed < 1.5626f) {
      resting = true;
      for (size_t i = count; i-- > 0;) {
        const S_vehicle_wheel* w = wheels[i];
        if (!w || (w->flags & kWheelLost)) continue;
        if (w->ground_velocity.LengthSquared() > 1.5625f ||
            w->rest_drift.LengthSquared() > 0.0025f) {
          resting = false;
          break;
        }
      }
    }
    if (resting) {
      // Touching wheels stay on the plane of their last contact.
      for (size_t i = count; i-- > 0;) {
        S_vehicle_wheel* w = wheels[i];
        if (!w || (w->flags & kWheelLost) || !(w->flags & kWheelTouching)) continue;
        S_vector hit;
        if (!WheelRayPlane(origin_of(*w), ray_of(*w), w->contact_point, w->contact_normal, hit))
          continue;
        w->flags |= kWheelRestHeld;
        w->contact_point = hit;
        const S_vector c = hit + up * (radius_of(*w) + w->bump_offset);
        w->travel += c - w->centre;
        w->rest_drift += c - w->centre;
        w->centre = c;
      }
      per_wheel = true;
    } else if (!per_wheel) {
      const S_vector probe_ray = down * 3.0f;
      const S_vector* points[2] = {&ws.probe_front, &ws.probe_rear};
      for (int k = 0; k < 2; ++k) {
        const S_vector from = *points[k] * m.body_matrix;
        S_wheel_plane& p = probes[k];
        p.element = static_cast<const S_coll_hit*>(CollTestLine(
            &from, &probe_ray, &p.point, &p.normal, ws.ray_query_mask, ws.ray_query_skip));
        probe_hit[k] = p.element != nullptr;
      }
    }
  }

  // Step 2: each wheel's ground, centre and surface.
  for (size_t i = count; i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w || (w->flags & kWheelLost)) continue;
    if ((w->flags & kWheelRestHeld) && !platform) continue;
    const float r_eff = radius_of(*w);
    const S_vector o = origin_of(*w);
    const S_vector ray = ray_of(*w);
    const S_coll_hit* element = nullptr;
    S_vector point(0, 0, 0), normal(0, 0, 0);
    if (per_wheel) {
      element = static_cast<const S_coll_hit*>(
          CollTestLine(&o, &ray, &point, &normal, ws.ray_query_mask, ws.ray_query_skip));
    } else {
      const int k = w->mount.z > m.com_local.z ? 0 : 1;
      S_vector hit;
      if (probe_hit[k] && WheelRayPlane(o, ray, probes[k].point, probes[k].normal, hit)) {
        element = probes[k].element;
        point = hit;
        normal = probes[k].normal;
      }
    }
    w->contact_element = element;
    if (element && hooks.filter_wheel_contact)
      w->contact_element = hooks.filter_wheel_contact(owner, element, static_cast<int32_t>(i));
    element = w->contact_element;
    w->contact_element_flags = WheelHitFlags(element);

    bool touches = element && w->tyre_key >= 0;
    S_vector c(0, 0, 0);
    if (touches) {
      w->contact_normal = normal;
      w->contact_point = point;
      w->flags |= kWheelTouching;
      c = w->contact_point + up * (r_eff + w->bump_offset);
      const int32_t material = static_cast<int32_t>(w->contact_element_flags >> 24);
      if (material != w->surface) {
        if (w->tyre_index > 0)
          w->curve_index = FindTyreCurve(w->tyre_index, static_cast<uint32_t>(material));
        w->bump_distance = w->bump_period_a + w->bump_period_b + 1.0f;  // a new bump period
      }
      w->surface = material;
      // A typed tyre without a curve for this ground does not touch it.
      if (w->tyre_index > 0 && w->curve_index < 0) touches = false;
    }
    if (!touches) {
      w->contact_point = o + ray + up * w->bump_offset;
      c = w->contact_point + up * r_eff;
      w->flags &= ~kWheelTouching;
    }
    w->travel += c - w->centre;
    w->centre = c;
    w->rest_drift = S_vector(0, 0, 0);
  }

  // Step 3: suspension, bump stops, ground velocity and rolling direction.
  const auto inv_inertia = [&](const S_vector& x) {
    S_vector b = x.RotateByMatrix(m.body_rotation_inverse);
    b.x *= m.inv_inertia[0];
    b.y *= m.inv_inertia[1];
    b.z *= m.inv_inertia[2];
    return b.RotateByMatrix(m.body_rotation);
  };
  S_vector dv(0, 0, 0), dw(0, 0, 0);
  bool impulse = false;
  S_vector rolled(0, 0, 0);
  for (size_t i = count; i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w || (w->flags & kWheelLost)) continue;
    S_vector l = w->centre * m.body_inverse;
    l.y = std::min(l.y, w->mount.y);
    if (w->hub_frame && !(w->hub_frame->flags & Y3DFF_LOCKED))
      SetFramePos(w->hub_frame, S_vector(w->mount.x, l.y, w->mount.z));
    float e = w->mount.y - l.y;
    const float rate = (w->extension - e) / dt;

    if (e <= 0.0f && bump_stops) {
      e = 0.0f;
      if (!(w->flags & kWheelBumpStop)) {
        w->flags |= kWheelBumpStop;
        const S_vector& n = w->contact_normal;
        const S_vector r = w->contact_point - m.com_world;
        const S_vector pv = m.velocity - m.spin.Cross(r);
        const float vn = pv.Dot(n);
        if (vn < 0.0f) {
          float den = 1.0f / m.mass + n.Dot(inv_inertia(r.Cross(n)).Cross(r));
          if (std::fabs(den) < 1e-6f) den = 1e-6f;
          const S_vector p = n * (std::fabs(vn) / den);
          dv += p / m.mass;
          dw -= inv_inertia(r.Cross(p));
          impulse = true;
          const float s = p.Length();
          if (features & kFeatureDeform) Deform(w->centre, up, 0.2f, s, 0, nullptr);
          if (features & kFeatureDamage) {
            DamageDrivetrain(s);
            if (hooks.on_impact)
              hooks.on_impact(owner, p, p, w->centre, 0.2f, pv, nullptr, nullptr, 0);
          }
          if ((features & kFeatureDetailedSounds) && sounds.sounds_on && s / m.mass > 1.4f)
            PlaySuspensionHit();
        }
      }
    } else {
      w->flags &= ~kWheelBumpStop;
    }

    // The spring never pulls the body down.
    float f = (w->travel_length - e) * w->spring_rate;
    if (rate < 0.0f)
      f += rate * w->rebound_damping;
    else if (!(w->flags & kWheelBumpStop))
      f += rate * w->bump_damping;
    w->spring_force = f;
    if (f < 0.0f) w->flags &= ~kWheelTouching;
    w->extension = e;

    const bool steered = (w->flags & kWheelSteered) != 0;
    const S_vector r = w->centre - m.com_world;
    const S_vector pv = m.velocity - m.spin.Cross(r);
    if (w->flags & kWheelTouching) {
      if (w->contact_element && (w->contact_element_flags & kWheelPlatformElement))
        m.touched_platform = 1;
      const S_vector& n = w->contact_normal;
      w->ground_velocity = n.Cross(pv.Cross(n));
      if (steered && w->hub_frame) {
        S_vector h = w->hub_frame->GetWorldMatrix().GetRow(2);
        h.Normalize();
        w->roll_dir = up.Cross(h).Cross(n);
      } else {
        w->roll_dir = m.axis_right.Cross(n);
      }
    } else {
      w->ground_velocity = up.Cross(pv.Cross(up));
      w->roll_dir = steered && w->hub_frame ? w->hub_frame->GetWorldDir() : m.axis_forward;
    }
    if (w->wobble > 0.0f) {
      const S_quat q = S_quat::Make(up, w->wobble * std::cos(w->spin_angle));
      w->roll_dir = w->roll_dir.RotateByMatrix(q.RotationMatrix());
    }
    w->roll_dir.Normalize();
    if (w->roll_dir.Dot(w->ground_velocity) >= 0.0f)
      w->flags |= kWheelRollingForward;
    else
      w->flags &= ~kWheelRollingForward;
    if (w->flags & kWheelTouching) rolled += w->roll_dir;
    w->flags &= ~kWheelRestHeld;
  }
  if (impulse) {
    m.velocity += dv;
    m.spin += dw;
  }
  return rolled;
}
