/*
 * Answers collision queries from plain lists of walls and balls, and records effects, sounds and
 * object changes for a test to inspect. In every line query the segment is an offset from the
 * start point, not an end point, and a hit is a fraction from 0 to 1 along it, with -1 for a miss.
 * The static and object queries each keep the nearest hit, and CollTestLine combines them.
 * AddBoxVisual stands apart and builds a box visual through the driver.
 */
#include "tests/support/combat_twin.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/y3d_driver.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"
#include "platform/y3d_writer.h"

namespace fixtures {

namespace {

// Where the segment crosses the wall, as a fraction of it; -1 when it does not.
float WallHit(const CombatTwin::S_wall& w, const S_vector& from, const S_vector& segment) {
  // Signed distances of both ends from an endless plane. Only a crossing from the front to the
  // back counts: 3 before and -1 behind gives 3 / 4 = 0.75. The test for equal distances avoids
  // dividing zero by zero when the segment lies in the plane.
  const float start = (from - w.point).Dot(w.normal);
  const float end = (from + segment - w.point).Dot(w.normal);
  if (start < 0.0f || end > 0.0f || start == end) return -1.0f;
  return start / (start - end);
}

// Solves |f + t * segment| = radius for the nearer root. With radius 1, a start 3 away and a
// segment of 4 straight at the centre, c = 8, a = 16, half_b = -12 and disc = 16, so t = (12 - 4)
// / 16 = 0.5. A start inside or on the ball hits at 0; a zero segment outside it misses.
float BallHit(const CombatTwin::S_ball& b, const S_vector& from, const S_vector& segment) {
  const S_vector f = from - b.centre;
  const float c = f.LengthSquared() - b.radius * b.radius;
  if (c <= 0.0f) return 0.0f;
  const float a = segment.LengthSquared();
  const float half_b = segment.Dot(f);
  const float disc = half_b * half_b - a * c;
  if (a == 0.0f || disc < 0.0f) return -1.0f;
  const float t = (-half_b - std::sqrt(disc)) / a;
  return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

}  // namespace

void CombatTwin::AddWall(S_coll_element* element, const S_vector& point, const S_vector& normal) {
  walls.push_back({element, point, normal});
}

void CombatTwin::AddBall(S_coll_volume* volume, const S_vector& centre, float radius) {
  balls.push_back({volume, centre, radius});
}

int CombatTwin::Emitted(uint32_t type) const {
  return static_cast<int>(std::count_if(emitted.begin(), emitted.end(),
                                        [type](const S_emitted& e) { return e.type == type; }));
}

S_coll_element* CombatTwin::TestLineStatic(const S_vector* from, const S_vector* segment,
                                           S_vector* out_point, S_vector* out_normal, uint32_t) {
  const S_wall* best = nullptr;
  // Any value above 1 would do, as a real hit is at most 1. On a tie the wall added first wins.
  float best_t = 2.0f;
  for (const S_wall& w : walls) {
    const float t = WallHit(w, *from, *segment);
    if (t >= 0.0f && t < best_t) {
      best_t = t;
      best = &w;
    }
  }
  if (!best) return nullptr;
  if (out_point) *out_point = *from + *segment * best_t;
  if (out_normal) *out_normal = best->normal;
  return best->element;
}

S_coll_volume* CombatTwin::TestLineObjects(const S_vector* from, const S_vector* segment,
                                           S_vector* out_point, S_vector* out_normal, uint32_t) {
  // Counts every call, including those that hit nothing.
  ++object_queries;
  const S_ball* best = nullptr;
  float best_t = 2.0f;
  for (const S_ball& b : balls) {
    // The ignored list has an effect only while honour_ignored is set; otherwise it is merely
    // recorded.
    if (honour_ignored && std::find(ignored.begin(), ignored.end(), b.volume) != ignored.end())
      continue;
    const float t = BallHit(b, *from, *segment);
    if (t >= 0.0f && t < best_t) {
      best_t = t;
      best = &b;
    }
  }
  if (!best) return nullptr;
  const S_vector point = *from + *segment * best_t;
  if (out_point) *out_point = point;
  if (out_normal) {
    S_vector n = point - best->centre;
    n.Normalize();
    *out_normal = n;
  }
  return best->volume;
}

void CombatTwin::SetIgnoredFrames(S_coll_volume** volumes, uint32_t count) {
  ignored.assign(volumes, volumes + count);
}

void CombatTwin::SetIgnoredFrame(S_coll_volume* volume) {
  ignored.clear();
  if (volume) ignored.push_back(volume);
}

// The distance is taken to the wall's stored point, not to the nearest spot on its plane. Both
// material limits are inclusive, and out is appended to, not cleared.
void CombatTwin::GatherElementsInSphere(const S_vector* centre, float radius,
                                        uint32_t material_from, uint32_t material_to,
                                        std::vector<S_coll_element*>& out) {
  for (const S_wall& w : walls) {
    const uint32_t m = w.element->Material();
    if (m >= material_from && m <= material_to && (w.point - *centre).Length() <= radius)
      out.push_back(w.element);
  }
}

void* CombatTwin::CollTestLine(const S_vector* from, const S_vector* segment, S_vector* out_point,
                               S_vector* out_normal, uint32_t, uint32_t) {
  S_vector point(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
  // A wall hit answers at once, even if a ball is nearer, and leaves object_queries unchanged. The
  // untyped result is a wall's element or a ball's volume, so the caller has to tell them apart.
  S_coll_element* element = TestLineStatic(from, segment, &point, &normal, 0);
  if (element) {
    if (out_point) *out_point = point;
    if (out_normal) *out_normal = normal;
    return element;
  }
  return TestLineObjects(from, segment, out_point, out_normal, 0);
}

void CombatTwin::InsertObject(S_coll_volume* volume) { inserted.push_back(volume); }

void CombatTwin::RemoveObject(S_coll_volume* volume) {
  removed.push_back(volume);
  // The removed list keeps the history, while inserted shows what is present now, so every entry
  // of the volume goes.
  inserted.erase(std::remove(inserted.begin(), inserted.end(), volume), inserted.end());
}

int32_t CombatTwin::Emit(uint32_t type, const S_vector* position, const S_vector* direction,
                         int32_t, Y3D_frame* parent) {
  const int32_t id = next_id_++;
  emitted.push_back({type, position ? *position : S_vector(0.0f, 0.0f, 0.0f),
                     direction ? *direction : S_vector(0.0f, 0.0f, 0.0f), parent, id});
  return id;
}

void CombatTwin::Stop(int32_t id) { stopped.push_back(id); }

bool CombatTwin::ConstructSound(Y3D_frame*, int32_t id) {
  // The id is recorded even when the sound is listed as missing and the call fails.
  sounds.push_back(id);
  return missing_sounds.count(id) == 0;
}

int32_t CombatTwin::LimbHitTest(const C_human*, const S_vector*, const S_vector*, float) {
  return limb;
}

Y3D_visual* AddBoxVisual(Y3D_driver* driver, Y3D_frame* parent, const char* name,
                         const S_vector& lo, const S_vector& hi) {
  Y3D_writer w("model");
  w.Root().BoxMesh(lo, hi, "m");
  // The box geometry is taken back out of the writer's document, so it matches what a model file
  // would hold.
  const S_y3d_node& lod = w.Doc().body[0].children[0];
  std::vector<S_y3d_vertex> verts;
  std::vector<uint16_t> idx;
  for (const S_y3d_node& n : lod.children) {
    if (n.key == "vertex") {
      // Each vertex holds eight numbers: position, normal and two texture coordinates.
      auto a = [&](int i) { return static_cast<float>(n.args[static_cast<size_t>(i)].number); };
      verts.push_back({S_vector(a(0), a(1), a(2)), S_vector(a(3), a(4), a(5)), a(6), a(7)});
    } else {
      for (const S_y3d_node& f : n.children)
        for (const S_y3d_value& v : f.args) idx.push_back(static_cast<uint16_t>(v.number));
    }
  }
  Y3D_visual* v = driver->CreateVisual(Y3DVISUAL_OBJECT);
  v->SetName(name);
  Y3D_material* material = driver->CreateMaterial();
  Y3D_face_group* g = driver->CreateFaceGroup();
  uint16_t* faces = g->AllocFaces(static_cast<uint32_t>(idx.size() / 3));
  std::copy(idx.begin(), idx.end(), faces);
  g->SetMaterial(material);
  Y3D_mesh* mesh = driver->CreateMesh();
  mesh->SetVertices(verts.data(), static_cast<uint32_t>(verts.size()));
  mesh->AddFaceGroup(g, 0);
  mesh->Build();
  Y3D_mesh_object* mo = driver->CreateMeshObject();
  mo->SetMesh(mesh, 0);
  mo->BuildMeshes();
  v->SetMeshObject(mo, 0);
  // The visual now holds the chain from mesh object to material, so the creation references can
  // go.
  for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, g, material}) o->Release();
  // With a parent the link keeps the visual alive and the returned pointer is only borrowed;
  // without one the caller owns the reference.
  if (parent) {
    v->LinkTo(parent);
    v->Release();
  }
  return v;
}

}  // namespace fixtures
