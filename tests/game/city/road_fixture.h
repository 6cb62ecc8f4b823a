// Road graphs for the traffic tests, built in code: nodes by position, and
// chains of points between two nodes with the lanes of each direction.
//
//   RoadBuilder b;
//   const uint16_t a = b.Node(0, 0), c = b.Node(0, 100);
//   b.Chain(a, c, {{0, 50}});   // one point between; a driving lane each way
//   b.Finish();                 // sorts the points and derives the links
#pragma once

#include <utility>
#include <vector>

#include "game/city/traffic_routes.h"
#include "game/navigation/road_graph.h"

namespace traffic_test {

struct S_test_lane {
  uint8_t type;
  float width;
};

inline const std::vector<S_test_lane> kOneLane = {{kLaneDriving, 3.5f}};

struct RoadBuilder {
  C_road_graph g;

  uint16_t Node(float x, float z, float speed = 10.0f) {
    S_road_node n;
    n.x = x;
    n.z = z;
    n.speed = speed;
    g.nodes.push_back(n);
    return static_cast<uint16_t>(g.nodes.size() - 1);
  }
  // Points from a to b; the link a -> b gets `forward` lanes, b -> a `back`.
  void Chain(uint16_t a, uint16_t b, const std::vector<std::pair<float, float>>& pts,
             const std::vector<S_test_lane>& forward = kOneLane,
             const std::vector<S_test_lane>& back = kOneLane, uint16_t capacity = 0) {
    const size_t first = g.points.size();
    for (size_t i = 0; i < pts.size(); ++i) {
      S_road_point p;
      p.x = pts[i].first;
      p.z = pts[i].second;
      p.speed = 10.0f;
      p.neighbour_a = i == 0 ? a : static_cast<uint16_t>((first + i - 1) | kRoadPointBit);
      p.neighbour_b =
          i + 1 == pts.size() ? b : static_cast<uint16_t>((first + i + 1) | kRoadPointBit);
      g.points.push_back(p);
    }
    Link(a, static_cast<uint16_t>(first | kRoadPointBit), b, forward, capacity);
    Link(b, static_cast<uint16_t>((g.points.size() - 1) | kRoadPointBit), a, back, capacity);
  }
  void Finish() {
    g.SortPointsByX();
    g.DeriveLinks();
  }
  // The link of node n whose target is t.
  S_road_link& LinkTo(uint16_t n, uint16_t t) {
    for (S_road_link& l : g.nodes[n].links)
      if (l.target == t) return l;
    return g.nodes[n].links[3];
  }

private:
  void Link(uint16_t n, uint16_t first, uint16_t target, const std::vector<S_test_lane>& lanes,
            uint16_t capacity) {
    S_road_node& node = g.nodes[n];
    for (int j = 0; j < 4; ++j) {
      if (node.first_point[j] != kRoadNone) continue;
      node.first_point[j] = first;
      node.links[j].target = target;
      node.links[j].extra_2 = capacity;
      for (size_t k = 0; k < lanes.size() && k < 4; ++k)
        SetLane(node.links[j], static_cast<int32_t>(k), lanes[k].type, lanes[k].width);
      if (lanes.empty()) node.links[j].entries[0][6] = 1;  // present, no lane
      return;
    }
  }
};

}  // namespace traffic_test
