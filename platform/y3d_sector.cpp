/*
 * Keeps the contents of sound sectors, sectors and volumes, and answers whether a world point lies
 * inside a sector or a volume. Entries in the sound and light lists own one reference, taken on
 * adding and given back on removal or destruction. A light and its sectors list each other, so
 * both sides have to change together. Point tests carry the point into the frame's own space with
 * the inverse world matrix, then test a box or, for a volume with faces, the mesh.
 */
#include "platform/y3d_sector.h"

#include <algorithm>

#include "platform/y3d_internal.h"
#include "platform/y3d_light.h"

namespace {

void AddSoundOnce(std::vector<Y3D_frame*>& list, Y3D_frame* f) {
  if (!f || std::find(list.begin(), list.end(), f) != list.end()) return;
  f->AddRef();
  list.push_back(f);
}

// The entry leaves the list before Release, which may destroy the frame, so the list never holds a
// dead pointer.
void RemoveSoundOnce(std::vector<Y3D_frame*>& list, Y3D_frame* f) {
  auto it = std::find(list.begin(), list.end(), f);
  if (it == list.end()) return;
  list.erase(it);
  f->Release();
}

// The swap empties the member list first, so code run by a Release finds an empty list and cannot
// disturb the loop.
void ReleaseSounds(std::vector<Y3D_frame*>& list) {
  std::vector<Y3D_frame*> tmp;
  tmp.swap(list);
  for (Y3D_frame* f : tmp) f->Release();
}

}  // namespace

// ---- sound sector ----

Y3D_sound_sector::~Y3D_sound_sector() { ReleaseSounds(sounds_); }

void Y3D_sound_sector::AddSound(Y3D_frame* sound) { AddSoundOnce(sounds_, sound); }

void Y3D_sound_sector::RemoveSound(Y3D_frame* sound) { RemoveSoundOnce(sounds_, sound); }

// ---- sector ----

Y3D_sector::~Y3D_sector() {
  ReleaseSounds(moving_sounds_);
  std::vector<Y3D_light*> tmp;
  tmp.swap(lights_);
  for (Y3D_light* l : tmp) {
    // The back entry goes before Release: it lives in the light, which may be destroyed by that
    // call.
    auto& back = l->sectors_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    l->Release();
  }
}

// Only the light is counted here. The sector calls no AddRef on itself, which is why its
// destructor must strike it from each light's sectors_.
void Y3D_sector::AddLight(Y3D_light* light) {
  if (!light || std::find(lights_.begin(), lights_.end(), light) != lights_.end()) return;
  light->AddRef();
  lights_.push_back(light);
  light->sectors_.push_back(this);
}

void Y3D_sector::RemoveLight(Y3D_light* light) {
  auto it = std::find(lights_.begin(), lights_.end(), light);
  if (it == lights_.end()) return;
  lights_.erase(it);
  auto& back = light->sectors_;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
  light->Release();
}

// Unlike RemoveLight this neither releases the reference nor touches the light's sectors_; both
// are left to the caller.
void Y3D_sector::ForgetLight(Y3D_light* light) {
  lights_.erase(std::remove(lights_.begin(), lights_.end(), light), lights_.end());
}

bool Y3D_sector::IsPointInside(const S_vector& point) {
  if (primary_) return true;
  S_y3d_box b;
  if (!OwnBounds(b)) return false;
  // Fetched before the serial is read, because bringing the matrix up to date can itself move the
  // serial on.
  const S_matrix& w = GetWorldMatrix();
  // A sector's world matrix that compares unequal to the one before it moves
  // the layout serial on: while the serial stands, the inverse is current.
  const uint64_t serial = SectorLayoutSerial();
  if (serial != inv_serial_) {
    // The serial is shared by all sectors, so it may have moved for another one; comparing
    // matrices then saves an inversion. Both cached matrices start as identity and so match from
    // the outset.
    if (!(w == inv_of_)) {
      inv_of_ = w;
      inv_world_ = w.Inverse();
    }
    inv_serial_ = serial;
  }
  return y3d_internal::InBox(point * inv_world_, b.min, b.max);
}

void Y3D_sector::SetParam(uint32_t id, Y3D_arg value) {
  params_[id] = value.Bits();
  // The floats are copied to outlast the caller's buffer, while GetParam still returns the address
  // word. A null address leaves an earlier vector in place.
  if ((id == 20 || id == 21) && value.AsPointer())
    param_vectors_[id] = *static_cast<const S_vector*>(value.AsPointer());
}

uintptr_t Y3D_sector::GetParam(uint32_t id) const {
  auto it = params_.find(id);
  return it == params_.end() ? 0 : it->second;
}

S_vector Y3D_sector::GetParamVector(uint32_t id) const {
  auto it = param_vectors_.find(id);
  return it == param_vectors_.end() ? S_vector(0, 0, 0) : it->second;
}

