// A train's crew at its start: the driver sits at the locomotive's "ridic"
// marker, pedestrians' models sit in the cars (some models never do), and
// the rail nodes beside the traffic lights of road junctions become the
// block nodes where trams wait.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/city/traffic_person.h"
#include "game/navigation/road_graph.h"
#include "game/rail/railway.h"
#include "game/world/mission.h"
#include "tests/game/rail/rail_fixture.h"

namespace {

class RailCrew : public RailwayTest {
protected:
  // A model parked under its file name, with a "back1" joint text.
  void Park(const char* file, const char* back1 = nullptr) {
    auto* m = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
    m->SetFileName(file);
    if (back1) {
      Y3D_frame* j = driver->CreateFrame(Y3DFRAME_JOINT);
      j->SetName("back1");
      j->SetUserText(back1);
      j->LinkTo(m);
      j->Release();
    }
    g_game->StoreFrame(m);
  }
  // A locomotive with two rows of three places on each side.
  static void Rows(RailCrew* t, Y3D_frame* m) {
    t->Marker(m, "r1s", "RAIL_ROW1_S", S_vector(-0.8f, 0.2f, -5));
    t->Marker(m, "r1e", "RAIL_ROW1_E", S_vector(-0.8f, 0.2f, -2));
    t->Marker(m, "r2s", "RAIL_ROW2_S", S_vector(0.8f, 0.2f, 2));
    t->Marker(m, "r2e", "RAIL_ROW2_E", S_vector(0.8f, 0.2f, 5));
  }
};

// With a "ridic" marker the driver model sits there as rider 19; without
// one the train has no driver.
TEST_F(RailCrew, TheDriverSitsAtTheMarker) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  Park("pumpar01.Y3D");
  C_railway* t = Train(S_vector(0, 0, 60), S_vector(0, 0, 1), 0, false, "models\\tram.y3d",
                       [&](Y3D_frame* m) { Marker(m, "ridic", "", S_vector(0.4f, 1.1f, 5)); });
  ASSERT_EQ(t->riders.size(), 1u);
  EXPECT_EQ(t->riders[0], &t->driver);
  EXPECT_EQ(t->driver.state, kRiderDriver);
  EXPECT_EQ(t->driver.stops_left, -1);
  EXPECT_EQ(t->driver.model->GetParent(), t->GetFrame());
  EXPECT_EQ(t->driver.model->GetPos(), S_vector(0.4f, 1.1f, 5));
  EXPECT_NE(t->driver.player, nullptr);
  C_railway* none = Train(S_vector(0, 0, 160), S_vector(0, 0, 1), 0);
  EXPECT_TRUE(none->riders.empty());
}

// Passengers' models come from the pedestrian population: a "back1" text of
// at least 4 characters with B, D or E third is refused; one starting with B
// sits in its own pose (25 or 26), others in the plain one (4).
TEST_F(RailCrew, PassengersSitOnlyInModelsThatCanSit) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  auto* people = new C_traffic_person;
  people->params.models = {{"ped.y3d", 1}};
  g_game->AddActor(people, 0);
  struct Case {
    const char* back1;
    bool sits;
    int32_t min_anim, max_anim;
  } cases[] = {{"xxbx", false, 0, 0}, {"ABDC", false, 0, 0}, {"zzEz", false, 0, 0},
               {"bxax", true, 25, 26}, {"BX", true, 4, 4},   {"xxax", true, 4, 4}};
  for (const Case& c : cases) {
    for (int i = 0; i < 12; ++i) Park("ped.y3d", c.back1);
    C_railway* t = Train(S_vector(0, 0, 60), S_vector(0, 0, 1), 0, false, "models\\tram.y3d",
                         [&](Y3D_frame* m) { Rows(this, m); });
    EXPECT_EQ(t->riders.empty(), !c.sits) << c.back1;
    EXPECT_LE(t->riders.size(), 6u) << "no more than the places";
    for (C_rail_rider* r : t->riders) {
      EXPECT_EQ(r->state, kRiderSeated) << c.back1;
      EXPECT_GE(r->stops_left, 3);
      EXPECT_LE(r->stops_left, 7);
      EXPECT_GE(r->wanted_anim, c.min_anim) << c.back1;
      EXPECT_LE(r->wanted_anim, c.max_anim) << c.back1;
      EXPECT_EQ(std::abs(r->model->GetPos().x), 0.5f);
      EXPECT_EQ(r->model->GetParent(), t->GetFrame());
    }
    Drop(t);
    while (Y3D_frame* f = g_game->TakeStoredFrame("ped.y3d")) f->Release();
  }
}

TEST_F(RailCrew, TwoWagonsMakeThreeToElevenPassengerAttempts) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  C_railway* t = Train(S_vector(0, 0, 60), S_vector(0, 0, 1), 2);
  std::vector<int> seen(12, 0);
  for (int i = 0; i < 400; ++i) {
    const int32_t n = t->PassengerAttempts();
    ASSERT_GE(n, 3);
    ASSERT_LE(n, 11);
    ++seen[static_cast<size_t>(n)];
  }
  EXPECT_GT(seen[3], 0);
  EXPECT_GT(seen[11], 0);
}

// A lane point of a traffic-light junction within 6 m of a rail node, whose
// approach runs with the travel (within 0.5 rad), makes the node a block
// node; the first train on a circuit scans it, the next one does not.
TEST_F(RailCrew, RailNodesBesideJunctionLightsBecomeBlockNodes) {
  C_road_graph* roads = g_game->GetRoadGraph();
  ASSERT_NE(roads, nullptr);
  struct Case {
    const char* what;
    S_vector point, road_node;
    bool junction;
    bool blocks;
  } cases[] = {
      {"beside the rail", {3, 0, 100}, {3, 0, 110}, true, true},
      {"6 m away", {6, 0, 100}, {6, 0, 110}, true, false},
      {"crossing", {3, 0, 100}, {13, 0, 100}, true, false},
      {"no light", {3, 0, 100}, {3, 0, 110}, false, false},
  };
  for (const Case& c : cases) {
    Graph()->Clear();
    g_rail_block_nodes.clear();
    std::vector<int32_t> n = Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12), true);
    roads->nodes.assign(1, S_road_node());
    roads->nodes[0].x = c.road_node.x;
    roads->nodes[0].z = c.road_node.z;
    roads->nodes[0].extra_12 = c.junction ? 1.0f : 0.0f;
    roads->nodes[0].first_point[0] = 0;
    roads->points.assign(1, S_road_point());
    roads->points[0].x = c.point.x;
    roads->points[0].z = c.point.z;
    C_railway* first = Train(S_vector(0, 0, 40), S_vector(0, 0, 1), 0);
    const bool block = (Graph()->GetNodes()[n[5]].flags & kRailBlockBit) != 0;
    EXPECT_EQ(block, c.blocks) << c.what;
    EXPECT_EQ(g_rail_block_nodes.size(), c.blocks ? 1u : 0u) << c.what;
    if (c.junction)
      EXPECT_NE(Graph()->GetNodes()[n[0]].flags & kRailScannedBit, 0) << "the whole circuit";
    C_railway* second = Train(S_vector(0, 0, 180), S_vector(0, 0, 1), 0);
    EXPECT_EQ(g_rail_block_nodes.size(), c.blocks ? 1u : 0u) << "scanned once, " << c.what;
    Drop(second);
    Drop(first);
  }
  roads->nodes.clear();
  roads->points.clear();
}

}  // namespace
