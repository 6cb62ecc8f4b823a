// Road routes of the chase: a route over the road graph made into the
// driver's waypoints, each bound to the road link it lies on, with the lane
// positions, corners and lights of the traffic's routes.
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/city/chase_manager.h"
#include "game/city/traffic_later.h"
#include "game/navigation/road_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// BindLinks, BindLights and PlanRoute all tell road points from nodes with IsRoadPoint;
// MakeLanePositions uses the same test to give points this radius and nodes the wider one below.
constexpr float kChasePointRadius = 2.5f;
constexpr float kChaseNodeRadius = 4.1f;

// Whether p lies between a and b: the directions from them to p point
// against each other.
bool Between(const S_vector& p, const S_vector& a, const S_vector& b) {
  // The dot product uses x and z only, so height plays no part. With a at (0,0), b at (10,0) and p
  // at (4,3) it is -24 + 9 = -15, so p lies between; p at (12,0) gives 24 and does not. A point
  // exactly on a or b gives 0 and counts as outside.
  const S_vector da = p - a, db = p - b;
  return da.x * db.x + da.z * db.z < 0.0f;
}

// Returns the slot 0..3 of the node's link that starts with the given element, or -1 when the node
// is out of range or has no such link.
int32_t LinkWithFirst(const C_road_graph& g, uint16_t node, uint16_t first) {
  if (node >= g.nodes.size()) return -1;
  for (int32_t j = 0; j < 4; ++j)
    if (g.nodes[node].first_point[j] == first && g.nodes[node].links[j].target != kRoadNone)
      return j;
  // Two nodes joined without points: the link is the one to the next node.
  if (!IsRoadPoint(first))
    for (int32_t j = 0; j < 4; ++j)
      if (g.nodes[node].links[j].target == first && g.nodes[node].first_point[j] == kRoadNone)
        return j;
  return -1;
}

}  // namespace

void C_chase_manager::BindLinks(S_chase_entry& e) {
  const C_road_graph* g = Graph();
  std::vector<S_driver_waypoint>& w = e.driver->waypoints;
  // Old links are cleared before any early return, so a waypoint that could not be bound holds
  // null, which MakeLanePositions takes as failure.
  for (S_driver_waypoint& x : w) x.road_link = nullptr;
  if (!g || w.empty()) return;
  // The chase's own waypoints (no road element) take the link in force.
  size_t f = 0;
  while (f < w.size() && w[f].point_word == kRoadNone) ++f;
  if (f == w.size()) return;
  const auto next_element = [&](size_t i) {
    for (size_t k = i + 1; k < w.size(); ++k)
      if (w[k].point_word != kRoadNone) return w[k].point_word;
    return kRoadNone;
  };
  const S_road_link* link = nullptr;
  // A route may start in the middle of a chain of points, and only nodes hold links. On node 3,
  // P0, P1, P2 with a route from P1 to P2, the walk goes P1, P0, node 3 and ends with cur at P0,
  // the first point of the wanted link.
  if (IsRoadPoint(w[f].point_word)) {
    // Walk back along the chain, away from the next waypoint, to its node.
    uint16_t prev = next_element(f);
    uint16_t cur = w[f].point_word;
    uint16_t node = kRoadNone;
    // The step limit ends the walk on a closed ring of points that never reaches a node.
    for (size_t steps = 0; steps <= g->points.size() && node == kRoadNone; ++steps) {
      if ((cur & 0x7fff) >= g->points.size()) return;
      const S_road_point& p = g->points[cur & 0x7fff];
      const uint16_t nx = p.neighbour_a != prev ? p.neighbour_a : p.neighbour_b;
      if (nx == kRoadNone) return;
      if (!IsRoadPoint(nx)) {
        node = nx;
      } else {
        prev = cur;
        cur = nx;
      }
    }
    const int32_t j = LinkWithFirst(*g, node, cur);
    if (j < 0) return;
    link = &g->nodes[node].links[j];
  }
  // The link stays in force until a node with a following element changes it, so the last node
  // keeps the link it was reached by.
  for (size_t i = f; i < w.size(); ++i) {
    const uint16_t ref = w[i].point_word;
    if (ref != kRoadNone && !IsRoadPoint(ref)) {
      const uint16_t next = next_element(i);
      if (next != kRoadNone) {
        const int32_t j = LinkWithFirst(*g, ref, next);
        if (j < 0) return;  // binding stops at the first node without such a link
        link = &g->nodes[ref].links[j];
      }
    }
    w[i].road_link = link;
  }
}

