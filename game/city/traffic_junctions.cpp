/*
 * Decides tick by tick whether a traffic car holds its way across the junctions on its path, and
 * keeps the lane counters in the road graph in step with that. In UpdateJunctions the first node
 * ahead is judged by Decide. The car then either drops all its reservations or walks its
 * waypoints, reserving nodes it does not hold yet and releasing those no longer met. The counters
 * are shared by the whole graph, so each reservation records its own marks in the route and a
 * release undoes just those. BindLights works apart from this, giving waypoints their light word.
 */
#include "game/city/traffic_junctions.h"

#include <algorithm>
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_later.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

constexpr float kJunctionPi = 3.14159265f;
// Two link angles this close count as one direction.
constexpr float kAngleSlack = 0.35f;
// Slower than this, the car looks one waypoint further for its junction.
constexpr float kCreepSpeed = 0.5f;

// Waypoint words and link targets share one number space: a word below the node count is a node.
// Test it before indexing g.nodes, since road points and kRoadNone also turn up here.
bool IsNode(const C_road_graph& g, uint16_t ref) { return ref < g.nodes.size(); }

// Adding m before the second remainder keeps a step back from slot 0 in range: Mod(-1, 3) gives 2,
// where plain % would give -1.
int32_t Mod(int32_t v, int32_t m) { return ((v % m) + m) % m; }

// The link of node n whose chain starts at ref; -1 when none.
int32_t LinkFrom(const C_road_graph& g, uint16_t n, uint16_t ref) {
  // Callers pass the word of the waypoint next to the node, so the entry link is found from the
  // point before it and the exit link from the point after it.
  if (!IsNode(g, n) || ref == kRoadNone) return -1;
  for (int32_t k = 0; k < 4; ++k)
    if (g.nodes[n].first_point[k] == ref && g.nodes[n].links[k].target != kRoadNone) return k;
  return -1;
}

// Links of a node that lead somewhere, and the highest such index.
int32_t LinkCount(const S_road_node& n) {
  int32_t c = 0;
  for (const S_road_link& l : n.links) c += l.target != kRoadNone;
  return c;
}
// Differs from the count when slots have gaps: links in slots 0 and 2 give a count of 2 but a
// highest index of 2, not 1.
int32_t HighestLink(const S_road_node& n) {
  for (int32_t k = 4; k-- > 0;)
    if (n.links[k].target != kRoadNone) return k;
  return -1;
}

float Angle(const S_road_node& n, int32_t k) { return n.links[k].angular_gap; }
bool NearPi(float a) { return std::fabs(a - kJunctionPi) < kAngleSlack; }

// The link of k's target node that leads back to node n; null when k has no
// node at its end or that node no link back.
const S_road_link* BackLink(const C_road_graph& g, uint16_t n, int32_t k) {
  const uint16_t t = g.nodes[n].links[k].target;
  if (!IsNode(g, t)) return nullptr;
  for (const S_road_link& l : g.nodes[t].links)
    if (l.target == n) return &l;
  return nullptr;
}

// The two links other than e and x, in link order after e.
void OtherTwo(int32_t e, int32_t x, int32_t& o1, int32_t& o2) {
  // With e 1 and x 3 this gives o1 = 2 and o2 = 0. The order matters, as callers treat o1 and o2
  // differently.
  o1 = o2 = -1;
  for (int32_t s = 1; s < 4; ++s) {
    const int32_t k = Mod(e + s, 4);
    if (k == x) continue;
    (o1 < 0 ? o1 : o2) = k;
  }
}

