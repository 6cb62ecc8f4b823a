// Damage and deformation of the vehicle: the deformable parts' undeformed
// copies, the identification of a part across instances of a model (a name
// hash, a packed body-space point), denting, health and repairs.
#include "game/vehicle/vehicle.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph.h"

// Keeps the health and shape of the vehicle's parts, lights, wheels, engine and gearbox. An impact
// enters through Deform, which dents meshes, takes health and calls the owner's hooks, while
// DamageDrivetrain handles engine and gearbox. Marks in damage_word and in the part and wheel
// flags limit those items to one loss each until ClearFrameDamage removes them. PrepareDeformParts
// has to run first, because the dent limits and RestoreBody rely on undeformed_parts matching
// deform_parts index by index. The packing and hash methods name a part by position or name, so
// that another instance of the model can find it.
void C_vehicle::ResetDamage(int32_t flags) {
  S_vehicle_damage_state& g = damage;
  // No mark of an earlier frame may keep an item from its first loss.
  g.damage_word = 0;
  for (S_deform_part& part : g.deform_parts) part.flags &= ~kPartHitThisFrame;
  for (S_vehicle_wheel* w : wheels)
    if (w) w->flags &= ~kWheelDamagedThisFrame;
  RepairMechanics();
  RestoreBody((flags & kResetKeepMeshes) != 0);
}

// The copies are appended in the order of deform_parts, so undeformed_parts must be empty at the
// call for the two lists to share indices. The reordering also means that a part index taken
// before this call may name another part afterwards. On a failed mesh copy the method returns
// false and the copies already made stay in the list.
bool C_vehicle::PrepareDeformParts() {
  std::vector<S_deform_part>& parts = damage.deform_parts;
  // Bumpers go to the end, each swapped with the last part that is none.
  size_t end = parts.size();
  // Everything from end onwards is a bumper. With bumper, glass, bumper, the last entry is already
  // in place, so end drops to 2; then entries 0 and 1 swap, giving glass, bumper, bumper. Deform
  // walks the list backwards and depends on this order.
  for (size_t i = 0; i < end; ++i) {
    if (parts[i].kind != kPartBumper) continue;
    while (end > i + 1 && parts[end - 1].kind == kPartBumper) --end;
    // Nothing but bumpers is left from i onwards, so the list is sorted.
    if (end <= i + 1) break;
    std::swap(parts[i], parts[--end]);
  }
  for (S_deform_part& part : parts) {
    auto* undeformed = new Y3D_mesh_object();
    if (Y3D_FAILED(undeformed->CopyFrom(part.mesh))) {
      undeformed->Release();
      return false;
    }
    // Glass cracks in a material of its own.
    if (part.kind == kPartGlass && !part.crack_material && part.mesh) {
      const Y3D_face_group* group = part.mesh->GetGroup(0);
      if (const Y3D_material* material = group ? group->GetMaterial() : nullptr) {
        // The copy starts out looking like the whole glass, so SetCrackTextures can change its
        // texture without touching the material of the intact pane.
        part.crack_material = new Y3D_material();
        part.crack_material->CopyFrom(material);
      }
    }
    S_deform_part copy = part;
    copy.mesh = undeformed;
    // The part and its undeformed copy now hold the same crack material, so the second holder
    // needs a reference of its own.
    if (copy.crack_material) copy.crack_material->AddRef();
    damage.undeformed_parts.push_back(copy);
  }
  return true;
}

// ---- identifying a part ----

