// A sweeping sphere against the static elements of the tree: triangles with
// their edges and corners, boxes, and the other solid kinds. Stored normals
// point into the solid; a sphere meets a face only from its free side.
#include <cmath>

#include "game/navigation/collision_world.h"
#include "game/navigation/tree_klz.h"

namespace {

// Box corners by their ids: 1 lo, 2 hi z, 4 hi y, 8 hi x, 16 hi x y,
// 32 hi x z, 64 hi y z, 128 hi.
S_vector BoxCorner(const S_vector& lo, const S_vector& hi, uint32_t id) {
  bool x = false, y = false, z = false;
  switch (id) {
    case 2: z = true; break;
    case 4: y = true; break;
    case 8: x = true; break;
    case 16: x = y = true; break;
    case 32: x = z = true; break;
    case 64: y = z = true; break;
    case 128: x = y = z = true; break;
    default: break;
  }
  return S_vector(x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z);
}

struct S_box_edge {
  uint8_t a, b;
  uint32_t mark;
};

// The four edges of each face (low x, high x, low y, high y, low z, high z)
// in the cycle whose winding faces out of the box, with the face's mark bit.
constexpr S_box_edge kFaceEdges[6][4] = {
    {{1, 2, 0x1}, {2, 64, 0x2}, {64, 4, 0x4}, {4, 1, 0x8}},
    {{8, 16, 0x10}, {16, 128, 0x20}, {128, 32, 0x40}, {32, 8, 0x80}},
    {{1, 8, 0x1000}, {8, 32, 0x2000}, {32, 2, 0x4000}, {2, 1, 0x8000}},
    {{4, 64, 0x100}, {64, 128, 0x200}, {128, 16, 0x400}, {16, 4, 0x800}},
    {{1, 4, 0x10000}, {4, 16, 0x20000}, {16, 8, 0x40000}, {8, 1, 0x80000}},
    {{2, 32, 0x100000}, {32, 128, 0x200000}, {128, 64, 0x400000}, {64, 2, 0x800000}},
};

// The twelve edges in the order they are tried, each with both faces' marks.
constexpr S_box_edge kBoxEdges[12] = {
    {1, 2, 0x1 | 0x8000},    {1, 4, 0x8 | 0x10000},       {1, 8, 0x1000 | 0x80000},
    {8, 16, 0x10 | 0x40000}, {8, 32, 0x80 | 0x2000},      {2, 32, 0x4000 | 0x100000},
    {2, 64, 0x2 | 0x800000}, {32, 128, 0x40 | 0x200000},  {4, 16, 0x800 | 0x20000},
    {16, 128, 0x20 | 0x400}, {128, 64, 0x200 | 0x400000}, {64, 4, 0x4 | 0x100},
};

float ElementAxis(const S_vector& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

S_vector ElementUnit(int i, float sign) {
  return S_vector(i == 0 ? sign : 0.0f, i == 1 ? sign : 0.0f, i == 2 ? sign : 0.0f);
}

// The segment from start to start + motion misses the box grown by the radius.
bool SlabMiss(const S_vector& lo, const S_vector& hi, const S_coll_sphere_query& q) {
  const S_vector e = q.start + q.motion;
  for (int i = 0; i < 3; ++i) {
    const float a = ElementAxis(q.start, i), b = ElementAxis(e, i);
    if (a < ElementAxis(lo, i) - q.radius && b < ElementAxis(lo, i) - q.radius) return true;
    if (a > ElementAxis(hi, i) + q.radius && b > ElementAxis(hi, i) + q.radius) return true;
  }
  return false;
}

// Pushed out along a face the centre overlaps: taken without comparison.
void RecordOverlap(S_coll_sphere_query& q, const S_vector& n, float dist) {
  q.contact_centre = q.start + n * (-dist - q.radius);
  q.best_sq = 0;
  q.contact_vec = n;
}

// Without motion the direction is made up; only overlaps at the start count,
// whichever way the face looks (floors included).
bool IsStill(const S_coll_sphere_query& q) { return q.motion.Dot(q.motion) < 1e-8f; }

// The sphere reaches into the low (or high) face of the axis from outside,
// its centre within the face's other two bounds: pushed out.
bool BoxFaceOverlap(const S_vector& lo, const S_vector& hi, int axis, bool low,
                    S_coll_sphere_query& q) {
  const S_vector& P = q.start;
  const S_vector N = ElementUnit(axis, low ? 1.0f : -1.0f);
  const float dist = N.Dot(P - (low ? lo : hi));
  const int j = axis == 0 ? 1 : 0;
  const int k = axis == 2 ? 1 : 2;
  if (!(-q.radius < dist && dist <= 0) || ElementAxis(P, j) < ElementAxis(lo, j) ||
      ElementAxis(P, j) > ElementAxis(hi, j) || ElementAxis(P, k) < ElementAxis(lo, k) ||
      ElementAxis(P, k) > ElementAxis(hi, k))
    return false;
  RecordOverlap(q, N, dist);
  return true;
}

// A corner reached before the best hit; with need_ahead a corner behind the
// start (b < 0, or b <= 0 with strict) is never met.
bool SweepCorner(const S_vector& k, S_coll_sphere_query& q, bool need_ahead, bool strict) {
  const S_vector w = k - q.start;
  const float b = w.Dot(q.dir);
  if (need_ahead && (strict ? b <= 0 : b < 0)) return false;
  const float disc = q.radius * q.radius - (w.Dot(w) - b * b);
  if (disc < 0) return false;
  const float t = b - std::sqrt(disc);
  if (t * t >= q.best_sq) return false;
  q.contact_centre = q.start + q.dir * t;
  q.contact_vec = k - q.contact_centre;
  q.best_sq = t * t;
  return true;
}

// Results of a sweep done in a solid's own space, carried back to the world.
void TakeBack(S_coll_sphere_query& q, const S_coll_sphere_query& local,
              const S_matrix& local_to_world) {
  q.contact_centre = local.contact_centre * local_to_world;
  q.best_sq = local.best_sq;
  q.contact_vec = local.contact_vec.RotateByMatrix(local_to_world);
}

bool SweepRect(const S_vector& lo, const S_vector& hi, S_coll_sphere_query& q) {
  if (SlabMiss(lo, hi, q)) return false;
  // Edges: at z = lo.z, x = hi.x, z = hi.z, x = lo.x.
  enum : uint32_t { kLoZ = 1, kHiX = 2, kHiZ = 4, kLoX = 8 };
  const S_vector& P = q.start;
  const S_vector& M = q.motion;
  const S_vector& D = q.dir;
  const float r = q.radius;
  uint32_t marks = 0;
  if (IsStill(q)) {
    // The side the centre is on.
    const S_vector n(0, P.y > 0 ? -1.0f : 1.0f, 0);
    const float dist = n.Dot(P);
    if (!(-r < dist && dist <= 0) || P.x < lo.x || P.x > hi.x || P.z < lo.z || P.z > hi.z)
      return false;
    RecordOverlap(q, n, dist);
    return true;
  }
  if (std::fabs(M.y) < 1e-8f) {
    if (std::fabs(P.y) >= r) return false;
    if (M.x > 0) marks |= kLoX;
    if (M.x < 0) marks |= kHiX;
    if (M.z > 0) marks |= kLoZ;
    if (M.z < 0) marks |= kHiZ;
  } else {
    // Met from either side: the face the motion runs into.
    const S_vector n(0, D.y >= 0 ? 1.0f : -1.0f, 0);
    const float dist = n.Dot(P);
    if (-r < dist && dist <= 0 && P.x >= lo.x && P.x <= hi.x && P.z >= lo.z && P.z <= hi.z) {
      RecordOverlap(q, n, dist);
      return true;
    }
    const S_vector lead = P + n * r;
    const S_vector at = lead + D * (-lead.y / D.y);
    if (at.x < lo.x) marks |= kLoX;
    if (at.x > hi.x) marks |= kHiX;
    if (at.z < lo.z) marks |= kLoZ;
    if (at.z > hi.z) marks |= kHiZ;
    const float nm = n.Dot(M);
    if (!marks && std::fabs(nm) >= 1e-8f) {
      const float u = -(dist + r) / nm;
      if (u < 0) return false;
      const S_vector x = P + M * u;
      const float sq = (x - P).LengthSquared();
      if (sq >= q.best_sq) return false;
      q.best_sq = sq;
      q.contact_centre = x;
      q.contact_vec = n;
      return true;
    }
  }
  const S_vector c1(lo.x, 0, lo.z), c2(hi.x, 0, lo.z), c4(hi.x, 0, hi.z), c8(lo.x, 0, hi.z);
  uint32_t corner = 0;
  if ((marks & kLoZ) && C_collision_world::SweepEdge(c1, c2, q, corner, 1, 2)) return true;
  if ((marks & kHiX) && C_collision_world::SweepEdge(c2, c4, q, corner, 2, 4)) return true;
  if ((marks & kHiZ) && C_collision_world::SweepEdge(c4, c8, q, corner, 4, 8)) return true;
  if ((marks & kLoX) && C_collision_world::SweepEdge(c8, c1, q, corner, 8, 1)) return true;
  switch (corner) {
    case 1: return SweepCorner(c1, q, true, true);
    case 2: return SweepCorner(c2, q, true, true);
    case 4: return SweepCorner(c4, q, true, true);
    case 8: return SweepCorner(c8, q, true, true);
    default: return false;
  }
}

}  // namespace

bool C_collision_world::SweepTriangle(S_coll_triangle* tri, S_coll_sphere_query& q) {
  const uint32_t mode = (tri->flags & kCollElementReversed) ? 7 : 0;
  const S_vector& N = tri->normal;
  const S_vector& P = q.start;
  const S_vector& M = q.motion;
  const S_vector& D = q.dir;
  const float r = q.radius;
  const S_vector& Ta = *tri->a;
  const S_vector& Tb = *tri->b;
  const S_vector& Tc = *tri->c;

  if (!IsStill(q) && N.Dot(D) < 0) return false;
  const float dist = N.Dot(P) + tri->d;
  if (dist > 0) return false;
  const float d_grown = -N.Dot(Ta - N * r);
  const S_vector* ends[3][2] = {{&Ta, &Tb}, {&Tb, &Tc}, {&Tc, &Ta}};

  if (dist > -r) {
    const S_vector C = N.Cross(P);
    int below = 0, above = 0;
    for (const auto& edge : ends) {
      const S_vector& a = *edge[0];
      const S_vector& b = *edge[1];
      const float e = a.Cross(b).Dot(N) + (a - b).Dot(C);
      below += e <= 0;
      above += e >= 0;
    }
    if (mode == 0 ? below == 3 : above == 3) {
      RecordOverlap(q, N, dist);
      q.element = tri;
      return true;
    }
  }

  // Which edges the path of the leading point passes outside of.
  const S_vector L = P + N * r;
  const S_vector G = M.Cross(L);
  uint32_t marks = mode;
  for (int i = 0; i < 3; ++i) {
    const S_vector& a = *ends[i][0];
    const S_vector& b = *ends[i][1];
    if (a.Cross(b).Dot(M) + (a - b).Dot(G) > 0) marks ^= 1u << i;
  }
  const float k = N.Dot(M);
  if (std::fabs(k) < 1e-8f) return false;
  const float u = -(N.Dot(P) + d_grown) / k;
  const S_vector X = P + M * u;
  if (marks == 0) {
    if (u < 0) return false;
    const float sq = (X - P).LengthSquared();
    if (!(sq < q.best_sq)) return false;
    q.best_sq = sq;
    q.contact_centre = X;
    q.contact_vec = N;
    q.element = tri;
    return true;
  }

  // Vertex ids: Ta 2, Tb 4, Tc 1.
  uint32_t vertex = 0;
  if (((marks & 4) && SweepEdge(Tc, Ta, q, vertex, 1, 2)) ||
      ((marks & 2) && SweepEdge(Tb, Tc, q, vertex, 4, 1)) ||
      ((marks & 1) && SweepEdge(Ta, Tb, q, vertex, 2, 4))) {
    q.element = tri;
    return true;
  }
  const S_vector* s = vertex == 1 ? &Tc : (vertex == 2 ? &Ta : (vertex == 4 ? &Tb : nullptr));
  if (!s || !SweepCorner(*s, q, false, false)) return false;
  q.element = tri;
  return true;
}

bool C_collision_world::SweepEdge(const S_vector& a, const S_vector& b, S_coll_sphere_query& q,
                                  uint32_t& vertex_id, uint32_t id_a, uint32_t id_b) {
  const S_vector& P = q.start;
  const S_vector& D = q.dir;
  const float r = q.radius;
  const S_vector E = b - a;
  const S_vector W = a - P;
  const S_vector N1 = E.Cross(D);
  const float n1 = N1.Dot(N1);
  if (n1 <= 1e-8f) return false;  // running along the edge
  const S_vector N2 = D.Cross(W);
  const float ee = E.Dot(E);
  const float n2e = N2.Dot(E);
  const float disc = (n1 * r * r - n2e * n2e) * ee;
  if (disc < 0) return false;
  const S_vector N3 = E.Cross(W);
  const float root = std::sqrt(disc);
  const float n3n1 = N3.Dot(N1);
  if (n3n1 < -root) return false;
  const float t = (n3n1 - root) / n1;
  if (t < -r) return false;
  const float s = (t * D.Dot(E) - E.Dot(W)) / ee;
  if (s < 0) {
    vertex_id = id_a;
    return false;
  }
  if (s > 1) {
    vertex_id = id_b;
    return false;
  }
  if (t >= 0) {
    if (t * t >= q.best_sq) return false;
    q.best_sq = t * t;
    q.contact_centre = P + D * t;
    q.contact_vec = (a + E * s) - q.contact_centre;
    return true;
  }
  // Already within reach of the edge's line at the start.
  if (E.Dot(W) > 0) {
    vertex_id = id_a;
    return false;
  }
  if ((b - P).Dot(E) < 0) {
    vertex_id = id_b;
    return false;
  }
  const S_vector X = P + D * t;
  const S_vector V = (a + E * s) - X;
  if (-V.Dot(D) > t) return false;
  q.best_sq = -1;
  q.contact_vec = V;
  q.contact_centre = X;
  return true;
}

bool C_collision_world::SweepBox(const S_vector& lo, const S_vector& hi, S_coll_sphere_query& q) {
  if (SlabMiss(lo, hi, q)) return false;
  const S_vector& P = q.start;
  const S_vector& M = q.motion;
  const float r = q.radius;
  if (IsStill(q)) {
    // The face of each axis that the centre lies outside of.
    for (int axis = 0; axis < 3; ++axis) {
      const float p = ElementAxis(P, axis);
      if (p <= ElementAxis(lo, axis) && BoxFaceOverlap(lo, hi, axis, true, q)) return true;
      if (p >= ElementAxis(hi, axis) && BoxFaceOverlap(lo, hi, axis, false, q)) return true;
    }
    return false;
  }
  uint32_t marks = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const bool low = ElementAxis(q.dir, axis) >= 0;
    // The y face only when an x edge on it was marked; the z face only
    // when an x or y edge on it was.
    if (axis == 1 && !(marks & (low ? 0x81u : 0x24u))) continue;
    if (axis == 2 && !(marks & (low ? 0x1818u : 0x4242u))) continue;
    const S_vector& F = low ? lo : hi;
    const S_vector N = ElementUnit(axis, low ? 1.0f : -1.0f);
    if (BoxFaceOverlap(lo, hi, axis, low, q)) return true;
    const S_vector L = P + N * r;
    uint32_t face_marks = 0;
    for (const S_box_edge& edge : kFaceEdges[axis * 2 + (low ? 0 : 1)]) {
      const S_vector a = BoxCorner(lo, hi, edge.a) - L;
      const S_vector b = BoxCorner(lo, hi, edge.b) - L;
      if (M.Dot(a.Cross(b)) > 0) face_marks |= edge.mark;
    }
    marks |= face_marks;
    if (face_marks) continue;
    const float nm = N.Dot(M);
    if (std::fabs(nm) < 1e-8f) continue;
    const float d_grown = -N.Dot(F - N * r);
    const float u = -(N.Dot(P) + d_grown) / nm;
    if (u < 0) continue;
    const S_vector X = P + M * u;
    const float sq = (X - P).LengthSquared();
    if (sq >= q.best_sq) continue;
    q.best_sq = sq;
    q.contact_centre = X;
    q.contact_vec = N;
    return true;
  }
  uint32_t corner = 0;
  for (const S_box_edge& edge : kBoxEdges)
    if ((marks & edge.mark) &&
        SweepEdge(BoxCorner(lo, hi, edge.a), BoxCorner(lo, hi, edge.b), q, corner, edge.a, edge.b))
      return true;
  if (!corner) return false;
  return SweepCorner(BoxCorner(lo, hi, corner), q, true, false);
}

