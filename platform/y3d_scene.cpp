/*
 * Keeps the frame tree of a scene together and runs the work done on it: rendering, ticking,
 * filing frames into sectors, ray casts and light levels. The three fixed frames are made in the
 * constructor and outlive Close; the camera and the lists of added, extra, animated and emitter
 * frames each hold a counted reference that Close gives back. Render refreshes the tree before
 * anything reads world matrices, while Tick only moves models and emitters. Ray casts walk the
 * tree recursively and carry the nearest hit along to cut later tests short.
 */
#include "platform/y3d_scene.h"

#include <algorithm>
#include <cmath>

#include "platform/scene_renderer.h"
#include "platform/sound_output.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_internal.h"
#include "platform/y3d_light.h"
#include "platform/y3d_loader.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sector_index.h"
#include "platform/y3d_visual.h"

namespace {

void AddOnce(std::vector<Y3D_frame*>& list, Y3D_frame* f) {
  if (!f || std::find(list.begin(), list.end(), f) != list.end()) return;
  f->AddRef();
  list.push_back(f);
}

bool RemoveOne(std::vector<Y3D_frame*>& list, Y3D_frame* f) {
  auto it = std::find(list.begin(), list.end(), f);
  if (it == list.end()) return false;
  // Taken off the list before the release, which may destroy the frame, so the list never holds a
  // dead pointer.
  list.erase(it);
  f->Release();
  return true;
}

template <class T>
void ReleaseAll(std::vector<T*>& list) {
  std::vector<T*> tmp;
  // The list is emptied before the first release, so code run by a destructor finds it empty
  // instead of half released. Nulls occur because added_ keeps gaps.
  tmp.swap(list);
  for (T* f : tmp)
    if (f) f->Release();
}

}  // namespace

Y3D_scene::Y3D_scene() : Y3D_frame(Y3DFRAME_SCENE) {
  primary_ = static_cast<Y3D_sector*>(Y3DNewFrame(Y3DFRAME_SECTOR));
  primary_->primary_ = true;
  primary_->SetName("Primary sector");
  backdrop_ = static_cast<Y3D_sector*>(Y3DNewFrame(Y3DFRAME_SECTOR));
  backdrop_->SetName("Backdrop sector");
  secondary_ = Y3DNewFrame(Y3DFRAME_DUMMY);
  secondary_->SetName("Secondary root");
  // The scene keeps its creation references as well as the links, so the
  // fixed frames survive anything done to the tree.
  primary_->LinkTo(this);
  backdrop_->LinkTo(this);
  secondary_->LinkTo(this);
}

Y3D_scene::~Y3D_scene() {
  // Close works on the fixed frames, so their creation references are dropped only after it.
  Close();
  primary_->Release();
  backdrop_->Release();
  secondary_->Release();
}

// Open and the destructor both come through here. The callback, its mask and the viewport are
// kept.
void Y3D_scene::Close() {
  SetCamera(nullptr);
  ReleaseAll(animated_);
  ReleaseAll(emitters_);
  ReleaseAll(extra_);
  // The index goes before the list it points into, so HasFrame already answers no while the frames
  // are being released.
  added_at_.clear();
  added_gaps_ = 0;
  ReleaseAll(added_);
  // Unlink everything below the fixed frames (and any other child of the scene).
  for (Y3D_frame* root :
       {static_cast<Y3D_frame*>(primary_), static_cast<Y3D_frame*>(backdrop_), secondary_})
    DetachChildren(root);
  // Collected first because unlinking a child changes children_, which must not happen while it is
  // being walked.
  std::vector<Y3D_frame*> others;
  for (Y3D_frame* c : children_)
    if (c != primary_ && c != backdrop_ && c != secondary_) others.push_back(c);
  for (Y3D_frame* c : others) c->LinkTo(nullptr);
  ResetWeather();
  fog_start = fog_end = 0;
  ambient = 0.2f;
  back_color = S_vector(0, 0, 0);
}

Y3DRESULT Y3D_scene::Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                          void* context) {
  Close();
  return Y3DLoadSceneFile(this, file_name, open_flags, callback, context);
}

void Y3D_scene::SetCallback(Y3D_SCENE_CALLBACK callback, uint32_t mask) {
  callback_ = callback;
  callback_mask_ = callback ? mask : 0;
}

