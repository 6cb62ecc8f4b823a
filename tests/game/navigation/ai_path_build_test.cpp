// Path building: the points BuildPath makes of a route on a small graph, the
// joining of start and end, and the corridor tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::VecNear;

class PathBuildTest : public ::testing::Test {
protected:
  void SetUp() override { planner.graph = &graph; }
  uint32_t Node(float x, float z, float radius = 1.0f) {
    const uint32_t n = graph.GetNodeCount();
    graph.AddNode(x, 0, z, 1);
    graph.GetNodes()[n].width_cm = static_cast<uint16_t>(radius * 100.0f);
    return n;
  }
  void Link(uint32_t a, uint32_t b) {
    graph.ToggleLink(a, b);
    graph.UpdateLinkLengths(a);
  }
  std::unique_ptr<C_ai_path> Build(std::vector<uint32_t> route, S_vector s, S_vector e,
                                   uint32_t flags) {
    planner.route = std::move(route);
    planner.start_position = s;
    planner.end_position = e;
    planner.end_flags = flags;
    return std::unique_ptr<C_ai_path>(planner.BuildPath());
  }

  C_walk_graph graph;
  C_path_planner planner;
};

TEST_F(PathBuildTest, StraightRouteAimsOffCentreAndEndsAtTheEndPosition) {
  Node(0, 0), Node(10, 0), Node(20, 0);
  Link(0, 1), Link(1, 2);
  auto path = Build({0, 1, 2}, {0, 0, 0}, {19.5f, 0, 0.3f}, 0);
  ASSERT_TRUE(path);
  ASSERT_EQ(path->points.size(), 3u);
  EXPECT_EQ(path->current_point, 0);
  EXPECT_TRUE(VecNear(path->points[0].edge[0], {0, 0, -1}));
  EXPECT_TRUE(VecNear(path->points[0].edge[1], {0, 0, 1}));
  // 0.2 of the radius toward +perp of +x, which is +z.
  EXPECT_TRUE(VecNear(path->points[1].centre, {10, 0, 0.2f}));
  EXPECT_EQ(path->points[1].turn, 0u);
  EXPECT_TRUE(VecNear(path->points[2].centre, {19.5f, 0, 0.3f}));
  EXPECT_EQ(path->points[2].node, 2);
}

TEST_F(PathBuildTest, RightAngleGivesATurnPointHalfAMetreInside) {
  Node(0, 0), Node(10, 0), Node(10, 10);
  Link(0, 1), Link(1, 2);
  auto path = Build({0, 1, 2}, {0, 0, 0}, {10, 0, 10}, 0);
  ASSERT_TRUE(path);
  const S_path_point& p = path->points[1];
  EXPECT_EQ(p.turn, 2u);
  EXPECT_TRUE(VecNear(p.edge[0], {9, 0, 1}));  // the inner edges meet here
  EXPECT_TRUE(VecNear(p.edge[1], {10, 0, -1}));
  const float k = 0.5f / std::sqrt(5.0f);
  EXPECT_TRUE(VecNear(p.centre, {9 + k, 0, 1 - 2 * k}));
  // The mirror turn, to -perp.
  graph.Clear();
  Node(0, 0), Node(10, 0), Node(10, -10);
  Link(0, 1), Link(1, 2);
  path = Build({0, 1, 2}, {0, 0, 0}, {10, 0, -10}, 0);
  EXPECT_EQ(path->points[1].turn, 1u);
  EXPECT_TRUE(VecNear(path->points[1].edge[1], {9, 0, -1}));
}

TEST_F(PathBuildTest, StartJoining) {
  // up (-8, 6), linked to n0 (0, 0), which is linked to n1 (10, 0); the
  // route is n0, n1.
  Node(-8, 6), Node(0, 0), Node(10, 0);
  const uint32_t up = 0, n0 = 1, n1 = 2;
  Link(n0, n1), Link(n0, up);
  struct {
    S_vector s;
    int32_t current;
    size_t points;
    S_vector first_centre;
  } cases[] = {
      {{-3, 0, -0.5f}, -1, 2, {0, 0, 0}},  // behind 0, outside every corridor
      {{3, 0, 2}, -1, 2, {3, 0, 1}},       // beside the first corridor: its edge
      {{5, 0, 0.5f}, 0, 2, {0, 0, 0}},     // in the first corridor
      {{-4, 0, 3}, 0, 3, {-8, 0, 6}},      // in the corridor of link n0-up: up leads
  };
  for (const auto& c : cases) {
    auto path = Build({n0, n1}, c.s, {10, 0, 0}, kPathJoinStart);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->current_point, c.current) << c.s.x;
    EXPECT_EQ(path->points.size(), c.points) << c.s.x;
    EXPECT_TRUE(VecNear(path->points[0].centre, c.first_centre)) << c.s.x;
  }
}