// The hold-or-stand-back result for the junction at waypoint j: 4 holds,
// 0..3 stands back; -1 ends the step for this tick.
int32_t Decide(const C_road_graph& g, const C_car_driver& d, const S_traffic_route& r, size_t j) {
  const std::vector<S_driver_waypoint>& w = d.waypoints;
  const uint16_t n = w[j].point_word;
  const S_road_node& node = g.nodes[n];
  // Past the last waypoint there is no point to compare, so the exit comes from the route's
  // next_link.
  const int32_t x = j + 1 == w.size() ? r.next_link : LinkFrom(g, n, w[j + 1].point_word);
  if (x < 0 || x >= 4) return 4;
  // Any value below 4 means stand back to the caller; the exit's index is not used further.
  if (!LinkReserving(node.links[x])) return x;
  const int32_t e = j > 0 ? LinkFrom(g, n, w[j - 1].point_word) : -1;
  if (e < 0) return 4;
  const int32_t links = LinkCount(node);
  // Turning modulo 3 relies on the three links filling slots 0 to 2. With e 2 and x 0, right is
  // true and the remaining road t is 1.
  if (links == 3) {
    const bool right = x == Mod(e + 1, 3);
    const int32_t t = right ? Mod(e - 1, 3) : Mod(e + 1, 3);
    const S_road_link* back = BackLink(g, n, t);
    if (!IsNode(g, node.links[t].target)) return -1;
    // Only a reserving road from t towards this node can make the car stand back; otherwise the
    // angles are not consulted.
    if (!back || !LinkReserving(*back)) return 4;
    const bool open = right ? NearPi(Angle(node, x)) : NearPi(Angle(node, t) + Angle(node, x));
    return open ? 4 : 0;
  }
  if (links == 4) {
    // An exit one slot before the entry makes o1 the slot after the entry. An exit one slot after
    // it makes o1 and o2 the next two slots, and both are checked. Straight across, two slots on,
    // holds regardless of either.
    int32_t o1, o2;
    OtherTwo(e, x, o1, o2);
    for (int32_t o : {o1, o2})
      if (o < 0 || !IsNode(g, node.links[o].target)) return -1;
    const S_road_link* b1 = BackLink(g, n, o1);
    const S_road_link* b2 = BackLink(g, n, o2);
    const bool r1 = b1 && LinkReserving(*b1), r2 = b2 && LinkReserving(*b2);
    if (x == Mod(e - 1, 4)) return r1 ? 0 : 4;
    if (x == Mod(e + 1, 4)) return r1 || r2 ? 0 : 4;
    return 4;
  }
  return 4;
}

// What one reservation marks on the junction's links.
class C_marker {
public:
  C_marker(S_road_node& node, S_junction_reservation& rec) : node_(node), rec_(rec) {}
  void B(int32_t k, int32_t l) { Mark(k, l, 1, rec_.flags_b); }
  void A(int32_t k, int32_t l) { Mark(k, l, 0, rec_.flags_a); }

private:
  void Mark(int32_t k, int32_t l, int byte, uint8_t* flags) {
    // Negative lanes are dropped here, so callers may pass the -1 that stands for a road with no
    // driving lane. The flag makes a second mark of the same lane count once, which lets the
    // release lower it once; link 2, lane 1 is flag 9.
    if (k < 0 || k > 3 || l < 0 || l > 3 || flags[k * 4 + l]) return;
    uint8_t& counter = node_.links[k].entries[l][byte];
    if (counter < 255) ++counter;
    flags[k * 4 + l] = 1;
  }
  S_road_node& node_;
  S_junction_reservation& rec_;
};

// The type-2 lanes of the road that comes back from k's target into node n,
// in lane order; every lane when k leads nowhere.
std::vector<int32_t> ApproachLanes(const C_road_graph& g, uint16_t n, int32_t k) {
  const S_road_link* back = BackLink(g, n, k);
  // A missing link back is treated like a road that leads nowhere: the lane types cannot be read,
  // so all four lanes are taken.
  if (g.nodes[n].links[k].target == kRoadNone || !back) return {0, 1, 2, 3};
  std::vector<int32_t> out;
  for (int32_t e = 0; e < 4; ++e)
    if (LaneType(*back, e) == kLaneDriving) out.push_back(e);
  return out;
}

}  // namespace