namespace {

// A float truncated toward zero; out of range (and NaN) gives the lowest
// word, as the processor does.
int32_t Truncate(float f) {
  // The test is negated so that NaN, which fails both comparisons, also leaves here; a cast of
  // such a value would be undefined.
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Shares the bits among three axes: x and y get n each, z gets m, which includes the remainder. 32
// bits give n = 10 and m = 12; 16 give 5 and 6. The lower clamp leaves each axis at least one bit,
// so Steps is never zero as a divisor.
void SplitBits(int32_t bits, uint32_t& n, uint32_t& m) {
  const int32_t b = std::clamp(bits, 3, 32);
  n = static_cast<uint32_t>(b / 3);
  m = n + static_cast<uint32_t>(b % 3);
}

// The highest value a field of this width holds, for example 1023 for 10 bits.
float Steps(uint32_t bits) { return static_cast<float>((1u << bits) - 1u); }

}  // namespace

// Each coordinate becomes a fraction of the box, scaled to its field and truncated; x lies
// highest, then y, then z. With 16 bits, box_size.x 2 and box_offset.x 1, an x of 0.5 gives 1.5 /
// 2 * 31 = 23.25, stored as 23. The point must lie inside the box, since the fields are not masked
// and a larger value would run into its neighbour.
uint32_t C_vehicle::PackPoint(int32_t bits, const S_vector* point) const {
  uint32_t n, m;
  SplitBits(bits, n, m);
  const auto x = static_cast<uint32_t>(Truncate((point->x + box_offset.x) / box_size.x * Steps(n)));
  const auto y = static_cast<uint32_t>(Truncate((point->y + box_offset.y) / box_size.y * Steps(n)));
  const auto z = static_cast<uint32_t>(Truncate((point->z + box_offset.z) / box_size.z * Steps(m)));
  return ((x << n) | y) << m | z;
}

// Reverses PackPoint and needs the same bit count, or the fields are cut at the wrong places.
// Truncation is not undone: the 23 from an x of 0.5 comes back as 23 / 31 * 2 - 1, about 0.484.
// Searches must therefore look for the nearest part, not an equal position.
void C_vehicle::UnpackPoint(S_vector* out, int32_t bits, uint32_t packed) const {
  uint32_t n, m;
  SplitBits(bits, n, m);
  const uint32_t z = packed & ((1u << m) - 1u);
  const uint32_t y = (packed >> m) & ((1u << n) - 1u);
  const uint32_t x = (packed >> (m + n)) & ((1u << n) - 1u);
  *out = S_vector(static_cast<float>(x) / Steps(n) * box_size.x - box_offset.x,
                  static_cast<float>(y) / Steps(n) * box_size.y - box_offset.y,
                  static_cast<float>(z) / Steps(m) * box_size.z - box_offset.z);
}

uint32_t C_vehicle::GetPartNameHash(int32_t part) const {
  const std::vector<S_deform_part>& parts = damage.deform_parts;
  if (part < 0 || static_cast<size_t>(part) >= parts.size() ||
      !parts[static_cast<size_t>(part)].frame)
    return kNoPartHash;
  const char* name = parts[static_cast<size_t>(part)].frame->GetName();
  // Only the text after the last dot counts, so names that differ just in their prefix give the
  // same hash. A name that ends in a dot leaves nothing and yields kNoPartHash.
  if (const char* dot = std::strrchr(name, '.')) name = dot + 1;
  const size_t length = std::strlen(name);
  if (length == 0) return kNoPartHash;
  // Groups of four characters as little-endian words, the last padded with
  // zero bytes, joined by XOR.
  uint32_t hash = 0;
  // "door" gives 0x726f6f64; "doorL" adds a second word 0x4c and gives 0x726f6f28. Since XOR
  // ignores order, names with the same groups in another order collide.
  for (size_t at = 0; at < length; at += 4) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4 && at + i < length; ++i)
      word |= static_cast<uint32_t>(static_cast<uint8_t>(name[at + i])) << (8 * i);
    hash ^= word;
  }
  return hash;
}

// Searches backwards, so among parts with equal hashes the highest index wins. kNoPartHash is
// refused up front, because it would otherwise match a part that has no frame or no usable name.
int32_t C_vehicle::FindPartByNameHash(uint32_t hash) const {
  if (hash == kNoPartHash) return -1;
  for (size_t i = damage.deform_parts.size(); i-- > 0;)
    if (GetPartNameHash(static_cast<int32_t>(i)) == hash) return static_cast<int32_t>(i);
  return -1;
}

namespace {

// The part frame's origin in body coordinates: its position through each
// frame above it up to the model.
S_vector PartOrigin(const S_deform_part& part, const Y3D_frame* model) {
  S_vector p = part.frame->GetPos();
  // Stopping below the model leaves the vehicle's own place in the world out of the result, which
  // makes it comparable between instances.
  for (Y3D_frame* up = part.frame->GetParent(); up && up != model; up = up->GetParent()) {
    SyncFrameMatrix(up);
    p = p * up->local_matrix;
  }
  return p;
}

}  // namespace