TEST_F(PathBuildTest, EndJoiningAndOneNodeRoutes) {
  Node(0, 0), Node(10, 0), Node(12, 8);
  Link(0, 1), Link(1, 2);
  // Outside every corridor of the last node: an extra point there.
  auto path = Build({0, 1}, {0, 0, 0}, {14, 0, -5}, kPathJoinEnd);
  ASSERT_EQ(path->points.size(), 3u);
  const S_path_point& last = path->points.back();
  EXPECT_EQ(last.node, -1);
  EXPECT_FLOAT_EQ(last.radius, 0.5f);
  EXPECT_TRUE(VecNear(last.centre, {14, 0, -5}));
  EXPECT_TRUE(VecNear(last.edge[0], {14, 0, -5}));
  // In the corridor of link 1-2: node 2 is appended, its point ends there.
  path = Build({0, 1}, {0, 0, 0}, {11, 0, 4}, kPathJoinEnd);
  ASSERT_EQ(path->points.size(), 3u);
  EXPECT_EQ(path->points.back().node, 2);
  EXPECT_TRUE(VecNear(path->points.back().centre, {11, 0, 4}));
  // One node with the end inside it: one point, direction +x, not joined.
  path = Build({1}, {10, 0, 0}, {10.2f, 0, 0}, 0);
  ASSERT_EQ(path->points.size(), 1u);
  EXPECT_TRUE(VecNear(path->points[0].direction, {1, 0, 0}));
  EXPECT_EQ(path->current_point, -1);
  // One node and a start in a link corridor: two points, joined.
  path = Build({1}, {5, 0, 0.2f}, {10.2f, 0, 0}, kPathJoinStart);
  ASSERT_EQ(path->points.size(), 2u);
  EXPECT_EQ(path->points[0].node, 0);
  EXPECT_EQ(path->current_point, 0);
  // An empty route: no path.
  EXPECT_EQ(Build({}, {0, 0, 0}, {0, 0, 0}, 0), nullptr);
}

TEST(CorridorGeometry, CorridorsDiscsAndCorners) {
  const S_vector a{0, 0, 0}, b{10, 0, 0};
  struct {
    S_vector p;
    bool in;
  } cases[] = {
      {{5, 0, 0.9f}, true}, {{5, 0, 1.1f}, false}, {{-0.5f, 0, 0}, false}, {{10, 0, -1}, true}};
  for (const auto& c : cases) EXPECT_EQ(InCorridor(a, b, c.p, 1, 1), c.in) << c.p.x << c.p.z;
  EXPECT_TRUE(InCorridorOrDiscs(a, b, -0.5f, 0, 1, 1));
  EXPECT_FALSE(InDisc2D(a, 1, 0, 1));
  // Two nodes at one spot: the larger disc, not every point.
  EXPECT_TRUE(InCorridor(a, a, {1.5f, 0, 0}, 1, 2));
  EXPECT_FALSE(InCorridor(a, a, {5, 0, 0}, 1, 2));
  // A U-turn of wide corridors can be cut; a gentle bend cannot (k >= 0).
  EXPECT_TRUE(CanCutCorner({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 2, 2, 2, 2.24f));
  EXPECT_FALSE(CanCutCorner({0, 0, 0}, {2, 0, 0}, {4, 0, 1}, 2, 2, 2, 2.24f));
  S_vector x;
  EXPECT_FALSE(IntersectLines2D(x, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}));
  ASSERT_TRUE(IntersectLines2D(x, {0, 0, 1}, {9, 0, 0}, {1, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(VecNear(x, {9, 0, 1}));
}

}  // namespace
