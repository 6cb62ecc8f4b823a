// Damage and deformation of the vehicle: the deformable parts' undeformed
// copies and the identification of a part across instances of a model (a
// name hash, a packed body-space point). Denting is a least form until built.
#include "game/vehicle/vehicle.h"

#include <algorithm>
#include <cstring>

#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"

void C_vehicle::ResetDamage(int32_t) {}

bool C_vehicle::PrepareDeformParts() {
  std::vector<S_deform_part>& parts = damage.deform_parts;
  // Bumpers go to the end, each swapped with the last part that is none.
  size_t end = parts.size();
  for (size_t i = 0; i < end; ++i) {
    if (parts[i].kind != kPartBumper) continue;
    while (end > i + 1 && parts[end - 1].kind == kPartBumper) --end;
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
        part.crack_material = new Y3D_material();
        part.crack_material->CopyFrom(material);
      }
    }
    S_deform_part copy = part;
    copy.mesh = undeformed;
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
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

void SplitBits(int32_t bits, uint32_t& n, uint32_t& m) {
  const int32_t b = std::clamp(bits, 3, 32);
  n = static_cast<uint32_t>(b / 3);
  m = n + static_cast<uint32_t>(b % 3);
}

float Steps(uint32_t bits) { return static_cast<float>((1u << bits) - 1u); }

}  // namespace

uint32_t C_vehicle::PackPoint(int32_t bits, const S_vector* point) const {
  uint32_t n, m;
  SplitBits(bits, n, m);
  const auto x = static_cast<uint32_t>(Truncate((point->x + box_offset.x) / box_size.x * Steps(n)));
  const auto y = static_cast<uint32_t>(Truncate((point->y + box_offset.y) / box_size.y * Steps(n)));
  const auto z = static_cast<uint32_t>(Truncate((point->z + box_offset.z) / box_size.z * Steps(m)));
  return ((x << n) | y) << m | z;
}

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
  if (const char* dot = std::strrchr(name, '.')) name = dot + 1;
  const size_t length = std::strlen(name);
  if (length == 0) return kNoPartHash;
  // Groups of four characters as little-endian words, the last padded with
  // zero bytes, joined by XOR.
  uint32_t hash = 0;
  for (size_t at = 0; at < length; at += 4) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4 && at + i < length; ++i)
      word |= static_cast<uint32_t>(static_cast<uint8_t>(name[at + i])) << (8 * i);
    hash ^= word;
  }
  return hash;
}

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
  for (Y3D_frame* up = part.frame->GetParent(); up && up != model; up = up->GetParent()) {
    SyncFrameMatrix(up);
    p = p * up->local_matrix;
  }
  return p;
}

}  // namespace

uint32_t C_vehicle::PackPartPosition(int32_t bits, int32_t part) const {
  const std::vector<S_deform_part>& parts = damage.deform_parts;
  if (part < 0 || static_cast<size_t>(part) >= parts.size() ||
      !parts[static_cast<size_t>(part)].frame)
    return 0;
  const S_vector origin = PartOrigin(parts[static_cast<size_t>(part)], model);
  return PackPoint(bits, &origin);
}

int32_t C_vehicle::FindPartByPackedPoint(int32_t bits, uint32_t packed, int16_t kind,
                                         bool skip_broken) const {
  S_vector target;
  UnpackPoint(&target, bits, packed);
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

// ---- least forms until denting, drive-train damage and repairs are built ----

void C_vehicle::Deform(const S_vector&, const S_vector&, float, float, uint32_t, void*) {}
void C_vehicle::DamageDrivetrain(float) {}
void C_vehicle::RepairMechanics() {}
void C_vehicle::RestoreBody(bool) {}
void C_vehicle::SetCrackTextures(const char*, const char*) {}
