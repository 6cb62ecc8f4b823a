// The path planner on small graphs built by the test, with walls from a
// tree built by the test: start nodes, the blocked list, the route requests
// and the spot search.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/navigation/ai_clusters.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "game/world/mission.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::TreeKlzBuilder;

class PathPlannerTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    planner.graph = &graph;
    planner.blocked = &blocked;
    // A wall along x at z = 1 between x = -5 and 5, blocking lines from -z.
    TreeKlzBuilder b;
    b.Floor(-30, -30, 30, 30, -0.1f);
    b.WallFacingMinusZ(-5, 5, 1, 0, 3);
    Load(b.Bytes(2, 8));
  }
  void TearDown() override {
    g_ai_clusters.Clear();
    CollisionTest::TearDown();
  }
  uint32_t Node(float x, float z, float radius = 1.0f, uint16_t flags = 1) {
    const uint32_t n = graph.GetNodeCount();
    graph.AddNode(x, 0, z, flags);
    graph.GetNodes()[n].width_cm = static_cast<uint16_t>(radius * 100.0f);
    return n;
  }
  void Link(uint32_t a, uint32_t b) {
    graph.ToggleLink(a, b);
    graph.UpdateLinkLengths(a);
  }
  int32_t LinkIndex(uint32_t a, uint32_t b) {
    const S_walk_node& n = graph.GetNodes()[a];
    for (uint32_t i = 0; i < n.LinkCount(); ++i)
      if (n.links[i].target == b) return static_cast<int32_t>(i);
    return -1;
  }
  // No node or link keeps a temporary mark.
  bool NoMarks() {
    for (uint32_t i = 0; i < graph.GetNodeCount(); ++i) {
      const S_walk_node& n = graph.GetNodes()[i];
      if (n.flags & kWalkExcluded) return false;
      for (const S_walk_link& l : n.links)
        if (l.flags & kWalkExcluded) return false;
    }
    return true;
  }

  C_walk_graph graph;
  C_path_planner planner;
  std::vector<S_blocked_link> blocked;
};

TEST_F(PathPlannerTest, StartNodeByDiscsAndNeighbours) {
  // Nodes in order of x, as the nearest-node search needs them.
  Node(-20, -5, 1.0f);
  const uint32_t a = Node(-10, -5, 1.0f);
  const uint32_t b = Node(-7, -5, 2.0f);
  Link(a, b);
  struct {
    S_vector p;
    int32_t node;
    uint32_t flags;
  } cases[] = {
      {{-10.5f, 0, -5}, 1, 0},            // inside a's disc
      {{-8.7f, 0, -5}, 2, 0},             // nearest a, inside neighbour b's disc
      {{-10, 0, -8}, 1, kPathJoinStart},  // outside both
      {{-16, 0, -5}, 0, kPathJoinStart},  // nearest node without links
  };
  for (const auto& c : cases) {
    int32_t node = -2;
    uint32_t flags = 99;
    planner.LocateNode(c.p, node, flags, 1);
    EXPECT_EQ(node, c.node) << c.p.x << " " << c.p.z;
    EXPECT_EQ(flags, c.flags) << c.p.x << " " << c.p.z;
  }
}

TEST_F(PathPlannerTest, WallsSkipNodesUpToSixteenTimes) {
  Node(0, 2);  // behind the wall, nearest
  Node(0, -3);
  planner.FindStartNode({0, 0, 0}, 1, false);
  EXPECT_EQ(planner.start_node, 1);
  EXPECT_TRUE(NoMarks());

  graph.Clear();
  for (int i = 0; i < 16; ++i) Node(-1.5f + 0.2f * static_cast<float>(i), 2);
  Node(1.6f, -6);  // visible, but the seventeenth in line
  planner.FindStartNode({0, 0, 0}, 1, false);
  EXPECT_EQ(planner.start_node, -1);
  EXPECT_TRUE(NoMarks());
}