// Gives the waypoint before a node with lights a pointer to the light word itself, not a copy of
// its value, so a later change of the word is seen through it.
void C_chase_manager::BindLights(S_chase_entry& e) {
  const C_road_graph* g = Graph();
  std::vector<S_driver_waypoint>& w = e.driver->waypoints;
  if (!g) return;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  // Starts at 1 because the light is stored on the waypoint before the node; a node that opens the
  // route has none to carry it.
  for (size_t i = 1; i < w.size(); ++i) {
    const uint16_t ref = w[i].point_word;
    if (IsRoadPoint(ref) || ref >= g->nodes.size() || !NodeHasLights(g->nodes[ref])) continue;
    const int32_t* word = nullptr;
    // A bridge's own light word goes before the mission's two phases.
    for (const S_chase_bridge& b : bridges)
      if (b.node == ref) word = GetBridgeLightWord(b.bridge);
    if (!word && mission) {
      // The phase follows the main axis of the approach: from (0,0) to (10,3) x is larger and
      // phase a is taken. Equal distances take phase b.
      const S_vector p = w[i - 1].Point(), q = w[i].Point();
      word = std::fabs(p.x - q.x) > std::fabs(p.z - q.z) ? &mission->light_phase_a
                                                          : &mission->light_phase_b;
    }
    w[i - 1].traffic_light = word;
  }
}

bool C_chase_manager::MakeLanePositions(S_chase_entry& e) {
  const C_road_graph* g = Graph();
  C_car_driver& d = *e.driver;
  std::vector<S_driver_waypoint>& w = d.waypoints;
  if (!g || w.empty()) return false;
  S_traffic_route& r = e.route;
  r.lanes.assign(w.size(), S_traffic_waypoint{});
  for (size_t i = 0; i < w.size(); ++i) {
    const uint16_t ref = w[i].point_word;
    const bool node = !IsRoadPoint(ref);
    if (node && ref < g->nodes.size())
      w[i].speed = g->nodes[ref].speed;
    else if (!node && (ref & 0x7fff) < g->points.size())
      w[i].speed = g->points[ref & 0x7fff].speed;
    w[i].radius = node ? kChaseNodeRadius : kChasePointRadius;
  }
  // The lane positions below read each waypoint's link, so binding comes first and one unbound
  // waypoint fails the whole route.
  BindLinks(e);
  for (const S_driver_waypoint& x : w)
    if (!x.road_link) return false;
  for (size_t i = 0; i < w.size(); ++i) {
    r.lanes[i].reserving = LinkReserving(*w[i].road_link);
    ComputeLanePositions(*g, d, r, i);
    w[i].lane = 0;
    r.lanes[i].finalised = 0;
    if (r.lanes[i].lane_count == 0) {
      // A link without driving lanes: one lane half the first entry's width over.
      r.lanes[i].lane_count = 1;
      r.lanes[i].driving_lanes = 1;
    }
  }
  for (size_t i = 0; i < w.size(); ++i) SmoothCorner(d, r);
  BindLights(e);
  // Each length is measured from the waypoint before, lane by lane, and only after the corners are
  // done, since it is taken from the lane points as they then stand.
  for (size_t i = 1; i < w.size(); ++i)
    for (int32_t l = 0; l < kDriverLanes; ++l)
      w[i].lane_lengths[l] = (w[i].lane_points[l] - w[i - 1].lane_points[l]).Length();
  return true;
}

// True means that a route was found, not that waypoints exist: trimming or a failed lane step can
// leave the list empty, so a caller has to look at the list too.
bool C_chase_manager::PlanRoute(S_chase_entry& e, uint16_t from, uint16_t to, int kind,
                                const S_vector& start, const S_vector& end) {
  const C_road_graph* g = Graph();
  C_car_driver& d = *e.driver;
  d.waypoints.clear();
  e.route.lanes.clear();
  if (!g) return false;
  std::vector<uint16_t> route;
  const bool found = g->FindRoute(from, to, route);
  if (from == to && route.empty()) route.push_back(from);
  if (!found && from != to) return false;
  if (route.empty()) return found;
  // Following starts one element further back. For a route P4, P5 where P4 joins P3 and P5, the
  // neighbour that is not the next element is P3, and the route becomes P3, P4, P5.
  if (kind == kPlanFollow && IsRoadPoint(route[0])) {
    const S_road_point& p = g->points[route[0] & 0x7fff];
    uint16_t behind = p.neighbour_a;
    if (route.size() > 1 && behind == route[1]) behind = p.neighbour_b;
    if (behind != kRoadNone) route.insert(route.begin(), behind);
  }
  // A car already between the first two elements would have to turn back for the first one, so it
  // is dropped.
  if (kind == kPlanDrive && route.size() >= 2 &&
      Between(start, RoadPosition(*g, route[0]), RoadPosition(*g, route[1])))
    route.erase(route.begin());
  // The last element goes when the end lies before it, so the car does not overshoot; a pursuit
  // keeps it. With a single element left, only a drive may drop it, judged from the start
  // position.
  if (kind != kPlanPursuit && !route.empty()) {
    const size_t n = route.size();
    const bool drop =
        n >= 2 ? Between(end, RoadPosition(*g, route[n - 2]), RoadPosition(*g, route[n - 1]))
               : kind == kPlanDrive && Between(end, start, RoadPosition(*g, route[0]));
    if (drop) route.pop_back();
  }
  for (uint16_t ref : route) {
    S_driver_waypoint w = ChaseWaypoint(RoadPosition(*g, ref), 1000.0f, 1.5f);
    w.point_word = ref;
    d.waypoints.push_back(w);
  }
  if (!MakeLanePositions(e)) {
    d.waypoints.clear();
    e.route.lanes.clear();
    d.current_index = 0;
  }
  return true;
}
