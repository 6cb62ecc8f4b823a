#include "platform/scene_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/occlusion_buffer.h"
#include "platform/prefetch.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Portal chains end here: a view seen through more portals than this is not
// looked into, and a frame looks through at most this many portals in all.
constexpr int kMaxPortalDepth = 16;
constexpr int kMaxPortalVisits = 256;
// Metres a sector's bounding sphere grows by before it is tested: particles
// spray beyond the frames that emit them.
constexpr float kSectorMargin = 10.0f;
// The backdrop is drawn from the camera's place outward to this distance.
constexpr float kBackdropNear = 0.5f, kBackdropFar = 100000.0f;
// A second level of detail is drawn beyond this many times a visual's radius
// (times the view factor).
constexpr float kLodRadii = 40.0f;
// Occluders: solid visuals that stand at least this tall (metres; the ground
// hides little and covers much of the screen), this large (the radius of
// their box's sphere) and begin within the reach; the largest on the screen
// first, at most this many.
constexpr float kOccluderHeight = 2.0f, kOccluderRadius = 3.0f, kOccluderReach = 200.0f;
constexpr size_t kMaxOccluders = 32;
// Ground: a solid visual at most this tall (metres) and at least this many
// times as wide as tall either way (roads, pavements, lawns, markings). It
// lies under the rest, so it draws after it: what stands on it then hides
// it from the shading instead of being drawn over it.
constexpr float kGroundHeight = 0.5f, kGroundFlatness = 4.0f;
constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

using Frustum = std::vector<S_plane>;  // a point is inside when every distance is >= 0

// ---- projection and planes ----

S_matrix Projection(float fov, float aspect, float n, float f) {
  const float half = std::tan(std::clamp(fov, 0.01f, 3.1f) * 0.5f);
  const float sx = 1.0f / half;
  const float sy = sx * (aspect > 0.0f ? aspect : 4.0f / 3.0f);
  S_matrix p;
  p.Zero();
  p.m[0][0] = sx;
  p.m[1][1] = sy;
  p.m[2][2] = (f + n) / (f - n);
  p.m[2][3] = 1.0f;
  p.m[3][2] = -2.0f * f * n / (f - n);
  return p;
}

// The six planes of a row-vector world-to-clip matrix, facing inward.
Frustum PlanesOf(const S_matrix& m) {
  auto column = [&m](int c) {
    return std::array<float, 4>{m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]};
  };
  const auto x = column(0), y = column(1), z = column(2), w = column(3);
  Frustum out;
  auto add = [&out](const std::array<float, 4>& a, const std::array<float, 4>& b, float sign) {
    S_plane p(S_vector(a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2]),
              a[3] + sign * b[3]);
    const float len = std::sqrt(p.normal.LengthSquared());
    if (len > 0.0f) {
      p.normal = p.normal / len;
      p.d /= len;
    }
    out.push_back(p);
  };
  add(w, x, 1.0f);
  add(w, x, -1.0f);
  add(w, y, 1.0f);
  add(w, y, -1.0f);
  add(w, z, 1.0f);
  add(w, z, -1.0f);
  return out;
}

bool SphereInside(const Frustum& f, const S_vector& centre, float radius) {
  for (const S_plane& p : f)
    if (p.Distance(centre) < -radius) return false;
  return true;
}

// Sutherland-Hodgman: the part of a convex polygon on the inner side of every plane.
std::vector<S_vector> Clip(std::vector<S_vector> poly, const Frustum& f) {
  for (const S_plane& p : f) {
    if (poly.size() < 3) break;
    std::vector<S_vector> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const S_vector& a = poly[i];
      const S_vector& b = poly[(i + 1) % poly.size()];
      const float da = p.Distance(a), db = p.Distance(b);
      if (da >= 0.0f) out.push_back(a);
      if ((da >= 0.0f) != (db >= 0.0f)) out.push_back(a + (b - a) * (da / (da - db)));
    }
    poly.swap(out);
  }
  return poly;
}

// The view through a portal: planes from the eye along each edge of the
// visible part of the portal, with the near and far planes of the view
// looked through.
Frustum ThroughPortal(const Frustum& from, const std::vector<S_vector>& poly, const S_vector& eye) {
  Frustum out;
  S_vector centre(0, 0, 0);
  for (const S_vector& p : poly) centre += p;
  centre = centre / static_cast<float>(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) {
    const S_vector a = poly[i] - eye, b = poly[(i + 1) % poly.size()] - eye;
    S_vector n = a.Cross(b);
    const float len = std::sqrt(n.LengthSquared());
    if (!(len > 1e-12f)) continue;
    n = n / len;
    S_plane plane = S_plane::FromPointNormal(eye, n);
    if (plane.Distance(centre) < 0.0f) plane = S_plane(-n, -plane.d);
    out.push_back(plane);
  }
  for (size_t i = 4; i < from.size() && i < 6; ++i) out.push_back(from[i]);
  return out;
}

// Whether a point seen along the polygon's normal falls inside the convex polygon.
bool Within(const std::vector<S_vector>& poly, const S_vector& normal, const S_vector& p) {
  int sign = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const S_vector& a = poly[i];
    const S_vector& b = poly[(i + 1) % poly.size()];
    const float side = (b - a).Cross(p - a).Dot(normal);
    const int s = side > 0.0f ? 1 : side < 0.0f ? -1 : 0;
    if (s == 0) continue;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return true;
}

// ---- colours ----