TEST_F(PathPlannerTest, BlockedListExpiresDropsStaleEntriesAndExcludes) {
  //   0 (-20,-10) - 1 (-10,-10) - 2 (0,-10)
  //        \________ 3 (-10,-20) ____/
  const uint32_t n0 = Node(-20, -10), n1 = Node(-10, -10), n3 = Node(-10, -20), n2 = Node(0, -10);
  Link(n0, n1);
  Link(n1, n2);
  Link(n0, n3);
  Link(n3, n2);
  mission->time_ms = 5000;
  const uint32_t l01 = static_cast<uint32_t>(LinkIndex(n0, n1));
  blocked = {
      {n0, n1, l01, 4000},                // expired
      {n0, n1, l01, 9000},                // live: the way through 1 is shut
      {n0, n3, 7, 9000},                  // link index past the node's links
      {n1, n3, 0, 9000},                  // link 0 of node 1 leads elsewhere
      {n0, 77, kBlockedWholeNode, 9000},  // node out of the graph
  };
  ASSERT_TRUE(planner.FindPath({-20, 0, -10}, {0, 0, -10}, 1, true));
  EXPECT_EQ(planner.route, (std::vector<uint32_t>{n0, n3, n2}));
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0].expiry, 9000u);
  EXPECT_TRUE(NoMarks());
  // Without the list the short way.
  ASSERT_TRUE(planner.FindPath({-20, 0, -10}, {0, 0, -10}, 1, false));
  EXPECT_EQ(planner.route, (std::vector<uint32_t>{n0, n1, n2}));

  // A whole-node entry keeps node B from being a start node only.
  blocked = {{n1, n0, kBlockedWholeNode, 9000}};
  planner.FindStartNode({-20, 0, -12}, 1, true);
  EXPECT_EQ(planner.start_node, static_cast<int32_t>(n1));
  ASSERT_TRUE(planner.FindPath({-10, 0, -10}, {-20, 0, -10}, 1, true));
  EXPECT_EQ(planner.route, (std::vector<uint32_t>{n1, n0}));
  EXPECT_TRUE(NoMarks());
}

TEST_F(PathPlannerTest, FleeStopsAtTwentyMetres) {
  // A row from x = -41 to -6, 5 m apart, west of a threat at x = 0.
  for (int i = 7; i >= 0; --i) Node(-6.0f - 5.0f * static_cast<float>(i), -10);
  for (uint32_t i = 0; i + 1 < 8; ++i) Link(i, i + 1);
  ASSERT_TRUE(planner.FindFleePath({0, 0, -10}, {-6, 0, -10}, 30.0f, 1, false));
  // The first node farther than 20 m: x = -21 (node 4).
  EXPECT_EQ(planner.route.front(), 7u);
  EXPECT_EQ(planner.route.back(), 4u);
  EXPECT_FLOAT_EQ(planner.end_position.x, -21.0f);
  ASSERT_TRUE(planner.FindFleePath({0, 0, -10}, {-6, 0, -10}, 12.0f, 1, false));
  EXPECT_EQ(planner.route.back(), 5u);
}

TEST_F(PathPlannerTest, ApproachEndsWithinTheRadiusLimit) {
  for (int i = 0; i < 4; ++i) Node(-30.0f + 10.0f * static_cast<float>(i), -10, 1.5f);
  for (uint32_t i = 0; i + 1 < 4; ++i) Link(i, i + 1);
  ASSERT_TRUE(planner.FindApproachPath({-30, 0, -10}, {1, 0, -10}, 4.0f, 1, false));
  EXPECT_EQ(planner.route, (std::vector<uint32_t>{0, 1, 2, 3}));
  // The target lies in the last node's disc: the route ends on it.
  EXPECT_TRUE(fixtures::VecNear(planner.end_position, {1, 0, -10}));
  ASSERT_TRUE(planner.FindApproachPath({-30, 0, -10}, {-8, 0, -10}, 9.0f, 1, false));
  EXPECT_EQ(planner.route.back(), 2u);
  EXPECT_TRUE(fixtures::VecNear(planner.end_position, {-10, 0, -10}));
}

TEST_F(PathPlannerTest, ApproachingAPersonEndsOnAZeroCostCycle) {
  // Nodes at one spot (zero-length links) in a cycle, and the target far
  // off: every step costs nothing and no node is a goal.
  const uint32_t a = Node(-10, -10), b = Node(-10, -10), c = Node(-10, -10);
  Link(a, b);
  Link(b, c);
  Link(c, a);
  EXPECT_FALSE(
      planner.FindPathToHuman({-10, 0, -10}, {-10, 0, -10.0f}, nullptr, nullptr, 0.0f, 1, false));
  EXPECT_TRUE(planner.route.empty());
}

