// The line manager on rail nodes built by the test: its pool of trams and
// metro trains, the loops it finds from the stop nodes, the traffic-light
// nodes of its lines, and the interval of its assignments.
#include "game/rail/rail_line_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/navigation/road_graph.h"
#include "game/rail/railway.h"
#include "game/world/mission.h"
#include "tests/game/rail/rail_fixture.h"

namespace {

class LineManagerTest : public RailwayTest {
protected:
  void TearDown() override {
    manager_.GameDone();
    RailwayTest::TearDown();
  }
  void Park(const char* file, int n) {
    for (int i = 0; i < n; ++i) {
      auto* m = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
      m->SetFileName(file);
      g_game->StoreFrame(m);
    }
  }
  // A square loop of side `side` m from the origin, 10 m between nodes; the
  // node indices in travel order.
  static std::vector<int32_t> Loop(float side) {
    std::vector<S_vector> p;
    const int per = static_cast<int>(side / 10.0f);
    for (int i = 0; i < per; ++i) p.emplace_back(10.0f * i, 0, 0);
    for (int i = 0; i < per; ++i) p.emplace_back(side, 0, 10.0f * i);
    for (int i = 0; i < per; ++i) p.emplace_back(side - 10.0f * i, 0, side);
    for (int i = 0; i < per; ++i) p.emplace_back(0, 0, side - 10.0f * i);
    return Track(p, true);
  }
  C_rail_line_manager manager_;
};

TEST_F(LineManagerTest, ThePoolHoldsTramsThenMetroTrains) {
  Park("salina.y3d", 2);
  Park("metro.y3d", 4);  // two locomotives and a wagon for each
  manager_.train_count = 2;
  manager_.GameInit();
  ASSERT_EQ(g_line_trains.size(), 4u);
  const char* names[] = {"Salina0", "Salina1", "metro0", "metro1"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(g_line_trains[i]->GetFrame()->GetName(), names[i]);
    EXPECT_EQ(g_line_trains[i]->params.wagon_count, i < 2 ? 0 : 1);
    EXPECT_FALSE(g_line_trains[i]->GetFrame()->IsOn()) << "waiting hidden";
    EXPECT_EQ(g_line_trains[i]->cars.volumes[0].cell, nullptr);
  }
  EXPECT_EQ(manager_.FindFreeTrain(), g_line_trains[0]);
}

// Stop nodes whose flags are exactly 8 on a loop make one line; one with
// further bits starts a second line over the same loop; a dead end makes
// none; a node with id 999 keeps a line free of traffic-light nodes.
TEST_F(LineManagerTest, LinesAreTheLoopsFromTheStopNodes) {
  std::vector<int32_t> loop = Loop(100.0f);
  S_walk_node* n = Graph()->GetNodes();
  n[loop[0]].flags = kRailStopBit;
  n[loop[10]].flags = kRailStopBit;
  n[loop[20]].flags = kRailStopBit;
  n[loop[30]].flags = kRailStopBit | kRailNodeBit;
  std::vector<int32_t> dead = Track(Line(S_vector(500, 0, 0), S_vector(0, 0, 10), 5));
  Graph()->GetNodes()[dead[0]].flags = kRailStopBit;
  manager_.GameInit();
  ASSERT_EQ(g_rail_lines.size(), 2u);
  EXPECT_EQ(g_rail_lines[0]->nodes.front(), loop[0]);
  EXPECT_EQ(g_rail_lines[0]->nodes.size(), loop.size());
  EXPECT_EQ(g_rail_lines[1]->nodes.front(), loop[30]);
  EXPECT_EQ(g_rail_lines[0]->no_blocks, 0);
}

// A lane point of a junction with lights 2.4 m from a line node marks it
// (squared distance below 6), 2.5 m does not; a line with a node of id 999
// marks nothing.
TEST_F(LineManagerTest, LineNodesBesideJunctionLightsWait) {
  C_road_graph* roads = g_game->GetRoadGraph();
  struct Case {
    float off;
    bool no_blocks_id;
    bool marks;
  } cases[] = {{2.4f, false, true}, {2.5f, false, false}, {2.4f, true, false}};
  for (const Case& c : cases) {
    manager_.GameDone();
    Graph()->Clear();
    g_rail_block_nodes.clear();
    std::vector<int32_t> loop = Loop(100.0f);
    S_walk_node* n = Graph()->GetNodes();
    n[loop[0]].flags = kRailStopBit;
    if (c.no_blocks_id) n[loop[15]].id = kLineNoBlocksId;
    roads->nodes.assign(1, S_road_node());
    roads->nodes[0].x = 50.0f + 10.0f;
    roads->nodes[0].z = c.off;
    roads->nodes[0].extra_12 = 1.0f;
    roads->nodes[0].first_point[0] = 0;
    roads->points.assign(1, S_road_point());
    roads->points[0].x = 50.0f;
    roads->points[0].z = c.off;
    manager_.GameInit();
    const bool marked = (Graph()->GetNodes()[loop[5]].flags & kRailBlockBit) != 0;
    EXPECT_EQ(marked, c.marks) << c.off << " " << c.no_blocks_id;
    EXPECT_EQ(g_rail_block_nodes.size(), c.marks ? 1u : 0u);
  }
  roads->nodes.clear();
  roads->points.clear();
}

// With 5000 ms and frames of 40 ms the first train is given in the frame
// that passes 5000 ms, and the rest carries over; a loop wholly inside the
// radius gets none.
TEST_F(LineManagerTest, TrainsAreGivenEveryIntervalToTheNearestFreeLine) {
  Park("salina.y3d", 1);
  auto* camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
  scene->SetCamera(camera);
  camera->LinkTo(scene->GetPrimarySector());
  camera->Release();
  for (float side : {400.0f, 80.0f}) {
    manager_.GameDone();
    Graph()->Clear();
    std::vector<int32_t> loop = Loop(side);
    Graph()->GetNodes()[loop[0]].flags = kRailStopBit;
    manager_.train_count = 1;
    manager_.timer_ms = 0;
    manager_.GameInit();
    ASSERT_EQ(g_rail_lines.size(), 1u);
    SetFramePos(camera, S_vector(20, 0, -5));
    camera->Update();
    int frames = 0;
    while (!g_rail_lines[0]->train && frames < 300) {
      manager_.Update(40);
      ++frames;
    }
    if (side > 300.0f) {
      ASSERT_FALSE(g_line_trains.empty());
      EXPECT_EQ(frames, 126) << "5040 ms passes 5000";
      EXPECT_EQ(manager_.timer_ms, 40u);
      EXPECT_EQ(g_rail_lines[0]->train, g_line_trains[0]);
      EXPECT_EQ(manager_.FindFreeTrain(), nullptr);
    } else {
      EXPECT_EQ(g_rail_lines[0]->train, nullptr) << "no node beyond the radius";
    }
  }
}

}  // namespace