uint32_t Channel(float v) {
  // Rounds half up: the value is never negative.
  return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

uint32_t PackRgba(const S_vector& rgb, float a) {
  return Channel(rgb.x) | (Channel(rgb.y) << 8) | (Channel(rgb.z) << 16) | (Channel(a) << 24);
}

S_vector ColourOf(uint32_t argb) {
  return S_vector(static_cast<float>((argb >> 16) & 255) / 255.0f,
                  static_cast<float>((argb >> 8) & 255) / 255.0f,
                  static_cast<float>(argb & 255) / 255.0f);
}

float AlphaOf(uint32_t argb) { return static_cast<float>(argb >> 24) / 255.0f; }

S_vector Mul(const S_vector& a, const S_vector& b) {
  return S_vector(a.x * b.x, a.y * b.y, a.z * b.z);
}

// ---- lights ----

struct S_lit {
  const Y3D_light* light;
  uint32_t type;
  S_vector colour;    // colour times power
  S_vector pos, dir;  // world; dir is where the light travels
  float near_range, far_range;
  float cos_inner, cos_outer;
  std::vector<const Y3D_sector*> sectors;  // lights only these (none: everywhere)
};

// Light arriving at a point with a normal (both world).
S_vector LightAt(const std::vector<const S_lit*>& lights, const S_vector& p, const S_vector& n) {
  S_vector sum(0, 0, 0);
  for (const S_lit* l : lights) {
    float f = 1.0f;
    S_vector to_light;
    switch (l->type) {
      case 4: sum += l->colour; continue;
      case 3: to_light = -l->dir; break;
      default: {
        to_light = l->pos - p;
        const float d = std::sqrt(to_light.LengthSquared());
        if (d >= l->far_range) continue;
        if (d > l->near_range && l->far_range > l->near_range)
          f = (l->far_range - d) / (l->far_range - l->near_range);
        if (d > 0.0f) to_light = to_light / d;
        if (l->type == 2) {
          const float c = -to_light.Dot(l->dir);
          if (c <= l->cos_outer) continue;
          if (c < l->cos_inner && l->cos_inner > l->cos_outer)
            f *= (c - l->cos_outer) / (l->cos_inner - l->cos_outer);
        }
        break;
      }
    }
    const float lambert = n.Dot(to_light);
    if (lambert > 0.0f) sum += l->colour * (lambert * f);
  }
  return sum;
}

// ---- gathering ----

struct S_portal_link {
  const S_y3d_portal* portal;
  Y3D_sector* owner;  // the polygon is in its space
  Y3D_sector* other;
};

struct S_item {  // a transparent visual or an emitter, drawn far to near
  Y3D_frame* frame;
  float distance;
};

class ViewBuilder {
public:
  ViewBuilder(Y3D_scene& scene, const S_view_settings& settings, S_scene_view& out)
      : scene_(scene), settings_(settings), out_(out) {}

  void Build() {
    Y3D_camera* camera = scene_.GetCamera();
    if (!camera) return;
    out_.has_camera = true;
    Camera(*camera);
    GatherLights();
    FindPortals();
    // The backdrop first, from where the camera stands.
    backdrop_ = true;
    DrawRegion(scene_.GetBackdropSector(), {PlanesOf(out_.backdrop_view_proj)}, out_.backdrop);
    backdrop_ = false;
    // Then the sectors seen from the camera's: what the views hold is listed
    // first, so that the nearest solid visuals among it can hide the rest.
    Y3D_sector* start = RegionOf(CameraSector(*camera));
    std::vector<Y3D_sector*> path;
    int visits = 0;
    Visit(start, frustum_, path, visits);
    listing_ = true;
    for (Y3D_sector* region : region_order_) {
      out_.sectors.push_back(region);
      DrawRegion(region, frusta_[region], out_.opaque);
    }
    // Frames kept out of the sectors, and anything else hanging in the scene.
    for (Y3D_frame* c : scene_.Children())
      if (c != scene_.GetPrimarySector() && c != scene_.GetBackdropSector())
        Walk(c, {frustum_}, out_.opaque);
    listing_ = false;
    Occlude();
    Transparent();
  }

private:
  void Camera(Y3D_camera& camera) {
    const S_matrix& w = camera.GetWorldMatrix();
    out_.eye = w.GetPos();
    out_.forward = w.GetRow(2);
    out_.forward.Normalize();
    right_ = w.GetRow(0);
    right_.Normalize();
    up_ = w.GetRow(1);
    up_.Normalize();
    float n = camera.range_near, f = camera.range_far;
    if (!(n > 0.0f)) n = 0.05f;
    if (!(f > n)) f = n * 1000.0f;
    out_.near_range = n;
    out_.far_range = f;
    const S_matrix view = w.Inverse();
    out_.view_proj = view * Projection(camera.fov, camera.aspect, n, f);
    S_matrix turn = view;
    turn.SetPos(S_vector(0, 0, 0));
    out_.backdrop_view_proj =
        turn * Projection(camera.fov, camera.aspect, kBackdropNear, kBackdropFar);
    frustum_ = PlanesOf(out_.view_proj);
    out_.linear_depth = settings_.linear_depth;
    out_.back_color = scene_.back_color;
    if (scene_.fog_end > scene_.fog_start) {
      out_.fog_start = scene_.fog_start;
      out_.fog_end = scene_.fog_end;
    }
    if (scene_.HasViewport()) {
      scene_.GetViewport(out_.viewport[0], out_.viewport[1], out_.viewport[2], out_.viewport[3]);
    } else {
      out_.viewport[2] = settings_.screen_width;
      out_.viewport[3] = settings_.screen_height;
    }
  }

  Y3D_sector* CameraSector(Y3D_camera& camera) {
    Y3D_sector* s = camera.GetSector();
    const Y3D_frame* top = s;
    while (top && top->GetParent()) top = top->GetParent();
    if (s && top == &scene_) return s;
    return scene_.FindSector(out_.eye);
  }

  void GatherLights() {
    for (Y3D_light* l : Y3D_light::All()) {
      bool on = true;
      const Y3D_frame* top = l;
      for (const Y3D_frame* f = l; f; f = f->GetParent()) {
        on = on && f->IsOn();
        top = f;
      }
      if (!on || top != &scene_) continue;
      S_lit lit;
      lit.light = l;
      lit.type = l->light_type;
      lit.colour = l->color * l->power;
      const S_matrix& w = l->GetWorldMatrix();
      lit.pos = w.GetPos();
      lit.dir = l->light_type == 2 ? w.GetRow(2) : l->dir;
      lit.dir.Normalize();
      lit.near_range = l->range_near;
      lit.far_range = l->range_far;
      lit.cos_inner = std::cos(l->cone_inner * 0.5f);
      lit.cos_outer = std::cos(l->cone_outer * 0.5f);
      for (Y3D_sector* s : l->GetSectors()) lit.sectors.push_back(s);
      lights_.push_back(std::move(lit));
    }
    out_.lights = static_cast<uint32_t>(lights_.size());
  }

  // Every portal below the primary sector, listed at the regions on both of
  // its sides. A sector with portals of its own is a room: a region drawn
  // only when the camera is in it or sees it through a portal.
  void FindPortals() {
    std::vector<Y3D_sector*> owners;
    std::vector<Y3D_frame*> stack = {scene_.GetPrimarySector()};
    while (!stack.empty()) {
      Y3D_frame* f = stack.back();
      stack.pop_back();
      if (f->GetType() == Y3DFRAME_SECTOR && !static_cast<Y3D_sector*>(f)->GetPortals().empty()) {
        owners.push_back(static_cast<Y3D_sector*>(f));
        closed_.insert(owners.back());
      }
      // Only sectors have portals: a subtree without one is passed.
      for (Y3D_frame* c : f->Children())
        if (c->SectorsBelow()) stack.push_back(c);
    }
    for (Y3D_sector* s : owners)
      for (const S_y3d_portal& p : s->GetPortals()) {
        Y3D_frame* to = p.to.Get();
        if (!to || to->GetType() != Y3DFRAME_SECTOR) continue;
        Y3D_sector* here = RegionOf(s);
        Y3D_sector* there = RegionOf(static_cast<Y3D_sector*>(to));
        if (here == there) continue;
        links_[here].push_back(S_portal_link{&p, s, there});
        links_[there].push_back(S_portal_link{&p, s, here});
      }
  }

  // A sector without portals belongs to the region of the sector around it.
  Y3D_sector* RegionOf(Y3D_sector* s) {
    for (Y3D_frame* f = s; f; f = f->GetParent())
      if (f->GetType() == Y3DFRAME_SECTOR &&
          (closed_.count(static_cast<Y3D_sector*>(f)) || static_cast<Y3D_sector*>(f)->IsPrimary()))
        return static_cast<Y3D_sector*>(f);
    return scene_.GetPrimarySector();
  }

  void Visit(Y3D_sector* region, const Frustum& view, std::vector<Y3D_sector*>& path, int& visits) {
    if (!frusta_.count(region)) region_order_.push_back(region);
    frusta_[region].push_back(view);
    if (static_cast<int>(path.size()) >= kMaxPortalDepth) return;
    path.push_back(region);
    // Portals of the sectors of this region (their own and those leading here).
    for (const S_portal_link& link : links_[region]) {
      Y3D_sector* next = link.other;
      if (std::find(path.begin(), path.end(), next) != path.end()) continue;
      if (++visits > kMaxPortalVisits) break;
      const S_matrix& w = link.owner->GetWorldMatrix();
      std::vector<S_vector> poly;
      for (const S_vector& p : link.portal->points) poly.push_back(p * w);
      // Standing in the portal: look on through the whole view.
      const S_vector e1 = poly[1] - poly[0], e2 = poly[2] - poly[0];
      S_vector n = e1.Cross(e2);
      n.Normalize();
      if (std::fabs(n.Dot(out_.eye - poly[0])) <= out_.near_range * 2.0f &&
          Within(poly, n, out_.eye)) {
        Visit(next, view, path, visits);
        continue;
      }
      const std::vector<S_vector> seen = Clip(poly, view);
      if (seen.size() < 3) continue;
      Visit(next, ThroughPortal(view, seen, out_.eye), path, visits);
    }
    path.pop_back();
  }

  void DrawRegion(Y3D_sector* region, const std::vector<Frustum>& views, S_view_pass& pass) {
    if (!region->IsOn()) return;
    for (Y3D_frame* c : region->Children()) Walk(c, views, pass);
  }

  void Walk(Y3D_frame* f, const std::vector<Frustum>& views, S_view_pass& pass) {
    if (!f->IsOn()) return;
    switch (f->GetType()) {
      case Y3DFRAME_SECTOR:
        // A sector with portals is a region of its own, drawn when it is seen.
        if (!backdrop_ && closed_.count(static_cast<Y3D_sector*>(f))) return;
        // A sector out of sight is passed whole, with all that hangs in it.
        if (!backdrop_ && settings_.culling && !static_cast<Y3D_sector*>(f)->IsPrimary() &&
            !SectorSeen(f, views)) {
          ++out_.culled_sectors;
          return;
        }
        break;
      case Y3DFRAME_VISUAL: Visual(static_cast<Y3D_visual*>(f), views, pass); break;
      case Y3DFRAME_PARTICLE:
        if (listing_)
          listed_.push_back(S_listed{f, &pass, {}, 0, views});
        else
          Emitter(static_cast<Y3D_particle*>(f), views);
        break;
      default: break;
    }
    // A visual's kind, its mesh object and mesh lie in three places that
    // the walk would wait for one after another: the children ahead are
    // asked for in stages, each reading only what the one before brought.
    const std::vector<Y3D_frame*>& children = f->Children();
    const size_t n = children.size();
    for (size_t i = 0; i < n; ++i) {
      if (i + 8 < n) PrefetchBytes(children[i + 8], kFrameHotBytes);
      if (i + 4 < n && children[i + 4]->GetType() == Y3DFRAME_VISUAL)
        PrefetchLine(static_cast<const char*>(
            static_cast<const Y3D_visual*>(children[i + 4])->KindAndMeshField()));
      if (i + 2 < n && children[i + 2]->GetType() == Y3DFRAME_VISUAL)
        PrefetchObject(static_cast<const Y3D_visual*>(children[i + 2])->GetMesh());
      if (i + 1 < n && children[i + 1]->GetType() == Y3DFRAME_VISUAL)
        if (const Y3D_mesh_object* mo = static_cast<const Y3D_visual*>(children[i + 1])->GetMesh())
          PrefetchObject(mo->GetMesh(0));
      Walk(children[i], views, pass);
    }
  }

  // A light listed in sectors lights what lies in them, up to the first
  // sector with portals (a room of its own) on the way.
  bool LightReaches(const S_lit& l, const Y3D_frame* visual) const {
    if (l.sectors.empty()) return true;
    for (const Y3D_frame* f = visual; f; f = f->GetParent()) {
      if (f->GetType() != Y3DFRAME_SECTOR) continue;
      if (std::find(l.sectors.begin(), l.sectors.end(), f) != l.sectors.end()) return true;
      if (closed_.count(static_cast<const Y3D_sector*>(f))) return false;
    }
    return false;
  }

  // The sphere round all that hangs in the sector, refreshed where
  // something in it moved, with room for emitters and lights, which have no
  // box of their own.
  static bool SectorSeen(Y3D_frame* sector, const std::vector<Frustum>& views) {
    sector->UpdateHRBoundVol();
    if (!(sector->hr_sphere.radius > 0.0f)) return true;  // nothing with a box: not judged
    const S_matrix& w = sector->GetWorldMatrix();
    const S_vector centre = sector->hr_sphere.centre * w;
    const S_vector scale = w.GetScale();
    const float radius =
        sector->hr_sphere.radius * std::max({scale.x, scale.y, scale.z}) + kSectorMargin;
    return Seen(views, centre, radius);
  }

  static bool Seen(const std::vector<Frustum>& views, const S_vector& centre, float radius) {
    for (const Frustum& v : views)
      if (SphereInside(v, centre, radius)) return true;
    return false;
  }

  void Visual(Y3D_visual* v, const std::vector<Frustum>& views, S_view_pass& pass) {
    const uint32_t type = v->GetVisualType();
    if (type == Y3DVISUAL_PROJECTOR || type == Y3DVISUAL_LENSFLARE) return;
    Y3D_mesh_object* mo = v->GetMesh();
    if (!mo || !mo->GetMesh(0) || !mo->GetMesh(0)->GetVertexCount()) return;
    const S_matrix& w = v->GetWorldMatrix();
    const S_y3d_box box = mo->Bounds();
    const S_vector centre = ((box.min + box.max) * 0.5f) * w;
    const S_vector scale = w.GetScale();
    const float radius = std::sqrt((box.max - box.min).LengthSquared()) * 0.5f *
                         std::max({scale.x, scale.y, scale.z});
    if (settings_.culling && !Seen(views, centre, radius)) {
      ++out_.culled;
      return;
    }
    if (listing_) {
      listed_.push_back(S_listed{v, &pass, centre, radius, {}});
      return;
    }
    Accept(v, pass, centre);
  }

  void Accept(Y3D_visual* v, S_view_pass& pass, const S_vector& centre) {
    Y3D_mesh_object* mo = v->GetMesh();
    ++out_.visuals;
    out_.drawn.push_back(v);
    if (backdrop_) {
      Emit(v, pass, kAllGroups);
      return;
    }
    // A see-through visual draws whole after the solid scene; a solid one
    // draws its see-through groups then.
    const bool faded = v->GetAlpha() < 1.0f;
    if (!faded) Emit(v, pass, kSolidGroups);
    if (faded || HasBlended(*mo))
      transparent_.push_back(S_item{v, std::sqrt((centre - out_.eye).LengthSquared())});
  }

  bool Blended(const Y3D_material* m) const {
    if (!m) return false;
    if (m->IsTransparent() || (m->flags & (Y3DMAT_ADDITIVE | Y3DMAT_ALPHA_BLEND))) return true;
    const Y3D_texture* t = m->GetTextureRef();
    if (!t) return false;
    return settings_.texture_has_alpha ? settings_.texture_has_alpha(t) : t->HasAlpha();
  }

  bool HasBlended(const Y3D_mesh_object& mo) const {
    const Y3D_mesh* m = mo.GetMesh(0);
    for (uint32_t g = 0; g < m->GetFaceGroupCount(); ++g)
      if (Blended(m->GetFaceGroup(g)->GetMaterial(0))) return true;
    return false;
  }

  // The second level of detail far away.
  bool FarLevel(const Y3D_mesh_object& mo, const S_matrix& w) const {
    const Y3D_mesh* second = mo.GetMesh(1);
    if (!second || !second->GetVertexCount()) return false;
    const S_y3d_box b = mo.Bounds();
    const S_vector c = ((b.min + b.max) * 0.5f) * w;
    const float r = std::sqrt((b.max - b.min).LengthSquared()) * 0.5f * w.GetUScale();
    const float d = std::sqrt((c - out_.eye).LengthSquared());
    return d > kLodRadii * r * std::max(settings_.lod_factor, 0.01f);
  }

  // Visuals whose mesh stays as its box says (no morphing, no turning to the
  // camera) may hide others and be hidden.
  static bool Rigid(const Y3D_visual& v) {
    const uint32_t type = v.GetVisualType();
    return type == Y3DVISUAL_OBJECT || type == Y3DVISUAL_LIGHTMAP;
  }

  // The listed visuals and emitters, in their order, but for the visuals
  // that the nearest large solid ones hide.
  void Occlude() {
    OcclusionBuffer& buffer = occlusion_;
    buffer.Reset(out_.view_proj, out_.viewport[2], out_.viewport[3]);
    if (settings_.culling && settings_.occlusion) {
      std::vector<std::pair<float, const S_listed*>>& nearest = occluders_;
      nearest.clear();
      for (const S_listed& l : listed_) {
        if (l.frame->GetType() != Y3DFRAME_VISUAL) continue;
        auto* v = static_cast<Y3D_visual*>(l.frame);
        if (!Rigid(*v) || l.radius < kOccluderRadius || v->GetAlpha() < 1.0f ||
            HasBlended(*v->GetMesh()))
          continue;
        const S_y3d_box b = v->GetMesh()->Bounds();
        const S_matrix& w = v->GetWorldMatrix();
        float low = 1e30f, high = -1e30f;
        for (int k = 0; k < 8; ++k) {
          const float y = (S_vector(k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y,
                                    k & 4 ? b.max.z : b.min.z) *
                           w)
                              .y;
          low = std::min(low, y);
          high = std::max(high, y);
        }
        if (high - low < kOccluderHeight) continue;
        const float d = std::sqrt((l.centre - out_.eye).LengthSquared());
        if (d - l.radius > kOccluderReach) continue;
        // Larger on the screen first: the radius over the distance, turned
        // round so that the sort runs small to large.
        nearest.emplace_back(-l.radius / std::max(d, 0.1f), &l);
      }
      const size_t n = std::min(nearest.size(), kMaxOccluders);
      std::partial_sort(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(n),
                        nearest.end(),
                        [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t i = 0; i < n; ++i)
        AddOccluder(*static_cast<Y3D_visual*>(nearest[i].second->frame));
      out_.occluders = buffer.Triangles() ? static_cast<uint32_t>(n) : 0;
    }
    for (const S_listed& l : listed_) {
      if (l.frame->GetType() == Y3DFRAME_PARTICLE) {
        Emitter(static_cast<Y3D_particle*>(l.frame), l.views);
        continue;
      }
      auto* v = static_cast<Y3D_visual*>(l.frame);
      if (!buffer.Empty() && Rigid(*v)) {
        const S_matrix& w = v->GetWorldMatrix();
        const S_y3d_box b = v->GetMesh()->Bounds();
        S_vector corners[8];
        for (int k = 0; k < 8; ++k)
          corners[k] = S_vector(k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y,
                                k & 4 ? b.max.z : b.min.z) *
                       w;
        if (buffer.Hidden(corners)) {
          ++out_.occluded;
          continue;
        }
      }
      Accept(v, *l.pass, l.centre);
    }
    listed_.clear();
  }

  // The triangles of a solid visual as it is drawn, into the occlusion
  // buffer; one-sided faces only where they face the eye.
  void AddOccluder(Y3D_visual& v) {
    const Y3D_mesh_object& mo = *v.GetMesh();
    const S_matrix& w = v.GetWorldMatrix();
    const Y3D_mesh* mesh = mo.GetMesh(FarLevel(mo, w) ? 1 : 0);
    const std::vector<S_y3d_vertex>& verts = mesh->Vertices();
    std::vector<S_vector>& pos = pos_;
    pos.resize(verts.size());
    for (size_t i = 0; i < verts.size(); ++i) pos[i] = verts[i].pos * w;
    for (uint32_t g = 0; g < mesh->GetFaceGroupCount(); ++g) {
      const Y3D_face_group* group = mesh->GetFaceGroup(g);
      const Y3D_material* m = group->GetMaterial(0);
      const bool two_sided = m && (m->flags & Y3DMAT_TWO_SIDED);
      uint32_t faces = 0;
      const uint16_t* idx = group->GetFaces(&faces);
      for (uint32_t f = 0; f < faces; ++f) {
        const uint16_t* tri = idx + static_cast<size_t>(f) * 3;
        if (tri[0] >= pos.size() || tri[1] >= pos.size() || tri[2] >= pos.size()) continue;
        occlusion_.AddTriangle(pos[tri[0]], pos[tri[1]], pos[tri[2]], !two_sided);
      }
    }
  }

  // The visual's triangles into the pass, lit and placed in world space.
  enum E_groups { kAllGroups, kSolidGroups, kBlendedGroups };

  void Emit(Y3D_visual* v, S_view_pass& pass, E_groups which) {
    Y3D_mesh_object* mo = v->GetMesh();
    const S_matrix& w = v->GetWorldMatrix();
    const bool far_level = FarLevel(*mo, w);
    const Y3D_mesh* mesh = mo->GetMesh(far_level ? 1 : 0);
    // Solid triangles draw near to far within their batch, so that the depth
    // test spares the shading of what nearer ones hide.
    const S_y3d_box bounds = mo->Bounds();
    const float distance =
        std::sqrt(((((bounds.min + bounds.max) * 0.5f) * w) - out_.eye).LengthSquared());
    ground_ = IsGround(bounds, w);
    const std::vector<S_y3d_vertex>& verts = mesh->Vertices();
    // Morph targets move level 0's vertices.
    std::vector<S_vector>& moved = moved_;
    moved.clear();
    if (!far_level && v->GetVisualType() == Y3DVISUAL_MORPH) {
      const auto* morph = static_cast<const Y3D_morph*>(v);
      moved.reserve(verts.size());
      for (const S_y3d_vertex& x : verts) moved.push_back(x.pos);
      for (uint32_t c = 0; c < morph->GetChannelCount(); ++c)
        for (uint32_t t = 0; t < morph->GetTargetCount(); ++t) {
          const float weight = morph->GetWeight(c, t);
          if (weight == 0.0f) continue;
          for (const S_y3d_morph_move& m : morph->GetTargetMoves(c, t))
            if (m.vertex < moved.size()) moved[m.vertex] += m.offset * weight;
        }
    }
    const std::vector<uint32_t>& colours = mesh->Colors();
    const std::vector<S_vector2>& uv2 = mesh->LightmapUVs();
    const bool has_colours = colours.size() == verts.size();
    const bool has_uv2 = uv2.size() == verts.size();
    const S_y3d_lightmap* lightmap =
        v->GetVisualType() == Y3DVISUAL_LIGHTMAP ? v->GetLightmap() : nullptr;
    std::vector<const S_lit*>& lights = reaching_;
    lights.clear();
    for (const S_lit& l : lights_)
      if (LightReaches(l, v)) lights.push_back(&l);
    const S_vector ambient(scene_.ambient, scene_.ambient, scene_.ambient);
    const float level = v->GetLightLevel();
    const S_vector2 offset0 = mo->tex_offset[0], offset1 = mo->tex_offset[1];
    const float seconds = static_cast<float>(settings_.time_ms % 3600000u) / 1000.0f;
    // World positions, made once for every group (normals only for lighting).
    std::vector<S_vector>& pos = pos_;
    pos.resize(verts.size());
    for (size_t i = 0; i < verts.size(); ++i)
      pos[i] = (moved.empty() ? verts[i].pos : moved[i]) * w;
    std::vector<S_vector>& lit = lit_;
    lit.resize(verts.size());
    bool lit_made = false;
    std::vector<uint32_t>& remap = remap_;
    for (uint32_t g = 0; g < mesh->GetFaceGroupCount(); ++g) {
      const Y3D_face_group* group = mesh->GetFaceGroup(g);
      const Y3D_material* m = group->GetMaterial(0);
      if ((which == kSolidGroups && Blended(m)) || (which == kBlendedGroups && !Blended(m)))
        continue;
      uint32_t faces = 0;
      const uint16_t* idx = group->GetFaces(&faces);
      if (!faces) continue;
      S_view_key key;
      key.texture = m ? m->GetTextureRef() : nullptr;
      key.two_sided = m && (m->flags & Y3DMAT_TWO_SIDED);
      if (m && (m->flags & Y3DMAT_ADDITIVE))
        key.blend = E_view_blend::kAdditive;
      else if (&pass == &out_.transparent || Blended(m))
        key.blend = E_view_blend::kAlpha;
      key.lightmap = lightmap;
      const bool unlit = lightmap || (m && (m->flags & Y3DMAT_UNLIT));
      if (!unlit && !lit_made) {
        for (size_t i = 0; i < verts.size(); ++i) {
          S_vector n = verts[i].normal.RotateByNormMatrix(w);
          n.Normalize();
          lit[i] = ambient + LightAt(lights, pos[i], n);
        }
        lit_made = true;
      }
      const S_vector base = m ? m->color : S_vector(1, 1, 1);
      const float alpha = (m ? m->alpha : 1.0f) * v->GetAlpha();
      S_vector2 scroll(offset0.x, offset0.y);
      if (m && (m->scroll.x != 0.0f || m->scroll.y != 0.0f)) {
        scroll.x += std::fmod(m->scroll.x * seconds, 1.0f);
        scroll.y += std::fmod(m->scroll.y * seconds, 1.0f);
      }
      std::vector<uint32_t>& dst = Indices(pass, key, v);
      const size_t begin = dst.size();
      // Only the vertices the group uses, once each; a face naming a vertex
      // the mesh does not have is left out.
      remap.assign(verts.size(), kNoVertex);
      for (uint32_t f = 0; f < faces; ++f) {
        const uint16_t* tri = idx + static_cast<size_t>(f) * 3;
        if (tri[0] >= verts.size() || tri[1] >= verts.size() || tri[2] >= verts.size()) continue;
        for (int j = 0; j < 3; ++j) {
          const uint16_t k = tri[j];
          if (remap[k] == kNoVertex) {
            remap[k] = static_cast<uint32_t>(pass.vertices.size());
            const uint32_t vc = has_colours ? colours[k] : 0xFFFFFFFFu;
            S_vector rgb = Mul(ColourOf(vc), base);
            if (!unlit) rgb = Mul(rgb, lit[k]);
            rgb = rgb * level;
            const S_vector2 l2 = has_uv2 ? uv2[k] : S_vector2(verts[k].u, verts[k].v);
            pass.vertices.push_back(S_view_vertex{
                pos[k].x, pos[k].y, pos[k].z, PackRgba(rgb, AlphaOf(vc) * alpha),
                verts[k].u + scroll.x, verts[k].v + scroll.y, l2.x + offset1.x, l2.y + offset1.y});
          }
          dst.push_back(remap[k]);
        }
      }
      if (bucket_ && &pass == &out_.opaque && dst.size() > begin)
        bucket_->ranges.push_back(S_range{distance, begin, dst.size()});
    }
  }

  // Whether a box laid out by a world matrix is flat on the ground: its
  // world extents, half of them, are the box's half sides through the
  // matrix's rows.
  static bool IsGround(const S_y3d_box& b, const S_matrix& w) {
    const S_vector half = (b.max - b.min) * 0.5f;
    float extent[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis)
      extent[axis] = std::fabs(half.x * w.m[0][axis]) + std::fabs(half.y * w.m[1][axis]) +
                     std::fabs(half.z * w.m[2][axis]);
    const float height = extent[1] * 2.0f;
    return height <= kGroundHeight && extent[0] >= height * 0.5f * kGroundFlatness &&
           extent[2] >= height * 0.5f * kGroundFlatness;
  }

  // Where the triangles of a key go. The transparent pass keeps the order it
  // is given (a batch per run of equal keys); the others gather every
  // triangle of a key into one batch (Finish).
  std::vector<uint32_t>& Indices(S_view_pass& pass, const S_view_key& key, Y3D_visual* v) {
    std::shared_ptr<const S_y3d_lightmaps> data =
        key.lightmap && v ? v->GetLightmapData() : nullptr;
    bucket_ = nullptr;
    if (&pass == &out_.transparent) {
      if (pass.batches.empty() || !(pass.batches.back().key == key)) {
        S_view_batch b;
        b.key = key;
        b.lightmap_data = std::move(data);
        b.first = static_cast<uint32_t>(pass.indices.size());
        pass.batches.push_back(std::move(b));
      }
      return pass.indices;
    }
    std::vector<S_bucket>& buckets = buckets_[&pass];
    const bool ground = ground_ && &pass == &out_.opaque;
    for (S_bucket& b : buckets)
      if (b.batch.key == key && b.ground == ground) {
        bucket_ = &b;
        return b.indices;
      }
    buckets.push_back(S_bucket{});
    if (!spare_.empty()) {  // the memory of a bucket of an earlier frame
      buckets.back().indices = std::move(spare_.back());
      buckets.back().indices.clear();
      spare_.pop_back();
    }
    buckets.back().batch.key = key;
    buckets.back().ground = ground;
    buckets.back().batch.lightmap_data = std::move(data);
    bucket_ = &buckets.back();
    return buckets.back().indices;
  }

  void Finish() {
    for (auto& [pass_const, buckets] : buckets_) {
      auto* pass = const_cast<S_view_pass*>(pass_const);
      // The solid batches near to far by their nearest visual, the ground
      // after the rest: a software rasteriser shades only what passes the
      // depth test, so what hides the most goes first.
      for (S_bucket& b : buckets) {
        b.nearest = std::numeric_limits<float>::max();
        for (const S_range& r : b.ranges) b.nearest = std::min(b.nearest, r.distance);
      }
      std::stable_sort(buckets.begin(), buckets.end(), [](const S_bucket& x, const S_bucket& y) {
        return x.ground != y.ground ? y.ground : x.nearest < y.nearest;
      });
      for (S_bucket& b : buckets) {
        b.batch.first = static_cast<uint32_t>(pass->indices.size());
        b.batch.count = static_cast<uint32_t>(b.indices.size());
        size_t ranged = 0;
        for (const S_range& r : b.ranges) ranged += r.end - r.begin;
        if (ranged != b.indices.size()) {
          pass->indices.insert(pass->indices.end(), b.indices.begin(), b.indices.end());
        } else {
          std::stable_sort(
              b.ranges.begin(), b.ranges.end(),
              [](const S_range& x, const S_range& y) { return x.distance < y.distance; });
          for (const S_range& r : b.ranges)
            pass->indices.insert(pass->indices.end(),
                                 b.indices.begin() + static_cast<std::ptrdiff_t>(r.begin),
                                 b.indices.begin() + static_cast<std::ptrdiff_t>(r.end));
        }
        pass->batches.push_back(std::move(b.batch));
        spare_.push_back(std::move(b.indices));
      }
    }
    S_view_pass& t = out_.transparent;
    for (size_t i = 0; i < t.batches.size(); ++i) {
      const size_t end = i + 1 < t.batches.size() ? t.batches[i + 1].first : t.indices.size();
      t.batches[i].count = static_cast<uint32_t>(end - t.batches[i].first);
    }
    // Batches that drew nothing (every face bad, every particle faded) go.
    for (S_view_pass* pass : {&out_.backdrop, &out_.opaque, &out_.transparent})
      pass->batches.erase(std::remove_if(pass->batches.begin(), pass->batches.end(),
                                         [](const S_view_batch& b) { return b.count == 0; }),
                          pass->batches.end());
  }

  void Emitter(Y3D_particle* e, const std::vector<Frustum>& views) {
    if (backdrop_ || e->Live().empty()) return;
    // Seen when any particle is: their spread is small beside a sector.
    float nearest = -1;
    for (const S_y3d_live_particle& p : e->Live()) {
      const S_vector at = e->PositionOf(p);
      if (!Seen(views, at, e->SizeOf(p))) continue;
      const float d = std::sqrt((at - out_.eye).LengthSquared());
      nearest = nearest < 0 ? d : std::min(nearest, d);
    }
    if (nearest < 0) return;
    out_.drawn.push_back(e);
    transparent_.push_back(S_item{e, nearest});
  }

  void Particles(Y3D_particle* e, S_view_pass& pass) {
    const Y3D_mesh* shape = e->GetShape() ? e->GetShape()->GetMesh(0) : nullptr;
    const Y3D_material* m =
        shape && shape->GetFaceGroupCount() ? shape->GetFaceGroup(0)->GetMaterial(0) : nullptr;
    S_view_key key;
    key.texture = m ? m->GetTextureRef() : nullptr;
    key.sprite = true;
    key.two_sided = true;
    const bool additive =
        (e->GetParam(y3d_particle_param::kFlags) & 1) || (m && (m->flags & Y3DMAT_ADDITIVE));
    key.blend = additive ? E_view_blend::kAdditive : E_view_blend::kAlpha;
    const S_vector base = m ? m->color : S_vector(1, 1, 1);
    // Lit by the light where the emitter is, as the game's light level reads it.
    const float light = std::max(scene_.GetLightLevelAt(e->GetWorldMatrix().GetPos()), 0.2f);
    const S_vector rgb = additive || (m && (m->flags & Y3DMAT_UNLIT)) ? base : base * light;
    std::vector<std::pair<float, const S_y3d_live_particle*>> order;
    for (const S_y3d_live_particle& p : e->Live())
      order.emplace_back((e->PositionOf(p) - out_.eye).LengthSquared(), &p);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<uint32_t>& dst = Indices(pass, key, nullptr);
    for (const auto& [d, p] : order) {
      const float opacity = e->OpacityOf(*p) * (m ? m->alpha : 1.0f);
      if (!(opacity > 0.0f)) continue;
      const S_vector c = e->PositionOf(*p);
      const float h = e->SizeOf(*p) * 0.5f;
      const S_vector r = right_ * h, u = up_ * h;
      const uint32_t colour = PackRgba(rgb, opacity);
      const uint32_t base_index = static_cast<uint32_t>(pass.vertices.size());
      const S_vector corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
      const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (int k = 0; k < 4; ++k)
        pass.vertices.push_back(S_view_vertex{corners[k].x, corners[k].y, corners[k].z, colour,
                                              uv[k][0], uv[k][1], 0, 0});
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) dst.push_back(base_index + k);
      ++out_.particles;
    }
  }

  void Transparent() {
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const S_item& a, const S_item& b) { return a.distance > b.distance; });
    for (const S_item& item : transparent_) {
      if (item.frame->GetType() == Y3DFRAME_PARTICLE)
        Particles(static_cast<Y3D_particle*>(item.frame), out_.transparent);
      else
        Emit(static_cast<Y3D_visual*>(item.frame), out_.transparent,
             static_cast<Y3D_visual*>(item.frame)->GetAlpha() < 1.0f ? kAllGroups : kBlendedGroups);
    }
    Finish();
  }

  Y3D_scene& scene_;
  const S_view_settings& settings_;
  S_scene_view& out_;
  S_vector right_{1, 0, 0}, up_{0, 1, 0};
  Frustum frustum_;
  bool backdrop_ = false;
  std::vector<S_lit> lights_;
  std::unordered_map<const Y3D_sector*, std::vector<S_portal_link>> links_;
  std::unordered_set<const Y3D_sector*> closed_;
  std::map<Y3D_sector*, std::vector<Frustum>> frusta_;
  std::vector<Y3D_sector*> region_order_;
  std::vector<S_item> transparent_;
  // What the views hold, listed before the occlusion buffer is drawn: a
  // visual with its sphere, or an emitter with the views it is seen in.
  struct S_listed {
    Y3D_frame* frame;
    S_view_pass* pass;
    S_vector centre;
    float radius;
    std::vector<Frustum> views;
  };
  bool listing_ = false;
  std::vector<S_listed> listed_;
  std::vector<std::pair<float, const S_listed*>> occluders_;
  static inline thread_local OcclusionBuffer occlusion_;
  // Scratch of Emit, kept between visuals.
  // Scratch kept from frame to frame (one view is built at a time).
  static inline thread_local std::vector<S_vector> pos_, lit_, moved_;
  static inline thread_local std::vector<uint32_t> remap_;
  static inline thread_local std::vector<std::vector<uint32_t>> spare_;
  std::vector<const S_lit*> reaching_;
  // A visual's triangles within a solid bucket, and how far away it is.
  struct S_range {
    float distance;
    size_t begin, end;
  };
  struct S_bucket {
    S_view_batch batch;
    std::vector<uint32_t> indices;
    std::vector<S_range> ranges;  // the solid pass's, sorted near to far
    bool ground = false;          // the solid pass's ground, drawn after the rest
    float nearest = 0;            // the nearest visual's distance (Finish)
  };
  bool ground_ = false;  // the visual Emit is gathering lies flat on the ground
  std::map<const S_view_pass*, std::vector<S_bucket>> buckets_;
  S_bucket* bucket_ = nullptr;  // where Indices sent the last group
};

}  // namespace