// A passage at (0, 0, -10) whose side 0 faces -z; through-direction -z.
S_ai_sub_object Passage() {
  S_ai_sub_object g;
  g.kind = kAiSubPassage;
  g.position = {0, 0, -10};
  g.radius = 1;
  g.side_dir[0][0] = 0;
  g.side_dir[0][1] = -1;
  g.side_dir[1][0] = 0;
  g.side_dir[1][1] = 1;
  g.through_dir[0] = 0;
  g.through_dir[1] = -1;
  g.half_angle = 0.5f;
  return g;
}

TEST_F(PathPlannerTest, PassageTestsDistanceSideAndPoint) {
  const S_ai_sub_object g = Passage();
  S_vector point, dir;
  int32_t side = -1;
  EXPECT_FALSE(planner.TestPassage(g, {0, 0, -12.9f}, point, dir, side, false, 100));  // 2.9 m
  EXPECT_FALSE(planner.TestPassage(g, {5, 0, -10}, point, dir, side, false, 100));     // beside
  EXPECT_FALSE(planner.TestPassage(g, {0, 0, -20}, point, dir, side, false, 5));       // too far
  ASSERT_TRUE(planner.TestPassage(g, {0, 0, -15}, point, dir, side, false, 100));
  EXPECT_EQ(side, 0);
  // b = 0, a = 0.6: 0.6 along side 1's direction, 0.1 back toward -u, then
  // 0.1 along the direction (+z).
  EXPECT_TRUE(fixtures::VecNear(point, {0, 0, -10 + 0.6f + 0.1f + 0.1f}));
  EXPECT_TRUE(fixtures::VecNear(dir, {0, 0, 1}));
  // Behind it, on side 1 with through-direction reversed: accepted the other way.
  ASSERT_TRUE(planner.TestPassage(g, {0, 0, -6}, point, dir, side, true, 100));
  EXPECT_EQ(side, 1);
}

TEST_F(PathPlannerTest, ClustersGiveARouteToThePassageAndNothingAtTheTarget) {
  C_ai_cluster c;
  c.flags = kAiSubPassage << 4 | 1u << 28;
  c.subs = {Passage()};
  g_ai_clusters.Init();
  g_ai_clusters.Append(c);
  const uint32_t n0 = Node(0, -25), n1 = Node(0, -18), n2 = Node(0, -11);
  Link(n0, n1);
  Link(n1, n2);
  S_passage_choice out;
  ASSERT_TRUE(planner.FindPathByClusters({0, 0, -25}, {0, 0, -4}, 1, &out, false));
  EXPECT_EQ(planner.route.back(), n2);
  EXPECT_EQ(out.side, 1);
  EXPECT_NE(out.passage, nullptr);
  // Start and target at one place: no direction to look in.
  EXPECT_FALSE(planner.FindPathByClusters({0, 0, -4}, {0, 0, -4}, 1, &out, false));
  S_passage_choice near;
  EXPECT_TRUE(planner.FindNearestPassage({0, 0, -12}, {0, 0, -4}, near));
  EXPECT_FLOAT_EQ(near.distance, 2.0f);
  EXPECT_FALSE(planner.FindNearestPassage({0, 0, -25}, {0, 0, -4}, near));  // beyond 10 m
}

TEST_F(PathPlannerTest, SpotSearchNeverScoresTheStart) {
  // The start is the only node worth anything; its neighbour is plain.
  const uint32_t t = Node(-10, -14), s = Node(-10, -10);
  graph.GetNodes()[s].attributes = 2u << 24 | 1u << 20;  // 4 x 4
  graph.GetNodes()[s].outer_extent = 40;                 // 10 m
  Link(s, t);
  S_spot_query q;
  q.origin = {-10, 0, -10};
  q.radius = 1.0f;
  q.best_score = -1.0f;
  ASSERT_TRUE(planner.FindSpotPath(q, 1, kSpotWithinRadius, false));
  EXPECT_EQ(q.best_node, static_cast<int32_t>(t));
  EXPECT_FLOAT_EQ(q.radius, 100.0f);
  EXPECT_EQ(planner.route, (std::vector<uint32_t>{s, t}));
  // Outside the radius nothing is found.
  graph.GetNodes()[s].outer_extent = 4;  // 1 m
  q.best_node = -1;
  q.radius = 1.0f;
  EXPECT_FALSE(planner.FindSpotPath(q, 1, kSpotWithinRadius, false));
}

}  // namespace