// Returns 0 for a bad index or a part without a frame. Zero is also the code of the box corner at
// minus box_offset, so it does not by itself prove that the part is missing.
uint32_t C_vehicle::PackPartPosition(int32_t bits, int32_t part) const {
  const std::vector<S_deform_part>& parts = damage.deform_parts;
  if (part < 0 || static_cast<size_t>(part) >= parts.size() ||
      !parts[static_cast<size_t>(part)].frame)
    return 0;
  const S_vector origin = PartOrigin(parts[static_cast<size_t>(part)], model);
  return PackPoint(bits, &origin);
}

// Picks the part whose origin is nearest to the unpacked point, or -1 if none qualifies. A kind of
// 0 accepts all kinds. On equal distance the higher index wins, as the search runs backwards with
// a strict comparison.
int32_t C_vehicle::FindPartByPackedPoint(int32_t bits, uint32_t packed, int16_t kind,
                                         bool skip_broken) const {
  S_vector target;
  UnpackPoint(&target, bits, packed);
  // A squared distance: parts about 31.6 units away or farther are not accepted.
  float best = 1000.0f;
  int32_t answer = -1;
  const std::vector<S_deform_part>& parts = damage.deform_parts;
  for (size_t i = parts.size(); i-- > 0;) {
    const S_deform_part& part = parts[i];
    if (!part.frame || (kind != 0 && part.kind != kind)) continue;
    if (skip_broken && (part.flags & kPartBroken)) continue;
    const float d = (PartOrigin(part, model) - target).LengthSquared();
    if (d < best) {
      best = d;
      answer = static_cast<int32_t>(i);
    }
  }
  return answer;
}

// ---- denting and damage ----

namespace {

// The health an impact of strength s costs an item: armour takes its
// percentage off the strength, the divisor is the strength of a whole life.
float DamageLoss(float s, float armour, float divisor, float max_health) {
  return (s - s * armour * 0.01f) / divisor * max_health;
}

}  // namespace

// Marks the lamp broken and, if it belongs to a pair, lets its side of the housing go. The sign of
// the lamp's local x tells which side it is on: a negative x keeps side 1, otherwise side 2 is
// kept. Health is left to the caller.
void C_vehicle::BreakLight(S_vehicle_light& light) {
  light.flags |= kLightBroken;
  if (!(light.flags & kLampOfPair) || !light.frame) return;
  const std::vector<S_light_pair>& pairs = lights.light_pairs;
  if (light.pair_index < 0 || static_cast<size_t>(light.pair_index) >= pairs.size()) return;
  ReleaseLoosePart(pairs[static_cast<size_t>(light.pair_index)].frame,
                   light.frame->GetPos().x < 0.0f ? 1 : 2);
}

