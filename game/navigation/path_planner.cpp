// The path planner: start and end nodes by line of sight, the blocked list,
// and the route requests with their search callbacks.
#include "game/navigation/path_planner.h"

#include <algorithm>
#include <cmath>

#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/ai_clusters.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"

// Finds routes over the walk graph: to a point, to a passage, away from a threat, toward a target
// or person, or to a scored spot. A route request resets the route, picks a start node by line of
// sight, marks blocked links if asked, runs a search and takes the marks off again. Searches that
// need steering call back into the goal and cost methods, which read the points, direction and
// limits stored in the planner beforehand. Those fields and the graph's flags are shared state, so
// requests must run one after another.
C_path_planner g_path_planner;

namespace {

constexpr uint32_t kPlannerStartAttempts = 16;
constexpr float kPlannerFleeMaxSq = 400.0f;  // flee at most 20 m
constexpr float kPlannerAwayCost = 666666.0f;
constexpr uint32_t kPassageLineMask = 0x348D02;

uint32_t PlannerNow() {
  const C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m ? m->GetTime() : 0;
}

float PlannerNodeRadius(const S_walk_node& n) { return n.width_cm * 0.01f; }

float PlannerDistSq(const S_vector& a, const S_vector& b) { return (a - b).LengthSquared(); }

S_vector PlannerUnit(S_vector v) {
  v.Normalize();
  return v;
}

// (to - from) over the link's length, as a unit vector; a link of no length
// leaves the difference as it is before the normalisation.
S_vector PlannerStepDirection(const S_walk_node& from, const S_walk_node& to, float length) {
  S_vector v = to.Position() - from.Position();
  if (length > 0.0f) v = v / length;
  return PlannerUnit(v);
}

// Calls visit for every passage of the AI clusters within 1.5 m of height y,
// until it answers true; true when one did.
template <class Visit>
bool VisitPassagesAtHeight(float y, Visit&& visit) {
  for (uint32_t ci = 0; ci < g_ai_clusters.GetCount(); ++ci) {
    C_ai_cluster* cluster = g_ai_clusters.GetCluster(ci);
    if (!cluster) continue;
    for (uint32_t si = 0; si < cluster->GetSubCount(); ++si) {
      uint32_t kind = 0;
      S_ai_sub_object* sub = nullptr;
      cluster->GetSub(si, kind, sub);
      if (kind != kAiSubPassage || !sub) continue;
      if (!(std::fabs(sub->position.y - y) < 1.5f)) continue;
      if (visit(*sub)) return true;
    }
  }
  return false;
}

}  // namespace

S_node_extents UnpackNodeExtents(const S_walk_node& node) {
  return {node.width_cm * 0.01f, node.inner_extent * 0.25f, node.outer_extent * 0.25f};
}

// Splits the word from the top into 8, 4, 4, 8 and 8 bits: 0x12345678 gives 0x12, 3, 4, 0x56 and
// 0x78.
S_node_attributes UnpackNodeAttributes(uint32_t word) {
  return {word >> 24, (word >> 20) & 0xf, (word >> 16) & 0xf, (word >> 8) & 0xff, word & 0xff};
}

// A graph set on the planner wins over the game's. The result may be null: requests check it,
// while the callbacks rely on running only inside a search.
C_walk_graph* C_path_planner::Graph() const {
  if (graph) return graph;
  return g_game ? g_game->GetWalkGraph() : nullptr;
}

void C_path_planner::Reset() {
  route.clear();
  end_flags = 0;
}