void Y3D_scene::CountDrawn(Y3D_frame* f) {
  // A frame switched off hides its whole subtree, so a lit lamp below it is not counted either.
  if (!f->IsOn()) return;
  switch (f->GetType()) {
    case Y3DFRAME_VISUAL: {
      auto* v = static_cast<Y3D_visual*>(f);
      ++stats_.visuals;
      stats_.drawn.push_back(f);
      if (v->GetMesh() && v->GetMesh()->GetMesh(0)) {
        const Y3D_mesh* m = v->GetMesh()->GetMesh(0);
        for (uint32_t g = 0; g < m->GetFaceGroupCount(); ++g)
          stats_.triangles += m->GetFaceGroup(g)->GetFaceCount();
      }
      break;
    }
    case Y3DFRAME_LIGHT: ++stats_.lights; break;
    case Y3DFRAME_SHADOW: ++stats_.shadows; break;
    case Y3DFRAME_PARTICLE: ++stats_.particles; break;
    default: break;
  }
  for (Y3D_frame* c : f->Children()) CountDrawn(c);
}

namespace {
// One renderer serves all scenes; while it is null, Render falls back to counting.
SceneRenderer* g_scene_renderer = nullptr;
}  // namespace

void SetSceneRenderer(SceneRenderer* renderer) { g_scene_renderer = renderer; }
SceneRenderer* GetSceneRenderer() { return g_scene_renderer; }

Y3DRESULT Y3D_scene::Render() {
  ++stats_.renders;
  stats_.visuals = stats_.triangles = stats_.lights = stats_.shadows = stats_.particles = 0;
  stats_.drawn.clear();
  stats_.camera = camera_;
  // Without a camera nothing is updated or counted and the listener stays put, but the renderer
  // and the callback are still called.
  if (camera_) {
    Update();
    // The counts stand in for drawing: a renderer gathers what it draws itself.
    if (!g_scene_renderer) CountDrawn(this);
    // The camera is the listener of the sounds heard.
    if (SoundOutput* out = GetSoundOutput()) {
      // Read after Update, so the listener matches the frame about to be drawn. Row 1 of the
      // matrix is the camera's own y axis in world space.
      const S_matrix& m = camera_->GetWorldMatrix();
      out->SetListener(m.GetPos(), camera_->GetWorldDir(),
                       S_vector{m.m[1][0], m.m[1][1], m.m[1][2]});
    }
  }
  // The 3D scene is drawn before the callback's 2D overlay.
  if (g_scene_renderer) g_scene_renderer->DrawScene(*this);
  // The count already includes this call, so the first render passes 1.
  if (callback_ && (callback_mask_ & Y3DEVENT_DRAW))
    callback_(Y3DEVENT_DRAW, reinterpret_cast<uintptr_t>(this), stats_.renders);
  return Y3D_OK;
}

void Y3D_scene::Tick(int32_t dt_ms) {
  // The list may change from inside a model's note callbacks.
  std::vector<Y3D_model*> models = animated_;
  // The extra reference keeps a model alive until its turn, even if an earlier model's callback
  // drops it from the scene. A model added during the loop is first ticked by the next Tick.
  for (Y3D_model* m : models) m->AddRef();
  for (Y3D_model* m : models) {
    m->Tick(dt_ms);
    m->Release();
  }
  for (Y3D_particle* e : emitters_) e->Tick(dt_ms);
}

void Y3D_scene::AddEmitter(Y3D_particle* emitter) {
  // A second entry would tick the emitter twice per Tick and make it run at double speed.
  if (!emitter || std::find(emitters_.begin(), emitters_.end(), emitter) != emitters_.end()) return;
  emitter->AddRef();
  emitters_.push_back(emitter);
}

void Y3D_scene::AddAnimatedModel(Y3D_model* model) {
  if (!model || std::find(animated_.begin(), animated_.end(), model) != animated_.end()) return;
  model->AddRef();
  animated_.push_back(model);
}

void Y3D_scene::SetCamera(Y3D_camera* camera) {
  // Referencing first lets the active camera be set again without being destroyed on the way.
  if (camera) camera->AddRef();
  if (camera_) camera_->Release();
  camera_ = camera;
}

Y3D_sector* Y3D_scene::GetCurrentSector() const { return camera_ ? camera_->GetSector() : nullptr; }

void Y3D_scene::SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  viewport_[0] = x;
  viewport_[1] = y;
  viewport_[2] = w;
  viewport_[3] = h;
  viewport_set_ = true;
}

void Y3D_scene::GetViewport(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
  x = viewport_[0];
  y = viewport_[1];
  w = viewport_[2];
  h = viewport_[3];
}

void Y3D_scene::AddFrame(Y3D_frame* frame) {
  if (!frame || frame == this || HasFrame(frame)) return;
  frame->AddRef();
  // The size before the push is the slot the frame is about to take. RemoveFrame relies on this
  // index instead of searching the list.
  added_at_[frame] = added_.size();
  added_.push_back(frame);
  if (!frame->GetParent()) frame->LinkTo(primary_);
}