void ReserveJunction(C_road_graph& g, const C_car_driver& d, S_traffic_route& r, size_t i) {
  const std::vector<S_driver_waypoint>& w = d.waypoints;
  if (i >= w.size() || !IsNode(g, w[i].point_word)) return;
  const uint16_t n = w[i].point_word;
  S_road_node& node = g.nodes[n];
  // Returns without a record, so such a node is tried again each tick at no cost to the counters.
  if (HighestLink(node) < 2) return;
  const bool last = i + 1 == w.size();
  const int32_t x = last ? r.next_link : LinkFrom(g, n, w[i + 1].point_word);
  const int32_t xl = last ? r.next_lane : w[i + 1].lane;
  const int32_t e = i > 0 ? LinkFrom(g, n, w[i - 1].point_word) : -1;
  S_junction_reservation rec;
  rec.node = n;
  // Without a known entry and exit no lane is marked, but the empty record is still stored below,
  // so the node counts as reserved and is not worked out again.
  if (x >= 0 && x < 4 && e >= 0) {
    // Where nx is tested against 2 below, an exit with fewer than two driving lanes marks at least
    // as many approach lanes as a wider one.
    const int32_t nx = DrivingLanes(node.links[x]);
    C_marker m(node, rec);
    auto all_b = [&](int32_t k) {
      for (int32_t l : ApproachLanes(g, n, k)) m.B(k, l);
    };
    // Counter A of every lane but the last; the last too when asked.
    auto all_a = [&](int32_t k, bool with_last) {
      // For lanes 0, 1 and 2 this marks 0 and 1, and 2 only with with_last; a road with a single
      // lane gets no mark without it.
      const std::vector<int32_t> ls = ApproachLanes(g, n, k);
      for (size_t q = 0; q < ls.size(); ++q)
        if (with_last || q + 1 < ls.size()) m.A(k, ls[q]);
    };
    auto first = [&](int32_t k) {
      const std::vector<int32_t> ls = ApproachLanes(g, n, k);
      return ls.empty() ? -1 : ls.front();
    };
    auto final = [&](int32_t k) {
      const std::vector<int32_t> ls = ApproachLanes(g, n, k);
      return ls.empty() ? -1 : ls.back();
    };
    const int32_t links = LinkCount(node);
    if (links == 3) {
      if (x == Mod(e + 1, 3)) {
        const int32_t t = Mod(e - 1, 3);
        // The angles tell which two of the three roads run straight on into each other: t and x
        // here, or the entry with one of them in the other tests.
        const bool across = NearPi(Angle(node, t) + Angle(node, x));
        const bool t_ahead = NearPi(Angle(node, t));
        if (across) {
          all_b(t);
          all_a(t, nx < 2);
        } else if (t_ahead) {
          if (nx < 2) {
            all_b(t);
            all_a(t, true);
          } else {
            m.B(t, first(t));
            m.A(t, first(t));
          }
        } else {
          all_b(t);
          // The last lane of t is included only when the car leaves in the last exit lane: with nx
          // 2, xl 1 includes it and xl 0 does not.
          all_a(t, xl + 1 == nx);
        }
        if (across || t_ahead) {
          // The exit road's own incoming lanes are marked too, not just those of the third road.
          all_b(x);
          all_a(x, false);
        } else {
          m.A(x, first(x));
        }
      } else if (x == Mod(e - 1, 3)) {
        const int32_t t = Mod(e + 1, 3);
        if (NearPi(Angle(node, t) + Angle(node, x))) {
          all_b(t);
          if (xl == 0) all_a(t, false);
        } else if (NearPi(Angle(node, x))) {
          m.B(t, final(t));
        } else if (nx < 2) {
          m.A(t, first(t));
        }
      }
    } else if (links == 4) {
      int32_t o1, o2;
      OtherTwo(e, x, o1, o2);
      if (o1 >= 0 && o2 >= 0) {
        // Here o1 is the slot after the entry and o2 the one opposite it.
        if (x == Mod(e - 1, 4)) {
          if (nx < 2)
            all_b(o1);
          else
            m.B(o1, final(o1));
          if (nx < 2) m.A(o2, first(o2));
        } else if (x == Mod(e + 1, 4)) {
          // For an exit one slot after the entry, o1 is the road opposite the entry and o2 the
          // slot before the entry.
          all_b(o1);
          all_a(o1, nx < 2);
          if (nx < 2) {
            all_b(o2);
            m.A(o2, first(o2));
          } else {
            m.B(o2, first(o2));
            m.A(o2, first(o2));
          }
          all_b(x);
          m.A(x, first(x));
        } else if (x == Mod(e + 2, 4)) {
          // Straight across, o1 and o2 are the side roads after and before the entry slot. The
          // exit lane decides the extra marks: lane 0 adds one on o1, the last lane adds the last
          // lane of o2.
          all_b(o1);
          if (xl == 0) m.A(o1, first(o1));
          all_b(o2);
          all_a(o2, xl == nx - 1);
          m.A(x, first(x));
        }
      }
    }
  }
  r.reservations.push_back(rec);
}

void ReleaseJunction(C_road_graph& g, S_traffic_route& r, size_t k) {
  if (k >= r.reservations.size()) return;
  const S_junction_reservation& rec = r.reservations[k];
  if (!IsNode(g, rec.node)) return;
  S_road_node& node = g.nodes[rec.node];
  for (int32_t link = 4; link-- > 0;)
    for (int32_t lane = 4; lane-- > 0;) {
      // The test for zero keeps the 8-bit counters from wrapping to 255. The record's flags stay
      // set, so releasing the same record twice would take away marks that belong to other cars;
      // erase it right after.
      uint8_t* e = node.links[link].entries[lane];
      if (rec.flags_b[link * 4 + lane] && e[1] > 0) --e[1];
      if (rec.flags_a[link * 4 + lane] && e[0] > 0) --e[0];
    }
}

void ReleaseAllJunctions(C_road_graph& g, S_traffic_route& r) {
  for (size_t k = r.reservations.size(); k-- > 0;) ReleaseJunction(g, r, k);
  r.reservations.clear();
}

// A waypoint without a light word counts as open.
bool TrafficLightOpen(const int32_t* word) { return !word || DriverLightAllows(*word); }