// Drops stale entries from the list, then sets kWalkExcluded on the links that remain.
// marked_links_ holds raw pointers into the nodes' links, so ClearBlocked has to run before those
// links are moved or removed.
void C_path_planner::ApplyBlocked() {
  C_walk_graph* g = Graph();
  if (!blocked || !g) return;
  const uint32_t now = PlannerNow();
  const uint32_t count = g->GetNodeCount();
  S_walk_node* nodes = g->GetNodes();
  // Entries outlive graph edits and missions: one that no longer names a
  // link of the graph is dropped with the expired ones.
  for (size_t i = blocked->size(); i-- > 0;) {
    const S_blocked_link& e = (*blocked)[i];
    bool valid = e.node_a < count && e.node_b < count;
    if (valid && e.link != kBlockedWholeNode)
      valid =
          e.link < nodes[e.node_a].LinkCount() && nodes[e.node_a].links[e.link].target == e.node_b;
    if (e.expiry < now || !valid) blocked->erase(blocked->begin() + static_cast<ptrdiff_t>(i));
  }
  for (const S_blocked_link& e : *blocked) {
    if (e.link == kBlockedWholeNode) continue;
    S_walk_link& l = nodes[e.node_a].links[e.link];
    if (l.flags & kWalkExcluded) continue;  // not ours to clear
    l.flags |= kWalkExcluded;
    marked_links_.push_back(&l);
  }
}

// Takes off only the marks ApplyBlocked set, so links excluded beforehand stay excluded. With
// nothing marked it does nothing, so requests call it either way.
void C_path_planner::ClearBlocked() {
  for (S_walk_link* l : marked_links_) l->flags &= static_cast<uint16_t>(~kWalkExcluded);
  marked_links_.clear();
}

// Asks for the nearest node matching mask and accepts the first with a clear line from 0.5 m above
// p. A hidden node is excluded until the attempts end, so that the next one can offer another.
// Returns -1 when there is no graph or no node was accepted.
int32_t C_path_planner::NearestVisibleNode(const S_vector& p, uint16_t mask, float node_raise,
                                           bool mark_blocked_nodes, uint32_t join_flag) {
  C_walk_graph* g = Graph();
  if (!g) return -1;
  S_walk_node* nodes = g->GetNodes();
  const uint32_t count = g->GetNodeCount();
  std::vector<uint32_t> marks;
  // Nodes already excluded are not recorded, so the clean-up loop can't clear a flag that was set
  // before this call.
  const auto mark = [&](uint32_t n) {
    if (nodes[n].flags & kWalkExcluded) return;
    nodes[n].flags |= kWalkExcluded;
    marks.push_back(n);
  };
  if (mark_blocked_nodes && blocked) {
    // Run here for its pruning: afterwards the entries name nodes that exist, so mark can index
    // node_b without a range check.
    ApplyBlocked();
    ClearBlocked();  // the start search excludes nodes, not links
    for (const S_blocked_link& e : *blocked) mark(e.node_b);
  }
  int32_t found = -1;
  const S_vector from = p + S_vector(0.0f, 0.5f, 0.0f);
  for (uint32_t attempt = 0; attempt < kPlannerStartAttempts; ++attempt) {
    const int32_t n = g->FindNearestNode(p, -1.0f, mask);
    if (n < 0) break;
    const S_vector to = nodes[n].Position() + S_vector(0.0f, node_raise, 0.0f);
    const S_vector dir = to - from;
    if (CollTestLine(&from, &dir, nullptr, nullptr, kCollNoObjects, 0)) {
      mark(static_cast<uint32_t>(n));
      continue;
    }
    found = n;
    break;
  }
  for (uint32_t n : marks) nodes[n].flags &= static_cast<uint16_t>(~kWalkExcluded);
  if (found < 0) return -1;

  const S_walk_node& n = nodes[found];
  // A point outside the found node's radius may still lie inside a linked neighbour, which then
  // replaces it. If neither holds it, join_flag records that.
  if (std::sqrt(PlannerDistSq(p, n.Position())) > PlannerNodeRadius(n)) {
    bool inside = false;
    for (const S_walk_link& l : n.links) {
      if (l.target >= count) continue;
      const S_walk_node& t = nodes[l.target];
      if (!(t.flags & mask)) continue;
      if (std::sqrt(PlannerDistSq(p, t.Position())) < PlannerNodeRadius(t)) {
        found = l.target;
        inside = true;
        break;
      }
    }
    if (!inside) end_flags |= join_flag;
  }
  return found;
}

void C_path_planner::FindStartNode(const S_vector& p, uint16_t mask, bool honour_blocked) {
  start_position = p;
  start_node = NearestVisibleNode(p, mask, 0.2f, honour_blocked, kPathJoinStart);
}

