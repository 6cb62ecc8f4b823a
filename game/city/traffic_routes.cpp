/*
 * Leads each traffic car over the road graph one link at a time and keeps the number of cars on
 * each link. ExtendRoute drops the passed waypoints, appends the link chosen earlier, has
 * FinishWaypoints fill in speeds and lane positions, and ends with ChooseLink, whose pick waits in
 * the route for the next extension. The driver's waypoints and the route's lanes are parallel
 * arrays, so they must be cut and grown together. Link counts live in the graph and are shared by
 * the cars: a link is counted when chosen and given back by EnterNewLink or ReleaseOccupancy.
 */
#include "game/city/traffic_routes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ai/car_driver.h"
#include "game/city/traffic_junctions.h"
#include "platform/random.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kNodeRadius = 3.5f;
constexpr float kPointRadius = 1.5f;

bool IsRoadNode(const C_road_graph& g, uint16_t ref) { return ref < g.nodes.size(); }

// The link of node n whose chain starts at ref; -1 when none.
int32_t LinkStartingAt(const C_road_graph& g, uint16_t n, uint16_t ref) {
  // Without the kRoadNone test, a search for no reference would match a link slot whose
  // first_point is kRoadNone too.
  if (!IsRoadNode(g, n) || ref == kRoadNone) return -1;
  for (int32_t k = 0; k < 4; ++k)
    if (g.nodes[n].first_point[k] == ref && g.nodes[n].links[k].target != kRoadNone) return k;
  return -1;
}

void AddOccupancy(C_road_graph& g, uint16_t n, int32_t k, int32_t delta) {
  // Callers pass kRoadNone, -1 or kNoLink without testing them first; those values end here and
  // change nothing.
  if (!IsRoadNode(g, n) || k < 0 || k >= kNoLink) return;
  S_road_link& l = g.nodes[n].links[k];
  SetLinkOccupancy(l, LinkOccupancy(l) + delta);
}

// The type-2 lanes' entry indices of a link, in lane order.
std::vector<int32_t> DrivingLaneEntries(const S_road_link& l) {
  // Lane types 3, 2, 2, 0 give {1, 2}: the index in the result is the driving lane's number, the
  // value its entry in the link.
  std::vector<int32_t> out;
  for (int32_t e = 0; e < 4; ++e)
    if (LaneType(l, e) == kLaneDriving) out.push_back(e);
  return out;
}

}  // namespace

S_vector RoadPosition(const C_road_graph& g, uint16_t ref) {
  S_vector p(0, 0, 0);
  g.PositionOf(ref, p.x, p.y, p.z);
  return p;
}

float LaneWidth(const S_road_link& l, int32_t k) {
  float w;
  // The width starts at byte 3 of the entry, so it is copied bytewise instead of read through a
  // float pointer. NaN and infinity become 0 so that they cannot spread into the summed lane
  // offsets.
  std::memcpy(&w, &l.entries[k][3], 4);
  return std::isfinite(w) ? w : 0.0f;
}

void SetLane(S_road_link& l, int32_t k, uint8_t type, float width) {
  l.entries[k][2] = type;
  std::memcpy(&l.entries[k][3], &width, 4);
}

void SetLinkOccupancy(S_road_link& l, int32_t value) {
  // The upper 16 bits of extra_12 stay as they were. The clamp stops the count from wrapping: -1
  // is stored as 0 and 70000 as 65535.
  l.extra_12 = (l.extra_12 & 0xffff0000u) | static_cast<uint32_t>(std::clamp(value, 0, 0xffff));
}

int32_t DrivingLanes(const S_road_link& l) {
  int32_t n = 0;
  for (int32_t e = 0; e < 4; ++e) n += LaneType(l, e) == kLaneDriving;
  return n;
}

bool LinkFull(const S_road_link& l) {
  // With capacity 5 the link is full from the fifth car on. The first test keeps a capacity of 0,
  // meaning no limit, from reading as full.
  return LinkCapacity(l) > 0 && LinkOccupancy(l) >= LinkCapacity(l);
}

void ClearTrafficCounts(C_road_graph& graph) {
  for (S_road_node& n : graph.nodes)
    for (S_road_link& l : n.links) {
      SetLinkOccupancy(l, 0);
      for (auto& e : l.entries) e[0] = e[1] = 0;
    }
}