void UpdateJunctions(C_road_graph& g, const C_car_driver& d, S_traffic_route& r) {
  const std::vector<S_driver_waypoint>& w = d.waypoints;
  const size_t n = w.size();
  // The lanes list is indexed by waypoint number below, so both lists must have the same length.
  // Like the range check further down, this leaves held reservations untouched.
  if (n == 0 || r.lanes.size() != n) return;
  const size_t current = d.current_index;
  // Starting one waypoint back keeps the reservation of a junction the car has just passed until
  // the next waypoint is reached.
  const size_t first = current > 0 ? current - 1 : 0;
  size_t end = d.step.look_ahead_index;
  if (d.car && d.car->vehicle.GetSpeed() < kCreepSpeed && end + 1 < n) ++end;
  if (first >= n || end >= n || end < first || current >= n) return;

  // While the car has a waiting time of 0.001 or more, the decision is skipped and its
  // reservations are kept up.
  if (!(r.waiting >= 0.001f)) {
    int32_t result = 4;
    if (r.lanes[first].reserving) {
      for (size_t j = current; j <= end; ++j) {
        if (!IsNode(g, w[j].point_word)) continue;
        result = Decide(g, d, r, j);
        if (result < 0) return;  // a road leads off the graph: wait for the next tick
        // Only the nearest node from the current waypoint on is judged; its result stands for the
        // whole stretch.
        break;
      }
    }
    // A light word on the current waypoint drops everything, whatever the light shows.
    if (!r.lanes[first].reserving || result < 4 || w[current].traffic_light) {
      ReleaseAllJunctions(g, r);
      return;
    }
  }
  if (!(r.waiting > 0.0f || r.lanes[first].reserving)) return;

  std::vector<uint16_t> met;
  auto reserved = [&](uint16_t node) {
    for (const S_junction_reservation& rec : r.reservations)
      if (rec.node == node) return true;
    return false;
  };
  for (size_t u = end + 1; u-- > first;) {
    const uint16_t ref = w[u].point_word;
    if (ref == kRoadNone) continue;
    if (IsNode(g, ref)) {
      if (!reserved(ref)) ReserveJunction(g, d, r, u);
      met.push_back(ref);
    } else if (u == end && u + 1 < n) {
      const uint16_t next = w[u + 1].point_word;
      if (!IsNode(g, next)) continue;
      bool flag;
      // The road beyond the junction must be reserving too. It is read from the waypoint after the
      // node, or from next_link when the path ends at the node.
      if (u + 2 < n)
        flag = r.lanes[u + 2].reserving != 0;
      else
        flag = r.next_link >= 0 && r.next_link < 4 && LinkReserving(g.nodes[next].links[r.next_link]);
      if (!r.lanes[u].reserving || !flag || !TrafficLightOpen(w[u + 1].traffic_light)) continue;
      // Reserves one waypoint beyond the look-ahead, so the junction is already held when the car
      // reaches its last point before it.
      if (!reserved(next)) ReserveJunction(g, d, r, u + 1);
      met.push_back(next);
    }
  }
  // Runs backwards so that an erase does not shift records still to be checked. Each met entry is
  // used up by one record, so a second record of a node met once is released.
  for (size_t k = r.reservations.size(); k-- > 0;) {
    auto at = std::find(met.begin(), met.end(), r.reservations[k].node);
    if (at != met.end()) {
      met.erase(at);
      continue;
    }
    ReleaseJunction(g, r, k);
    r.reservations.erase(r.reservations.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

void BindLights(const C_road_graph& g, C_car_driver& d) {
  std::vector<S_driver_waypoint>& w = d.waypoints;
  if (w.size() < 2) return;
  S_driver_waypoint& before = w[w.size() - 2];
  const uint16_t node = w.back().point_word;
  if (!IsRoadPoint(before.point_word) || !IsNode(g, node) || !NodeHasLights(g.nodes[node])) return;
  // A bridge's own light word takes precedence over the mission's two phases.
  for (const S_traffic_bridge_node& b : g_traffic_bridge_nodes)
    if (b.node == node) {
      before.traffic_light = GetBridgeLightWord(b.bridge);
      return;
    }
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!mission) return;
  const S_vector p = RoadPosition(g, before.point_word), q = RoadPosition(g, node);
  // The approach's longer axis picks the phase: 30 along x and 4 along z gives light_phase_a, and
  // a tie gives light_phase_b. The waypoint keeps a pointer into the mission, so it follows later
  // light changes but must not outlive the mission.
  before.traffic_light = std::fabs(p.x - q.x) > std::fabs(p.z - q.z) ? &mission->light_phase_a
                                                                     : &mission->light_phase_b;
}
