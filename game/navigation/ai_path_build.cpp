// Path building: the planner's route as path points, the joining of the
// start and end positions, and the corridor geometry path following shares.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/framework/vector_helpers.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// Turns the planner's route of node indices into the cross-sections a walker follows, and holds
// the horizontal tests the other steps use. BuildPath works on a copy of the route, adding a
// linked node at an end when the start or end position lies in that node's corridor. It then makes
// one point per node, plain at the two ends and through MakeTurnPoint in between. The first and
// last centres are overwritten last, so those steps must stay behind the loop that fills the
// points.
S_vector PathPerp(const S_vector& d) { return S_vector(-d.z, 0.0f, d.x); }

S_vector PathUnit(S_vector v) {
  v.Normalize();
  return v;
}

S_vector PathUnitFlat(S_vector v) {
  v.y = 0.0f;
  v.Normalize();
  return v;
}

// Horizontal, normalised only when longer than 1e-8.
S_vector PathFlatDirection(const S_vector& v) {
  S_vector2 u(v);
  Vec2Normalize(u);
  return S_vector(u.x, 0.0f, u.y);
}

float PathFlatLength(const S_vector& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// 2D edge function of p against the edge s -> e.
float PathEdgeSide(const S_vector& s, const S_vector& e, const S_vector& p) {
  // Positive when p lies on the -perp side of s -> e. With s (0, 0), e (0, 1) and p (1, 0) as (x,
  // z) it is 1 * 1 - 0 = 1.
  return (p.x - s.x) * (e.z - s.z) - (e.x - s.x) * (p.z - s.z);
}

uint32_t PathBuildNow() {
  const C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m ? m->GetTime() : 0;
}

// An ordinary point of a first or last node: the cross-section across d.
S_path_point PathEndPoint(const S_vector& at, const S_vector& d, float r, int32_t node) {
  S_path_point p;
  p.direction = d;
  p.centre = at;
  const S_vector side = PathPerp(d) * r;
  p.edge[0] = at - side;
  p.edge[1] = at + side;
  p.radius = r;
  p.node = node;
  return p;
}

S_path_point MakeTurnPoint(const S_vector& prev, const S_vector& cur, const S_vector& next, float a,
                           float b, float c, int32_t node) {
  const S_vector u1 = PathUnitFlat(cur - prev);
  const S_vector u2 = PathUnitFlat(next - cur);
  const float dot = u1.Dot(u2);
  S_path_point p;
  p.radius = b;
  p.node = node;
  p.direction = PathUnitFlat(u1 + u2);
  p.direction.y = 0.0f;
  // A cosine of 0.707 or less is a turn of about 45 degrees or more.
  if (!(dot > 0.707f)) {
    const bool right = AngleBetween2D(S_vector2(u1), S_vector2(u2)) < 0.0f;
    const float s = right ? -1.0f : 1.0f;  // the inner side
    const S_vector n1 = PathPerp(u1) * s, n2 = PathPerp(u2) * s;
    // The inner edges of both corridors are crossed to find the inside corner. Going (0, 0), (0,
    // 10), (10, 10) as (x, z) with radii 1 and s = -1, the lines x = 1 and z = 9 cross at (1, 9),
    // and the outer end is (-1, 10).
    const S_vector l1 = prev + n1 * a, l2 = cur + n2 * b;
    const S_vector d1 = (cur + n1 * b) - l1, d2 = (next + n2 * c) - l2;
    S_vector x;
    if (IntersectLines2D(x, l1, l2, d1, d2)) {
      // The crossing took its height from l1, so the node's own height replaces it.
      x.y = cur.y;
      const S_vector outer = cur - PathPerp(u1) * (b * s);
      p.edge[right ? 1 : 0] = x;
      p.edge[right ? 0 : 1] = outer;
      p.turn = right ? 1 : 2;
      // Half a metre from the inside corner toward the outer end, whatever the width: about (0.55,
      // 9.22) in the example above.
      p.centre = x + PathUnit(outer - x) * 0.5f;
      return p;
    }
  }
  // Gentle turns, and sharp ones whose inner edges are parallel, get a full cross-section through
  // the node.
  const S_vector side = PathPerp(p.direction) * b;
  p.edge[0] = cur - side;
  p.edge[1] = cur + side;
  // The aim point moves to the +perp side: by 0.2 b on a straight way (dot 1), by 0.4 b at dot
  // 0.8.
  p.centre = cur + PathPerp(p.direction) * ((1.2f - dot) * b);
  return p;
}

}  // namespace

bool InDisc2D(const S_vector& centre, float px, float pz, float radius) {
  const float dx = px - centre.x, dz = pz - centre.z;
  return dx * dx + dz * dz < radius * radius;
}