bool C_collision_world::SweepElement(S_coll_element* e, S_coll_sphere_query& q) {
  bool hit = false;
  switch (e->flags & 0xff) {
    case kCollOBox: {
      const auto* o = static_cast<const S_coll_obox*>(e);
      S_coll_sphere_query local = q.InSpace(o->world_to_local);
      hit = SweepBox(o->local_min, o->local_max, local);
      if (hit) TakeBack(q, local, o->local_to_world);
      break;
    }
    case kCollBox: {
      const auto* b = static_cast<const S_coll_box*>(e);
      hit = SweepBox(b->min, b->max, q);
      break;
    }
    case kCollSphere: {
      const auto* s = static_cast<const S_coll_sphere*>(e);
      const S_vector w = s->centre - q.start;
      const float b = w.Dot(q.dir);
      if (b <= 0) return false;
      const float reach = s->radius + q.radius;
      const float disc = reach * reach - (w.Dot(w) - b * b);
      if (disc < 0) return false;
      const float t = b - std::sqrt(disc);
      if (t < -q.radius) return false;
      // Already overlapping (t < 0): taken without comparison.
      if (t >= 0 && t * t >= q.best_sq) return false;
      q.contact_centre = q.start + q.dir * t;
      q.contact_vec = s->centre - q.contact_centre;
      q.best_sq = t * t;
      hit = true;
      break;
    }
    case kCollRect: {
      const auto* rect = static_cast<const S_coll_rect*>(e);
      S_coll_sphere_query local = q.InSpace(rect->world_to_local);
      hit = SweepRect(rect->local_min, rect->local_max, local);
      if (hit) TakeBack(q, local, rect->local_to_world);
      break;
    }
    case kCollCylinder: {
      const auto* c = static_cast<const S_coll_cylinder*>(e);
      const S_vector& D = q.dir;
      const float h = S_vector(D.x, 0, D.z).Length();
      if (std::fabs(h) < 1e-8f) return false;  // vertical motion
      const float k = 1.0f / h;
      const float wx = c->x - q.start.x, wz = c->z - q.start.z;
      const float b = (wx * D.x + wz * D.z) * k;
      if (b <= 0) return false;
      const float reach = c->radius + q.radius;
      const float disc = reach * reach - ((wx * wx + wz * wz) - b * b);
      if (disc <= 0) return false;
      const float t = (b - std::sqrt(disc)) * k;
      if (t < -q.radius) return false;
      if (t >= 0 && t * t >= q.best_sq) return false;
      q.contact_centre = q.start + D * t;
      q.contact_vec = S_vector(c->x - q.contact_centre.x, 0, c->z - q.contact_centre.z);
      q.best_sq = t * t;
      hit = true;
      break;
    }
    default: return false;
  }
  if (hit) q.element = e;
  return hit;
}