void C_path_planner::FindEndNode(const S_vector& p, uint16_t mask) {
  end_position = p;
  end_node = NearestVisibleNode(p, mask, 0.7f, false, kPathJoinEnd);
}

// Borrows the start search, so it overwrites start_position, start_node and end_flags but leaves
// the route alone.
void C_path_planner::LocateNode(const S_vector& p, int32_t& node, uint32_t& flags, uint16_t mask) {
  end_flags = 0;
  FindStartNode(p, mask, false);
  node = start_node;
  flags = end_flags;
}

bool C_path_planner::FindPath(const S_vector& from, const S_vector& to, uint16_t mask,
                              bool honour_blocked) {
  Reset();
  FindStartNode(from, mask, honour_blocked);
  FindEndNode(to, mask);
  C_walk_graph* g = Graph();
  if (!g || start_node < 0 || end_node < 0) return false;
  if (honour_blocked) ApplyBlocked();
  const bool ok =
      g->FindPath(static_cast<uint32_t>(start_node), static_cast<uint32_t>(end_node), route, mask);
  if (!ok) route.clear();
  ClearBlocked();
  return ok;
}

// Tests whether p lies in the view through the passage, and from which side. p must be 3 m to
// max_distance away, within 1.25 half angles of both a side direction and its matching through
// direction, and in clear line. On failure point and dir_out are untouched, but side may already
// be written.
bool C_path_planner::TestPassage(const S_ai_sub_object& g, const S_vector& p, S_vector& point,
                                 S_vector& dir_out, int32_t& side, bool narrow,
                                 float max_distance) const {
  const S_vector d = p - g.position;
  const float dist_sq = d.LengthSquared();
  if (dist_sq > max_distance * max_distance || dist_sq < 9.0f) return false;
  S_vector2 u(d.x, d.z);
  Vec2Normalize(u);
  const float h = 1.25f * g.half_angle;
  const S_vector2 side0(g.side_dir[0][0], g.side_dir[0][1]);
  const S_vector2 side1(g.side_dir[1][0], g.side_dir[1][1]);
  const S_vector2 through(g.through_dir[0], g.through_dir[1]);
  const S_vector2 back(-through.x, -through.y);
  S_vector2 own, other;
  if (std::fabs(AngleBetween2D(side0, u)) < h && std::fabs(AngleBetween2D(through, u)) < h) {
    side = 0;
    own = side0;
    other = side1;
  } else if (std::fabs(AngleBetween2D(side1, u)) < h && std::fabs(AngleBetween2D(back, u)) < h) {
    side = 1;
    own = side1;
    other = side0;
  } else {
    return false;
  }
  if (CollTestLineGrid(CollWorld(), &g.position, &d, nullptr, nullptr, kPassageLineMask, 0))
    return false;
  // b grows from 0 as p swings away from the own side, which shifts the point further along other.
  // With p straight along own and narrow false, the point is 0.6 m along other and 0.1 m back from
  // p, and the last step adds another 0.1 m back.
  const float b = 1.0f - Dot2D(own, u);
  const float a = narrow ? 0.4f : 0.6f;
  const float back_off = std::max(b, 0.1f);
  point.x = g.position.x + (a + b) * other.x - back_off * u.x;
  point.y = g.position.y;
  point.z = g.position.z + (a + b) * other.y - back_off * u.y;
  dir_out = S_vector(-u.x, 0.0f, -u.y);
  point += dir_out * 0.1f;
  return true;
}