bool InCorridor(const S_vector& a, const S_vector& b, const S_vector& p, float ra, float rb) {
  const S_vector ab = b - a;
  // Must come before the normal is taken, since a link of no length has no direction.
  if (!(ab.x * ab.x + ab.z * ab.z >= kMathTiny)) {
    const float r = std::max(ra, rb);
    const float dx = p.x - a.x, dz = p.z - a.z;
    return dx * dx + dz * dz <= r * r;
  }
  const S_vector n = PathUnitFlat(PathPerp(ab));
  // The corners run round the outline in one direction, so a point inside gets the same sign from
  // each edge; a point on an edge gets 0, which sets neither flag. For a (0, 0), b (0, 10) and
  // radii 1, p (0, 5) gives 10 four times, while p (3, 5) gives 40, 10, -20 and 10 and is outside.
  const S_vector c[4] = {a + n * ra, b + n * rb, b - n * rb, a - n * ra};
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    const float e = PathEdgeSide(c[i], c[(i + 1) % 4], p);
    if (e > 0.0f) pos = true;
    if (e < 0.0f) neg = true;
  }
  return !(pos && neg);
}

bool InCorridorOrDiscs(const S_vector& a, const S_vector& b, float px, float pz, float ra,
                       float rb) {
  return InDisc2D(a, px, pz, ra) || InDisc2D(b, px, pz, rb) ||
         InCorridor(a, b, S_vector(px, 0.0f, pz), ra, rb);
}

bool CanCutCorner(const S_vector& p0, const S_vector& p1, const S_vector& p2, float r0, float r2,
                  float l01, float l12) {
  const S_vector u1 = PathFlatDirection(p1 - p0), u2 = PathFlatDirection(p2 - p1);
  const float k = u1.Dot(u2);
  if (k >= 0.0f) return false;
  // The angle left between the two corridors at p1; the clamp keeps rounding below -1 from making
  // acos NaN. Each atan is the half-angle a disc fills as seen from p1. With radii 1 and lengths 2
  // they add up to 0.93: k = -0.7 leaves 0.80 and may be cut, k = -0.5 leaves 1.05, which is 0.12
  // too much.
  const float turn = kMathPi - std::acos(std::max(-1.0f, k));
  return std::atan(r0 / l01) + std::atan(r2 / l12) - turn >= -0.088f;
}

bool IntersectLines2D(S_vector& out, const S_vector& p1, const S_vector& p2, const S_vector& d1,
                      const S_vector& d2) {
  const float den = d1.x * d2.z - d1.z * d2.x;
  if (std::fabs(den) < kMathTiny) return false;
  // t counts in lengths of d1. The test on den above keeps this division finite.
  const float t = ((p2.x - p1.x) * d2.z - (p2.z - p1.z) * d2.x) / den;
  out = S_vector(p1.x + t * d1.x, p1.y, p1.z + t * d1.z);
  return true;
}

S_vector EdgeFootPoint(const S_vector& a, const S_vector& b, const S_vector& s, float ra,
                       float rb) {
  const S_vector d = PathUnitFlat(b - a);
  const float t = (s - a).Dot(d);
  const S_vector foot = a + d * t;
  const float len = PathFlatLength(b - a);
  // The half-width runs linearly from ra to rb and is not clamped: with ra 1, rb 2 and length 10,
  // t = 5 gives 1.5 and t = -2 gives 0.8.
  const float w = ra + (len > 0.0f ? t / len : 0.0f) * (rb - ra);
  bool plus;
  const auto same_sign = [](float u, float v) {
    return (u > 0.0f && v > 0.0f) || (u < 0.0f && v < 0.0f);
  };
  if (s.x != foot.x && d.x != 0.0f)
    plus = !same_sign(s.x - foot.x, d.z);
  else
    plus = same_sign(s.z - foot.z, d.x);
  S_vector r = plus ? foot + PathPerp(d) * w : foot - PathPerp(d) * w;
  r.y = 0.0f;
  return r;
}

// State, target, obstacle and the refinement time keep their values.
void C_ai_path::Clear() {
  points.clear();
  corners.clear();
  choices.clear();
  current_corner = -1;
  current_point = -1;
}

bool C_ai_path::GetLastPoint(S_vector& out) const {
  if (points.empty()) return false;
  out = points.back().centre;
  return true;
}

void C_ai_path::DelayRefine() { next_refine_ms = PathBuildNow() + 1000; }

void C_ai_path::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  std::erase_if(corners, [actor](const S_path_corner& c) { return c.obstacle == actor; });
  std::erase_if(choices, [actor](const S_obstacle_choice& c) { return c.obstacle == actor; });
  // Erasing may leave the index past the end: with three corners and index 2, losing one gives 1.
  if (current_corner >= static_cast<int32_t>(corners.size()))
    current_corner = corners.empty() ? -1 : static_cast<int32_t>(corners.size()) - 1;
  if (obstacle_actor == actor) obstacle_actor = nullptr;
}