void BuildSceneView(Y3D_scene& scene, const S_view_settings& settings, S_scene_view& out) {
  // The passes and lists keep their memory from one frame to the next.
  S_view_pass passes[3] = {std::move(out.backdrop), std::move(out.opaque),
                           std::move(out.transparent)};
  std::vector<const Y3D_sector*> sectors = std::move(out.sectors);
  std::vector<const Y3D_frame*> drawn = std::move(out.drawn);
  out = S_scene_view{};
  for (S_view_pass* p : {&passes[0], &passes[1], &passes[2]}) {
    p->vertices.clear();
    p->indices.clear();
    p->batches.clear();
  }
  sectors.clear();
  drawn.clear();
  out.backdrop = std::move(passes[0]);
  out.opaque = std::move(passes[1]);
  out.transparent = std::move(passes[2]);
  out.sectors = std::move(sectors);
  out.drawn = std::move(drawn);
  ViewBuilder(scene, settings, out).Build();
}

S_view_settings ViewSettingsFromDriver(int32_t screen_width, int32_t screen_height) {
  S_view_settings s;
  s.screen_width = screen_width;
  s.screen_height = screen_height;
  if (const Y3D_driver* d = Y3DPeekDriver()) {
    s.time_ms = d->GetTime();
    const float factor =
        Y3D_arg::Word(static_cast<uint32_t>(d->GetState(y3d_state::kViewFactor))).AsFloat();
    s.lod_factor = factor > 0.0f ? factor : 1.0f;
    s.linear_depth = d->GetState(y3d_state::kWBuffer) != 0;
  }
  return s;
}