float AngleBetween2D(float ax, float az, float bx, float bz) {
  // Each atan2 lies within pi of zero, so the difference needs at most one turn of correction: 3.0
  // - (-3.0) = 6.0 becomes about -0.28.
  float a = std::atan2(az, ax) - std::atan2(bz, bx);
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

bool LineIntersect2D(const S_vector& p, const S_vector& d, const S_vector& q, const S_vector& e,
                     S_vector* out) {
  const float den = d.x * e.z - d.z * e.x;
  // The cross product also vanishes when either direction has almost no length, so that case is
  // refused too; out is then left unwritten.
  if (std::fabs(den) < 1e-8f) return false;
  const float t = ((p.z - q.z) * e.x - (p.x - q.x) * e.z) / den;
  *out = S_vector(p.x + t * d.x, p.y + t * d.y, p.z + t * d.z);
  return true;
}

bool FindLinkRecord(const C_road_graph& graph, const S_road_link* link, uint16_t& node,
                    int32_t& index) {
  // The match is by address, so a copy of a link is not found. On false, node and index keep the
  // caller's values.
  if (!link) return false;
  for (size_t n = 0; n < graph.nodes.size(); ++n)
    for (int32_t k = 0; k < 4; ++k)
      if (&graph.nodes[n].links[k] == link) {
        node = static_cast<uint16_t>(n);
        index = k;
        return true;
      }
  return false;
}

void ComputeLanePositions(const C_road_graph& graph, C_car_driver& d, S_traffic_route& r,
                          size_t i) {
  std::vector<S_driver_waypoint>& w = d.waypoints;
  if (i >= w.size()) return;
  r.lanes.resize(w.size());
  const size_t a = i > 0 ? i - 1 : i;
  const size_t b = i + 1 < w.size() ? i + 1 : i;
  const S_vector pa = RoadPosition(graph, w[a].point_word),
                 pb = RoadPosition(graph, w[b].point_word);
  // The direction from the previous to the next waypoint, turned a quarter: travel along +z gives
  // (1, 0), so lanes are laid out towards +x. At either end of the route the waypoint stands in
  // for its missing neighbour.
  float lx = pb.z - pa.z, lz = -(pb.x - pa.x);
  const float len = std::sqrt(lx * lx + lz * lz);
  if (len >= 1e-8f) {
    lx /= len;
    lz /= len;
  }
  const S_vector base = RoadPosition(graph, w[i].point_word);
  // Slots without a lane keep this base position, so any slot can be read afterwards.
  for (S_vector& p : w[i].lane_points) p = base;
  S_traffic_waypoint& t = r.lanes[i];
  // FinishWaypoints sets the reserving flag before it calls this method, so the flag must survive
  // the reset of the record.
  const uint8_t reserving = t.reserving;
  t = S_traffic_waypoint{};
  t.reserving = reserving;
  if (const S_road_link* link = w[i].road_link) {
    float o = 0.0f;
    for (int32_t e = 0; e < 4; ++e) {
      const uint8_t type = LaneType(*link, e);
      const float width = LaneWidth(*link, e);
      if (type == kLaneDriving || type == kLaneKerb) {
        // Each lane's point lies at its middle, and lanes of other types still take up their
        // width. Widths 2 (other), 3 and 3 (driving) give offsets 3.5 and 6.5.
        const float c = o + width * 0.5f;
        w[i].lane_points[t.lane_count].x += lx * c;
        w[i].lane_points[t.lane_count].z += lz * c;
        // Slots are packed while entries may have gaps; this map leads from a slot back to its
        // entry, which ChooseLink needs to find the lane's counters.
        t.lane_map[t.lane_count] = static_cast<uint8_t>(e);
        ++t.lane_count;
        o = c + width * 0.5f;
        if (type == kLaneDriving) ++t.driving_lanes;
      } else {
        o += width;
      }
    }
  }
  t.finalised = IsRoadPoint(w[i].point_word) ? 1 : 0;
}

void SmoothCorner(C_car_driver& d, S_traffic_route& r) {
  std::vector<S_driver_waypoint>& w = d.waypoints;
  const size_t n = w.size();
  r.lanes.resize(n);
  // A node can be smoothed only once two waypoints follow it, since these give the line of the
  // road out.
  for (size_t i = 0; i + 2 < n; ++i) {
    if (r.lanes[i].finalised) continue;
    if (i > 0) {
      const S_vector p = w[i - 1].Point();
      const S_vector dir(r.incoming_x, 0.0f, r.incoming_z);
      for (uint8_t l = 0; l < r.lanes[i + 1].lane_count && l < kDriverLanes; ++l) {
        const S_vector a = w[i + 1].lane_points[l], c = w[i + 2].lane_points[l];
        // This vector points back towards the node, so a straight crossing gives an angle near pi
        // and a reversal one near 0. Both are skipped below, as their lines meet far away or not
        // at all.
        const S_vector ac = a - c;
        const float angle = std::fabs(AngleBetween2D(ac.x, ac.z, dir.x, dir.z));
        if (!(angle > 0.35f && angle < 2.65f)) continue;
        S_vector x;
        if (!LineIntersect2D(p, dir, a, ac, &x)) continue;
        // Below 1.35 the turn is sharper than about 103 degrees and the crossing point lies far
        // out, so it is pulled 55% towards the exit lane and 10% towards the approach.
        if (angle < 1.35f) x = x + (a - x) * 0.55f + (p - x) * 0.1f;
        w[i].lane_points[l].x = x.x;
        w[i].lane_points[l].z = x.z;
      }
    }
    // The node is marked even if no lane moved, so the next pass goes on to a later one.
    r.lanes[i].finalised = 1;
    break;
  }
}

void FinishWaypoints(const C_road_graph& graph, C_car_driver& d, S_traffic_route& r, size_t first,
                     int32_t lane) {
  std::vector<S_driver_waypoint>& w = d.waypoints;
  r.lanes.resize(w.size());
  for (size_t i = first; i < w.size(); ++i) {
    const uint16_t ref = w[i].point_word;
    const bool node = !IsRoadPoint(ref);
    // kRoadNone also counts as a node here, hence the bounds check; a reference outside its list
    // leaves the speed as it was.
    if (node && IsRoadNode(graph, ref)) {
      w[i].speed = graph.nodes[ref].speed;
    } else if (!node && (ref & 0x7fff) < graph.points.size()) {
      w[i].speed = graph.points[ref & 0x7fff].speed;
    }
    w[i].radius = node ? kNodeRadius : kPointRadius;
  }
  // The reserving flag in force: at every waypoint after a node, that of
  // the node's link towards it.
  for (size_t i = 1; i < w.size(); ++i)
    r.lanes[i].reserving = !IsRoadPoint(w[i - 1].point_word) && w[i].road_link
                               ? LinkReserving(*w[i].road_link)
                               : r.lanes[i - 1].reserving;
  for (size_t i = first; i < w.size(); ++i) {
    ComputeLanePositions(graph, d, r, i);
    // The old last waypoint keeps the lane its turn gave it.
    if (i > first || first == 0) {
      const int32_t driving = r.lanes[i].driving_lanes;
      // A lane asked for as 3 on a link with two driving lanes becomes 1; with no driving lane it
      // becomes 0.
      w[i].lane = static_cast<uint8_t>(std::clamp(lane, 0, std::max(driving - 1, 0)));
    }
  }
  // Must run before the incoming direction is updated below: it needs the direction in which the
  // previous stretch reached the node now being smoothed.
  SmoothCorner(d, r);
  BindLights(graph, d);
  if (w.size() >= 2) {
    const S_vector a = RoadPosition(graph, w[w.size() - 2].point_word);
    const S_vector b = RoadPosition(graph, w.back().point_word);
    float x = b.x - a.x, z = b.z - a.z;
    const float len = std::sqrt(x * x + z * z);
    if (len >= 1e-8f) {
      r.incoming_x = x / len;
      r.incoming_z = z / len;
    }
  }
  // Measured last and over the whole route, because smoothing may have moved lane points before
  // first.
  for (size_t i = 1; i < w.size(); ++i)
    for (int32_t l = 0; l < kDriverLanes; ++l)
      w[i].lane_lengths[l] = (w[i].lane_points[l] - w[i - 1].lane_points[l]).Length();
}

bool ChooseLink(C_road_graph& graph, C_car_driver& d, S_traffic_route& r, bool count) {
  std::vector<S_driver_waypoint>& w = d.waypoints;
  const size_t n = w.size();
  if (n < 2 || r.lanes.size() != n) return false;
  const uint16_t node = w[n - 1].point_word, from = w[n - 2].point_word;
  if (!IsRoadNode(graph, node) || !IsRoadPoint(from)) return false;
  S_road_node& nd = graph.nodes[node];
  const S_vector np = RoadPosition(graph, node), fp = RoadPosition(graph, from);
  const float vx = np.x - fp.x, vz = np.z - fp.z;

  struct S_candidate {
    int32_t link;
    float angle, load;
  };
  std::vector<S_candidate> cands;
  // The node's own link back along the road the car came by. It is kept out of the candidates, so
  // a car turns round only at a dead end.
  int32_t entry = -1;
  for (int32_t k = 0; k < 4; ++k) {
    const S_road_link& l = nd.links[k];
    if (l.target == kRoadNone || nd.first_point[k] == kRoadNone) continue;
    if (nd.first_point[k] == from) {
      entry = k;
      continue;
    }
    if (DrivingLanes(l) == 0) continue;
    const S_vector q = RoadPosition(graph, nd.first_point[k]);
    // The car itself is counted in: with capacity 4, three cars on the link give load 0, four give
    // 5 / 4 = 1.25.
    const float occupied = static_cast<float>(LinkOccupancy(l)) + 1.0f;
    const float cap = static_cast<float>(LinkCapacity(l));
    S_candidate c{k, AngleBetween2D(q.x - np.x, q.z - np.z, vx, vz),
                  LinkCapacity(l) > 0 && cap < occupied ? occupied / cap : 0.0f};
    // Inserts in rising order of load, so the links with room come first and the least crowded of
    // the others follows them.
    auto at = cands.end();
    while (at != cands.begin() && (at - 1)->load > c.load) --at;
    cands.insert(at, c);
  }
  S_traffic_waypoint& last = r.lanes[n - 1];
  S_traffic_waypoint& before = r.lanes[n - 2];
  if (cands.empty()) {
    // A dead end: the car turns back.
    r.next_link = entry;
    const int32_t lanes = entry >= 0 ? DrivingLanes(nd.links[entry]) : 0;
    // With no way back either, next_link is -1 and the lane 0; the result is still true, and the
    // next ExtendRoute returns false.
    r.next_lane = std::max(0, std::min(lanes - 1, static_cast<int32_t>(w[n - 1].lane)));
    if (count && entry >= 0) AddOccupancy(graph, node, entry, 1);
    return true;
  }
  size_t zero = 0;
  while (zero < cands.size() && cands[zero].load == 0.0f) ++zero;
  // A random choice among the links with room. If none has room, the least crowded one is taken.
  const size_t pick = zero == 0 ? 0 : static_cast<size_t>(GameRand()) % zero;
  const S_candidate chosen = cands[pick];

  int side = 0;  // 1 the positive-angle turn, -1 the negative, 0 straight
  // With three exits the order of the angles decides: of -1.5, 0 and 1.5 the middle one scores 0
  // and is straight, the last scores 2 and is a positive turn.
  if (cands.size() == 3) {
    int score = 0;
    for (size_t i = 0; i < 3; ++i) {
      if (i == pick) continue;
      if (cands[i].angle < chosen.angle) ++score;
      if (cands[i].angle > chosen.angle) --score;
    }
    side = score > 0 ? 1 : score < 0 ? -1 : 0;
  } else if (cands.size() == 2) {
    const S_candidate& other = cands[1 - pick];
    const float a = std::fabs(chosen.angle), b = std::fabs(other.angle);
    // The exit nearer to straight ahead counts as straight if it is so by at least 0.35: 0.1
    // against 1.5 is straight, 0.7 against -0.8 is a positive turn.
    if (a <= b)
      side = b - a >= 0.35f ? 0 : (chosen.angle > 0.0f ? 1 : -1);
    else
      side = chosen.angle > other.angle ? 1 : -1;
  }

  const S_road_link& out = nd.links[chosen.link];
  int32_t used_slot;
  int32_t new_lane;
  if (side > 0) {
    used_slot = std::min(3, std::max(static_cast<int32_t>(last.driving_lanes) - 1, 0));
    // Both the node and the waypoint before it get the turning lane, so that the car is in it
    // before the junction.
    w[n - 1].lane = w[n - 2].lane = static_cast<uint8_t>(used_slot);
    r.signals = (r.signals | kTurnPendingPositive) & ~kTurnPendingNegative;
    new_lane = 3;
  } else if (side < 0) {
    used_slot = 0;
    w[n - 1].lane = w[n - 2].lane = 0;
    r.signals = (r.signals | kTurnPendingNegative) & ~kTurnPendingPositive;
    new_lane = 0;
  } else {
    r.signals &= ~(kTurnPendingNegative | kTurnPendingPositive);
    const int32_t s = w[n - 1].lane;
    used_slot = s;
    new_lane = s;
    const std::vector<int32_t> driving = DrivingLaneEntries(out);
    const int32_t mapped = before.lane_map[std::min(s, 3)];
    // Slot numbers may shift between links. A car in slot 0 on entry 1, leaving on a link with
    // driving entries {0, 1}, takes slot 1 and so stays on entry 1.
    if (s < static_cast<int32_t>(driving.size()) && driving[static_cast<size_t>(s)] < mapped) {
      for (size_t t = static_cast<size_t>(s) + 1; t < driving.size(); ++t)
        if (driving[t] == mapped) {
          new_lane = static_cast<int32_t>(t);
          break;
        }
    }
  }
  // The counters of the approach lane at this junction, raised by crossing
  // cars' reservations; the driver waits while they are above 0.
  if (entry >= 0) {
    const uint8_t e = before.lane_map[std::clamp(used_slot, 0, 3)] & 3;
    // These point into the graph's own records, so the node list must not be reallocated while a
    // driver holds them.
    w[n - 2].occupancy_b = &nd.links[entry].entries[e][1];
    w[n - 2].occupancy_a = &nd.links[entry].entries[e][0];
  }
  r.next_lane = std::clamp(new_lane, 0, std::max(DrivingLanes(out) - 1, 0));
  r.next_link = chosen.link;
  // Counted at the choice, long before arrival, so that cars choosing later see this one coming.
  if (count) AddOccupancy(graph, node, chosen.link, 1);
  return true;
}

bool ExtendRoute(C_road_graph& graph, C_car_driver& d, S_traffic_route& r) {
  d.near_end = 0;
  std::vector<S_driver_waypoint>& w = d.waypoints;
  r.lanes.resize(w.size());
  if (w.size() > 1 && d.current_index > 1) {
    // One waypoint stays behind the car: with current_index 5, four are dropped and the old 4 and
    // 5 become 0 and 1.
    const size_t drop = d.current_index - 1;
    w.erase(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(drop));
    r.lanes.erase(r.lanes.begin(), r.lanes.begin() + static_cast<std::ptrdiff_t>(drop));
    d.current_index = 1;
    d.previous_index = 0;
  }
  const size_t n = w.size();
  if (n < 2 || !IsRoadNode(graph, w[n - 1].point_word) || !IsRoadPoint(w[n - 2].point_word))
    return false;
  if (r.next_link < 0 || !graph.AppendLinkWaypoints(w[n - 1].point_word, r.next_link, w))
    return false;
  // Starts at the old last node, whose lane positions change now that a waypoint follows it.
  FinishWaypoints(graph, d, r, n - 1, r.next_lane);
  // Needs the lane records just filled in. A false result leaves the appended waypoints in place.
  return ChooseLink(graph, d, r, true);
}

void EnterNewLink(C_road_graph& graph, C_car_driver& d, S_traffic_route& r) {
  // The new link is not raised here, since ChooseLink already counted it when it was picked.
  AddOccupancy(graph, r.occupied_node, r.occupied_link, -1);
  r.occupied_link = kNoLink;
  r.occupied_node = kRoadNone;
  const size_t c = d.current_index;
  // The car has passed the link's first point once it heads for the waypoint after it; node, first
  // point and target are then c - 2, c - 1 and c.
  if (c >= 2 && c - 1 < d.waypoints.size()) {
    const uint16_t node = d.waypoints[c - 2].point_word;
    const int32_t k = LinkStartingAt(graph, node, d.waypoints[c - 1].point_word);
    if (k >= 0) {
      r.occupied_node = node;
      r.occupied_link = k;
    }
  }
  d.state_flags &= ~(kDriverTurnLeft | kDriverTurnRight);
  if (r.signals & kTurnPendingNegative) d.state_flags |= kDriverTurnLeft;
  if (r.signals & kTurnPendingPositive) d.state_flags |= kDriverTurnRight;
  r.signals &= ~(kTurnPendingNegative | kTurnPendingPositive);
}

void ReleaseOccupancy(C_road_graph& graph, const C_car_driver& d, S_traffic_route& r) {
  AddOccupancy(graph, r.occupied_node, r.occupied_link, -1);
  const std::vector<S_driver_waypoint>& w = d.waypoints;
  for (size_t i = std::max<size_t>(d.current_index, 1); i < w.size(); ++i) {
    const uint16_t node = w[i - 1].point_word;
    // The occupied node is skipped because its link was already lowered above.
    if (!IsRoadNode(graph, node) || node == r.occupied_node) continue;
    AddOccupancy(graph, node, LinkStartingAt(graph, node, w[i].point_word), -1);
  }
  if (!w.empty()) AddOccupancy(graph, w.back().point_word, r.next_link, -1);
  // The waypoints remain, so a second call on the same route would lower their links again.
  r.occupied_link = kNoLink;
  r.occupied_node = kRoadNone;
  r.next_link = -1;
}

void RaiseOccupancy(C_road_graph& graph, const C_car_driver& d, S_traffic_route& r) {
  // Meant for a choice made with count off; after a counted choice it would count the car twice.
  AddOccupancy(graph, r.occupied_node, r.occupied_link, 1);
  if (!d.waypoints.empty()) AddOccupancy(graph, d.waypoints.back().point_word, r.next_link, 1);
}