// Routes from s to a standing point at a passage that has t in view. The passage must be no
// farther from t than s is, lie on s's side of t and pass TestPassage. out is filled only on
// success.
bool C_path_planner::FindPathByClusters(const S_vector& s, const S_vector& t, uint16_t mask,
                                        S_passage_choice* out, bool honour_blocked) {
  Reset();
  C_walk_graph* g = Graph();
  const float e = std::sqrt(PlannerDistSq(s, t));
  // Standing at the target leaves no direction to look for a passage in.
  if (!g || !(e > kMathTiny)) return false;
  const S_vector w = (s - t) / e;
  bool ok = false;
  const bool tried = VisitPassagesAtHeight(t.y, [&](S_ai_sub_object& sub) {
    const float o = std::sqrt(PlannerDistSq(sub.position, t));
    if (o > e || !(o > kMathTiny)) return false;
    if (!(((sub.position - t) / o).Dot(w) > 0.0f)) return false;
    S_vector point, dir;
    int32_t side = 0;
    if (!TestPassage(sub, t, point, dir, side, false, e)) return false;

    end_flags = 0;
    FindStartNode(s, mask, honour_blocked);
    FindEndNode(point, mask);
    if (start_node < 0 || end_node < 0) return false;
    point_b = t;
    distance_mark = 0.0f;
    if (honour_blocked) ApplyBlocked();
    route.clear();
    ok = g->FindPathWithCost(
        static_cast<uint32_t>(start_node), static_cast<uint32_t>(end_node), route,
        [this](uint32_t a, uint32_t b, uint32_t k) { return ClusterPathCost(a, b, k); }, mask);
    if (!ok) route.clear();
    ClearBlocked();
    if (ok && out) {
      out->point = point;
      out->direction = dir;
      out->passage = &sub;
      out->side = side;
    }
    // Ends the walk even if the search failed: only the first passage with both nodes found is
    // searched.
    return true;
  });
  return tried && ok;
}

// Charges extra for moving away from point_b. distance_mark holds the squared distance of the
// previous call, so the cost depends on the order of calls: with a mark of 100, a node at 104 gets
// the factor 1 + 4 * 0.5 = 3, and a 2 m link costs 6.
float C_path_planner::ClusterPathCost(uint32_t from, uint32_t to, uint32_t link) {
  const S_walk_node* nodes = Graph()->GetNodes();
  const float q = PlannerDistSq(nodes[to].Position(), point_b);
  const float factor = q <= distance_mark ? 1.0f : 1.0f + (q - distance_mark) * 0.5f;
  distance_mark = q;
  return factor * nodes[from].links[link].length;
}

// Picks the passage closest to p, under 10 m, that has t in view. The visitor answers false even
// after a hit, so the walk goes on and a nearer passage can replace it. out is written only when
// the result is true.
bool C_path_planner::FindNearestPassage(const S_vector& p, const S_vector& t,
                                        S_passage_choice& out) {
  float best = 10.0f;
  bool taken = false;
  VisitPassagesAtHeight(t.y, [&](S_ai_sub_object& sub) {
    const float d = std::sqrt(PlannerDistSq(sub.position, p));
    if (!(d < best)) return false;
    S_vector point, dir;
    int32_t side = 0;
    if (!TestPassage(sub, t, point, dir, side, false, 1000.0f)) return false;
    best = d;
    out.point = point;
    out.direction = dir;
    out.passage = &sub;
    out.side = side;
    out.distance = d;
    taken = true;
    return false;
  });
  return taken;
}

bool C_path_planner::FindFleePath(const S_vector& threat, const S_vector& own, float distance,
                                  uint16_t mask, bool honour_blocked) {
  Reset();
  FindStartNode(own, mask, honour_blocked);
  C_walk_graph* g = Graph();
  if (!g || start_node < 0) return false;
  end_node = 0;
  if (honour_blocked) ApplyBlocked();
  point_a = threat;
  direction = PlannerUnit(own - threat);
  // Squared, as FleeGoal compares it: a distance of 30 gives 900, cut to 400, so any node beyond
  // 20 m will do.
  distance_mark = std::min(distance * distance, kPlannerFleeMaxSq);
  const bool ok = g->FindPathToGoal(
      static_cast<uint32_t>(start_node), [this](uint32_t n) { return FleeGoal(n); }, route,
      [this](uint32_t a, uint32_t b, uint32_t k) { return FleeCost(a, b, k); }, mask);
  if (!ok) route.clear();
  ClearBlocked();
  end_position = goal_position;
  return ok;
}

int32_t C_path_planner::FleeGoal(uint32_t node) {
  const S_walk_node& n = Graph()->GetNodes()[node];
  if (!(PlannerDistSq(n.Position(), point_a) > distance_mark)) return 0;
  goal_position = n.Position();
  return 1;
}

