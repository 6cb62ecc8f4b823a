// Path following: stepping from point to point and from corner to corner,
// and the target each sets.
#include <cmath>

#include "game/framework/actor.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/ai_clusters.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"

namespace {

// Moves one index through the points and another through the detour corners, and copies what they
// select into target and state. A point also sets the zone, a corner does not. A list that runs
// out is emptied and leaves the state idle. NextPoint also has FindActorSpot look up the actor
// spot for the node it now aims at.
const C_walk_graph* FollowGraph() { return g_game ? g_game->GetWalkGraph() : nullptr; }

// The node's position and radius; false for no node of the game's graph.
bool FollowNode(int32_t node, S_vector& pos, float& radius) {
  const C_walk_graph* g = FollowGraph();
  if (!g || node < 0 || static_cast<uint32_t>(node) >= g->GetNodeCount()) return false;
  const S_walk_node& n = g->GetNodes()[node];
  pos = n.Position();
  radius = n.width_cm * 0.01f;
  return true;
}

S_vector2 FollowUnit2D(const S_vector& v) {
  S_vector u(v.x, v.y, v.z);
  u.Normalize();
  return S_vector2(u);
}

// The target and its zone from the current point.
void FollowTargetFromPoint(C_ai_path& path) {
  const S_path_point& pt = path.points[static_cast<size_t>(path.current_point)];
  path.target = pt.centre;
  if (pt.turn == 0) {
    // The zone is the disc with the cross-section as its diameter: edges 2 m apart give 4 / 4 = 1.
    // The extra end point has both edges in one spot, so its zone radius is 0.
    path.zone_centre = (pt.edge[0] + pt.edge[1]) * 0.5f;
    path.zone_radius_sq = (pt.edge[0] - pt.edge[1]).LengthSquared() / 4.0f;
    return;
  }
  S_vector pos;
  float r = pt.radius;
  // A failed lookup leaves r at the point's own radius.
  if (!FollowNode(pt.node, pos, r)) pos = pt.centre;
  path.zone_centre = pos;
  path.zone_radius_sq = r * r;
}

}  // namespace

bool C_ai_path::IsLastPoint() const {
  return !points.empty() && current_point >= 0 &&
         current_point + 1 == static_cast<int32_t>(points.size());
}

bool C_ai_path::InPointCorridor(const S_vector& p) const {
  // False before the first point and at the last, so the extra step in NextPoint and RefreshPoint
  // cannot run past the end.
  if (current_point < 0 || current_point + 2 > static_cast<int32_t>(points.size())) return false;
  const S_path_point& a = points[static_cast<size_t>(current_point)];
  const S_path_point& b = points[static_cast<size_t>(current_point) + 1];
  S_vector pa, pb;
  float ra = 0.0f, rb = 0.0f;
  // Node discs come first because an aim point may be shifted off its node; the extra end point
  // has no node, so its corridor uses the centres.
  if (a.node != -1 && b.node != -1 && FollowNode(a.node, pa, ra) && FollowNode(b.node, pb, rb))
    return InCorridorOrDiscs(pa, pb, p.x, p.z, ra, rb);
  return InCorridorOrDiscs(a.centre, b.centre, p.x, p.z, a.radius, b.radius);
}

void C_ai_path::NextPoint(const S_vector& p, bool check_spot_actor) {
  if (points.empty()) {
    state = kPathIdle;
    return;
  }
  const int32_t last = static_cast<int32_t>(points.size()) - 1;
  if (current_point < last) {
    ++current_point;
    // With four points and index 0, the index becomes 1, or 2 when p already stands between points
    // 1 and 2.
    if (InPointCorridor(p)) ++current_point;
    FindActorSpot(points[static_cast<size_t>(current_point)].node, check_spot_actor);
    FollowTargetFromPoint(*this);
    state = kPathToPoint;
    return;
  }
  points.clear();
  current_point = -1;
  actor_spot = nullptr;
  state = kPathIdle;
}

void C_ai_path::RefreshPoint(const S_vector& p) {
  const int32_t count = static_cast<int32_t>(points.size());
  if (current_point >= 0 && current_point < count) {
    if (InPointCorridor(p)) ++current_point;
    FollowTargetFromPoint(*this);
    state = kPathToPoint;
    return;
  }
  if (current_point >= count) {
    points.clear();
    current_point = -1;
    state = kPathIdle;
  }
}

void C_ai_path::NextCorner() {
  // The size is cast before 1 is taken off, so an empty list gives -1 and index -1 ends the
  // corners instead of wrapping round.
  if (current_corner < static_cast<int32_t>(corners.size()) - 1) {
    ++current_corner;
    const S_path_corner& c = corners[static_cast<size_t>(current_corner)];
    target = S_vector(c.x, c.y, c.z);
    state = kPathToCorner;
    return;
  }
  // The points and their index are left alone, so the walk along them can go on after the detour.
  corners.clear();
  current_corner = -1;
  state = kPathIdle;
}

void C_ai_path::FindActorSpot(int32_t node, bool check_actor) {
  actor_spot = nullptr;
  if (node < 0) return;
  S_vector at;
  float unused = 0.0f;
  const bool has_node = FollowNode(node, at, unused);
  for (uint32_t ci = 0; ci < g_ai_clusters.GetCount(); ++ci) {
    C_ai_cluster* cluster = g_ai_clusters.GetCluster(ci);
    // The test for an empty list guards the size() - 1 below, which would wrap round.
    if (!cluster || cluster->nodes.empty() ||
        !cluster->ContainsNode(static_cast<uint32_t>(node), 0,
                               static_cast<uint32_t>(cluster->nodes.size()) - 1))
      continue;
    for (uint32_t si = 0; si < cluster->GetSubCount(); ++si) {
      uint32_t kind = 0;
      S_ai_sub_object* sub = nullptr;
      cluster->GetSub(si, kind, sub);
      if (kind != kAiSubActorSpot || !sub) continue;
      actor_spot = sub;
      // Without the check the search runs on and the last matching spot wins; with it the first
      // one whose actor is near returns.
      if (!check_actor) continue;
      if (!sub->actor && g_game) sub->actor = g_game->FindActorByName(sub->actor_name);
      Y3D_frame* frame = sub->actor ? sub->actor->GetFrame() : nullptr;
      if (frame && has_node) {
        const S_vector d = frame->GetWorldPos() - at;
        if (d.LengthSquared() < sub->radius * sub->radius) return;
      }
      actor_spot = nullptr;
    }
  }
}

bool C_ai_path::ApproachesAgainstTurn(const S_vector& p) const {
  if (current_point < 0 || current_point + 3 > static_cast<int32_t>(points.size())) return false;
  const size_t i = static_cast<size_t>(current_point);
  const S_vector c0 = points[i].centre, c1 = points[i + 1].centre, c2 = points[i + 2].centre;
  const S_vector2 a = FollowUnit2D(c0 - p), b = FollowUnit2D(c1 - c0), c = FollowUnit2D(c2 - c1);
  // Turns of opposite sign multiply to less than 0; a straight stretch gives 0 and so false.
  return AngleBetween2D(a, b) * AngleBetween2D(b, c) < 0.0f;
}

void C_ai_path::MarkChoicesSecondSide() {
  // Refine heeds this where both outline corners are free; a blocked corner still settles the side
  // by itself.
  for (S_obstacle_choice& c : choices) c.side = 2;
}