// Works in a fixed order: free lights, then parts, then wheels. The strength s may shrink on the
// way, as each dented bumper takes its armour's share, so lights feel the full impact and wheels
// what is left. kDeformIgnoreThresholds lifts the thresholds of lights and parts but not of
// wheels; kDeformDentOnly moves vertices without costing health.
void C_vehicle::Deform(const S_vector& point, const S_vector& dir, float radius, float strength,
                       uint32_t flags, void* context) {
  S_vehicle_damage_state& g = damage;
  std::vector<S_deform_part>& parts = g.deform_parts;
  const bool forced = (flags & kDeformIgnoreThresholds) != 0;
  const bool dent_only = (flags & kDeformDentOnly) != 0;
  float s = strength;

  // Lights that hang on no light part.
  if (!dent_only && (forced || s > g.light_threshold)) {
    for (S_vehicle_light& light : lights.lights) {
      if ((light.flags & kLightBroken) || !light.frame) continue;
      // A light on a light part takes its health from that part further down; charging it here as
      // well would count the impact twice.
      const bool own_part = !(light.part_index & 0x8000) && light.part_index < parts.size() &&
                            parts[light.part_index].kind == kPartLight;
      if (own_part || (light.frame->GetWorldPos() - point).Length() > radius) continue;
      light.health -= DamageLoss(s, g.light_armour, g.light_divisor, g.light_max_health);
      if (light.health < g.light_break_health) BreakLight(light);
      light.health = std::max(light.health, 0.0f);
    }
  }

  // Parts, last to first: the bumpers at the end of the list meet the impact first.
  for (size_t i = parts.size(); i-- > 0;) {
    S_deform_part& part = parts[i];
    if ((part.flags & kPartBroken) || !(forced || s > part.threshold)) continue;
    const float x = s - s * part.armour * 0.01f;
    // The cap limits only the dent. With s 60, armour 50 and divisor 40, x is 30 and the dent
    // scale 0.75; the health loss below uses x / divisor uncapped.
    const float y = std::min(1.0f, x / part.divisor);
    bool dented = false;
    if (part.frame && part.mesh) {
      const S_matrix inverse = part.frame->GetWorldMatrix().Inverse();
      const S_vector local = point * inverse;
      // A direction is only rotated into the part's space, while the impact point above is also
      // translated.
      S_vector push = dir.RotateByMatrix(inverse);
      // Bounds a single push; the clamp against the rest mesh further down bounds the sum of
      // repeated impacts. The limits must not be negative, as std::clamp needs its low end first.
      push.x = std::clamp(push.x, -part.limit[0], part.limit[0]);
      push.y = std::clamp(push.y, -part.limit[1], part.limit[1]);
      push.z = std::clamp(push.z, -part.limit[2], part.limit[2]);
      const Y3D_mesh_object* undeformed =
          i < g.undeformed_parts.size() ? g.undeformed_parts[i].mesh : nullptr;
      for (uint32_t level = 0; level < 2; ++level) {
        Y3D_mesh* mesh = part.mesh->GetMesh(level);
        if (!mesh) break;
        const Y3D_mesh* rest = undeformed ? undeformed->GetMesh(level) : nullptr;
        const uint32_t count = mesh->GetVertexCount();
        S_y3d_vertex* v = mesh->LockVertices();
        bool moved = false;
        for (uint32_t n = 0; v && n < count; ++n) {
          if ((v[n].pos - local).Length() > radius) continue;
          // A remainder of 0 to 9 gives a factor from 0.70 to 0.97, so neighbouring vertices move
          // unevenly and the dent looks crumpled.
          const float k = 0.7f + 0.03f * static_cast<float>(GameRand() % 10);
          v[n].pos += push * (k * y);
          if (rest && n < rest->GetVertexCount()) {
            const S_vector& o = rest->Vertices()[n].pos;
            v[n].pos.x = std::clamp(v[n].pos.x, o.x - part.limit[0], o.x + part.limit[0]);
            v[n].pos.y = std::clamp(v[n].pos.y, o.y - part.limit[1], o.y + part.limit[1]);
            v[n].pos.z = std::clamp(v[n].pos.z, o.z - part.limit[2], o.z + part.limit[2]);
          }
          moved = true;
        }
        // Must happen before the unlock, because the normals are written through the locked
        // pointer.
        if (moved) RebuildDentNormals(mesh, v, count);
        if (v) mesh->UnlockVertices();
        dented = dented || moved;
      }
    }
    // Reported for each part that passed its threshold, even when no vertex lay within the radius;
    // dented tells the two cases apart. The strength sent is the one before this part's armour.
    if (hooks.on_part_hit) hooks.on_part_hit(owner, part.frame, part.kind, point, dir * s, dented);
    if (!dented) continue;
    // With s 100 and 30 armour, the parts and wheels that follow meet only 70. This works because
    // PrepareDeformParts put the bumpers where this loop starts.
    if (part.kind == kPartBumper) s = x;  // the bumper took its share
    g.damage_word |= kDamageMeshChanged;
    part.frame->Update();
    // A second impact in the same frame still dents the part and still weakens behind a bumper,
    // but costs no more health until ClearFrameDamage removes the mark.
    if (dent_only || (part.flags & kPartHitThisFrame)) continue;
    part.flags |= kPartHitThisFrame;
    part.health = std::max(part.health - x / part.divisor * part.max_health, 0.0f);
    g.damage_word |= kDamageTookDamage;
    // Has to follow the health loss, since DamageGlass decides between cracked and broken by the
    // new value.
    if (part.kind == kPartGlass) DamageGlass(static_cast<int32_t>(i), dir);
    if (part.health <= 0.0f) {
      const S_vector r = part.frame->GetWorldPos() - motion.com_world;
      if (hooks.on_part_broken)
        hooks.on_part_broken(owner, static_cast<int32_t>(i), motion.velocity - motion.spin.Cross(r),
                             context);
      for (S_vehicle_light& light : lights.lights) {
        if (light.frame != part.frame) continue;
        light.health = 0.0f;
        BreakLight(light);
      }
    } else if (part.kind == kPartLight) {
      // Lights on a damaged light part mirror its health and may go out while the part itself
      // still has some left.
      for (S_vehicle_light& light : lights.lights) {
        if (light.part_index != i) continue;
        light.health = part.health;
        if (light.health < g.light_break_health) BreakLight(light);
      }
    }
  }

  // Wheels near the impact.
  if (dent_only || !(features & kFeatureDamage)) return;
  // Wheel mounts are kept in body space, so the impact point is brought there before measuring.
  const S_vector local = point * motion.body_inverse;
  for (size_t i = 0; i < wheels.size(); ++i) {
    S_vehicle_wheel* w = wheels[i];
    if (!w || (w->flags & kWheelLost) || !(w->wheel_threshold < s)) continue;
    // The reach for wheels is a fixed 1.0, independent of the radius argument.
    if (!((w->mount - local).Length() < 1.0f)) continue;
    g.damage_word |= kDamageTookDamage;
    if (w->flags & kWheelDamagedThisFrame) continue;
    w->flags |= kWheelDamagedThisFrame;
    w->wheel_health -= DamageLoss(s, w->wheel_armour, w->wheel_divisor, w->wheel_max_health);
    // A loss that ends at exactly zero does not call the hook; the next one does.
    if (w->wheel_health < 0.0f) {
      w->wheel_health = 0.0f;
      const S_vector r = w->centre - motion.com_world;
      if (hooks.on_wheel_broken)
        hooks.on_wheel_broken(owner, static_cast<int32_t>(i),
                              motion.velocity - motion.spin.Cross(r), nullptr);
    }
  }
}