// Squares 2 minus the cosine between the link and the flight direction: a 5 m link costs 5
// straight away from the threat, 20 across and 45 toward it.
float C_path_planner::FleeCost(uint32_t from, uint32_t to, uint32_t link) const {
  const S_walk_node* nodes = Graph()->GetNodes();
  const float length = nodes[from].links[link].length;
  const S_vector v = PlannerStepDirection(nodes[from], nodes[to], length);
  const float k = 2.0f - v.Dot(direction);
  return k * k * length;
}

// Height plays no part in the range check, the choice of side or the facing. Each output may be
// null, and none is written until the checks have passed.
bool C_path_planner::FindCornerCover(const S_ai_sub_object* corner, const S_vector& target,
                                     S_vector* point, S_vector* direction, int32_t* side, bool,
                                     float max_distance) const {
  constexpr float kCoverStandOff = 0.5f;
  if (!corner || corner->kind != 2) return false;
  const float vx = target.x - corner->position.x, vz = target.z - corner->position.z;
  if (vx * vx + vz * vz > max_distance * max_distance) return false;
  const float d0 = corner->side_dir[0][0] * vx + corner->side_dir[0][1] * vz;
  const float d1 = corner->side_dir[1][0] * vx + corner->side_dir[1][1] * vz;
  // The smaller dot product points further away from the target. With the target 4 m along +x and
  // sides (1, 0) and (-1, 0), d0 = 4 and d1 = -4, so side 1 wins and the spot is 0.5 m along -x.
  const int32_t s = d0 <= d1 ? 0 : 1;
  if ((s == 0 ? d0 : d1) >= 0.0f) return false;
  const S_vector at = corner->position + S_vector(corner->side_dir[s][0], 0.0f,
                                                  corner->side_dir[s][1]) * kCoverStandOff;
  S_vector facing(target.x - at.x, 0.0f, target.z - at.z);
  if (facing.LengthSquared() < 1e-12f) return false;
  facing.Normalize();
  if (point) *point = at;
  if (direction) *direction = facing;
  if (side) *side = s;
  return true;
}

bool C_path_planner::FindApproachPath(const S_vector& own, const S_vector& target, float limit,
                                      uint16_t mask, bool honour_blocked) {
  Reset();
  FindStartNode(own, mask, honour_blocked);
  C_walk_graph* g = Graph();
  if (!g || start_node < 0) return false;
  end_node = 0;
  if (honour_blocked) ApplyBlocked();
  point_a = own;
  point_b = target;
  direction = PlannerUnit(target - own);
  target_node1 = target_node2 = -1;
  // ApproachCost compares this with squared distances, so a limit of 25 means 5 m.
  radius_limit = limit;
  approach_flag = 0;
  const bool ok = g->FindPathToGoal(
      static_cast<uint32_t>(start_node), [this](uint32_t n) { return ApproachGoal(n); }, route,
      [this](uint32_t a, uint32_t b, uint32_t k) { return ApproachCost(a, b, k); }, mask);
  if (!ok) route.clear();
  ClearBlocked();
  if (!route.empty()) {
    const S_walk_node& z = g->GetNodes()[route.back()];
    const float r = PlannerNodeRadius(z);
    end_position = PlannerDistSq(target, z.Position()) < r * r ? target : z.Position();
  }
  return ok;
}