void Y3D_scene::RemoveFrame(Y3D_frame* frame) {
  if (!frame) return;
  auto it = added_at_.find(frame);
  if (it == added_at_.end()) return;
  // The parent is still read after the scene's own reference is dropped, so this temporary one
  // keeps the frame alive until the end.
  frame->AddRef();
  added_[it->second] = nullptr;
  added_at_.erase(it);
  // Compacted once the gaps outnumber the frames, so removing stays cheap.
  if (++added_gaps_ > 16 && added_gaps_ * 2 > added_.size()) {
    // Frames slide down in place, in their old order, and each index is rewritten to match. With
    // 33 slots the 17th gap triggers this (34 > 33); with 34 slots it takes the 18th.
    size_t kept = 0;
    for (Y3D_frame* f : added_)
      if (f) {
        added_at_[f] = kept;
        added_[kept++] = f;
      }
    added_.resize(kept);
    added_gaps_ = 0;
  }
  frame->Release();
  Y3D_frame* p = frame->GetParent();
  // The backdrop is covered by the sector test. A frame attached to anything else, such as a
  // visual, keeps its link.
  if (p && (p->GetType() == Y3DFRAME_SECTOR || p == secondary_ || p == this))
    frame->LinkTo(nullptr);
  frame->Release();
}

bool Y3D_scene::HasFrame(const Y3D_frame* frame) const { return added_at_.count(frame) != 0; }

void Y3D_scene::AddExtraFrame(Y3D_frame* frame) { AddOnce(extra_, frame); }

void Y3D_scene::RemoveExtraFrame(Y3D_frame* frame) { RemoveOne(extra_, frame); }

Y3D_frame* Y3D_scene::FindFrame(const char* name_pattern, uint32_t mask) {
  if (Y3D_frame* f = FindChildFrame(name_pattern, mask)) return f;
  // The camera need not hang in the tree, so it is tried separately, and only with a pattern that
  // is not empty.
  if (camera_ && (Y3DKindMask(Y3DFRAME_CAMERA) & mask) && name_pattern && *name_pattern &&
      camera_->NameMatches(name_pattern))
    return camera_;
  return nullptr;
}

Y3D_sector* Y3D_scene::FindSector(const S_vector& point) { return sectors_.Find(primary_, point); }

void Y3D_scene::SetFrameSector(Y3D_frame* frame, const S_vector& point) {
  if (!frame || frame == this || frame->GetType() == Y3DFRAME_SECTOR || frame == secondary_) return;
  Y3D_frame* parent = frame->GetParent();
  bool movable =
      !parent || parent->GetType() == Y3DFRAME_SECTOR || parent == secondary_ || parent == this;
  if (!movable) return;
  Y3D_sector* s = FindSector(point);
  // Relinking is skipped when the sector is unchanged, the usual case for a frame moving within
  // one sector.
  if (s != parent) frame->LinkTo(s, 1);
}

void Y3D_scene::UpdateFrame(Y3D_frame* frame) {
  if (!frame) return;
  // The position must be fresh, or the frame would be filed by where it was before it moved.
  frame->Update();
  SetFrameSector(frame, frame->GetWorldPos());
}