// Acts on health that is already lowered: below crack_health the first face group gets the crack
// material, at zero the part is marked kPartBroken, which makes Deform pass over it from then on.
// Removing the pane from view is not done here; the hook receives the index, the direction and a
// sound name, or null when that name is empty.
void C_vehicle::DamageGlass(int32_t index, const S_vector& dir) {
  std::vector<S_deform_part>& parts = damage.deform_parts;
  if (index < 0 || static_cast<size_t>(index) >= parts.size()) return;
  S_deform_part& part = parts[static_cast<size_t>(index)];
  if (part.health < part.crack_health && part.crack_material && part.mesh)
    if (Y3D_mesh* mesh = part.mesh->GetMesh(0))
      if (Y3D_face_group* group = mesh->GetFaceGroup(0)) group->SetMaterial(part.crack_material);
  if (part.health > 0.0f) return;
  part.flags |= kPartBroken;
  const std::string& sound = damage.glass_sounds[damage.glass_sound_variant ? 1 : 0];
  if (hooks.on_glass_broken)
    hooks.on_glass_broken(owner, index, dir, sound.empty() ? nullptr : sound.c_str());
}

// Engine and gearbox each lose health at most once until ClearFrameDamage clears their bits,
// however many impacts call this.
void C_vehicle::DamageDrivetrain(float s) {
  S_vehicle_damage_state& g = damage;
  if (s > g.engine_threshold && !(g.damage_word & kDamageEngine)) {
    g.engine_health = std::max(
        g.engine_health - DamageLoss(s, g.engine_armour, g.engine_divisor, g.engine_max_health),
        0.0f);
    g.damage_word |= kDamageEngine;
    // Power falls in a straight line with engine health. With min_power_factor 0.4, half health
    // gives 0.4 + 0.5 * 0.6 = 0.7, and a dead engine is left at 0.4 with a stall requested.
    g.power_factor =
        g.min_power_factor + g.engine_health / g.engine_max_health * (1.0f - g.min_power_factor);
    if (g.engine_health <= 0.0f) sounds.stall_request = 1;
  }
  if (s > g.gearbox_threshold && !(g.damage_word & kDamageGearbox)) {
    g.gearbox_health = std::max(
        g.gearbox_health - DamageLoss(s, g.gearbox_armour, g.gearbox_divisor, g.gearbox_max_health),
        0.0f);
    g.damage_word |= kDamageGearbox;
  }
}

