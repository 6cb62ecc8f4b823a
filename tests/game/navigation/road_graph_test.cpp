// The road graph: road.bin files built by the tests (through the graph's own
// writer or by hand), loading rules, link derivation and the queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/ai/car_driver.h"
#include "game/framework/chunk_file.h"
#include "game/navigation/road_graph.h"
#include "platform/bytes.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/scene_builder.h"

namespace {

constexpr uint16_t kNone = kRoadNone;
constexpr float kPi = 3.14159265f;

uint16_t P(size_t i) { return static_cast<uint16_t>(i | kRoadPointBit); }

// Builds graphs by hand: nodes, and chains of points between two nodes (or
// from a node to an open end), linked from both end nodes.
struct S_builder {
  C_road_graph g;

  uint16_t Node(float x, float z, float speed = 10.0f) {
    S_road_node n;
    n.x = x;
    n.z = z;
    n.speed = speed;
    g.nodes.push_back(n);
    return static_cast<uint16_t>(g.nodes.size() - 1);
  }
  // Points at the positions from node a towards node b (kNone: an open end);
  // returns the index of the link it took in a. Without entries the link is
  // one the loader drops.
  int Chain(uint16_t a, uint16_t b, const std::vector<std::pair<float, float>>& at,
            bool entries = true) {
    const size_t first = g.points.size();
    for (size_t i = 0; i < at.size(); ++i) {
      S_road_point p;
      p.x = at[i].first;
      p.z = at[i].second;
      p.speed = 10.0f;
      p.neighbour_a = i == 0 ? a : P(first + i - 1);
      p.neighbour_b = i + 1 == at.size() ? b : P(first + i + 1);
      g.points.push_back(p);
    }
    // An open end still needs a target for the chain to be walked.
    const int j = AddLink(a, P(first), b == kNone ? a : b, entries);
    if (b != kNone) AddLink(b, P(g.points.size() - 1), a, entries);
    return j;
  }
  int AddLink(uint16_t n, uint16_t first_point, uint16_t target, bool entries) {
    S_road_node& node = g.nodes[n];
    for (int j = 0; j < 4; ++j) {
      if (node.first_point[j] != kNone) continue;
      node.first_point[j] = first_point;
      node.links[j].target = target;
      if (entries) node.links[j].entries[2][6] = 1;
      return j;
    }
    ADD_FAILURE() << "node " << n << " has four links already";
    return -1;
  }
};

std::vector<uint8_t> Bytes(const C_road_graph& g) {
  ByteWriter w;
  g.Serialize(w);
  return w.Take();
}

// A junction: node 0 at the origin with links east (to node 1), north-east
// (node 2), west (node 3) and south (node 4, two points); node 1 may also
// have an open chain further east.
S_builder Junction(bool open_end = true) {
  S_builder b;
  const uint16_t c = b.Node(0, 0);
  const uint16_t east = b.Node(10, 0), ne = b.Node(10, 10), west = b.Node(-10, 0),
                 south = b.Node(0, -10);
  b.Chain(c, east, {{5, 0}});
  b.Chain(c, ne, {{5, 5}});
  b.Chain(c, west, {{-5, 0}});
  b.Chain(c, south, {{0, -4}, {0, -7}});
  if (open_end) b.Chain(east, kNone, {{15, 0}, {20, 0}});
  return b;
}

class RoadGraphTest : public fixtures::DataRootTest {
protected:
  bool LoadBytes(C_road_graph& g, const std::vector<uint8_t>& bytes) {
    Write("road.bin", bytes);
    C_chunk_file file;
    if (!file.Open("road.bin")) return false;
    return g.Load(&file);
  }
  bool AppendBytes(C_road_graph& g, const std::vector<uint8_t>& bytes) {
    Write("more.bin", bytes);
    C_chunk_file file;
    if (!file.Open("more.bin")) return false;
    return g.Append(&file);
  }
  std::vector<uint8_t> SaveBytes(const C_road_graph& g) {
    C_chunk_file file;
    EXPECT_TRUE(file.Open("saved.bin", true));
    EXPECT_TRUE(g.Save(&file));
    file.Close();
    const std::string s = dir_.Read("saved.bin");
    return std::vector<uint8_t>(s.begin(), s.end());
  }
};

TEST_F(RoadGraphTest, LoadThenSaveGivesBackEveryByte) {
  // Links without a target are packed in reverse on every load, so the
  // graph has none here: only then does a second load keep the order.
  S_builder b = Junction(false);
  // The bytes the graph does not use itself must survive.
  uint8_t v = 1;
  for (S_road_node& n : b.g.nodes) {
    n.y = 0.25f * v;
    n.extra_12 = -3.5f * v;
    for (int j = 0; j < 4; ++j) {
      if (n.first_point[j] == kNone) continue;
      S_road_link& l = n.links[j];
      l.extra_2 = static_cast<uint16_t>(0x1200 + v);
      l.extra_12 = 0xdeadbe00u + v;
      l.extra_48 = 0x0badf000u + v;
      for (auto& e : l.entries)
        for (uint8_t& byte : e) byte = v++;
    }
  }
  b.g.DeriveLinks();  // the file holds derived fields as the loader makes them
  const std::vector<uint8_t> file = Bytes(b.g);
  ASSERT_EQ(file.size(), 4 + 4 + 236 * b.g.nodes.size() + 4 + 24 * b.g.points.size());

  C_road_graph g;
  ASSERT_TRUE(LoadBytes(g, file));
  EXPECT_EQ(g.nodes.size(), 5u);
  EXPECT_EQ(g.points.size(), 5u);
  EXPECT_EQ(SaveBytes(g), file);

  C_chunk_file reading;
  ASSERT_TRUE(reading.Open("road.bin"));
  EXPECT_FALSE(g.Save(&reading));
}

TEST_F(RoadGraphTest, SpeedsNearSixtyKilometresAnHourBecomeTrafficSpeed) {
  const struct {
    float in, out;
  } cases[] = {{16.0f, 13.3f}, {17.6f, 13.3f}, {16.666f, 13.3f},
               {15.6f, 15.6f}, {17.7f, 17.7f}, {30.0f, 30.0f}};
  S_builder b;
  for (const auto& c : cases) {
    b.Node(0, 0, c.in);
    S_road_point p;
    p.speed = c.in;
    b.g.points.push_back(p);
  }
  C_road_graph g;
  ASSERT_TRUE(LoadBytes(g, Bytes(b.g)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(g.nodes[i].speed, cases[i].out) << cases[i].in;
    EXPECT_EQ(g.points[i].speed, cases[i].out) << cases[i].in;
  }
}

TEST_F(RoadGraphTest, ALinkWithoutEntriesIsDroppedAndPackedBehind) {
  S_builder b;
  const uint16_t a = b.Node(0, 0), n1 = b.Node(10, 0), n2 = b.Node(0, 10), n3 = b.Node(-10, 0);
  b.Chain(a, n1, {{5, 0}});
  b.Chain(a, n2, {{0, 5}}, false);  // every entry's byte 6 is zero
  b.Chain(a, n3, {{-5, 0}});
  b.g.nodes[a].links[1].entries[1][5] = 7;  // other bytes do not count
  b.g.nodes[a].links[1].extra_2 = 0x4242;
  C_road_graph g;
  ASSERT_TRUE(LoadBytes(g, Bytes(b.g)));
  const S_road_node& n = g.nodes[a];
  EXPECT_EQ(n.links[0].target, n1);
  EXPECT_EQ(n.links[1].target, n3);
  EXPECT_EQ(n.links[2].target, kNone);
  EXPECT_EQ(n.first_point[2], kNone);
  // The dropped link goes last, with its first point.
  EXPECT_EQ(n.links[3].target, kNone);
  EXPECT_EQ(n.links[3].extra_2, 0x4242);
  EXPECT_EQ(n.first_point[3], P(1));
  // Its other end lost its link too, so the chain's points keep no end node.
  EXPECT_EQ(g.nodes[n2].links[0].target, kNone);
  EXPECT_EQ(g.points[1].end_node_b, kNone);
}

TEST_F(RoadGraphTest, DeriveLinksGivesTargetsLengthsEndNodesAndAngularGaps) {
  S_builder b = Junction();
  // Targets in the file do not count: the walk finds them.
  b.g.nodes[0].links[0].target = 3;
  b.g.DeriveLinks();
  const C_road_graph& g = b.g;
  const S_road_node& c = g.nodes[0];
  // Link 0 (east) stays first; the others follow by their angle from it.
  const uint16_t want_target[4] = {1, 4, 3, 2};
  const float want_length[4] = {10.0f, 10.0f, 10.0f, 2 * std::sqrt(50.0f)};
  const float want_gap[4] = {kPi / 4, kPi / 2, kPi / 2, 3 * kPi / 4};
  float sum = 0;
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(c.links[j].target, want_target[j]) << j;
    EXPECT_NEAR(c.links[j].length, want_length[j], 1e-4f) << j;
    EXPECT_NEAR(c.links[j].angular_gap, want_gap[j], 1e-5f) << j;
    sum += c.links[j].angular_gap;
  }
  EXPECT_NEAR(sum, 2 * kPi, 1e-5f);
  // Each link keeps its own first point through the reordering.
  EXPECT_EQ(c.first_point[1], P(3));
  EXPECT_EQ(c.first_point[3], P(1));
  // The south chain's points know both ends.
  EXPECT_EQ(g.points[3].end_node_a, 0);
  EXPECT_EQ(g.points[3].end_node_b, 4);
  EXPECT_EQ(g.points[4].end_node_b, 4);
  // A node with one link turns a full circle.
  EXPECT_EQ(g.nodes[2].links[0].target, 0);
  EXPECT_NEAR(g.nodes[2].links[0].angular_gap, 2 * kPi, 1e-5f);
  // The open chain: no target, the length up to its end, no far end node;
  // it goes behind the empty slots, which come in reverse order.
  const S_road_node& e = g.nodes[1];
  EXPECT_EQ(e.links[0].target, 0);
  EXPECT_EQ(e.first_point[1], kNone);
  EXPECT_EQ(e.links[3].target, kNone);
  EXPECT_EQ(e.first_point[3], P(5));
  EXPECT_NEAR(e.links[3].length, 10.0f, 1e-5f);
  EXPECT_EQ(g.points[5].end_node_a, 1);
  EXPECT_EQ(g.points[5].end_node_b, kNone);
  EXPECT_NEAR(e.links[0].angular_gap, 2 * kPi, 1e-5f);
}

TEST_F(RoadGraphTest, ALoopingChainOrABadReferenceEndsOpen) {
  S_builder b;
  const uint16_t a = b.Node(0, 0);
  b.Node(50, 50);
  // p0 leads into a ring p1 -> p2 -> p3 -> p1 that never reaches a node.
  for (int i = 0; i < 4; ++i) {
    S_road_point p;
    p.x = static_cast<float>(i);
    b.g.points.push_back(p);
  }
  auto link = [&](int i, uint16_t na, uint16_t nb) {
    b.g.points[i].neighbour_a = na;
    b.g.points[i].neighbour_b = nb;
  };
  link(0, a, P(1));
  link(1, P(2), P(3));
  link(2, P(3), P(1));
  link(3, P(1), P(2));
  b.AddLink(a, P(0), 1, true);
  b.AddLink(a, P(9), 1, true);    // a point that does not exist
  b.AddLink(a, 0x0001, 1, true);  // a node where a point belongs
  b.g.DeriveLinks();
  // The links to no point are not walked and keep their targets; the loop
  // ends open and goes last.
  EXPECT_EQ(b.g.nodes[a].first_point[0], P(9));
  EXPECT_EQ(b.g.nodes[a].links[0].target, 1);
  EXPECT_EQ(b.g.nodes[a].links[1].target, 1);
  EXPECT_EQ(b.g.nodes[a].first_point[3], P(0));
  EXPECT_EQ(b.g.nodes[a].links[3].target, kNone);
  EXPECT_EQ(b.g.FollowChainToNode(P(0), a), kNone);
  EXPECT_EQ(b.g.FollowChainToNode(P(9), a), kNone);
  b.g.points[3].neighbour_b = 0x0042;  // a node that does not exist
  EXPECT_EQ(b.g.FollowChainToNode(P(3), P(1)), kNone);
}

TEST_F(RoadGraphTest, FollowChainToNodeWalksToTheNodeAtTheEnd) {
  S_builder b = Junction();
  b.g.DeriveLinks();
  const C_road_graph& g = b.g;
  const struct {
    uint16_t r, from, node;
  } cases[] = {
      {P(3), 0, 4},      // south, away from the junction
      {P(4), 4, 0},      // and back
      {P(3), P(4), 0},   // entered from the other point
      {P(5), 1, kNone},  // the open chain
      {2, P(1), 2},      // a node stays as it is
      {kNone, 0, kNone}, {P(3), kNone, kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(g.FollowChainToNode(c.r, c.from), c.node) << c.r << " from " << c.from;
}

TEST_F(RoadGraphTest, FindLinkToPicksByLengthOrTheLast) {
  C_road_graph g;
  g.nodes.resize(2);
  S_road_node& n = g.nodes[0];
  const uint16_t targets[4] = {1, 5, 1, 7};
  const float lengths[4] = {12.0f, 3.0f, 8.0f, 1.0f};
  for (int j = 0; j < 4; ++j) {
    n.links[j].target = targets[j];
    n.links[j].length = lengths[j];
  }
  EXPECT_EQ(g.FindLinkTo(0, 1, P(0)), 2);   // the shorter of two
  EXPECT_EQ(g.FindLinkTo(0, 1, kNone), 2);  // without a point: the last
  n.links[2].length = 20.0f;
  EXPECT_EQ(g.FindLinkTo(0, 1, P(0)), 0);
  EXPECT_EQ(g.FindLinkTo(0, 1, kNone), 2);
  n.links[2].length = 12.0f;
  EXPECT_EQ(g.FindLinkTo(0, 1, P(0)), 0);   // the first of equals
  EXPECT_EQ(g.FindLinkTo(0, 5, P(0)), 1);   // only one
  EXPECT_EQ(g.FindLinkTo(0, 9, P(0)), -1);  // none
  EXPECT_EQ(g.FindLinkTo(3, 1, P(0)), -1);  // no such node
}

TEST_F(RoadGraphTest, FindNearestPointAgreesWithAFullScan) {
  C_road_graph g;
  EXPECT_EQ(g.FindNearestPoint(0, 0, 0), kNone);
  fixtures::Lcg rng(0x5eed);
  auto coord = [&](float range) {
    return (static_cast<float>(rng.Below(20001)) / 10000.0f - 1.0f) * range;
  };
  for (int i = 0; i < 300; ++i) {
    S_road_point p;
    p.x = coord(500);
    p.y = coord(20);
    p.z = coord(500);
    g.points.push_back(p);
  }
  g.SortPointsByX();
  for (size_t i = 1; i < g.points.size(); ++i) ASSERT_LE(g.points[i - 1].x, g.points[i].x);
  auto d2 = [&](uint16_t i, float x, float y, float z) {
    const S_road_point& p = g.points[i];
    return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (p.z - z) * (p.z - z);
  };
  for (int q = 0; q < 500; ++q) {
    const float x = coord(600), y = coord(30), z = coord(600);  // some beyond both ends
    float best = 3.4e38f;
    for (size_t i = 0; i < g.points.size(); ++i)
      best = std::min(best, d2(static_cast<uint16_t>(i), x, y, z));
    const uint16_t found = g.FindNearestPoint(x, y, z);
    ASSERT_NE(found, kNone);
    EXPECT_EQ(d2(found, x, y, z), best) << x << " " << y << " " << z;
  }
  g.points.resize(1);
  EXPECT_EQ(g.FindNearestPoint(1e6f, 0, 0), 0);
}

TEST_F(RoadGraphTest, SortingByXKeepsTheChainsIntact) {
  S_builder b = Junction();  // points made in chain order, not by x
  C_road_graph before = b.g;
  before.DeriveLinks();
  b.g.SortPointsByX();
  for (size_t i = 1; i < b.g.points.size(); ++i) ASSERT_LE(b.g.points[i - 1].x, b.g.points[i].x);
  ASSERT_NE(Bytes(before), Bytes(b.g));
  b.g.DeriveLinks();
  for (size_t n = 0; n < before.nodes.size(); ++n)
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(b.g.nodes[n].links[j].target, before.nodes[n].links[j].target);
      EXPECT_EQ(b.g.nodes[n].links[j].length, before.nodes[n].links[j].length);
      EXPECT_EQ(b.g.nodes[n].links[j].angular_gap, before.nodes[n].links[j].angular_gap);
    }
  // The point at (0, -7) still leads from the junction's south chain to node 4.
  const uint16_t south = b.g.FindNearestPoint(0, 0, -7);
  EXPECT_EQ(b.g.points[south].z, -7.0f);
  EXPECT_EQ(b.g.points[south].end_node_b, 4);
}

TEST_F(RoadGraphTest, AnotherVersionKeepsTheGraphAndShortDataEmptiesIt) {
  const std::vector<uint8_t> valid = Bytes(Junction().g);
  C_road_graph g;
  ASSERT_TRUE(LoadBytes(g, valid));
  const std::vector<uint8_t> loaded = Bytes(g);

  std::vector<uint8_t> other = valid;
  other[0] = 3;
  EXPECT_FALSE(LoadBytes(g, other));
  EXPECT_EQ(Bytes(g), loaded);

  for (size_t cut = 0; cut < valid.size(); ++cut) {
    ASSERT_TRUE(LoadBytes(g, valid));
    EXPECT_FALSE(LoadBytes(g, std::vector<uint8_t>(valid.begin(), valid.begin() + cut))) << cut;
    // Without a whole version word nothing is known about the data.
    if (cut < 4)
      EXPECT_EQ(Bytes(g), loaded) << cut;
    else
      EXPECT_TRUE(g.nodes.empty() && g.points.empty()) << cut;
  }

  // Counts far beyond the data are refused before anything is made.
  const struct {
    uint32_t n, m;
  } counts[] = {{0xffffffffu, 0}, {0x10000000u, 0}, {0, 0xffffffffu}, {1, 0}};
  for (const auto& c : counts) {
    ByteWriter w;
    w.U32(kRoadGraphVersion);
    w.U32(c.n);
    w.U32(c.m);
    w.Zeros(100);
    EXPECT_FALSE(LoadBytes(g, w.Data())) << c.n << " " << c.m;
    EXPECT_TRUE(g.nodes.empty());
  }
  ByteWriter empty;
  empty.U32(kRoadGraphVersion);
  empty.U32(0);
  empty.U32(0);
  EXPECT_TRUE(LoadBytes(g, empty.Data()));
}

TEST_F(RoadGraphTest, ReadsStopAtTheEndOfTheChunk) {
  const std::vector<uint8_t> graph = Bytes(Junction().g);
  for (const bool whole : {true, false}) {
    fixtures::SceneBuilder w;
    w.Chunk(scene_object_chunk::kRoadGraph,
            std::vector<uint8_t>(graph.begin(), graph.end() - (whole ? 0 : kRoadPointSize)));
    w.Out().Bytes(std::vector<uint8_t>(64, 0));  // what follows the chunk is not read
    Write("scene2.bin", w.Take());
    C_chunk_file file;
    ASSERT_TRUE(file.Open("scene2.bin"));
    ASSERT_TRUE(file.ReadChunk());
    uint16_t id = 0;
    ASSERT_TRUE(file.ReadChunk(id));
    C_road_graph g;
    EXPECT_EQ(g.Load(&file), whole);
    EXPECT_EQ(g.points.size(), whole ? 7u : 0u);
  }
}

TEST_F(RoadGraphTest, AppendMovesTheNewReferencesPastTheOldRecords) {
  C_road_graph g;
  ASSERT_TRUE(LoadBytes(g, Bytes(Junction().g)));
  const std::vector<uint8_t> before = Bytes(g);
  S_builder more;
  const uint16_t a = more.Node(100, 0), c = more.Node(120, 0);
  more.Chain(a, c, {{105, 0}, {110, 0}});
  std::vector<uint8_t> file = Bytes(more.g);

  // Another version, or cut short: nothing changes.
  file[0] = 1;
  EXPECT_FALSE(AppendBytes(g, file));
  file[0] = 2;
  EXPECT_FALSE(AppendBytes(g, std::vector<uint8_t>(file.begin(), file.end() - 1)));
  EXPECT_EQ(Bytes(g), before);

  ASSERT_TRUE(AppendBytes(g, file));
  ASSERT_EQ(g.nodes.size(), 7u);
  ASSERT_EQ(g.points.size(), 9u);
  EXPECT_EQ(g.nodes[5].first_point[0], P(7));
  EXPECT_EQ(g.nodes[6].first_point[0], P(8));
  EXPECT_EQ(g.points[7].neighbour_a, 5);
  EXPECT_EQ(g.points[7].neighbour_b, P(8));
  EXPECT_EQ(g.points[8].neighbour_b, 6);
  // Link targets name the appended nodes too.
  EXPECT_EQ(g.nodes[5].links[0].target, c + 5);
  EXPECT_EQ(g.nodes[6].links[0].target, a + 5);
  g.DeriveLinks();
  EXPECT_NEAR(g.nodes[5].links[0].length, 20.0f, 1e-5f);
  EXPECT_EQ(g.FollowChainToNode(P(7), 5), 6);
}

TEST_F(RoadGraphTest, RandomDamageNeverBreaksLoadingOrTheQueries) {
  S_builder b = Junction();
  b.g.SortPointsByX();
  const std::vector<uint8_t> valid = Bytes(b.g);
  const size_t points_at = valid.size() - 24 * b.g.points.size();
  fixtures::Lcg rng(0xd06);
  int loaded = 0;
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> bytes;
    if (i % 2) {
      bytes = fixtures::Mutate(valid, rng);
    } else {
      // Rewire a reference of a point or a node to another record, making
      // loops, dead ends and references past the end.
      bytes = valid;
      const uint16_t refs[] = {P(rng.Below(9)), static_cast<uint16_t>(rng.Below(7)), kNone};
      const uint16_t ref = refs[rng.Below(3)];
      const size_t at = rng.Below(2)
                            ? points_at + 24 * rng.Below(static_cast<uint32_t>(b.g.points.size())) +
                                  16 + 2 * rng.Below(2)
                            : 8 + 236 * rng.Below(static_cast<uint32_t>(b.g.nodes.size())) + 20 +
                                  2 * rng.Below(4);
      bytes[at] = static_cast<uint8_t>(ref);
      bytes[at + 1] = static_cast<uint8_t>(ref >> 8);
    }
    C_road_graph g;
    if (!LoadBytes(g, bytes)) continue;
    ++loaded;
    for (size_t p = 0; p < g.points.size() && p < 64; ++p) {
      g.FollowChainToNode(P(p), g.points[p].neighbour_a);
      g.FollowChainToNode(P(p), g.points[p].neighbour_b);
    }
    for (size_t n = 0; n < g.nodes.size() && n < 64; ++n)
      for (int j = 0; j < 4; ++j)
        g.FindLinkTo(static_cast<uint16_t>(n), g.nodes[n].links[j].target, P(0));
    g.FindNearestPoint(1, 2, 3);
    g.SortPointsByX();
    g.DeriveLinks();
    EXPECT_TRUE(AppendBytes(g, valid));
    g.DeriveLinks();
  }
  EXPECT_GT(loaded, 100);
}

// ---- routes and waypoints ----

// The junction with a road from its east node straight to its north-east one
// (point 7), a node on no road (5), and links derived as on loading.
S_builder RouteNet() {
  S_builder b = Junction();
  b.Node(50, 50);
  b.Chain(1, 2, {{10, 5}});
  b.g.DeriveLinks();
  return b;
}

// Takes node n's link to target out, keeping its chain: one-way roads.
void DropLink(C_road_graph& g, uint16_t n, uint16_t target) {
  const int32_t j = g.FindLinkTo(n, target, kNone);
  ASSERT_GE(j, 0);
  g.nodes[n].first_point[j] = kNone;
  g.nodes[n].links[j].target = kNone;
}

TEST_F(RoadGraphTest, FindNodeRouteTakesTheCheapestWay) {
  const S_builder b = RouteNet();
  const struct {
    uint16_t s, g;
    std::vector<uint16_t> route;  // empty: none
  } cases[] = {
      {1, 3, {1, 0, 3}}, {1, 2, {1, 2}},  // 10 m along the new road, not 24 m round the junction
      {3, 2, {3, 0, 2}},                  // 24 m past the junction, not 30 m round by the east
      {4, 2, {4, 0, 2}}, {0, 0, {}},      // the same node
      {1, 5, {}},                         // a node on no road
      {5, 1, {}},        {1, 9, {}},      // no such node
      {kNone, 1, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> route{77};
    EXPECT_EQ(b.g.FindNodeRoute(c.s, c.g, route), !c.route.empty()) << c.s << "->" << c.g;
    if (!c.route.empty()) {
      EXPECT_EQ(route, c.route) << c.s << "->" << c.g;
    }
  }
  // A negative length from the file would lower the costs forever.
  S_builder loop = RouteNet();
  for (S_road_link& l : loop.g.nodes[0].links) l.length = -5.0f;
  for (S_road_link& l : loop.g.nodes[1].links) l.length = -5.0f;
  std::vector<uint16_t> route;
  loop.g.FindNodeRoute(3, 2, route);  // ends, whatever it finds
}

TEST_F(RoadGraphTest, GetPointNodeGoesByTheLinksAndTheNearerEnd) {
  S_builder b = RouteNet();
  int32_t side = -1;
  // Both ways open: the nearer end, A on a tie.
  EXPECT_EQ(b.g.GetPointNode(P(3), side, false), 0);  // 4 m from the junction, 6 from node 4
  EXPECT_EQ(side, 0);
  EXPECT_EQ(b.g.GetPointNode(P(4), side, true), 4);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(b.g.GetPointNode(P(0), side, false), 0);
  EXPECT_EQ(side, 0);
  // An open chain has only the node it starts from.
  EXPECT_EQ(b.g.GetPointNode(P(6), side, false), 1);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(b.g.GetPointNode(kNone, side, false), kNone);
  EXPECT_EQ(b.g.GetPointNode(4, side, false), kNone);  // a node is no point
  // One way, from the junction south only: leaving a point goes to node 4,
  // arriving comes from the junction.
  DropLink(b.g, 4, 0);
  b.g.DeriveLinks();
  EXPECT_EQ(b.g.GetPointNode(P(4), side, false), 4);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(b.g.GetPointNode(P(4), side, true), 0);
  EXPECT_EQ(side, 0);
}

TEST_F(RoadGraphTest, FindRouteListsEveryReferenceDriven) {
  const S_builder b = RouteNet();
  const struct {
    uint16_t from, to;
    std::vector<uint16_t> route;  // empty: none
  } cases[] = {
      {1, 3, {1, P(0), 0, P(2), 3}},
      {P(0), 4, {P(0), 0, P(3), P(4), 4}},
      // Two points of one chain need no node route, either way round.
      {P(3), P(4), {P(3), P(4)}},
      {P(4), P(3), {P(4), P(3)}},
      // Through the junction from one chain's point to another's.
      {P(3), P(2), {P(3), 0, P(2)}},
      {P(6), 3, {P(6), P(5), 1, P(0), 0, P(2), 3}},  // from the open chain
      {P(3), P(3), {P(3)}},
      {2, 2, {2}},
      {1, 5, {}},
      {kNone, 1, {}},
      {1, kNone, {}},
      {P(40), 1, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> route{77};
    EXPECT_EQ(b.g.FindRoute(c.from, c.to, route), !c.route.empty()) << c.from << "->" << c.to;
    if (!c.route.empty()) {
      EXPECT_EQ(route, c.route) << c.from << "->" << c.to;
    }
  }
}

TEST_F(RoadGraphTest, DriveWaypointsRunFromThePointToTheEndAhead) {
  const S_builder b = RouteNet();
  const C_road_graph& g = b.g;
  // The south road: junction 0, points 3 (0, -4) and 4 (0, -7), node 4.
  const S_road_link* to_south = &g.nodes[0].links[g.FindLinkTo(0, 4, P(3))];
  const S_road_link* to_north = &g.nodes[4].links[g.FindLinkTo(4, 0, P(3))];
  const struct {
    uint16_t p;
    S_vector heading;
    std::vector<uint16_t> refs;
    const S_road_link* link;
  } cases[] = {
      {3, {0, 0, -1}, {P(3), P(4), 4}, to_south},
      {3, {0, 0, 1}, {P(3), 0}, to_north},
      {4, {0.2f, 0, -1}, {P(4), 4}, to_south},
      {4, {1, 0, 0}, {P(4), P(3), 0}, to_north},  // a tie goes to the A end
  };
  for (const auto& c : cases) {
    std::vector<S_driver_waypoint> w(1);
    ASSERT_TRUE(g.AppendDriveWaypoints(c.p, c.heading, w)) << c.p;
    ASSERT_EQ(w.size(), c.refs.size() + 1) << c.p;
    EXPECT_EQ(w[0].road_link, nullptr);  // what was there stays
    for (size_t i = 0; i < c.refs.size(); ++i) {
      EXPECT_EQ(w[i + 1].point_word, c.refs[i]) << c.p << " " << i;
      EXPECT_EQ(w[i + 1].road_link, c.link) << c.p << " " << i;
    }
  }
  // No way: nothing appended.
  std::vector<S_driver_waypoint> w(2);
  EXPECT_FALSE(g.AppendDriveWaypoints(kNone, {0, 0, 1}, w));
  EXPECT_FALSE(g.AppendDriveWaypoints(6, {1, 0, 0}, w));  // the open chain
  EXPECT_FALSE(g.AppendDriveWaypoints(40, {1, 0, 0}, w));
  EXPECT_FALSE(g.AppendDriveWaypoints(P(3), {0, 0, -1}, w));  // an index, not a reference
  EXPECT_EQ(w.size(), 2u);
}

TEST_F(RoadGraphTest, DriveWaypointsOnAOneWayRoadOrBesideAShorterOne) {
  // One way from the junction south: the records carry the link there is.
  S_builder b = RouteNet();
  DropLink(b.g, 4, 0);
  b.g.DeriveLinks();
  std::vector<S_driver_waypoint> w;
  ASSERT_TRUE(b.g.AppendDriveWaypoints(3, {0, 0, -1}, w));
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[1].point_word, 0);
  EXPECT_EQ(w[0].road_link, &b.g.nodes[0].links[b.g.FindLinkTo(0, 4, P(3))]);

  // Two roads from x to y: a point of the longer one cannot be driven along
  // the shorter one that FindLinkTo gives.
  S_builder two;
  const uint16_t x = two.Node(100, 0), y = two.Node(120, 0);
  two.Chain(x, y, {{110, 0}});
  two.Chain(x, y, {{110, 10}});
  two.g.DeriveLinks();
  w.clear();
  EXPECT_FALSE(two.g.AppendDriveWaypoints(1, {1, 0, 0}, w));
  EXPECT_FALSE(two.g.AppendDriveWaypoints(1, {-1, 0, 0}, w));
  EXPECT_TRUE(w.empty());
  EXPECT_TRUE(two.g.AppendDriveWaypoints(0, {1, 0, 0}, w));
}

TEST_F(RoadGraphTest, LinkWaypointsFollowTheLinkToItsNode) {
  const S_builder b = RouteNet();
  const C_road_graph& g = b.g;
  const int32_t south = g.FindLinkTo(0, 4, kNone);
  std::vector<S_driver_waypoint> w(1);
  w[0].point_word = 0;
  ASSERT_TRUE(g.AppendLinkWaypoints(0, south, w));
  const S_road_link* link = &g.nodes[0].links[south];
  const std::vector<uint16_t> refs = {0, P(3), P(4), 4};
  ASSERT_EQ(w.size(), refs.size());
  for (size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(w[i].point_word, refs[i]) << i;
    EXPECT_EQ(w[i].road_link, link) << i;
  }
  // An empty vector, an unknown link or an open end change nothing.
  std::vector<S_driver_waypoint> none;
  EXPECT_FALSE(g.AppendLinkWaypoints(0, south, none));
  EXPECT_TRUE(none.empty());
  std::vector<S_driver_waypoint> one(1);
  EXPECT_FALSE(g.AppendLinkWaypoints(0, 4, one));
  EXPECT_FALSE(g.AppendLinkWaypoints(9, 0, one));
  int32_t open = -1;
  for (int32_t j = 0; j < 4; ++j)
    if (g.nodes[1].first_point[j] == P(5)) open = j;
  ASSERT_GE(open, 0);
  EXPECT_FALSE(g.AppendLinkWaypoints(1, open, one));
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].road_link, nullptr);
}

}  // namespace
