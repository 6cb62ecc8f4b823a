// Junction reservations on a crossroads built by the test: the lanes a car
// crossing it marks for the other roads' cars, whether a car holds its way
// across or stands back, and releasing that leaves every counter at 0.
#include <gtest/gtest.h>

#include <set>

#include "game/ai/car_driver.h"
#include "game/city/traffic_junctions.h"
#include "tests/game/city/road_fixture.h"

namespace traffic_test {
namespace {

class Crossroads : public ::testing::Test {
protected:
  void SetUp() override {
    RoadBuilder& b = road_;
    j_ = b.Node(0, 0);
    s_ = b.Node(0, -60);
    n_ = b.Node(0, 60);
    w_ = b.Node(-60, 0);
    e_ = b.Node(60, 0);
    b.Chain(s_, j_, {{0, -40}, {0, -20}});
    b.Chain(j_, n_, {{0, 20}, {0, 40}});
    b.Chain(j_, w_, {{-20, 0}, {-40, 0}});
    b.Chain(j_, e_, {{20, 0}, {40, 0}});
    b.Finish();
    for (S_road_node& n : b.g.nodes)
      for (S_road_link& l : n.links) l.extra_48 = 1;  // every road reserves its way across
  }
  C_road_graph& G() { return road_.g; }
  int32_t LinkIndex(uint16_t from, uint16_t to) {
    return static_cast<int32_t>(&road_.LinkTo(from, to) - &G().nodes[from].links[0]);
  }
  // A car coming up from the south, its route ending at the junction, leaving
  // it on the link towards `to`.
  void Approach(uint16_t to) {
    d_.waypoints.clear();
    r_ = S_traffic_route{};
    ASSERT_TRUE(G().AppendDriveWaypoints(G().FindNearestPoint(0, 0, -40), S_vector(0, 0, 1),
                                          d_.waypoints));
    ASSERT_EQ(d_.waypoints.back().point_word, j_);
    r_.incoming_z = 1;
    r_.lanes.resize(d_.waypoints.size());
    r_.lanes[0].reserving = 1;  // as the link the car starts on says
    FinishWaypoints(G(), d_, r_, 0, 0);
    r_.next_link = LinkIndex(j_, to);
    r_.next_lane = 0;
    d_.current_index = 1;
    d_.step.look_ahead_index = static_cast<uint32_t>(d_.waypoints.size() - 1);
  }
  // The junction's links with a raised lane counter.
  std::set<int32_t> MarkedLinks() {
    std::set<int32_t> out;
    for (int32_t k = 0; k < 4; ++k)
      for (const auto& e : G().nodes[j_].links[k].entries)
        if (e[0] || e[1]) out.insert(k);
    return out;
  }
  bool AllCountersZero() {
    for (const S_road_node& n : G().nodes)
      for (const S_road_link& l : n.links)
        for (const auto& e : l.entries)
          if (e[0] || e[1]) return false;
    return true;
  }

  RoadBuilder road_;
  uint16_t j_ = 0, s_ = 0, n_ = 0, w_ = 0, e_ = 0;
  C_car_driver d_;
  S_traffic_route r_;
};

TEST_F(Crossroads, ACarCrossingMarksTheLanesItCutsAndReleasingClearsThem) {
  const int32_t entry = LinkIndex(j_, s_);
  const auto after = [&](int32_t k) { return (entry + k) % 4; };
  struct Case {
    const char* what;
    int32_t exit_offset;  // the exit link, counted from the entry link
    std::set<int32_t> marked;
  };
  // Straight across cuts both side roads and marks the far road's lane; the
  // turn one way cuts every other road, the other way only the two nearest.
  const Case cases[] = {
      {"straight across", 2, {after(1), after(2), after(3)}},
      {"turning across the traffic", 1, {after(1), after(2), after(3)}},
      {"turning away from it", 3, {after(1), after(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t exit = after(c.exit_offset);
    Approach(G().nodes[j_].links[exit].target);
    ReserveJunction(G(), d_, r_, d_.waypoints.size() - 1);
    ASSERT_EQ(r_.reservations.size(), 1u);
    EXPECT_EQ(r_.reservations[0].node, j_);
    EXPECT_EQ(MarkedLinks(), c.marked);
    EXPECT_FALSE(MarkedLinks().count(entry));  // its own road waits for nobody
    ReleaseAllJunctions(G(), r_);
    EXPECT_TRUE(r_.reservations.empty());
    EXPECT_TRUE(AllCountersZero());
  }
}

TEST_F(Crossroads, ACarHoldsItsWayStraightAcrossAndStandsBackBeforeATurnOrALight) {
  const int32_t entry = LinkIndex(j_, s_);
  const int32_t light_phase = 0;  // red
  struct Case {
    const char* what;
    int32_t exit_offset;
    bool exit_reserving;
    bool light;
    bool holds;
  };
  const Case cases[] = {
      {"straight across", 2, true, false, true},
      {"a turn across roads that reserve", 1, true, false, false},
      {"the other turn", 3, true, false, false},
      {"an exit that reserves nothing", 2, false, false, false},
      {"a light at the waypoint ahead", 2, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t exit = (entry + c.exit_offset) % 4;
    S_road_link& out = G().nodes[j_].links[exit];
    out.extra_48 = c.exit_reserving ? 1 : 0;
    Approach(out.target);
    d_.current_index = static_cast<uint32_t>(d_.waypoints.size() - 1);
    if (c.light) d_.waypoints[d_.current_index].traffic_light = &light_phase;
    UpdateJunctions(G(), d_, r_);
    EXPECT_EQ(r_.reservations.size(), c.holds ? 1u : 0u);
    EXPECT_EQ(!AllCountersZero(), c.holds);
    // On a road that reserves nothing the car lets go of what it held.
    r_.lanes[d_.current_index - 1].reserving = 0;
    UpdateJunctions(G(), d_, r_);
    EXPECT_TRUE(r_.reservations.empty());
    EXPECT_TRUE(AllCountersZero());
    out.extra_48 = 1;
  }
}

TEST_F(Crossroads, ANodeOfTwoRoadsIsNoJunctionToReserve) {
  // The south road's far end is a bend of two roads: nothing to cross.
  RoadBuilder b;
  const uint16_t a = b.Node(0, -60), m = b.Node(0, 0), z = b.Node(60, 0);
  b.Chain(a, m, {{0, -40}, {0, -20}});
  b.Chain(m, z, {{20, 0}, {40, 0}});
  b.Finish();
  C_car_driver d;
  S_traffic_route r;
  ASSERT_TRUE(b.g.AppendDriveWaypoints(b.g.FindNearestPoint(0, 0, -40), S_vector(0, 0, 1),
                                        d.waypoints));
  FinishWaypoints(b.g, d, r, 0, 0);
  ReserveJunction(b.g, d, r, d.waypoints.size() - 1);
  EXPECT_TRUE(r.reservations.empty());
}

}  // namespace
}  // namespace traffic_test