C_ai_path* C_path_planner::BuildPath() const {
  if (route.empty()) return nullptr;
  C_walk_graph* g = graph ? graph : (g_game ? g_game->GetWalkGraph() : nullptr);
  if (!g) return nullptr;
  const S_walk_node* nodes = g->GetNodes();
  const uint32_t count = g->GetNodeCount();
  // The whole route is checked before the path is allocated, so these early returns have nothing
  // to free. Link targets are not covered and are checked where they are used.
  for (uint32_t n : route)
    if (n >= count) return nullptr;
  const auto pos = [&](uint32_t n) { return nodes[n].Position(); };
  const auto rad = [&](uint32_t n) { return nodes[n].width_cm * 0.01f; };
  const S_vector s = start_position, e = end_position;

  C_ai_path* path = new C_ai_path;
  std::vector<uint32_t> r = route;
  bool joined = false, end_inside = false, foot = false;

  if (r.size() >= 2) {
    if (!(end_flags & kPathJoinStart)) {
      joined = true;
    } else {
      const uint32_t n0 = r[0], n1 = r[1];
      if (InCorridor(pos(n0), pos(n1), s, rad(n0), rad(n1))) {
        joined = true;
      } else {
        // The start is outside the first corridor, so look for a linked node t whose corridor into
        // n0 holds it. t goes in front when the corner at n0 cannot be cut; otherwise the path
        // still begins at n0. The first link that fits decides.
        for (const S_walk_link& l : nodes[n0].links) {
          const uint32_t t = l.target;
          if (t >= count || !InCorridor(pos(t), pos(n0), s, rad(t), rad(n0))) continue;
          if (!CanCutCorner(pos(n1), pos(n0), pos(t), rad(n1), rad(t), (pos(n0) - pos(n1)).Length(),
                            (pos(t) - pos(n0)).Length()))
            r.insert(r.begin(), t);
          joined = true;
          break;
        }
        // The start is ahead of n0 but beside the corridor: the first aim point will move from n0
        // to the corridor's edge.
        if (!joined && PathUnit(pos(n1) - pos(n0)).Dot(PathUnit(s - pos(n0))) > 0.0f) foot = true;
      }
    }
    const uint32_t z = r.back(), y = r[r.size() - 2];
    if (!(end_flags & kPathJoinEnd) || InCorridor(pos(y), pos(z), e, rad(y), rad(z))) {
      end_inside = true;
    } else {
      // The end may lie one link past z; adding that node puts it in the path's last corridor.
      for (const S_walk_link& l : nodes[z].links) {
        if (l.target >= count || !InCorridor(pos(z), pos(l.target), e, rad(z), rad(l.target)))
          continue;
        r.push_back(l.target);
        end_inside = true;
        break;
      }
    }
  } else {
    const uint32_t n0 = r[0];
    if (end_flags & kPathJoinStart) {
      for (const S_walk_link& l : nodes[n0].links) {
        if (l.target >= count || !InCorridor(pos(l.target), pos(n0), s, rad(l.target), rad(n0)))
          continue;
        r.insert(r.begin(), l.target);
        joined = true;
        break;
      }
    }
    if (!(end_flags & kPathJoinEnd)) {
      end_inside = true;
    } else {
      const uint32_t z = r.back();
      for (const S_walk_link& l : nodes[z].links) {
        if (l.target >= count || !InCorridor(pos(z), pos(l.target), e, rad(z), rad(l.target)))
          continue;
        // The end may lie in the corridor back to the node just put in front. Adding that node
        // again would lead the path there and back, so here only the last centre changes.
        if (l.target != r.front()) r.push_back(l.target);
        end_inside = true;
        break;
      }
    }
  }

  if (r.size() >= 2) {
    for (size_t i = 0; i < r.size(); ++i) {
      const int32_t node = static_cast<int32_t>(r[i]);
      const S_vector cur = pos(r[i]);
      if (i == 0)
        path->points.push_back(PathEndPoint(cur, PathUnit(pos(r[1]) - cur), rad(r[i]), node));
      else if (i + 1 == r.size())
        path->points.push_back(PathEndPoint(cur, PathUnit(cur - pos(r[i - 1])), rad(r[i]), node));
      else
        path->points.push_back(MakeTurnPoint(pos(r[i - 1]), cur, pos(r[i + 1]), rad(r[i - 1]),
                                             rad(r[i]), rad(r[i + 1]), node));
    }
  } else if (end_inside) {
    path->points.push_back(
        PathEndPoint(pos(r[0]), S_vector(1.0f, 0.0f, 0.0f), rad(r[0]), static_cast<int32_t>(r[0])));
  }
  // No corridor holds the end, so an extra point stands on it, edges and centre in one spot. If
  // the route still has one node, this is the path's only point.
  if (!end_inside) {
    S_path_point p;
    p.centre = p.edge[0] = p.edge[1] = e;
    p.direction = path->points.empty() ? S_vector(1.0f, 0.0f, 0.0f)
                                       : PathUnit(e - path->points.back().centre);
    p.radius = 0.5f;
    p.node = -1;
    path->points.push_back(p);
  }
  // Joined means point 0 counts as reached, and NextPoint goes on to point 1 or beyond; with -1 it
  // begins at point 0.
  path->current_point = joined ? 0 : -1;
  if (end_inside && !path->points.empty()) path->points.back().centre = e;
  if (foot && !path->points.empty())
    path->points.front().centre =
        EdgeFootPoint(pos(route[0]), pos(route[1]), s, rad(route[0]), rad(route[1]));
  return path;
}
