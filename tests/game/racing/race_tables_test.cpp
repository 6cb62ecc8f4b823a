/*
 * Tests the racing tables and the geometry built on them. Circuit and championship records are
 * written as bytes and parsed back, with wrong sizes, oversized counts and rounds on circuits that
 * do not exist. A small walk graph is then turned into a ring of race segments, camera points and
 * edge lines, with open and closed lines. The last tests cover round states, standings and line
 * crossings. Championships refer to circuits by index and keep pointers to them, so the circuit
 * table is parsed first and has to outlive them.
 */
#include "game/racing/race_tables.h"

#include <gtest/gtest.h>

#include "game/navigation/walk_graph.h"
#include "game/racing/racer.h"
#include "platform/bytes.h"

namespace {

std::vector<uint8_t> CircuitBytes(const std::vector<std::string>& missions) {
  ByteWriter out;
  for (const std::string& m : missions) {
    S_circuit c;
    c.name = "Circuit " + m;
    c.mission = m;
    c.default_opponents = 3;
    // These values and the reserved word are checked by no field test; only the byte comparison
    // after parsing and writing again notices if one is lost.
    c.first_values = {1, 2, 3, 4, 5, 6, 7};
    c.reserved100 = 99;
    SerializeCircuit(c, out);
  }
  return out.Take();
}

// A championship record of words; unset words are 0.
std::vector<uint8_t> ChampionshipWords(std::vector<std::pair<int, uint32_t>> words) {
  // One record is 46 words, or 184 bytes, so the indexes passed in have to stay below 46.
  uint32_t w[46] = {};
  for (auto [i, v] : words) w[i] = v;
  ByteWriter out;
  for (uint32_t v : w) out.U32(v);
  return out.Take();
}

TEST(RaceTables, CircuitFilesAreTakenWholeOrNotAtAll) {
  const std::vector<uint8_t> two = CircuitBytes({"race01", "race02"});
  // A circuit record takes 136 bytes, so 0, 136 and 272 bytes give 0, 1 and 2 circuits. One byte
  // more or less than a whole record refuses the file and leaves the table empty.
  struct Case {
    size_t size;
    bool ok;
    size_t circuits;
  } cases[] = {{0, true, 0}, {136, true, 1}, {137, false, 0}, {272, true, 2}, {135, false, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(two.begin(), two.begin() + std::min(c.size, two.size()));
    bytes.resize(c.size, 0);
    CircuitTable table;
    EXPECT_EQ(ParseCircuits(bytes, table), c.ok) << c.size;
    EXPECT_EQ(table.size(), c.circuits) << c.size;
  }
  CircuitTable table;
  ASSERT_TRUE(ParseCircuits(two, table));
  EXPECT_EQ(table[1]->mission, "race02");
  EXPECT_EQ(table[1]->name, "Circuit race02");
  EXPECT_EQ(table[0]->default_opponents, 3u);
  EXPECT_EQ(table[0]->state, kRaceStateLocked);
  ByteWriter again;
  for (const auto& c : table) SerializeCircuit(*c, again);
  EXPECT_EQ(again.Data(), two);  // reserved words and value sets kept
}

TEST(RaceTables, ChampionshipsClampTheirCountsAndDropRoundsOnMissingCircuits) {
  CircuitTable circuits;
  ASSERT_TRUE(ParseCircuits(CircuitBytes({"race01", "race02"}), circuits));
  // Words 1 and 5 count opponents and rounds. Circuit indexes start at word 6, laps at 16,
  // opponents' cars at 26 and their profiles at 36. The three rounds here use circuits 1, 9 and 0
  // with 4, 5 and 6 laps. Circuit 9 does not exist, so its 5 laps go with it and the 6 laps stay
  // paired with circuit 0.
  std::vector<uint8_t> bytes = ChampionshipWords({{0, 7},
                                                  {1, 2},
                                                  {2, 3},
                                                  {3, 0x10},
                                                  {4, 5},
                                                  {5, 3},
                                                  {6, 1},
                                                  {7, 9},
                                                  {8, 0},
                                                  {16, 4},
                                                  {17, 5},
                                                  {18, 6},
                                                  {26, 11},
                                                  {27, 12},
                                                  {36, 1},
                                                  {37, 2}});
  // Both counts are far past the limits and have to be clamped. The unset round words are 0, which
  // is a valid circuit index, so no round is dropped and the clamped count can be checked exactly.
  const std::vector<uint8_t> lying = ChampionshipWords({{1, 1000}, {5, 1000}, {6, 0}});
  const std::vector<uint8_t> empty = ChampionshipWords({{1, 0}, {5, 0}});
  bytes.insert(bytes.end(), lying.begin(), lying.end());
  bytes.insert(bytes.end(), empty.begin(), empty.end());
  ChampionshipTable table;
  ASSERT_TRUE(ParseChampionships(bytes, circuits, table));
  ASSERT_EQ(table.size(), 3u);
  const S_championship& a = *table[0];
  EXPECT_EQ(a.identifier, 7u);
  EXPECT_EQ(a.difficulty, 3u);
  EXPECT_EQ(a.car_class_mask, 0x10u);
  EXPECT_EQ(a.bonus_car, 5u);
  ASSERT_EQ(a.rounds.size(), 2u);  // the round on circuit 9 is dropped
  EXPECT_EQ(a.rounds[0]->circuit, circuits[1].get());
  EXPECT_EQ(a.rounds[0]->laps, 4u);
  EXPECT_EQ(a.rounds[1]->circuit, circuits[0].get());
  EXPECT_EQ(a.rounds[1]->laps, 6u);
  ASSERT_EQ(a.opponents.size(), 2u);
  EXPECT_EQ(a.opponents[1].car_id, 12u);
  EXPECT_EQ(a.opponents[1].profile, 2u);
  EXPECT_EQ(table[1]->opponent_count, kMaxChampionshipOpponents);
  EXPECT_EQ(table[1]->rounds.size(), kMaxChampionshipRounds);
  EXPECT_TRUE(table[2]->rounds.empty());  // kept, with no round to select

  // Three records make 552 bytes; with one more the file is no longer whole records, and the table
  // filled above has to be emptied too.
  bytes.push_back(0);
  EXPECT_FALSE(ParseChampionships(bytes, circuits, table));
  EXPECT_TRUE(table.empty());
}

// A racing line 636 -> 10 -> 11 with a side node each, a camera point beside
// its first and last node, and an edge line from id 2.
class RacePathTest : public ::testing::Test {
protected:
  // Returns the node's index, which links and expected values use. The id is a separate number, by
  // which the start of a line is found.
  uint32_t Node(float x, float z, uint16_t id, uint16_t flags = 0x1) {
    graph.AddNode(x, 0, z, flags);
    const uint32_t n = graph.GetNodeCount() - 1;
    graph.GetNodes()[n].id = id;
    return n;
  }
  // Links go both ways, but flags_ab is set only on the one from a to b; the way back has plain
  // flags of 1.
  void Link(uint32_t a, uint32_t b, uint16_t flags_ab = 1) {
    graph.GetNodes()[a].links.push_back({static_cast<uint16_t>(b), flags_ab, 1.0f});
    graph.GetNodes()[b].links.push_back({static_cast<uint16_t>(a), 1, 1.0f});
  }
  void SetUp() override {
    chain = {Node(0, 0, kRacePathStartNodeId), Node(10, 0, 10), Node(20, 0, 11)};
    sides = {Node(0, 4, 20), Node(10, 4, 21), Node(20, 4, 22)};
    Link(chain[0], chain[1]);
    Link(chain[1], chain[2]);
    // Only the middle side node's link to the chain carries the split flag, so only segment 1 is
    // expected to be a split point.
    for (int i = 0; i < 3; ++i) Link(sides[i], chain[i], i == 1 ? kRaceSplitLinkFlag : 1);
    camera = Node(10, -5, 30, kRaceCameraPointFlag);
    // The chain's last node is linked first, yet the first segment is expected as the one before
    // the camera, so link order must not decide it.
    Link(camera, chain[2]);
    Link(camera, chain[0]);
    const uint32_t e0 = Node(0, 8, kEdgeLineAStartId), e1 = Node(10, 8, 41), e2 = Node(20, 8, 42);
    Link(e0, e1);
    Link(e1, e2);
  }
  C_walk_graph graph;
  std::vector<uint32_t> chain, sides;
  uint32_t camera = 0;
};

TEST_F(RacePathTest, TheRacingLineBecomesARingOfCrossLinesWithCameraPoints) {
  S_circuit circuit;
  BuildRacePath(graph, circuit);
  ASSERT_EQ(circuit.race_path.size(), 3u);
  // Each midpoint lies halfway between a chain node at z 0 and its side node at z 4, hence z 2. A
  // length runs to the next midpoint; the last segment closes the ring from x 20 back to x 0,
  // hence 20.
  struct Expect {
    uint32_t chain;
    float mid_x;
    uint32_t split;
    float length;
  } expect[] = {{chain[0], 0, 0, 10}, {chain[1], 10, 1, 10}, {chain[2], 20, 0, 20}};
  for (uint32_t i = 0; i < 3; ++i) {
    const S_race_segment& s = *circuit.race_path[i];
    EXPECT_EQ(s.index, i);
    EXPECT_EQ(s.chain_node, expect[i].chain);
    EXPECT_EQ(s.side_node, static_cast<int32_t>(sides[i]));
    EXPECT_FLOAT_EQ(s.mid_point.x, expect[i].mid_x);
    EXPECT_FLOAT_EQ(s.mid_point.z, 2.0f);
    EXPECT_EQ(s.split_point, expect[i].split) << i;
    EXPECT_FLOAT_EQ(s.length, expect[i].length) << i;
    EXPECT_EQ(s.next, circuit.race_path[(i + 1) % 3].get());
    EXPECT_EQ(s.previous, circuit.race_path[(i + 2) % 3].get());
  }
  EXPECT_EQ(GetFirstSegment(circuit), circuit.race_path[0].get());

  ASSERT_EQ(circuit.camera_points.size(), 1u);  // met twice, kept once
  // Has to follow BuildRacePath, since it ties the collected camera points to segments of the
  // finished ring.
  LinkCameraPoints(graph, circuit);
  EXPECT_EQ(circuit.camera_points[0]->before, circuit.race_path[0].get());
  EXPECT_EQ(circuit.camera_points[0]->after, circuit.race_path[2].get());

  EXPECT_EQ(BuildEdgeLine(graph, kEdgeLineAStartId, circuit.edge_line_a), 3);
  // No node has the second line's start id; that gives -1, where a line that is found gives its
  // node count.
  EXPECT_EQ(BuildEdgeLine(graph, kEdgeLineBStartId, circuit.edge_line_b), -1);

  FreeRacePath(circuit);
  FreeCameraPoints(circuit);
  ClearEdgeLines(circuit);
  EXPECT_EQ(GetFirstSegment(circuit), nullptr);
  EXPECT_TRUE(circuit.edge_line_a.empty());
}

TEST_F(RacePathTest, ALineThatClosesOnItselfEndsAfterOneTurnAndAMissingStartBuildsNothing) {
  Link(chain[2], chain[0]);  // the racing line is now a closed loop
  S_circuit circuit;
  BuildRacePath(graph, circuit);
  EXPECT_EQ(circuit.race_path.size(), 3u);
  std::vector<uint32_t> edge;
  // Node 42 now leads back to the start, which must end the walk without being counted again.
  Link(graph.GetNodeById(42), graph.GetNodeById(kEdgeLineAStartId));
  EXPECT_EQ(BuildEdgeLine(graph, kEdgeLineAStartId, edge), 3);

  graph.GetNodes()[chain[0]].id = 1;
  S_circuit none;
  BuildRacePath(graph, none);
  EXPECT_EQ(GetFirstSegment(none), nullptr);
}

TEST(RaceTables, RoundStatesReachTheCircuitAndPlacesStayInTheirTable) {
  S_circuit circuit;
  S_round round;
  round.circuit = &circuit;
  SetRoundState(round, kRaceStateLocked);
  EXPECT_EQ(circuit.state, kRaceStateLocked);
  SetRoundState(round, kRaceStateOpen);
  EXPECT_EQ(circuit.state, kRaceStateOpen);
  SetRoundState(round, kRaceStateDone);
  EXPECT_EQ(circuit.state, kRaceStateDone);
  SetRoundPlace(round, 20, 4);
  SetRoundPlace(round, 21, 9);  // past the table: ignored
  EXPECT_EQ(round.places[20], 4u);

  C_racer a(1), b(2), absent(3);
  std::array<S_standing, kStandingCount> standings{};
  // A place is the index plus one, so a at index 1 is second. That leaves 0 to mean a racer who is
  // not in the standings.
  standings[0] = {&b, 17};
  standings[1] = {&a, 9};
  EXPECT_EQ(GetStandingPlace(standings, &a), 2u);
  EXPECT_EQ(GetStandingPoints(standings, &b), 17u);
  EXPECT_EQ(GetStandingPlace(standings, &absent), 0u);
  EXPECT_EQ(GetStandingPoints(standings, &absent), 0u);
}

TEST(RaceTables, LineIntersections) {
  // Each line is a point plus t times its direction, so t counts direction lengths, not distance.
  // In the second row (0,0) + 1 x (2,2) and (0,4) + 2 x (1,-1) both give (2,2). In the last row t2
  // has to come from y, (19 - 17) / 16 = 0.125; from x it would be a division by -1e-7, where
  // rounding swamps the result.
  struct Case {
    S_vector p1, d1, p2, d2;
    bool hit;
    float x, y, t1, t2;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {5, -5, 0}, {0, 1, 0}, true, 5, 0, 5, 5},
      {{0, 0, 0}, {2, 2, 0}, {0, 4, 0}, {1, -1, 0}, true, 2, 2, 1, 2},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, false, 0, 0, 0, 0},  // parallel
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, false, 0, 0, 0, 0},  // no direction
      // A second line off the y axis by a rounding: t2 along its length.
      {{-4, 19, 0}, {8, 0, 0}, {-1e-7f, 17, 0}, {-1e-7f, 16, 0}, true, 0, 19, 0.5f, 0.125f},
  };
  for (const Case& c : cases) {
    S_vector at;
    float t1 = 0, t2 = 0;
    ASSERT_EQ(IntersectLines(c.p1, c.d1, c.p2, c.d2, at, t1, t2), c.hit);
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(at.x, c.x);
    EXPECT_FLOAT_EQ(at.y, c.y);
    EXPECT_FLOAT_EQ(t1, c.t1);
    EXPECT_FLOAT_EQ(t2, c.t2);
  }
  S_vector at;
  // The lines cross at t = 5 on both. Limits of 0 to 6 accept that, while an upper limit of
  // exactly 5 refuses it, so the upper end is not part of the range.
  EXPECT_TRUE(IntersectSegments({0, 0, 0}, {1, 0, 0}, {5, -5, 0}, {0, 1, 0}, at, 0, 6, 0, 6));
  EXPECT_FALSE(IntersectSegments({0, 0, 0}, {1, 0, 0}, {5, -5, 0}, {0, 1, 0}, at, 0, 5, 0, 6));
}

}  // namespace