// Prices a link and, as a side effect, leaves in goal_status the verdict that ApproachGoal
// reports. Links ending at neither target node are judged by squared distance to point_b and by
// heading.
float C_path_planner::ApproachCost(uint32_t f, uint32_t t, uint32_t k) {
  const S_walk_node* nodes = Graph()->GetNodes();
  const float length = nodes[f].links[k].length;
  const float qt = PlannerDistSq(nodes[t].Position(), point_b);
  const int64_t n1 = target_node1, n2 = target_node2;
  const int64_t from = f, to = t;
  if (to == n2 && n1 != n2 && from != n1) {
    goal_status = 2;
    return std::max(0.0f, std::sqrt(qt) + length - std::sqrt(qt));
  }
  if (to != n1 && to != n2) {
    const float qf = PlannerDistSq(nodes[f].Position(), point_b);
    goal_status = 0;
    // A step that ends farther from the target gets a cost far above ordinary lengths, and the
    // node before it is kept as goal_position.
    if (qf < qt) {
      goal_position = nodes[f].Position();
      goal_status = 1;
      return kPlannerAwayCost;
    }
    if (qt < radius_limit) {
      goal_status = 2;
      return length;
    }
    const S_vector v = length > 0.0f ? (nodes[t].Position() - nodes[f].Position()) / length
                                     : S_vector(0.0f, 0.0f, 0.0f);
    const float m = 2.0f - v.Dot(direction);
    return length * m * m;
  }
  goal_status = 2;
  // Reaching a target node costs the distance gained: going from 8 m to 3 m away costs 5, and
  // gaining nothing costs 0.
  return std::max(0.0f, std::sqrt(PlannerDistSq(nodes[f].Position(), point_b)) - std::sqrt(qt));
}

// Ignores its node number and translates the status left by the latest ApproachCost call, so a
// search must price the link into a node before asking about it.
int32_t C_path_planner::ApproachGoal(uint32_t) const {
  if (goal_status == 1) return 3;
  if (goal_status == 2) return 1;
  return 0;
}

bool C_path_planner::FindPathToHuman(const S_vector& own, const S_vector& target, const C_human*,
                                     const C_human* human, float min_limit, uint16_t mask,
                                     bool honour_blocked) {
  Reset();
  FindStartNode(own, mask, honour_blocked);
  C_walk_graph* g = Graph();
  if (!g || start_node < 0) return false;
  end_node = 0;
  if (honour_blocked) ApplyBlocked();
  const uint32_t count = g->GetNodeCount();
  const S_walk_node* nodes = g->GetNodes();
  // A person whose tracker holds no node (yet) is approached by distance alone.
  int32_t n1 = human ? human->tracker.node : -1;
  if (n1 < 0 || static_cast<uint32_t>(n1) >= count) n1 = -1;
  int32_t n2 = n1;
  if (n1 >= 0 && (human->tracker.flags & kTrackerOnLink) && human->tracker.second_node >= 0 &&
      static_cast<uint32_t>(human->tracker.second_node) < count)
    n2 = human->tracker.second_node;
  target_node1 = n1;
  target_node2 = n2;
  // Widened to the tracked node's own squared distance from the target, so another node nearer
  // than that also counts as arrival.
  radius_limit =
      n1 >= 0 ? std::max(min_limit, PlannerDistSq(nodes[n1].Position(), target)) : min_limit;
  point_a = own;
  point_b = target;
  direction = PlannerUnit(target - own);
  approach_flag = 0;
  bool ok;
  // A start on a tracked node needs no search. With nothing tracked both numbers are -1, which
  // start_node can't be here.
  if (start_node == n1 || start_node == n2) {
    route.assign(1, static_cast<uint32_t>(start_node));
    ok = true;
  } else {
    ok = g->SearchGoalDepthFirst(
        static_cast<uint32_t>(start_node), [this](uint32_t n) { return ApproachGoal(n); }, route,
        [this](uint32_t a, uint32_t b, uint32_t k) { return ApproachCost(a, b, k); });
    if (!ok) route.clear();
  }
  ClearBlocked();
  if (!route.empty()) {
    const S_walk_node& z = nodes[route.back()];
    const float r = PlannerNodeRadius(z);
    const float dx = target.x - z.x, dz = target.z - z.z;
    if (dx * dx + dz * dz < r * r) end_flags |= kPathJoinEnd;
  }
  end_position = target;
  return ok;
}

