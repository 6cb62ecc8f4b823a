// Road graphs for the traffic tests, built in code: nodes by position, and
// chains of points between two nodes with the lanes of each direction.
//
//   RoadBuilder b;
//   const uint16_t a = b.Node(0, 0), c = b.Node(0, 100);
//   b.Chain(a, c, {{0, 50}});   // one point between; a driving lane each way
//   b.Finish();                 // sorts the points and derives the links
#pragma once

#include <cstdio>
#include <utility>
#include <vector>

#include "game/city/traffic_car.h"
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

// The test's kind of car: "testcar", one variant, police or gang as asked.
inline S_traffic_car_kind TestKind(uint8_t police = 0, uint8_t gang = 0) {
  S_traffic_car_kind k;
  std::snprintf(k.name, sizeof(k.name), "testcar");
  k.weight = 1.0f;
  k.variant_limit = 1;
  k.police = police;
  k.gang = gang;
  return k;
}

// A traffic manager of the test's car ("testcar", one variant, its models
// "testcar10.y3d" and "testcar00.y3d" the test writes) that puts up to
// max_cars on the road 30 to 60 m from the camera, every car fuelled. The
// caller ends it (GameDone) and releases it.
inline C_traffic_car* TestTraffic(int32_t max_cars, uint8_t police, uint8_t gang) {
  auto* traffic = new C_traffic_car;
  traffic->params.max_cars = max_cars;
  traffic->params.spawn_distance_low = 30.0f;
  traffic->params.spawn_distance_high = 60.0f;
  traffic->params.recycle_distance = 500.0f;
  traffic->params.kinds = {TestKind(police, gang)};
  traffic->GameInit();
  for (auto& pool : traffic->pools)
    for (auto& slot : pool)
      if (slot->car) slot->car->setup.fuel_setting = 50.0f;
  return traffic;
}

}  // namespace traffic_test
