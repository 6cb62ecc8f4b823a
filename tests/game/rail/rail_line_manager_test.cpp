// The line manager on rail nodes built by the test: its pool of trams and
// metro trains, the loops it finds from the stop nodes, the traffic-light
// nodes of its lines, the interval of its assignments, a train put on its
// line, driving, saved and loaded and taken back when far, and its save
// block's faults.
#include "game/rail/rail_line_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/navigation/road_graph.h"
#include "game/rail/railway.h"
#include "game/ui/hud.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "tests/game/rail/rail_fixture.h"

namespace {

class LineManagerTest : public RailwayTest {
protected:
  void TearDown() override {
    manager_.GameDone();
    RailwayTest::TearDown();
  }
  // Models for the pool, parked as an earlier mission leaves them: a body
  // of 3 x 3 x 12 m each.
  void Park(const char* file, int n) {
    for (int i = 0; i < n; ++i) {
      auto* m = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
      m->SetFileName(file);
      Y3D_frame* body = driver->CreateFrame(Y3DFRAME_DUMMY);
      body->box.min = S_vector(-1.5f, 0, -6);
      body->box.max = S_vector(1.5f, 3, 6);
      body->LinkTo(m);
      body->Release();
      g_game->StoreFrame(m);
    }
  }
  // The manager's frame and the pool's trains, as the mission ticks them.
  void Frames(int n, int32_t dt = 40) {
    for (int i = 0; i < n; ++i) {
      manager_.Update(dt);
      for (size_t k = 0; k < mission->active_actors.size(); ++k) mission->active_actors[k]->Tick(dt);
      clock_.Advance(static_cast<uint32_t>(dt));
    }
  }
  static bool Ticked(const C_mission* m, const C_actor* a) {
    return std::find(m->active_actors.begin(), m->active_actors.end(), a) !=
           m->active_actors.end();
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

// The scene block: each field only when the block holds it whole, the
// train count held to 0..64; a whole block is written back as read.
TEST_F(LineManagerTest, TheSceneBlockReadsWhatItHolds) {
  struct Case {
    std::vector<uint8_t> block;
    int32_t trains;
    uint32_t interval;
  } cases[] = {
      {{0, 2, 0, 0, 0, 0xB8, 0x0B, 0, 0}, 2, 3000},
      {{0, 2, 0, 0, 0, 0xB8, 0x0B}, 2, 5000},
      {{0, 0xF4, 0x01, 0, 0}, 64, 5000},
      {{0, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 5000},
      {{0}, 1, 5000},
  };
  for (const Case& c : cases) {
    C_rail_line_manager m;
    m.ReadChunkBytes(c.block.data(), c.block.size());
    EXPECT_EQ(m.train_count, c.trains) << c.block.size();
    EXPECT_EQ(m.interval_ms, c.interval) << c.block.size();
  }
  EXPECT_EQ(C_rail_line_manager().ChunkBytes().size(), kLineManagerChunkSize);
  C_rail_line_manager m;
  m.ReadChunkBytes(cases[0].block.data(), cases[0].block.size());
  EXPECT_EQ(m.ChunkBytes(), cases[0].block);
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
  for (float side : {400.0f, 80.0f}) {
    manager_.GameDone();
    Graph()->Clear();
    std::vector<int32_t> loop = Loop(side);
    Graph()->GetNodes()[loop[0]].flags = kRailStopBit;
    manager_.train_count = 1;
    manager_.timer_ms = 0;
    manager_.GameInit();
    ASSERT_EQ(g_rail_lines.size(), 1u);
    CameraAt(S_vector(20, 0, -5));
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

// A player on the loop's corner sees a tram come into sight: it is put on the
// free line at the first node beyond the radius, shown, in the collision
// world, the HUD and the first tick list, and drives on along the line. A
// save and a load (the mission started again) bring it back where it was,
// driving. Far from the camera it is taken back: hidden, off the track, out
// of every list, free for the next line.
TEST_F(LineManagerTest, ATrainPutOnItsLineDrivesAndIsTakenBackWhenFar) {
  Floor();
  Park("salina.y3d", 1);
  std::vector<int32_t> loop = Loop(300.0f);
  Graph()->GetNodes()[loop[0]].flags = kRailStopBit;
  const size_t marks = g_hud.marks.trains.size();
  CameraAt(S_vector(20, 0, -5));
  manager_.train_count = 1;
  manager_.interval_ms = 1000;
  manager_.GameInit();
  ASSERT_EQ(g_rail_lines.size(), 1u);
  ASSERT_FALSE(g_line_trains.empty());
  C_railway* t = g_line_trains[0];
  EXPECT_TRUE(g_all_trains.empty()) << "waiting in the pool, off the track";
  EXPECT_TRUE(t->IsTransient()) << "saved with the manager's block";
  Frames(26);  // 1040 ms: the first interval passes
  ASSERT_EQ(g_rail_lines[0]->train, t);
  ASSERT_FALSE(t->track.trail.empty());
  const S_walk_node* nodes = Graph()->GetNodes();
  const S_vector spawn = t->track.front;
  const float seen = (spawn - camera_->GetWorldPos()).Length();
  EXPECT_GT(seen, 130.0f);
  EXPECT_LT(seen, 140.0f) << "the first node beyond the radius";
  EXPECT_TRUE(t->GetFrame()->IsOn());
  EXPECT_NE(t->cars.volumes[0].cell, nullptr);
  EXPECT_EQ(g_hud.marks.trains.size(), marks + 1);
  EXPECT_TRUE(Ticked(mission, t));
  EXPECT_EQ(g_all_trains, std::vector<C_railway*>{t});
  // It faces along the line: the node ahead is the one after the spawn node.
  const int32_t first = t->track.trail.front();
  EXPECT_GT(t->dir.Dot(nodes[NextRailNode(first)].Position() - nodes[first].Position()), 0.0f);

  Frames(100);
  const float driven = (t->track.front - spawn).Length();
  EXPECT_GT(driven, 10.0f) << "it drives on along the line";
  EXPECT_EQ(t->GetFrame()->GetPos(), t->pos);

  // Saved; the mission ends and starts again and the save is loaded.
  ByteWriter blob;
  ASSERT_TRUE(manager_.SaveToBuffer(blob));
  EXPECT_EQ(blob.Size(), static_cast<size_t>(manager_.GetSaveSize()));
  const S_vector saved_front = t->track.front;
  const float saved_speed = t->drive.speed;
  manager_.GameDone();
  EXPECT_TRUE(mission->active_actors.empty()) << "no list keeps the pool's train";
  EXPECT_TRUE(g_all_trains.empty());
  manager_.GameInit();
  EXPECT_EQ(g_rail_lines[0]->train, nullptr);
  ByteReader in(blob.Data().data(), blob.Size());
  ASSERT_TRUE(manager_.LoadFromBuffer(in));
  EXPECT_TRUE(in.AtEnd());
  t = g_line_trains[0];
  ASSERT_EQ(g_rail_lines[0]->train, t);
  EXPECT_LT((t->track.front - saved_front).Length(), 0.1f);
  EXPECT_FLOAT_EQ(t->drive.speed, saved_speed);
  EXPECT_TRUE(t->GetFrame()->IsOn());
  EXPECT_TRUE(Ticked(mission, t));
  Frames(25);
  EXPECT_GT((t->track.front - saved_front).Length(), 5.0f) << "driving on";

  // The camera goes far away: the train is hidden and then taken back.
  CameraAt(S_vector(3000, 0, 3000));
  Frames(3);
  EXPECT_EQ(g_rail_lines[0]->train, nullptr);
  EXPECT_FALSE(Ticked(mission, t));
  EXPECT_TRUE(g_all_trains.empty());
  EXPECT_TRUE(t->track.trail.empty());
  EXPECT_FALSE(t->GetFrame()->IsOn());
  EXPECT_EQ(t->cars.volumes[0].cell, nullptr);
  EXPECT_EQ(g_hud.marks.trains.size(), marks);
  EXPECT_EQ(manager_.FindFreeTrain(), t);
  // Back near the line, the next interval puts it on again.
  CameraAt(S_vector(20, 0, -5));
  Frames(26);
  EXPECT_EQ(g_rail_lines[0]->train, t);
  EXPECT_TRUE(Ticked(mission, t));
}

// A loop that a tram of the scene runs on gets no train of the pool (the two
// would meet on the track), nor a loop of plain links, which gives a train's
// cars no way back.
TEST_F(LineManagerTest, LinesThatTakeNoTrainOfThePool) {
  Park("salina.y3d", 1);
  for (const bool scene_tram : {true, false}) {
    manager_.GameDone();
    for (C_railway* t : trains_) Drop(t);
    Graph()->Clear();
    std::vector<int32_t> loop = Loop(300.0f);
    S_walk_node* n = Graph()->GetNodes();
    n[loop[0]].flags = kRailStopBit;
    if (scene_tram) {
      Train(n[loop[60]].Position(), S_vector(-1, 0, 0), 0);
    } else {
      // Every link leads forward: none is marked as the way back.
      for (int32_t i : loop)
        for (S_walk_link& l : n[i].links) l.flags &= static_cast<uint8_t>(~kRailBackwardLink);
    }
    CameraAt(S_vector(20, 0, -5));
    manager_.interval_ms = 1000;
    manager_.GameInit();
    ASSERT_EQ(g_rail_lines.size(), 1u) << scene_tram;
    ASSERT_EQ(g_line_trains.size(), 1u);
    Frames(60);
    EXPECT_EQ(g_rail_lines[0]->train, nullptr) << scene_tram;
    EXPECT_EQ(g_all_trains.size(), scene_tram ? 1u : 0u);
  }
}

// A save block that does not read whole, or does not fit the mission's lines
// and pool, is refused and the line keeps its train where it is.
TEST_F(LineManagerTest, ADamagedSaveBlockChangesNothing) {
  Park("salina.y3d", 2);
  std::vector<int32_t> loop = Loop(300.0f);
  Graph()->GetNodes()[loop[0]].flags = kRailStopBit;
  CameraAt(S_vector(20, 0, -5));
  manager_.interval_ms = 1000;
  manager_.GameInit();
  Frames(30);
  C_railway* t = g_rail_lines[0]->train;
  ASSERT_NE(t, nullptr);
  ByteWriter good;
  ASSERT_TRUE(manager_.SaveToBuffer(good));
  const std::vector<uint8_t>& g = good.Data();
  const size_t head = g.size() - (1 + 4 + 2 + 2 + 4 + kRailwaySaveSize);
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = g;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
  } cases[] = {
      {"cut in the train block", std::vector<uint8_t>(g.begin(), g.end() - 10)},
      {"cut after the count", std::vector<uint8_t>(g.begin(), g.begin() + static_cast<std::ptrdiff_t>(head + 7))},
      {"another version", with(head, {2})},
      {"two lines saved", with(head + 5, {2, 0})},
      {"a train the pool lacks", with(head + 7, {9, 0})},
      {"a train block of another version", with(head + 13, {7, 0, 0, 0})},
  };
  const S_vector front = t->track.front;
  for (const Case& c : cases) {
    ByteReader in(c.blob.data(), c.blob.size());
    EXPECT_FALSE(manager_.LoadFromBuffer(in)) << c.what;
    EXPECT_EQ(g_rail_lines[0]->train, t) << c.what;
    EXPECT_EQ(t->track.front, front) << c.what;
    EXPECT_TRUE(Ticked(mission, t)) << c.what;
  }
}

}  // namespace