bool C_path_planner::FindSpotPath(S_spot_query& q, uint16_t mask, uint32_t options,
                                  bool honour_blocked) {
  Reset();
  FindStartNode(q.origin, mask, honour_blocked);
  C_walk_graph* g = Graph();
  if (!g || start_node < 0) return false;
  const uint32_t s = static_cast<uint32_t>(start_node);
  // q.radius comes in as a multiple of the start node's outer extent and is replaced by a squared
  // distance: 8 m times 2 gives 256. A query used again needs its radius set anew.
  const float r = UnpackNodeExtents(g->GetNodes()[s]).outer * q.radius;
  q.radius = r * r;
  std::vector<uint8_t> visited(g->GetNodeCount(), 0);
  ScoreSpots(q, visited, s, s, mask, options);
  end_node = q.best_node;
  if (end_node < 0) return false;
  end_position = g->GetNodes()[end_node].Position();
  if (honour_blocked) ApplyBlocked();
  const bool ok = g->FindPath(s, static_cast<uint32_t>(end_node), route, mask);
  if (!ok) route.clear();
  ClearBlocked();
  return ok;
}

namespace {

float SpotClassFactor(uint32_t c) {
  switch (c) {
    case 0:
    case 4:
    case 5: return 1.5f;
    case 1: return 3.0f;
    case 2:
    case 3:
    case 6:
    case 8: return 4.0f;
    case 7: return 1.0f;
    case 9: return 0.25f;
    default: return 1.0f;
  }
}

float SpotKindFactor(uint32_t k) {
  switch (k) {
    case 1:
    case 2:
    case 3:
    case 8: return 4.0f;
    case 4:
    case 5:
    case 7: return 0.25f;
    case 6: return 3.0f;
    default: return 1.0f;
  }
}

}  // namespace

// Walks the graph from n0 and keeps the best spot in q. A node that fails a test is not pushed, so
// its links are not followed, and being marked visited it is not tested again.
void C_path_planner::ScoreSpots(S_spot_query& q, std::vector<uint8_t>& visited, uint32_t n0,
                                uint32_t p0, uint16_t mask, uint32_t options) {
  const C_walk_graph* g = Graph();
  if (!g) return;
  const S_walk_node* nodes = g->GetNodes();
  const uint32_t count = g->GetNodeCount();
  if (visited.size() < count) visited.resize(count, 0);
  // Depth first in link order, on a stack of its own: a long chain of nodes
  // would otherwise recurse as deep as the graph is long.
  struct S_frame {
    uint32_t node, parent, next_link;
  };
  std::vector<S_frame> stack;
  const auto enter = [&](uint32_t n, uint32_t p) {
    if (n >= count || visited[n]) return;
    visited[n] = 1;
    const S_walk_node& node = nodes[n];
    if (!(node.flags & mask)) return;
    const float d_origin = PlannerDistSq(node.Position(), q.origin);
    if ((options & kSpotWithinRadius) && !(d_origin <= q.radius)) return;
    if ((options & kSpotNearSecondPoint) &&
        !(PlannerDistSq(node.Position(), q.second_point) <= q.second_radius))
      return;
    // Skipped until a first spot is found, so one behind the origin can serve when nothing else
    // has turned up.
    if ((options & kSpotAhead) && q.best_node != -1 &&
        !(PlannerUnit(node.Position() - q.origin).Dot(q.direction) >= 0.0f))
      return;
    // The start is entered as its own parent, so it is walked but not scored.
    if (n != p) {
      const S_node_attributes a = UnpackNodeAttributes(node.attributes);
      float score = SpotClassFactor(a.node_class) * SpotKindFactor(a.kind);
      if (d_origin < 100.0f) score *= 0.25f;
      if (score > q.best_score) {
        q.best_node = static_cast<int32_t>(n);
        // Storing a randomised score varies the choice: 12 with a RandomFloat of 0.25 is kept as
        // 7.8, so a later 9 can still win.
        q.best_score = (RandomFloat() + 0.4f) * score;
      }
    }
    stack.push_back({n, p, 0});
  };
  enter(n0, p0);
  while (!stack.empty()) {
    S_frame& f = stack.back();
    const S_walk_node& node = nodes[f.node];
    if (f.next_link >= node.LinkCount()) {
      stack.pop_back();
      continue;
    }
    const uint32_t t = node.links[f.next_link++].target;
    // enter may grow the stack and leave f dangling, so next_link is advanced beforehand and f is
    // not used after the call.
    if (t != f.parent) enter(t, f.node);
  }
}
