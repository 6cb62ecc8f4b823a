// The body's contacts with the world during a sub-step: the collision tree
// is swept node by node (a node's spheres only once its bounding sphere or
// volume hits), leading parts first so their impulses already slowed the
// body when the trailing parts are tested.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/navigation/collision_world.h"
#include "game/vehicle/surface_table.h"
#include "game/vehicle/vehicle.h"
#include "platform/y3d_frame.h"

namespace {

S_vector CollideNormalized(S_vector v) {
  v.Normalize();
  return v;
}

// x through the world inverse inertia of the body.
S_vector CollideInvInertia(const S_vehicle_motion_state& m, const S_vector& x) {
  // The inverse inertias are kept along the body's own axes, so x is turned into body space,
  // scaled axis by axis and turned back to world space.
  S_vector b = x.RotateByMatrix(m.body_rotation_inverse);
  b.x *= m.inv_inertia[0];
  b.y *= m.inv_inertia[1];
  b.z *= m.inv_inertia[2];
  return b.RotateByMatrix(m.body_rotation);
}

// Keeps the impulse divisions finite. Anything within 1e-6 of zero becomes +1e-6, even when it was
// negative: -1e-7 gives 1e-6, while -0.5 passes unchanged.
float CollideDenominatorFloor(float den) { return std::fabs(den) < 1e-6f ? 1e-6f : den; }

// The body-space centre of a node or sphere: a moving part's frame says
// where it is now, a fixed one keeps its centre.
S_vector CollideLocalCentre(Y3D_frame* frame, const S_vector& local, const S_matrix& inverse) {
  return frame ? frame->GetWorldPos() * inverse : local;
}

// Indices ordered by the distance of their spheres' near sides from the far
// point (the part furthest forward first); a stable order for equal keys.
template <typename T>
void CollideOrder(const std::vector<T>& items, const std::vector<S_vector>& centres,
                  const S_vector& far, std::vector<std::pair<float, size_t>>& order) {
  order.clear();
  // The radius is taken off so that a large part can lead a smaller one ahead of it: with far 1000
  // ahead, a centre at 2 with radius 0.5 gives 997.5, a centre at 1 with radius 2 gives 997 and
  // goes first.
  for (size_t i = 0; i < items.size(); ++i)
    order.emplace_back((far - centres[i]).Length() - items[i].radius, i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

// Handles one list of sibling nodes and calls itself for the children of each node that was hit.
// The pushes and the largest impulse are only ever raised here, so the caller must set their
// starting values. Velocity and spin change at once, contact by contact. Returns true when at
// least one contact here or below was answered with an impulse; a bounding hit alone does not
// count.
bool C_vehicle::CollideParts(std::vector<S_vehicle_coll_node>& nodes, S_vector& push_static,
                             S_vector& push_moving, float& max_impulse, S_vector& max_impulse_vec,
                             S_vehicle_body_test& body_result, int32_t dt_ms) {
  S_vehicle_motion_state& m = motion;
  C_collision_world* world = CollWorld();
  if (nodes.empty() || !model) return false;
  const S_matrix current = model->GetWorldMatrix();
  const S_matrix inverse = current.Inverse();
  const S_matrix& previous = m.prev_body_matrix;

  std::vector<S_vector> centres(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    S_vehicle_coll_node& node = nodes[i];
    // The centre is taken once, in the current body space, and put through both matrices. The
    // sweep therefore covers the body's movement, but not a part's own movement relative to the
    // body.
    centres[i] = CollideLocalCentre(node.frame, node.local_centre, inverse);
    node.prev_world = centres[i] * previous;
    node.motion = centres[i] * current - node.prev_world;
  }
  // Brought into body space because the centres it is compared with are there too.
  const S_vector far = (m.com_world + CollideNormalized(m.velocity) * 1000.0f) * inverse;
  std::vector<std::pair<float, size_t>> order;
  CollideOrder(nodes, centres, far, order);

  // Queries leave out the vehicle's own volume, or all its special volumes.
  const auto exclude = [&](bool on) {
    if (!world) return;
    if (!on)
      world->SetIgnoredFrame(nullptr, nullptr);
    else if (HasSpecialCollision())
      world->SetIgnoredFrames(placement.special_volume_refs.data(),
                              static_cast<uint32_t>(placement.special_volume_refs.size()), nullptr);
    else
      world->SetIgnoredFrame(&placement.main_volume, nullptr);
  };
  const uint32_t mask = collisions.sphere_query_mask;
  const uint32_t skip = collisions.sphere_query_skip;

  bool result = false;
  std::vector<S_vector> sphere_centres;
  std::vector<std::pair<float, size_t>> sphere_order;
  // The order and the swept paths are fixed before the loop. Impulses from earlier nodes change
  // the velocities used below, not the paths.
  for (const auto& [key, index] : order) {
    S_vehicle_coll_node& node = nodes[index];
    exclude(true);
    bool node_hit;
    if (node.has_volume) {
      node_hit = CollTestBody(node.box_min.x, node.box_min.y, node.box_min.z, node.box_max.x,
                              node.box_max.y, node.box_max.z, &previous, &current, nullptr, nullptr,
                              &m.axis_up, mask, static_cast<int32_t>(skip));
      body_result.hit = node_hit ? 1 : 0;
    } else {
      // Only a yes or no is needed here, so no hit position or normal is asked for.
      node_hit = CollTestSphere(node.prev_world, node.motion, node.radius, nullptr, nullptr, mask,
                                skip) != nullptr;
    }
    exclude(false);
    // A miss drops the node's spheres and its whole subtree, so a node's bounds must enclose what
    // hangs below it.
    if (!node_hit) continue;

    sphere_centres.resize(node.spheres.size());
    for (size_t i = 0; i < node.spheres.size(); ++i) {
      S_vehicle_coll_sphere& sphere = node.spheres[i];
      sphere_centres[i] = CollideLocalCentre(sphere.frame, sphere.local_centre, inverse);
      sphere.prev_world = sphere_centres[i] * previous;
      sphere.motion = sphere_centres[i] * current - sphere.prev_world;
    }
    CollideOrder(node.spheres, sphere_centres, far, sphere_order);
    for (const auto& [sphere_key, sphere_index] : sphere_order) {
      S_vehicle_coll_sphere& sphere = node.spheres[sphere_index];
      S_vector hit_pos(0, 0, 0), n(0, 1, 0);
      exclude(true);
      const S_coll_hit* element =
          CollTestSphere(sphere.prev_world, sphere.motion, sphere.radius, &hit_pos, &n, mask, skip);
      // The exclusion covers just the query and is lifted before the hooks run, so their own
      // queries do not inherit it.
      exclude(false);
      // The hook's result replaces the hit; null discards the contact.
      if (element && hooks.filter_part_contact)
        element = hooks.filter_part_contact(owner, element, hit_pos, n);
      if (!element) continue;

      // The two kinds of hit need different casts: only an element carries flags, and only a
      // volume has an owner. A volume thus counts as material 0.
      const bool is_volume = CollHitIsVolume(element);
      const uint32_t element_flags =
          is_volume ? 0u : static_cast<const S_coll_element*>(element)->flags;
      if (element_flags & 0x10000) m.touched_platform = 1;
      // The material sits in the top byte: flags 0x05010000 mean material 5 with the platform bit
      // set.
      const auto material = static_cast<uint8_t>(element_flags >> 24);
      C_actor* other = is_volume ? static_cast<const S_coll_volume*>(element)->owner : nullptr;
      // The point of the sphere's surface that faces the obstacle, at the start of the sweep.
      const S_vector point = sphere.prev_world - n * sphere.radius;
      const S_vector r = point - m.com_world;
      // Spin is stored with the sign that makes a point's velocity v - spin x r. This is why
      // angular impulses are subtracted from spin throughout.
      const S_vector pv = m.velocity - m.spin.Cross(r);
      if (pv.Dot(n) >= 0.0f) continue;  // separating

      const bool contact = true;
      // Positive when the sphere's centre had to move outward along n to reach the hit position.
      // Overlaps up to 0.05 are ignored: 0.03 gives no push, 0.08 a push of 0.08 along n.
      const float depth = n.Dot(hit_pos - sphere.prev_world);
      const S_vector push = depth > 0.05f ? n * depth : S_vector(0, 0, 0);

      bool asked_rigid = false;
      // Whatever has no owner is rigid. An owned volume is rigid only if the hook says so; without
      // the hook it takes the two-body path.
      bool rigid = other == nullptr;
      if (!rigid && hooks.is_rigid_contact) {
        asked_rigid = true;
        rigid = hooks.is_rigid_contact(owner, element, contact ? 1 : 0);
      }
      // Reads max_impulse when called, so it must run after the maximum is updated. The value is
      // the strongest impulse so far, which may come from an earlier contact.
      const auto damage = [&]() {
        if (features & kFeatureDeform) Deform(point, n, sphere.radius, max_impulse, 0, nullptr);
        if (features & kFeatureDamage) DamageDrivetrain(max_impulse);
      };

      if (rigid) {
        const S_vehicle_surface& surface = GetSurface(material);
        // k multiplies the approach speed: 1 just stops it, more rebounds. Approaching at 4 with k
        // 1.2 and mass 1000, a hit in line with the centre of mass gives 4800, a change of 4.8,
        // and leaves 0.8 outward.
        const float k =
            collisions.own_contact_coefficients ? collisions.own_bounce : surface.bounce;
        const float b = -pv.Dot(n) * k;
        const float den = CollideDenominatorFloor(1.0f / m.mass +
                                                  n.Dot(CollideInvInertia(m, r.Cross(n)).Cross(r)));
        const S_vector p = n * (b / den);
        m.velocity += p / m.mass;
        m.spin -= CollideInvInertia(m, r.Cross(p));
        const float s = p.Length();
        if (s > max_impulse) {
          max_impulse = s;
          max_impulse_vec = p;
        }
        if (contact) damage();
        // The rigid path passes the element and no actor; the two-body path passes the actor and
        // no element. pv is the velocity before the impulse.
        if (hooks.on_impact)
          hooks.on_impact(owner, p, max_impulse_vec, point, sphere.radius, pv, nullptr, element, 0);
        if (sounds.sounds_on) PlayCollisionSound(s, drive.drive_contact != 0);
        if (s / m.mass > 5.0f || m.speed > 2.0f) {
          // Time adds up per sphere, only over contacts that get here, and restarts once an effect
          // was emitted.
          sphere.scrape_ms += dt_ms;
          if (EmitScrapeEffect(sphere.scrape_ms, point, material)) sphere.scrape_ms = 0;
        }
        // The longest push is kept instead of a sum, so several spheres against one wall do not
        // add up.
        if (push.LengthSquared() > push_static.LengthSquared()) {
          // For an owned volume the hook decides through push_flag; without the hook there is no
          // push.
          if (other) {
            S_vector offset(0, 0, 0), other_velocity(0, 0, 0);
            float other_mass = 0.0f, factor = 0.0f;
            S_vector inertia_term(0, 0, 0);
            uint8_t push_flag = 0;
            if (hooks.get_contact_body)
              hooks.get_contact_body(owner, element, point, n, &offset, &other_velocity,
                                     &other_mass, &inertia_term, &factor, &push_flag);
            if (push_flag) push_static = push;
          } else {
            push_static = push;
          }
        }
        if (asked_rigid && hooks.on_rigid_contact)
          hooks.on_rigid_contact(owner, element, point, m.velocity, n);
        // Friction against the sliding, by the angle between motion and normal.
        const S_vector u = CollideNormalized(pv);
        // The double cross product leaves the reversed tangential part of u: u (0.6, -0.8, 0) with
        // n (0, 1, 0) gives t (-1, 0, 0).
        const S_vector t = CollideNormalized(u.Cross(n).Cross(n));
        const float mu =
            collisions.own_contact_coefficients ? collisions.own_friction : surface.friction;
        // The sine fades friction out for a head-on hit. In the example above it is 0.6, so s 1000
        // and mu 0.5 give 300.
        const S_vector f = t * (s * mu * std::sin(pv.AngleTo(n)));
        m.velocity += f / m.mass;
        m.spin -= CollideInvInertia(m, r.Cross(f));
        result = true;
        continue;
      }

      // Two bodies.
      const S_vector other_point = hit_pos - n * sphere.radius;
      S_vector offset(0, 0, 0), other_velocity(0, 0, 0);
      float other_mass = 0.0f, factor = 0.0f;
      S_vector inertia_term(0, 0, 0);
      uint8_t push_flag = 0;
      // Without the other body's terms no impulse can be worked out, so the contact is passed over
      // and does not count in the result.
      if (!hooks.get_contact_body ||
          !hooks.get_contact_body(owner, element, other_point, n, &offset, &other_velocity,
                                  &other_mass, &inertia_term, &factor, &push_flag))
        continue;
      // Negative while the bodies close, so p points against n, towards the other body. The
      // vehicle takes p * factor, and a negative factor throws it back along n. With normal speeds
      // -6 and -2, two masses of 1000 in line and factor -1, p is -2000 along n and the vehicle
      // goes from -6 to -4.
      const float b = (pv - other_velocity).Dot(n);
      const float den =
          CollideDenominatorFloor(1.0f / other_mass + n.Dot(inertia_term.Cross(offset)) +
                                  n.Dot(CollideInvInertia(m, r.Cross(n)).Cross(r)) + 1.0f / m.mass);
      const S_vector p = n * (b / den);
      if (hooks.apply_contact_impulse)
        hooks.apply_contact_impulse(owner, element, other_point, p, n, m.mass);
      const S_vector own = p * factor;
      m.velocity += own / m.mass;
      m.spin -= CollideInvInertia(m, r.Cross(own));
      const float s = own.Length();
      if (s > max_impulse) {
        max_impulse = s;
        max_impulse_vec = own;
      }
      if (contact) damage();
      if (hooks.on_impact)
        hooks.on_impact(owner, own, max_impulse_vec, point, sphere.radius, pv, other, nullptr, 0);
      if (sounds.sounds_on) PlayCollisionSound(s, drive.drive_contact != 0);
      // Kept apart from push_static, and recorded only if the hook set push_flag.
      if (push_flag && push.LengthSquared() > push_moving.LengthSquared()) push_moving = push;
      result = true;
    }

    if (CollideParts(node.children, push_static, push_moving, max_impulse, max_impulse_vec,
                     body_result, dt_ms))
      result = true;
  }
  return result;
}

// ---- pushes from outside ----

void C_vehicle::AddImpulse(const S_vector& impulse, const S_vector& point, uint32_t flags,
                           const S_vector& scale) {
  S_vehicle_motion_state& m = motion;
  const S_vector r = point - m.com_world;
  if (!(flags & kPushNoLinear)) {
    m.velocity += impulse / m.mass;
    m.velocity_dir = CollideNormalized(m.velocity);
  }
  if (!(flags & kPushNoAngular)) {
    // The change of spin is turned into body axes so that scale works per body axis: (1, 0, 1)
    // suppresses turning about the body's y axis.
    S_vector w = CollideInvInertia(m, r.Cross(impulse)).RotateByMatrix(m.body_rotation_inverse);
    w.x *= scale.x;
    w.y *= scale.y;
    w.z *= scale.z;
    m.spin -= w.RotateByMatrix(m.body_rotation);
  }
  m.keep_awake = 1;
  NotifyChange();
}

// Unlike AddImpulse, this leaves velocity and spin alone and only adds to the external sums,
// without mass or inertia.
void C_vehicle::AddForce(const S_vector& force, const S_vector& point, uint32_t flags,
                         const S_vector& scale) {
  S_vehicle_motion_state& m = motion;
  if (!(flags & kPushNoLinear)) m.ext_force += force;
  if (!(flags & kPushNoAngular)) {
    // Force x arm, the reverse of the order in AddImpulse, already carries the sign of spin, so
    // the torque is added.
    S_vector t = force.Cross(point - m.com_world).RotateByMatrix(m.body_rotation_inverse);
    t.x *= scale.x;
    t.y *= scale.y;
    t.z *= scale.z;
    m.ext_torque += t.RotateByMatrix(m.body_rotation);
  }
  m.keep_awake = 1;
  NotifyChange();
}

// Applies the vehicle's share of an impulse worked out elsewhere: factor scales it and its sign
// sets the direction. Having no sphere, it uses a fixed radius of 0.45. Here on_impact depends on
// the damage feature and sees the velocity after the push.
void C_vehicle::ApplyContactPush(C_actor* other, float factor, const S_vector& point,
                                 const S_vector& push, const S_vector& direction, void*) {
  S_vehicle_motion_state& m = motion;
  const S_vector j = push * factor;
  m.velocity += j / m.mass;
  m.spin -= CollideInvInertia(m, (point - m.com_world).Cross(j));
  const float s = j.Length();
  if (features & kFeatureDeform) Deform(point, -direction, 0.45f, s, 0, nullptr);
  if (features & kFeatureDamage) {
    DamageDrivetrain(s);
    if (hooks.on_impact) hooks.on_impact(owner, j, j, point, 0.45f, m.velocity, other, nullptr, 1);
  }
  m.velocity_dir = CollideNormalized(m.velocity);
  m.keep_awake = 1;
}

// Treats the other body as immovable, since only its velocity enters.
void C_vehicle::PushFromContact(const S_vector& point, const S_vector& normal,
                                const S_vector& other_velocity) {
  S_vehicle_motion_state& m = motion;
  const S_vector r = point - m.com_world;
  const S_vector u = m.velocity - m.spin.Cross(r) - other_velocity;
  const S_vector n = -normal;
  if (u.Dot(n) < 0.0f) {
    // The factor 1.1 removes the closing speed and adds a tenth: closing at 2 ends with the point
    // separating at 0.2.
    const float j = -u.Dot(n) * 1.1f;
    const float den =
        CollideDenominatorFloor(1.0f / m.mass + n.Dot(CollideInvInertia(m, r.Cross(n)).Cross(r)));
    const S_vector p = n * (j / den);
    m.velocity += p / m.mass;
    m.spin -= CollideInvInertia(m, r.Cross(p));
  }
  m.keep_awake = 1;
}

// Gives the terms that CollideParts needs about the other body in a two-body contact. Each output
// may be null.
void C_vehicle::GetContactTerms(const S_vector& point, const S_vector& normal, S_vector* offset,
                                S_vector* point_velocity, float* mass,
                                S_vector* inertia_term) const {
  const S_vehicle_motion_state& m = motion;
  const S_vector r = point - m.com_world;
  if (offset) *offset = r;
  if (point_velocity) *point_velocity = m.velocity - m.spin.Cross(r);
  if (mass) *mass = m.mass;
  // Just the inverse inertia applied to r x normal; the caller still has to cross it with the
  // offset and dot it with the normal.
  if (inertia_term) *inertia_term = CollideInvInertia(m, r.Cross(normal));
}