void Y3D_sector::AddMovingSound(Y3D_frame* sound) { AddSoundOnce(moving_sounds_, sound); }

void Y3D_sector::RemoveMovingSound(Y3D_frame* sound) { RemoveSoundOnce(moving_sounds_, sound); }

// Lights, both sound lists and the primary mark are not taken over here. Copied portals lead to
// the same sectors as those of the source.
Y3DRESULT Y3D_sector::CopyContents(const Y3D_frame* source) {
  if (source->GetType() != Y3DFRAME_SECTOR) return Y3DERR_INVALIDPARAM;
  const auto* s = static_cast<const Y3D_sector*>(source);
  params_ = s->params_;
  param_vectors_ = s->param_vectors_;
  value_12 = s->value_12;
  value_13 = s->value_13;
  value_14 = s->value_14;
  value_15 = s->value_15;
  value_16 = s->value_16;
  value_17 = s->value_17;
  environment = s->environment;
  portals_ = s->portals_;
  return Y3D_OK;
}

bool Y3D_sector::AddPortal(Y3D_sector* to, std::vector<S_vector> points) {
  if (!to || to == this || points.size() < 3 || points.size() > kMaxPortalPoints ||
      portals_.size() >= kMaxPortals)
    return false;
  portals_.push_back(S_y3d_portal{Y3D_frame_handle(to), std::move(points)});
  return true;
}

// ---- zones and geometry ----

Y3D_volume::~Y3D_volume() { ReleaseSounds(sounds_); }

// All checks come before the members change, so a refused mesh leaves the old one whole.
Y3DRESULT Y3D_volume::Op20(const void* points, uint32_t n, const uint16_t* faces, uint32_t m,
                           uint32_t stride) {
  // A point needs 12 bytes for its three floats. 16-bit indices reach 65536 points at most, and m
  // * 3 stays within 196608, far from overflow.
  if (stride < 12 || n > 65536 || m > 65536 || (n && !points) || (m && !faces))
    return Y3DERR_INVALIDPARAM;
  for (uint32_t i = 0; i < m * 3; ++i)
    if (faces[i] >= n) return Y3DERR_INVALIDPARAM;
  std::vector<S_vector> pts(n);
  const auto* bytes = static_cast<const uint8_t*>(points);
  for (uint32_t i = 0; i < n; ++i) {
    float f[3];
    // Copied bytewise because the stride may put the floats at any alignment; with stride 32,
    // point 2 starts at byte 64.
    std::memcpy(f, bytes + size_t(i) * stride, 12);
    pts[i] = S_vector(f[0], f[1], f[2]);
  }
  points_.swap(pts);
  faces_.assign(faces, faces + size_t(m) * 3);
  MarkBoundsStale();
  return Y3D_OK;
}

Y3DRESULT Y3D_volume::Op21(Y3D_frame* sound) {
  if (!sound) return Y3DERR_INVALIDPARAM;
  AddSoundOnce(sounds_, sound);
  return Y3D_OK;
}

bool Y3D_volume::OwnBounds(S_y3d_box& out) const {
  if (points_.empty()) return Y3D_frame::OwnBounds(out);
  // Starting from a real point keeps the origin out of the box of a mesh that lies away from it.
  out.min = out.max = points_[0];
  for (const S_vector& p : points_) {
    out.min =
        S_vector(std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z));
    out.max =
        S_vector(std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z));
  }
  return true;
}

bool Y3D_volume::IsInside(const S_vector& point) {
  S_vector local = point * GetWorldMatrix().Inverse();
  if (faces_.empty()) {
    S_y3d_box b;
    return OwnBounds(b) && y3d_internal::InBox(local, b.min, b.max);
  }
  // Parity of the crossings of a ray leaving the point; the odd direction
  // keeps the ray off edges and vertices of axis-aligned meshes.
  const S_vector dir(1.0f, 0.00131f, 0.00071f);
  int crossings = 0;
  // Only crossings ahead of the point count. From inside a cube the ray leaves once, which is odd;
  // from in front of it the ray enters and leaves, which is even. Op20 has checked that the
  // indices are in range.
  for (size_t i = 0; i + 2 < faces_.size(); i += 3) {
    float t;
    if (y3d_internal::RayTriangle(local, dir, points_[faces_[i]], points_[faces_[i + 1]],
                                  points_[faces_[i + 2]], t) &&
        t > 0.0f)
      ++crossings;
  }
  return (crossings & 1) != 0;
}

Y3DRESULT Y3D_volume::CopyContents(const Y3D_frame* source) {
  // Comparing with kind_ keeps zones and geometry frames apart although they share this class. The
  // sounds are not copied.
  if (source->GetType() != kind_) return Y3DERR_INVALIDPARAM;
  const auto* v = static_cast<const Y3D_volume*>(source);
  points_ = v->points_;
  faces_ = v->faces_;
  return Y3D_OK;
}
