// The walk graph: check.bin files written by the graph's own writer (or by
// hand where they are damaged), the edits turnouts and editors make, the
// nearest-node lookup and the route searches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"
#include "platform/bytes.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/scene_builder.h"

namespace {

using Route = std::vector<uint32_t>;

std::vector<uint8_t> Bytes(const C_walk_graph& g) {
  ByteWriter w;
  g.Serialize(w);
  return w.Take();
}

// Nodes in a row along x, 10 m apart, each linked to the next.
void Row(C_walk_graph& g, uint32_t n, uint16_t flags = 0x1, float step = 10.0f) {
  const uint32_t first = g.GetNodeCount();
  for (uint32_t i = 0; i < n; ++i) g.AddNode(step * static_cast<float>(first + i), 0, 0, flags);
  for (uint32_t i = first; i + 1 < first + n; ++i) g.ToggleLink(i, i + 1);
}

const S_walk_link* Link(const C_walk_graph& g, uint32_t a, uint32_t b) {
  for (const S_walk_link& l : g.GetNodes()[a].links)
    if (l.target == b) return &l;
  return nullptr;
}

// A square with a long side and a short way round:
//   0 (0,0) - 1 (10,0) - 2 (20,0)
//   |                      |
//   3 (0,5) ------------ 4 (20,5)    (3-4 is a walking path of type 2)
C_walk_graph* Square(C_walk_graph& g) {
  g.AddNode(0, 0, 0, 0x1);
  g.AddNode(10, 0, 0, 0x1);
  g.AddNode(20, 0, 0, 0x1);
  g.AddNode(0, 0, 5, 0x2);
  g.AddNode(20, 0, 5, 0x2);
  g.ToggleLink(0, 1);
  g.ToggleLink(1, 2);
  g.ToggleLink(0, 3);
  g.ToggleLink(3, 4);
  g.ToggleLink(4, 2);
  return &g;
}

class WalkGraphTest : public fixtures::DataRootTest {
protected:
  bool LoadBytes(C_walk_graph& g, const std::vector<uint8_t>& bytes, bool append = false) {
    Write("check.bin", bytes);
    C_chunk_file file;
    if (!file.Open("check.bin")) return false;
    return append ? g.Append(&file) : g.Load(&file);
  }
};

TEST_F(WalkGraphTest, LoadThenSerializeGivesBackEveryByte) {
  C_walk_graph g;
  Square(g);
  // Every field of a node, and the words of the file's link array.
  S_walk_node& n = g.GetNodes()[2];
  n.y = -1.25f;
  n.id = 0x4321;
  n.width_cm = 275;
  n.inner_extent = 7;
  n.outer_extent = 200;
  n.attributes = 0x12345678;
  n.file_link_word = 0xdeadbeef;
  n.file_link_capacity = 9;
  g.GetNodes()[1].links[0].flags |= kWalkLinkMark;
  const std::vector<uint8_t> file = Bytes(g);
  ASSERT_EQ(file.size(), 8 + 30 * 5 + 8 * 10u);
  EXPECT_EQ(file[0], 0xdf);
  EXPECT_EQ(file[3], 0x01);

  C_walk_graph back;
  ASSERT_TRUE(LoadBytes(back, file));
  EXPECT_EQ(back.GetNodeCount(), 5u);
  EXPECT_EQ(back.GetLinkCount(), 10u);
  EXPECT_EQ(Bytes(back), file);
  EXPECT_EQ(back.GetNodes()[2].file_link_word, 0xdeadbeefu);

  // An empty graph, and another magic: the graph held is gone either way.
  C_walk_graph empty;
  ASSERT_TRUE(LoadBytes(back, Bytes(empty)));
  EXPECT_EQ(back.GetNodeCount(), 0u);
  ASSERT_TRUE(LoadBytes(back, file));
  std::vector<uint8_t> other = file;
  other[0] ^= 1;
  EXPECT_FALSE(LoadBytes(back, other));
  EXPECT_EQ(back.GetNodeCount(), 0u);
  EXPECT_EQ(back.FindNearestNode({0, 0, 0}, -1.0f, 0xffff), -1);
}

TEST_F(WalkGraphTest, DamagedDataLeavesAnEmptyGraph) {
  C_walk_graph g;
  Square(g);
  const std::vector<uint8_t> valid = Bytes(g);
  for (size_t cut = 0; cut < valid.size(); ++cut) {
    C_walk_graph back;
    Row(back, 3);
    EXPECT_FALSE(LoadBytes(back, std::vector<uint8_t>(valid.begin(), valid.begin() + cut))) << cut;
    EXPECT_EQ(back.GetNodeCount(), 0u) << cut;
  }
  auto with = [&](size_t at, uint32_t value, int size) {
    std::vector<uint8_t> bytes = valid;
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  const size_t links = 8 + 30 * 5;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a count far beyond the data", with(4, 0x10000000u, 4)},
      {"more nodes than u16 indices name", with(4, 0x10000u, 4)},
      {"a link to node 5 of 5", with(links, 5, 2)},
      {"a link to node 0xffff", with(links + 8 * 3, 0xffff, 2)},
      {"more links than are left", with(8 + 30 * 4 + 29, 40, 1)},
  };
  for (const auto& c : cases) {
    C_walk_graph back;
    EXPECT_FALSE(LoadBytes(back, c.bytes)) << c.what;
    EXPECT_EQ(back.GetNodeCount(), 0u) << c.what;
  }

  // Inside the scene object file the chunk's end bounds the reads.
  for (const bool whole : {true, false}) {
    fixtures::SceneBuilder w;
    w.Chunk(0xAE40, std::vector<uint8_t>(valid.begin(), valid.end() - (whole ? 0 : 8)));
    w.Out().Bytes(std::vector<uint8_t>(64, 0));
    Write("scene2.bin", w.Take());
    C_chunk_file file;
    ASSERT_TRUE(file.Open("scene2.bin"));
    ASSERT_TRUE(file.ReadChunk());
    uint16_t id = 0;
    ASSERT_TRUE(file.ReadChunk(id));
    ASSERT_EQ(id, 0xAE40);
    C_walk_graph back;
    EXPECT_EQ(back.Load(&file), whole);
    EXPECT_EQ(back.GetNodeCount(), whole ? 5u : 0u);
  }
}

TEST_F(WalkGraphTest, RandomDamageNeverBreaksLoadingOrTheSearches) {
  C_walk_graph g;
  Square(g);
  Row(g, 6, 0x5);
  g.SortByX();
  const std::vector<uint8_t> valid = Bytes(g);
  fixtures::Lcg rng(0xc4ec);
  int loaded = 0;
  for (int i = 0; i < 300; ++i) {
    C_walk_graph back;
    if (!LoadBytes(back, fixtures::Mutate(valid, rng))) continue;
    ++loaded;
    const uint32_t n = back.GetNodeCount();
    Route route;
    for (uint32_t s = 0; s < n && s < 4; ++s) {
      back.FindPath(s, n - 1 - s, route, 0xffff);
      back.FindPathToGoal(
          s, [n](uint32_t v) { return v + 1 == n ? 1 : 0; }, route,
          [](uint32_t, uint32_t, uint32_t) { return 0.0f; }, 0xffff);
      back.SearchGoalDepthFirst(
          s, [n](uint32_t v) { return v + 1 == n ? 1 : 0; }, route,
          [](uint32_t, uint32_t, uint32_t) { return 0.0f; });
    }
    back.FindNearestNode({5, 0, 2}, -1.0f, 0xffff);
    back.SortByX();
    if (n) back.RemoveNode(n / 2);
    EXPECT_TRUE(LoadBytes(back, valid, true));
  }
  EXPECT_GT(loaded, 30);
}

TEST_F(WalkGraphTest, AppendRenumbersTheNewLinks) {
  C_walk_graph g, more;
  Square(g);
  Row(more, 3, 0x4);
  ASSERT_TRUE(LoadBytes(g, Bytes(more), true));
  ASSERT_EQ(g.GetNodeCount(), 8u);
  EXPECT_NE(Link(g, 5, 6), nullptr);
  EXPECT_NE(Link(g, 7, 6), nullptr);
  EXPECT_EQ(Link(g, 5, 0), nullptr);
  // Another magic or cut data: the graph as it was.
  const std::vector<uint8_t> valid = Bytes(more);
  std::vector<uint8_t> bytes = valid;
  bytes[1] = 0;
  EXPECT_FALSE(LoadBytes(g, bytes, true));
  EXPECT_FALSE(LoadBytes(g, std::vector<uint8_t>(valid.begin(), valid.end() - 1), true));
  EXPECT_EQ(g.GetNodeCount(), 8u);
}

TEST(WalkGraph, LinkTypeFollowsTheFamiliesOfBothNodes) {
  const struct {
    uint16_t a, b;
    int type;  // -1: refused
  } cases[] = {
      {0x1, 0x1, 1}, {0x1, 0x2, 2},  {0x2, 0x10, 16}, {0x10, 0x1, 16},  {0x4, 0x8, 4},
      {0x8, 0x8, 4}, {0x1, 0x4, -1}, {0x12, 0x8, -1}, {0x20, 0x40, -1}, {0x1001, 0x4001, 1},
  };
  for (const auto& c : cases) {
    C_walk_graph g;
    g.AddNode(0, 0, 0, c.a);
    g.AddNode(1, 0, 0, c.b);
    uint16_t type = 0;
    EXPECT_EQ(g.LinkType(0, 1, type), c.type >= 0) << c.a << " " << c.b;
    if (c.type >= 0) {
      EXPECT_EQ(type, c.type) << c.a << " " << c.b;
    }
    g.ToggleLink(0, 1);
    EXPECT_EQ(g.GetLinkCount(), c.type >= 0 ? 2u : 0u);
  }
  C_walk_graph g;
  uint16_t type = 0;
  EXPECT_FALSE(g.LinkType(0, 1, type));
}

TEST(WalkGraph, NearestNodeHonoursTheMaskExclusionAndMinimumDistance) {
  C_walk_graph g;
  g.AddNode(0, 0, 0, 0x1);     // 0
  g.AddNode(1, 0, 0, 0x4);     // 1
  g.AddNode(2, 0, 0, 0x4001);  // 2: excluded
  g.AddNode(3, 0, 0, 0x8);     // 3
  g.AddNode(50, 0, 0, 0x2);    // 4
  const struct {
    S_vector p;
    float min_distance;
    uint16_t mask;
    int32_t node;
  } cases[] = {
      {{2, 0, 0}, -1.0f, 0xffff, 3},  // 2 is excluded; of 1 and 3 the first scanned
      {{2.1f, 0, 0}, -1.0f, 0xffff, 3},
      {{0.4f, 0, 0}, -1.0f, 0x0c, 1},  // rail: not the walking node at 0
      {{0, 0, 0}, -1.0f, 0x08, 3},
      {{0, 0, 0}, 0.5f, 0xffff, 1},  // nothing within 0.5 m
      {{0, 0, 0}, 0.0f, 0xffff, 0},
      {{-100, 0, 0}, -1.0f, 0x02, 4},  // before the first node
      {{400, 0, 0}, -1.0f, 0x01, 0},   // past the last
      {{0, 0, 0}, -1.0f, 0x20, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(g.FindNearestNode(c.p, c.min_distance, c.mask), c.node) << c.p.x << " " << c.mask;
  g.ResetExclusions();
  EXPECT_EQ(g.FindNearestNode({2, 0, 0}, -1.0f, 0xffff), 2);

  // Against a full scan on a sorted random graph.
  C_walk_graph big;
  fixtures::Lcg rng(0x7a1c);
  auto coord = [&](float range) {
    return (static_cast<float>(rng.Below(20001)) / 10000.0f - 1.0f) * range;
  };
  for (int i = 0; i < 300; ++i)
    big.AddNode(coord(300), coord(10), coord(300), static_cast<uint16_t>(1 << rng.Below(5)));
  big.SortByX();
  for (int q = 0; q < 300; ++q) {
    const S_vector p(coord(400), coord(20), coord(400));
    const uint16_t mask = static_cast<uint16_t>(1 + rng.Below(31));
    float best = 3.4e38f;
    for (uint32_t i = 0; i < big.GetNodeCount(); ++i)
      if (big.GetNodes()[i].flags & mask)
        best = std::fmin(best, (big.GetNodes()[i].Position() - p).LengthSquared());
    const int32_t found = big.FindNearestNode(p, -1.0f, mask);
    ASSERT_GE(found, 0);
    EXPECT_EQ((big.GetNodes()[found].Position() - p).LengthSquared(), best);
  }
}

TEST(WalkGraph, FindPathTakesTheShortestWayOverTheLinksAllowed) {
  C_walk_graph g;
  Square(g);
  Route route;
  EXPECT_TRUE(g.FindPath(0, 2, route, 0xffff));
  EXPECT_EQ(route, (Route{0, 1, 2}));
  // Over type-2 links only: round by 3 and 4; over rail links: none.
  EXPECT_TRUE(g.FindPath(0, 2, route, 0x02));
  EXPECT_EQ(route, (Route{0, 3, 4, 2}));
  EXPECT_FALSE(g.FindPath(0, 2, route, 0x04));
  // A blocked direction or an excluded link sends the search round.
  const struct {
    uint32_t a, b;
    uint16_t bit;
  } blocks[] = {{0, 1, kWalkLinkBlocked}, {1, 2, kWalkExcluded}};
  for (const auto& b : blocks) {
    C_walk_graph h;
    Square(h);
    for (S_walk_link& l : h.GetNodes()[b.a].links)
      if (l.target == b.b) l.flags |= b.bit;
    EXPECT_TRUE(h.FindPath(0, 2, route, 0xffff));
    EXPECT_EQ(route, (Route{0, 3, 4, 2})) << b.bit;
    EXPECT_TRUE(h.FindPath(2, 0, route, 0xffff));  // the other direction is open
    EXPECT_EQ(route, (Route{2, 1, 0})) << b.bit;
  }
  // The one-node route needs no link; indices out of range fail.
  C_walk_graph lone;
  lone.AddNode(0, 0, 0, 0x1);
  route.assign(3, 9);
  EXPECT_TRUE(lone.FindPath(0, 0, route, 0xffff));
  EXPECT_EQ(route, Route{0});
  EXPECT_FALSE(lone.FindPath(0, 1, route, 0xffff));
  EXPECT_FALSE(C_walk_graph().FindPath(0, 0, route, 0xffff));
  EXPECT_EQ(route, Route{0});
}

TEST(WalkGraph, ASearchMayRelaxLinksInAHundredSweeps) {
  // A chain of n links needs n sweeps that relax one; the sweep after the
  // last, which finds nothing left, does not count.
  C_road_graph no_roads;
  for (const uint32_t links : {99u, 100u, 101u}) {
    C_walk_graph g;
    g.road_graph = &no_roads;
    Row(g, links + 1, 0x1, 1.0f);
    Route route;
    EXPECT_EQ(g.FindPath(0, links, route, 0xffff), links <= 100) << links;
    EXPECT_EQ(route.size(), links <= 100 ? links + 1 : 0u) << links;
    // Its scratch serves the next search.
    EXPECT_TRUE(g.FindPath(0, 50, route, 0xffff));
    EXPECT_EQ(route.size(), 51u);
  }
}

TEST(WalkGraph, LongSearchesGoAlongTheRoads) {
  // Walk nodes every 50 m along x; a road beside them from 0 to 600 m.
  C_road_graph road;
  S_road_node a, b;
  b.x = 600;
  road.nodes = {a, b};
  S_road_point p;
  p.x = 300;
  p.z = 5;
  p.neighbour_a = 0;
  p.neighbour_b = 1;
  road.points = {p};
  road.nodes[0].first_point[0] = road.nodes[1].first_point[0] = kRoadPointBit;
  road.nodes[0].links[0].target = 1;
  road.nodes[1].links[0].target = 0;
  road.DeriveLinks();

  C_walk_graph g;
  g.road_graph = &road;
  Row(g, 13, 0x1, 50.0f);
  Route route;
  ASSERT_TRUE(g.FindPath(0, 12, route, 0xffff));
  EXPECT_EQ(route, (Route{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Asked directly, the walks between road points are plain searches too.
  route.clear();
  ASSERT_TRUE(g.FindPathAlongRoads(0, 12, route, 0xffff));
  EXPECT_EQ(route.size(), 13u);
  // Without a point on the road the road-assisted search fails: from 600 m
  // on (squared distance beyond 250000) it is the only one tried.
  road.points.clear();
  EXPECT_FALSE(g.FindPath(0, 12, route, 0xffff));
  EXPECT_TRUE(g.FindPath(0, 10, route, 0xffff));  // exactly 500 m: plain
  EXPECT_EQ(route.size(), 11u);
  // Without road nodes every search is plain.
  road.nodes.clear();
  EXPECT_TRUE(g.FindPath(0, 12, route, 0xffff));
}

TEST(WalkGraph, CostedAndGoalSearches) {
  C_walk_graph g;
  Square(g);
  Route route;
  // Costs from the callback: the long way round made cheap.
  auto cost = [&g](uint32_t from, uint32_t to, uint32_t link) {
    EXPECT_EQ(g.GetNodes()[from].links[link].target, to);
    return (from == 1 || to == 1) ? 100.0f : 1.0f;
  };
  ASSERT_TRUE(g.FindPathWithCost(0, 2, route, cost, 0xffff));
  EXPECT_EQ(route, (Route{0, 3, 4, 2}));
  EXPECT_FALSE(g.FindPathWithCost(0, 2, route, WalkCostFn(), 0xffff));

  // Goals: 1 keeps the cheapest, 2 leaves the goal out, 3 is not expanded.
  auto length = [&g](uint32_t from, uint32_t, uint32_t link) {
    return g.GetNodes()[from].links[link].length;
  };
  const struct {
    int32_t verdict[5];
    bool found;
    Route route;
  } cases[] = {
      {{0, 0, 1, 0, 1}, true, {0, 1, 2}}, {{0, 0, 0, 1, 1}, true, {0, 3}},
      {{0, 0, 2, 0, 0}, true, {0, 1}},    {{0, 3, 1, 0, 0}, true, {0, 3, 4, 2}},  // not through 1
      {{0, 3, 1, 3, 0}, false, {}},       {{0, 0, 0, 0, 0}, false, {}},
  };
  for (const auto& c : cases) {
    route.assign(1, 99);
    const bool found = g.FindPathToGoal(
        0, [&c](uint32_t v) { return c.verdict[v]; }, route, length, 0xffff);
    EXPECT_EQ(found, c.found) << c.verdict[1] << c.verdict[2] << c.verdict[3] << c.verdict[4];
    if (c.found) {
      EXPECT_EQ(route, c.route) << c.verdict[2] << c.verdict[3] << c.verdict[4];
    }
  }
  EXPECT_FALSE(g.FindPathToGoal(
      9, [](uint32_t) { return 1; }, route, length, 0xffff));
}

TEST(WalkGraph, DepthFirstSearchEndsOnFreeCyclesAndKeepsTheCheapestGoal) {
  // A ring of four nodes with every link free: stepping only never straight
  // back would go round for ever.
  C_walk_graph g;
  for (int i = 0; i < 4; ++i) g.AddNode(static_cast<float>(i), 0, 0, 0x1);
  g.AddNode(10, 0, 0, 0x1);  // 4: hangs off node 2
  for (uint32_t i = 0; i < 4; ++i) g.ToggleLink(i, (i + 1) % 4);
  auto free = [](uint32_t, uint32_t, uint32_t) { return 0.0f; };
  Route route{7};
  EXPECT_FALSE(g.SearchGoalDepthFirst(
      0, [](uint32_t) { return 0; }, route, free));
  EXPECT_EQ(route, Route{7});
  g.ToggleLink(2, 4);
  ASSERT_TRUE(g.SearchGoalDepthFirst(
      0, [](uint32_t v) { return v == 4 ? 1 : 0; }, route, free));
  EXPECT_EQ(route, (Route{7, 0, 1, 2, 4}));  // appended

  // A step each: the way round by 1 and 2 is found first, the direct link
  // to 3 found later is cheaper and wins; 2 leaves the goal out; an
  // excluded node is not entered.
  auto step = [](uint32_t, uint32_t, uint32_t) { return 1.0f; };
  route.clear();
  ASSERT_TRUE(g.SearchGoalDepthFirst(
      0, [](uint32_t v) { return v == 3 ? 1 : 0; }, route, step));
  EXPECT_EQ(route, (Route{0, 3}));
  route.clear();
  ASSERT_TRUE(g.SearchGoalDepthFirst(
      0, [](uint32_t v) { return v == 3 ? 2 : 0; }, route, step));
  EXPECT_EQ(route, Route{0});
  g.GetNodes()[1].flags |= kWalkExcluded;
  route.clear();
  ASSERT_TRUE(g.SearchGoalDepthFirst(
      0, [](uint32_t v) { return v == 2 ? 1 : 0; }, route, step));
  EXPECT_EQ(route, (Route{0, 3, 2}));
  EXPECT_FALSE(g.SearchGoalDepthFirst(
      9, [](uint32_t) { return 1; }, route, step));

  // A long chain ends the depth-first search at its depth limit.
  C_walk_graph chain;
  Row(chain, 300, 0x1, 1.0f);
  route.clear();
  EXPECT_TRUE(chain.SearchGoalDepthFirst(
      0, [](uint32_t v) { return v == 50 ? 1 : 0; }, route, free));
  EXPECT_FALSE(chain.SearchGoalDepthFirst(
      0, [](uint32_t v) { return v == 250 ? 1 : 0; }, route, free));
}

TEST(WalkGraph, TurnoutEditsSwitchLinksInPairs) {
  C_walk_graph g;
  g.AddNode(0, 0, 0, 0x4);
  g.AddNode(3, 0, 4, 0x4);
  g.AddNode(6, 0, 0, 0x8);
  g.ToggleLink(0, 1);
  ASSERT_NE(Link(g, 0, 1), nullptr);
  EXPECT_EQ(Link(g, 1, 0)->flags, 4);
  EXPECT_FLOAT_EQ(Link(g, 1, 0)->length, 5.0f);
  g.ToggleLink(1, 0);  // removes both directions
  EXPECT_EQ(g.GetLinkCount(), 0u);
  g.ToggleLink(2, 2);
  EXPECT_EQ(g.GetLinkCount(), 0u);

  g.ToggleLink(0, 1);
  g.ToggleLink(1, 2);
  // One way and back; two ways.
  g.SetLinkDirection(0, 1, false);
  EXPECT_TRUE(Link(g, 0, 1)->flags & kWalkLinkBlocked);
  EXPECT_FALSE(Link(g, 1, 0)->flags & kWalkLinkBlocked);
  g.SetLinkDirection(0, 1, false);
  EXPECT_FALSE(Link(g, 0, 1)->flags & kWalkLinkBlocked);
  EXPECT_TRUE(Link(g, 1, 0)->flags & kWalkLinkBlocked);
  g.SetLinkDirection(0, 1, true);
  EXPECT_FALSE((Link(g, 0, 1)->flags | Link(g, 1, 0)->flags) & kWalkLinkBlocked);
  g.SetLinkDirection(0, 2, false);  // no link: nothing
  EXPECT_EQ(g.GetLinkCount(), 4u);

  // Marks: the first marked link in node and link order.
  int32_t node = 0, target = 0;
  g.FindMarkedLink(node, target);
  EXPECT_EQ(node, -1);
  EXPECT_EQ(target, -1);
  for (S_walk_link& l : g.GetNodes()[2].links) l.flags |= kWalkLinkMark;
  for (S_walk_link& l : g.GetNodes()[1].links)
    if (l.target == 2) l.flags |= kWalkLinkMark;
  g.FindMarkedLink(node, target);
  EXPECT_EQ(node, 1);
  EXPECT_EQ(target, 2);
  EXPECT_EQ(g.ClearLinkMarks(), 3u);
  g.FindMarkedLink(node, target);
  EXPECT_EQ(node, -1);

  // Moving a node and refreshing its links; a type change retypes both
  // directions keeping their blocked bits, a refused pair loses its links.
  g.GetNodes()[1].x = 0;
  g.GetNodes()[1].z = 2;
  g.UpdateLinkLengths(1);
  EXPECT_FLOAT_EQ(Link(g, 0, 1)->length, 2.0f);
  EXPECT_FLOAT_EQ(Link(g, 1, 0)->length, 2.0f);
  for (S_walk_link& l : g.GetNodes()[1].links)
    if (l.target == 0) l.flags = kWalkLinkBlocked | kWalkLinkMark | 1;
  g.RefreshLinks(1);
  EXPECT_EQ(Link(g, 1, 0)->flags, kWalkLinkBlocked | 4);
  g.GetNodes()[2].flags = 0x1;  // now a walking node beside rails
  g.RefreshLinks(1);
  EXPECT_EQ(Link(g, 1, 2), nullptr);
  EXPECT_EQ(Link(g, 2, 1), nullptr);
  EXPECT_NE(Link(g, 1, 0), nullptr);
}

TEST(WalkGraph, ANodeHoldsAtMost255LinksAndAGraph65535Nodes) {
  C_walk_graph g;
  for (uint32_t i = 0; i < 257; ++i) g.AddNode(static_cast<float>(i), 0, 0, 0x1);
  for (uint32_t i = 1; i < 257; ++i) g.ToggleLink(0, i);
  EXPECT_EQ(g.GetNodes()[0].LinkCount(), 255u);
  EXPECT_EQ(Link(g, 256, 0), nullptr);  // refused whole
  g.SplitLink(0, 256);                  // there is no link to split
  EXPECT_EQ(g.GetNodeCount(), 257u);
  g.SplitLink(0, 1);  // replaces a link: the count stays
  EXPECT_EQ(g.GetNodeCount(), 258u);
  EXPECT_EQ(g.GetNodes()[0].LinkCount(), 255u);
  // A full graph takes no node more, not even to split a link.
  C_walk_graph full;
  for (uint32_t i = 0; i < kWalkMaxNodes; ++i) full.AddNode(static_cast<float>(i), 0, 0, 0x1);
  EXPECT_EQ(full.AddNode(0, 0, 0, 0x1), kWalkMaxNodes);
  full.ToggleLink(0, 1);
  full.SplitLink(0, 1);
  EXPECT_EQ(full.GetNodeCount(), kWalkMaxNodes);
  EXPECT_NE(Link(full, 0, 1), nullptr);
}

TEST(WalkGraph, SplitLinkPutsANodeBetweenKeepingTheLinkFlags) {
  C_walk_graph g;
  g.AddNode(0, 0, 0, 0x4);
  g.AddNode(10, 2, 0, 0x8);
  g.ToggleLink(0, 1);
  g.SetLinkDirection(0, 1, false);  // 0 -> 1 blocked
  g.SplitLink(0, 1);
  ASSERT_EQ(g.GetNodeCount(), 3u);
  const S_walk_node& m = g.GetNodes()[2];
  EXPECT_EQ(m.Position(), S_vector(5, 1, 0));
  EXPECT_EQ(m.flags, 4);
  EXPECT_EQ(m.width_cm, 50);
  EXPECT_EQ(Link(g, 0, 1), nullptr);
  EXPECT_EQ(Link(g, 0, 2)->flags, kWalkLinkBlocked | 4);
  EXPECT_EQ(Link(g, 1, 2)->flags, 4);
  EXPECT_EQ(Link(g, 2, 0)->flags, 4);
  EXPECT_EQ(Link(g, 2, 1)->flags, 4);
  EXPECT_FLOAT_EQ(Link(g, 2, 1)->length, std::sqrt(26.0f));
  // Nodes of different families, or one node, are not split.
  g.AddNode(20, 0, 0, 0x1);
  g.SplitLink(2, 3);
  g.SplitLink(2, 2);
  EXPECT_EQ(g.GetNodeCount(), 4u);
}

TEST(WalkGraph, RemoveNodeMovesTheLastNodeIntoItsPlace) {
  C_walk_graph g;
  Square(g);
  g.GetNodes()[4].id = 44;
  EXPECT_EQ(g.RemoveNode(9), 5u);
  EXPECT_EQ(g.RemoveNode(1), 4u);
  // Node 4 is now node 1, with its links and the links to it.
  EXPECT_EQ(g.GetNodes()[1].id, 44);
  EXPECT_EQ(g.GetNodeById(44), 1);
  EXPECT_EQ(g.GetNodeById(45), -1);
  EXPECT_NE(Link(g, 1, 3), nullptr);
  EXPECT_NE(Link(g, 2, 1), nullptr);
  EXPECT_NE(Link(g, 3, 1), nullptr);
  EXPECT_EQ(Link(g, 0, 1), nullptr);  // 0 was linked to the removed node only
  EXPECT_EQ(g.GetLinkCount(), 6u);
  // The last one needs no move.
  EXPECT_EQ(g.RemoveNode(3), 3u);
  EXPECT_EQ(g.GetLinkCount(), 2u);
  EXPECT_NE(Link(g, 1, 2), nullptr);
  // A node added into a slot used before keeps what the slot held but its
  // position, flags, id and links.
  EXPECT_EQ(g.AddNode(7, 0, 7, 0x10), 4u);
  EXPECT_EQ(g.GetNodes()[3].LinkCount(), 0u);
  EXPECT_EQ(g.GetNodes()[3].flags, 0x10);
}

TEST(WalkGraph, SortByXRenumbersEveryLink) {
  C_walk_graph g;
  const float xs[] = {30, -5, 12, 12, 0};
  for (float x : xs) g.AddNode(x, 0, x * 2, 0x1);
  g.ToggleLink(0, 1);
  g.ToggleLink(2, 4);
  g.ToggleLink(0, 3);
  g.SortByX();
  const float sorted[] = {-5, 0, 12, 12, 30};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(g.GetNodes()[i].x, sorted[i]) << i;
  // Each link still joins the same two places.
  for (uint32_t i = 0; i < 5; ++i)
    for (const S_walk_link& l : g.GetNodes()[i].links) {
      const S_walk_node &a = g.GetNodes()[i], &b = g.GetNodes()[l.target];
      const bool joined = (a.x == 30 && b.x == -5) || (a.x == -5 && b.x == 30) ||
                          (a.x == 0 && b.x == 12) || (a.x == 12 && b.x == 0) ||
                          (a.x == 30 && b.x == 12) || (a.x == 12 && b.x == 30);
      EXPECT_TRUE(joined) << a.x << " -> " << b.x;
    }
  EXPECT_EQ(g.GetLinkCount(), 6u);
  EXPECT_EQ(g.FindNearestNode({11, 0, 22}, -1.0f, 0xffff), 2);
}

TEST(WalkGraph, ResetExclusionsClearsOnlyTheRunTimeBits) {
  C_walk_graph g;
  Square(g);
  g.GetNodes()[0].flags = 0x5011;
  g.GetNodes()[0].links[0].flags = 0x50c1;
  g.ResetExclusions();
  EXPECT_EQ(g.GetNodes()[0].flags, 0x0011);
  EXPECT_EQ(g.GetNodes()[0].links[0].flags, 0x00c1);
}

}  // namespace