void Y3D_scene::RayWalk(Y3D_frame* f, const S_vector& from, const S_vector& dir, float len,
                        Y3D_frame* skip, uint32_t ray_flags, S_y3d_ray_hit& best, bool& found) {
  // Ends the walk for the whole subtree, not just for this frame.
  if (f == skip || !f->IsOn()) return;
  if (f->GetType() == Y3DFRAME_VISUAL) {
    auto* v = static_cast<Y3D_visual*>(f);
    const Y3D_mesh* mesh = v->GetMesh() ? v->GetMesh()->GetMesh(0) : nullptr;
    bool see_through = (ray_flags & Y3DRAY_IGNORE_ALPHA) && v->IsTransparent();
    if (mesh && mesh->GetVertexCount() && !see_through) {
      const S_matrix& w = v->GetWorldMatrix();
      S_matrix wi = w;
      // The ray is taken into mesh space instead of every vertex into world space. A matrix
      // without an inverse, such as one with a zero scale, rules out this mesh, but its children
      // are still walked.
      if (wi.Invert()) {
        const S_vector o = from * wi;
        const S_vector d = dir.RotateByMatrix(wi);
        // Hits are measured as a fraction of the ray, which the change of space leaves unchanged,
        // so meshes of different scale compare directly. With a ray of length 50 and a best hit at
        // 20, only hits up to 0.4 still count.
        const float tmax = found ? best.distance / len : 1.0f;
        const S_y3d_box& b = mesh->Bounds();
        if (y3d_internal::RayBox(o, d, b.min, b.max, tmax)) {
          const auto& verts = mesh->Vertices();
          float best_t = tmax;
          S_vector best_n(0, 0, 0);
          bool hit_here = false;
          for (uint32_t g = 0; g < mesh->GetFaceGroupCount(); ++g) {
            uint32_t n = 0;
            const uint16_t* faces =
                static_cast<const Y3D_face_group*>(mesh->GetFaceGroup(g))->GetFaces(&n);
            for (uint32_t i = 0; i < n; ++i) {
              const uint16_t ia = faces[i * 3], ib = faces[i * 3 + 1], ic = faces[i * 3 + 2];
              // Faces pointing past the vertex list are skipped rather than read out of range.
              if (ia >= verts.size() || ib >= verts.size() || ic >= verts.size()) continue;
              float t;
              const S_vector& a = verts[ia].pos;
              const S_vector& bb = verts[ib].pos;
              const S_vector& c = verts[ic].pos;
              // On equal distance the later triangle wins.
              if (y3d_internal::RayTriangle(o, d, a, bb, c, t) && t <= best_t) {
                best_t = t;
                best_n = (bb - a).Cross(c - a);
                hit_here = true;
              }
            }
          }
          if (hit_here) {
            // Normals go to world space through the inverse transpose.
            S_vector n(best_n.x * wi.m[0][0] + best_n.y * wi.m[0][1] + best_n.z * wi.m[0][2],
                       best_n.x * wi.m[1][0] + best_n.y * wi.m[1][1] + best_n.z * wi.m[1][2],
                       best_n.x * wi.m[2][0] + best_n.y * wi.m[2][1] + best_n.z * wi.m[2][2]);
            n.Normalize();
            // Triangles can be hit from behind, so the normal is turned to face against the ray.
            if (n.Dot(dir) > 0.0f) n = -n;
            found = true;
            best.frame = f;
            best.distance = best_t * len;
            best.point = from + dir * best_t;
            best.normal = n;
          }
        }
      }
    }
  }
  for (Y3D_frame* c : f->Children()) RayWalk(c, from, dir, len, skip, ray_flags, best, found);
}

bool Y3D_scene::RayTest(const S_vector& from, const S_vector& dir, Y3D_frame* frame,
                        uint32_t ray_flags, S_y3d_ray_hit* hit) {
  const float len = std::sqrt(dir.LengthSquared());
  // The negated test rejects a zero length and NaN alike; len is a divisor in RayWalk.
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  S_y3d_ray_hit best;
  bool found = false;
  if (frame && !(ray_flags & Y3DRAY_SKIP_FRAME)) {
    // Only the frame's subtree (an ancestor switched off does not matter).
    RayWalk(frame, from, dir, len, nullptr, ray_flags, best, found);
  } else {
    // With the skip flag but no frame, nothing is left out and the whole scene is tested.
    RayWalk(this, from, dir, len, (ray_flags & Y3DRAY_SKIP_FRAME) ? frame : nullptr, ray_flags,
            best, found);
  }
  // The caller's hit is written only on success and may be null when just the answer matters.
  if (found && hit) *hit = best;
  return found;
}

void Y3D_scene::ResetWeather() { weather_.clear(); }

void Y3D_scene::SetWeatherParam(uint32_t id, Y3D_arg value) { weather_[id] = value.Bits(); }

uintptr_t Y3D_scene::GetWeatherParam(uint32_t id) const {
  // Looked up with find, since indexing the map would create an entry for each id asked about.
  auto it = weather_.find(id);
  return it == weather_.end() ? 0 : it->second;
}

float Y3D_scene::GetLightLevelAt(const S_vector& point, Y3D_sector*, uint32_t, Y3D_visual*) {
  float sum = ambient;
  // Every light alive, counted when it hangs in this scene.
  for (Y3D_light* l : Y3D_light::All()) {
    // The list of lights is shared by all scenes, so each light is climbed to its topmost frame;
    // loose lights and those of other scenes drop out.
    const Y3D_frame* top = l;
    while (top->GetParent()) top = top->GetParent();
    if (top == this) sum += l->StrengthAt(point);
  }
  // An ambient of 0.2 with two lights giving 0.5 and 0.6 sums to 1.3 and answers 1.
  return std::clamp(sum, 0.0f, 1.0f);
}