// Ends the frame's damage so that the next impact can cost health again. The early return is sound
// because Deform sets kDamageTookDamage whenever it marks a part or wheel. kDamageMeshChanged is
// left standing.
void C_vehicle::ClearFrameDamage() {
  S_vehicle_damage_state& g = damage;
  g.damage_word &= ~(kDamageEngine | kDamageGearbox);
  if (!(g.damage_word & kDamageTookDamage)) return;
  for (S_deform_part& part : g.deform_parts) part.flags &= ~kPartHitThisFrame;
  for (S_vehicle_wheel* w : wheels) {
    if (!w || !(w->flags & kWheelDamagedThisFrame)) continue;
    // With wobble_health 50, wheel_health 20 and max_wobble 0.1, the wobble is (1 - 0.4) * 0.1 =
    // 0.06. The test for a positive wobble_health also guards the division.
    if (w->wheel_health < w->wobble_health && w->wobble_health > 0.0f)
      w->wobble = (1.0f - w->wheel_health / w->wobble_health) * w->max_wobble;
    w->flags &= ~kWheelDamagedThisFrame;
  }
  g.damage_word &= ~kDamageTookDamage;
}

void C_vehicle::ReleaseLoosePart(Y3D_frame* pair_frame, int32_t side_kept) {
  std::vector<S_light_pair>& pairs = lights.light_pairs;
  for (size_t i = pairs.size(); i-- > 0;) {
    S_light_pair& pair = pairs[i];
    if (pair.frame != pair_frame) continue;
    // side_kept serves as a bit mask, 1 or 2. A whole pair holds 3; losing one side leaves 3 & 1 =
    // 1, and losing the other then leaves 1 & 2 = 0.
    pair.flags &= static_cast<uint32_t>(side_kept);
    // The housing hangs from the side that still holds: the projector takes
    // that pose's picture and the lamp's light dims.
    if (pair.projector) {
      pair.projector->SetProjectedTexture(
          pair.textures[side_kept == 1 ? kPairHangingSide1 : kPairHangingSide2]);
      pair.projector->Update();
    }
    if (pair.dyn_light) {
      // dyn_light is held as a plain frame, so its type is checked before the cast.
      if (pair.dyn_light->GetType() == Y3DFRAME_LIGHT)
        static_cast<Y3D_light*>(pair.dyn_light)->SetPower(kPairHangingPower);
      pair.dyn_light->Update();
    }
    return;
  }
}

// With keep_meshes only health returns; dents, crack materials and part flags, kPartBroken among
// them, stay. A part with no counterpart in undeformed_parts is not touched at all. The hook is
// called in either case.
void C_vehicle::RestoreBody(bool keep_meshes) {
  std::vector<S_deform_part>& parts = damage.deform_parts;
  const std::vector<S_deform_part>& rest = damage.undeformed_parts;
  for (size_t i = std::min(parts.size(), rest.size()); i-- > 0;) {
    S_deform_part& part = parts[i];
    if (!keep_meshes && part.mesh && rest[i].mesh) {
      for (uint32_t level = 0; level < 2; ++level) {
        Y3D_mesh* mesh = part.mesh->GetMesh(level);
        const Y3D_mesh* source = rest[i].mesh->GetMesh(level);
        if (!mesh || !source) break;
        const uint32_t count = std::min(mesh->GetVertexCount(), source->GetVertexCount());
        if (S_y3d_vertex* v = mesh->LockVertices()) {
          // Copies whole vertices, normals included, so no RebuildDentNormals is needed
          // afterwards.
          for (uint32_t n = 0; n < count; ++n) v[n] = source->Vertices()[n];
          mesh->UnlockVertices();
        }
      }
      if (part.kind == kPartGlass)
        if (Y3D_mesh* mesh = part.mesh->GetMesh(0))
          if (Y3D_face_group* group = mesh->GetFaceGroup(0))
            if (const Y3D_mesh* source = rest[i].mesh->GetMesh(0))
              if (Y3D_face_group* whole = source->GetFaceGroup(0))
                group->SetMaterial(whole->GetMaterial());
      if (part.frame) {
        // Brings the part back into view in case it was switched off when it broke.
        part.frame->SetOn(true);
        part.frame->Update();
      }
      part.flags = 0;
    }
    part.health = part.max_health;
  }
  if (hooks.on_body_restored) hooks.on_body_restored(owner);
}

