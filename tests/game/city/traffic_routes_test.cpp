// Traffic routes on road graphs built by the test: the lane positions of a
// waypoint, corner smoothing, the link chosen at a junction and the car
// counts of the links.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "game/ai/car_driver.h"
#include "platform/random.h"
#include "tests/game/city/road_fixture.h"

namespace traffic_test {
namespace {

constexpr float kHalfPi = 1.5707964f;

// The point of the graph nearest to (x, z), as a point index.
uint16_t PointAt(const C_road_graph& g, float x, float z) { return g.FindNearestPoint(x, 0, z); }

// A route from the point at (x, z) heading (hx, hz), lanes finished in lane 0.
void Route(C_road_graph& g, C_car_driver& d, S_traffic_route& r, float x, float z, float hx,
           float hz) {
  d.waypoints.clear();
  r = S_traffic_route{};
  ASSERT_TRUE(g.AppendDriveWaypoints(PointAt(g, x, z), S_vector(hx, 0, hz), d.waypoints));
  r.incoming_x = hx;
  r.incoming_z = hz;
  FinishWaypoints(g, d, r, 0, 0);
}

TEST(TrafficRoutes, ADrivingLaneAndAKerbLaneGiveTwoSlotsRightOfTheRoad) {
  RoadBuilder b;
  const uint16_t a = b.Node(0, 0), c = b.Node(0, 100);
  b.Chain(a, c, {{0, 30}, {0, 60}}, {{kLaneDriving, 3.5f}, {kLaneKerb, 2.5f}});
  b.Finish();
  C_car_driver d;
  S_traffic_route r;
  Route(b.g, d, r, 0, 30, 0, 1);
  ASSERT_EQ(d.waypoints.size(), 3u);  // two points and the node
  const S_traffic_waypoint& t = r.lanes[0];
  EXPECT_EQ(t.lane_count, 2);
  EXPECT_EQ(t.driving_lanes, 1);
  EXPECT_EQ(t.lane_map[0], 0);
  EXPECT_EQ(t.lane_map[1], 1);
  EXPECT_TRUE(t.finalised);
  EXPECT_FALSE(r.lanes[2].finalised);  // the node waits for its corner
  EXPECT_NEAR(d.waypoints[0].lane_points[0].x, 1.75f, 1e-5f);
  EXPECT_NEAR(d.waypoints[0].lane_points[1].x, 4.75f, 1e-5f);
  EXPECT_NEAR(d.waypoints[0].lane_points[0].z, 30.0f, 1e-5f);
  EXPECT_NEAR(d.waypoints[1].lane_lengths[0], 30.0f, 1e-4f);
  EXPECT_EQ(d.waypoints[0].radius, 1.5f);
  EXPECT_EQ(d.waypoints[2].radius, 3.5f);
  EXPECT_EQ(d.waypoints[2].speed, 10.0f);
}

TEST(TrafficRoutes, OnlyCornersBetweenFlatAndSharpAreSmoothed) {
  struct Case {
    const char* what;
    float turn;  // radians off straight ahead
    bool smoothed;
  };
  const Case cases[] = {
      {"nearly straight", 0.3f, false}, {"right angle", kHalfPi, true}, {"hairpin", 3.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C_car_driver d;
    S_traffic_route r;
    d.waypoints.resize(4);
    r.lanes.resize(4);
    const S_vector marker(9, 9, 9);
    const S_vector a(10, 0, 103.5f);
    const S_vector out(std::sin(c.turn), 0, std::cos(c.turn));
    d.waypoints[0].lane_points[0] = S_vector(1.75f, 0, 80);
    d.waypoints[1].lane_points[0] = marker;
    d.waypoints[2].lane_points[0] = a;
    d.waypoints[3].lane_points[0] = a + out * 10.0f;
    r.lanes[0].finalised = 1;
    r.lanes[2].lane_count = 1;
    r.incoming_x = 0;
    r.incoming_z = 1;
    SmoothCorner(d, r);
    EXPECT_TRUE(r.lanes[1].finalised);
    const S_vector& p = d.waypoints[1].lane_points[0];
    if (!c.smoothed) {
      EXPECT_EQ(p.x, marker.x);
      EXPECT_EQ(p.z, marker.z);
    } else {
      // Where the approach lane meets the lane of the road turned into.
      EXPECT_NEAR(p.x, 1.75f, 1e-4f);
      EXPECT_NEAR(p.z, 103.5f, 1e-4f);
      EXPECT_EQ(p.y, 9.0f);
    }
  }
}

// A junction J at (0, 100) reached from S at (0, 0); arms to the left
// (-100, 100), the right (100, 100) and ahead (0, 200) as asked.
struct Junction {
  RoadBuilder b;
  uint16_t s, j, left = kRoadNone, right = kRoadNone, ahead = kRoadNone;
  Junction(bool with_left, bool with_right, bool with_ahead, uint16_t capacity = 0) {
    s = b.Node(0, 0);
    j = b.Node(0, 100);
    b.Chain(s, j, {{0, 40}, {0, 70}});
    if (with_left) {
      left = b.Node(-100, 100);
      b.Chain(j, left, {{-30, 100}, {-70, 100}}, kOneLane, kOneLane, capacity);
    }
    if (with_right) {
      right = b.Node(100, 100);
      b.Chain(j, right, {{30, 100}, {70, 100}}, kOneLane, kOneLane, capacity);
    }
    if (with_ahead) {
      ahead = b.Node(0, 200);
      b.Chain(j, ahead, {{0, 130}, {0, 170}}, kOneLane, kOneLane, capacity);
    }
    b.Finish();
  }
  // The node that the chosen link leads to.
  uint16_t Chosen(const S_traffic_route& r) const {
    return r.next_link < 0 ? kRoadNone : b.g.nodes[j].links[r.next_link].target;
  }
};

TEST(TrafficRoutes, AtADeadEndTheCarTurnsBack) {
  Junction t(false, false, false);
  C_car_driver d;
  S_traffic_route r;
  Route(t.b.g, d, r, 0, 40, 0, 1);
  ASSERT_TRUE(ChooseLink(t.b.g, d, r, true));
  EXPECT_EQ(t.Chosen(r), t.s);
  EXPECT_EQ(LinkOccupancy(t.b.LinkTo(t.j, t.s)), 1);
  // A route that does not end in a node reached from a point has no choice.
  d.waypoints.pop_back();
  EXPECT_FALSE(ChooseLink(t.b.g, d, r, true));
}

TEST(TrafficRoutes, FreeExitsAreTakenEquallyOftenAndTheTurnSideFollowsTheAngle) {
  Junction t(true, true, true);
  GameSrand(7);
  std::map<uint16_t, int> taken;
  std::map<uint16_t, uint32_t> signal;
  for (int i = 0; i < 3000; ++i) {
    C_car_driver d;
    S_traffic_route r;
    Route(t.b.g, d, r, 0, 40, 0, 1);
    ASSERT_TRUE(ChooseLink(t.b.g, d, r, false));
    ++taken[t.Chosen(r)];
    signal[t.Chosen(r)] = r.signals;
  }
  for (uint16_t n : {t.left, t.right, t.ahead}) EXPECT_NEAR(taken[n], 1000, 100) << n;
  // Left lies counter-clockwise of the approach: the positive-angle side.
  EXPECT_EQ(signal[t.left], kTurnPendingPositive);
  EXPECT_EQ(signal[t.right], kTurnPendingNegative);
  EXPECT_EQ(signal[t.ahead], 0u);
}

TEST(TrafficRoutes, AFullExitIsTakenOnlyWhenEveryExitIsFull) {
  Junction t(true, true, false, 2);
  S_road_link& to_left = t.b.LinkTo(t.j, t.left);
  S_road_link& to_right = t.b.LinkTo(t.j, t.right);
  struct Case {
    int left_cars, right_cars;
    uint16_t chosen;
  };
  const Case cases[] = {{2, 0, t.right}, {0, 2, t.left}, {3, 2, t.right}, {2, 5, t.left}};
  for (const Case& c : cases) {
    SetLinkOccupancy(to_left, c.left_cars);
    SetLinkOccupancy(to_right, c.right_cars);
    for (int i = 0; i < 20; ++i) {
      C_car_driver d;
      S_traffic_route r;
      Route(t.b.g, d, r, 0, 40, 0, 1);
      ASSERT_TRUE(ChooseLink(t.b.g, d, r, false));
      EXPECT_EQ(t.Chosen(r), c.chosen) << c.left_cars << " : " << c.right_cars;
    }
  }
}

TEST(TrafficRoutes, ARouteExtendedAndReleasedLeavesNoCarOnAnyLink) {
  Junction t(true, true, true);
  C_road_graph& g = t.b.g;
  GameSrand(3);
  C_car_driver d;
  S_traffic_route r;
  Route(g, d, r, 0, 40, 0, 1);
  uint16_t node;
  int32_t link;
  ASSERT_TRUE(FindLinkRecord(g, d.waypoints[0].road_link, node, link));
  EXPECT_EQ(node, t.s);
  r.occupied_node = node;
  r.occupied_link = link;
  ASSERT_TRUE(ChooseLink(g, d, r, false));
  RaiseOccupancy(g, d, r);
  const uint16_t first_exit = t.Chosen(r);
  EXPECT_EQ(LinkOccupancy(t.b.LinkTo(t.s, t.j)), 1);
  EXPECT_EQ(LinkOccupancy(t.b.LinkTo(t.j, first_exit)), 1);

  // The car nears the junction: the exit's waypoints are appended, and at
  // the far end (a dead end) it will turn back.
  d.current_index = 2;
  ASSERT_TRUE(ExtendRoute(g, d, r));
  EXPECT_EQ(d.current_index, 1u);
  EXPECT_EQ(d.waypoints.back().point_word, first_exit);
  EXPECT_EQ(r.lanes.size(), d.waypoints.size());
  EXPECT_EQ(LinkOccupancy(t.b.LinkTo(first_exit, t.j)), 1);

  // Past the junction: the car is on the exit, its turn signal on.
  d.current_index = 3;
  EnterNewLink(g, d, r);
  EXPECT_EQ(r.occupied_node, t.j);
  EXPECT_EQ(LinkOccupancy(t.b.LinkTo(t.s, t.j)), 0);
  EXPECT_EQ(r.signals, 0u);

  ReleaseOccupancy(g, d, r);
  for (const S_road_node& n : g.nodes)
    for (const S_road_link& l : n.links) EXPECT_EQ(LinkOccupancy(l), 0);
}

}  // namespace
}  // namespace traffic_test