// Restores everything that needs no mesh: drivetrain, wheels, lights and light pairs. Wheel flags
// are not changed, so a wheel marked kWheelLost stays lost despite its full health.
void C_vehicle::RepairMechanics() {
  S_vehicle_damage_state& g = damage;
  g.engine_health = g.engine_max_health;
  g.gearbox_health = g.gearbox_max_health;
  g.power_factor = 1.0f;
  for (S_vehicle_wheel* w : wheels) {
    if (!w) continue;
    w->wobble = 0.0f;
    w->wheel_health = w->wheel_max_health;
  }
  for (S_vehicle_light& light : lights.lights) {
    light.health = g.light_max_health;
    light.flags &= ~kLightBroken;
  }
  for (S_light_pair& pair : lights.light_pairs) {
    // Both side bits set again, which undoes what ReleaseLoosePart masked out.
    pair.flags = 3;
    if (pair.projector) pair.projector->SetProjectedTexture(pair.textures[kPairNormalPose]);
    if (pair.dyn_light && pair.dyn_light->GetType() == Y3DFRAME_LIGHT)
      static_cast<Y3D_light*>(pair.dyn_light)->SetPower(kPairWholePower);
  }
}

// Works on the crack materials made by PrepareDeformParts, so it has to come after that call;
// glass without one is passed over.
void C_vehicle::SetCrackTextures(const char* first, const char* second) {
  if (!first || !second || !g_ygraph) return;
  for (S_deform_part& part : damage.deform_parts) {
    if (part.kind != kPartGlass || !part.crack_material) continue;
    Y3D_texture* texture = nullptr;
    // A texture that does not load leaves the glass without cracks.
    if (g_ygraph->LoadTexture("2ft19r.bmp", "2ft19r+.bmp", 4, &texture) < 0 || !texture) continue;
    part.crack_material->SetTexture(texture);
    // Comes after SetTexture, since releasing first could destroy the texture before the material
    // receives it.
    texture->Release();
  }
}

// Expects v to be the mesh's locked vertices. Each face adds its cross product to its three
// corners; the length of that product is twice the face's area, so large faces weigh more. Corners
// (0,0,0), (2,0,0) and (0,2,0) add (0,0,4) for an area of 2. Corners shared between face groups
// are smoothed across them.
void RebuildDentNormals(Y3D_mesh* mesh, S_y3d_vertex* v, uint32_t count) {
  // The faces only add to the normals, so the old values must be gone first.
  for (uint32_t i = 0; i < count; ++i) v[i].normal = S_vector(0, 0, 0);
  for (uint32_t g = 0; g < mesh->GetFaceGroupCount(); ++g) {
    Y3D_face_group* group = mesh->GetFaceGroup(g);
    if (!group) continue;
    uint32_t faces = 0;
    const uint16_t* index = group->GetFaces(&faces);
    for (uint32_t f = 0; f < faces; ++f) {
      const uint16_t a = index[3 * f], b = index[3 * f + 1], c = index[3 * f + 2];
      // A face that points past the vertex count is left out rather than written beyond the
      // buffer.
      if (a >= count || b >= count || c >= count) continue;
      const S_vector n = (v[b].pos - v[a].pos).Cross(v[c].pos - v[a].pos);
      v[a].normal += n;
      v[b].normal += n;
      v[c].normal += n;
    }
  }
  for (uint32_t i = 0; i < count; ++i) v[i].normal.Normalize();
}
