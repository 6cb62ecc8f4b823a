// The train on rail nodes built by the test: it speeds up and slows for
// curves, stops at a station and leaves again, waits at a red light; its
// scene block and save block read bounded.
#include "game/rail/railway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/navigation/walk_graph.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "tests/support/temp_folder.h"
#include "tests/game/rail/rail_fixture.h"

namespace {


// From a standstill the train gains 3 m/s each second up to its maximum
// speed, the wagons follow 12.5 m apart (4.5 m between one car's rear track
// point and the next one's front), and nothing moves while the city life is
// hidden.
TEST_F(RailwayTest, ATrainSpeedsUpAtItsAccelerationAndPullsItsWagons) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 40));
  C_railway* t = Train(S_vector(0, 0, 44), S_vector(0, 0, 1), 2);
  const float z0 = t->track.front.z;
  Run(t, 1000);
  EXPECT_NEAR(t->drive.speed, 3.0f, 0.01f);
  EXPECT_NEAR(t->track.front.z - z0, 1.5f, 0.1f);
  EXPECT_NEAR(t->pos.z, t->track.front.z - 4.0f, 1e-3f);
  EXPECT_NEAR(t->GetFrame()->GetWorldPos().z, t->pos.z, 1e-3f);
  Run(t, 5000);
  EXPECT_FLOAT_EQ(t->drive.speed, 12.5f);
  ASSERT_EQ(t->cars.wagon_pos.size(), 2u);
  EXPECT_NEAR(t->pos.z - t->cars.wagon_pos[0].z, 12.5f, 0.01f);
  EXPECT_NEAR(t->cars.wagon_pos[0].z - t->cars.wagon_pos[1].z, 12.5f, 0.01f);
  EXPECT_NEAR(t->cars.wagon_dir[1].z, 1.0f, 1e-4f);
  S_vector v;
  t->GetVelocity(&v);
  EXPECT_NEAR(v.z, 12.5f, 0.01f);

  mission->ShowCityLife(false);
  const S_vector held = t->pos;
  Run(t, 1000);
  EXPECT_EQ(t->pos, held);
  mission->ShowCityLife(true);
  Run(t, 100);
  EXPECT_GT(t->pos.z, held.z);
}

// The target speed the curves ahead allow: straight is the maximum, a curve
// c × 10 (c × 15 for a metro train), never below 5 m/s.
TEST_F(RailwayTest, CurvesAheadLowerTheTargetSpeed) {
  auto at = [](float deg, float len) {
    const float r = deg * 3.14159265f / 180.0f;
    return S_vector(std::sin(r) * len, 0, std::cos(r) * len);
  };
  struct Case {
    const char* what;
    float front_back;          // metres before the next node
    std::vector<float> turns;  // degrees at the next node, then at each plan node
    bool metro;
    float speed;
  } cases[] = {
      {"straight", 2, {0}, false, 12.5f},
      {"a right angle", 2, {90}, false, 5.0f},
      {"a gentle curve", 2, {25.842f}, false, 9.0f},
      {"the same for a metro train", 2, {25.842f}, true, 13.5f},
      {"the curve beyond the look-ahead", 10, {90}, false, 12.5f},
      {"two bends multiply", 1, {0, 25.842f, 90}, false, 9.0f},
  };
  for (const Case& c : cases) {
    Graph()->Clear();
    // Segments 2 m long but the first: the look-ahead of 4 m reaches them.
    std::vector<S_vector> pts = {S_vector(0, 0, -20), S_vector(0, 0, 0)};
    float heading = 0;
    for (float turn : c.turns) {
      heading += turn;
      pts.push_back(pts.back() + at(heading, c.turns.size() == 1 ? 20.0f : 2.0f));
    }
    std::vector<int32_t> n = Track(pts);
    C_railway t;
    t.metro = c.metro ? 1 : 0;
    t.track.trail = {n[1], n[0]};
    t.track.plan.assign(n.begin() + 2, n.end());
    t.track.front = S_vector(0, 0, -c.front_back);
    EXPECT_NEAR(t.CurveSpeed(), c.speed, 0.02f) << c.what;
  }
}

// At a station the train brakes to stand on the stop node, opens its doors
// for 10 s, and leaves; the stop node is left at most once a minute.
TEST_F(RailwayTest, ATrainStopsAtAStationAndDeparts) {
  // A loop 200 m by 100 m, its nodes 20 m apart; a station half-way along
  // the first side.
  std::vector<S_vector> pts;
  for (int i = 0; i < 10; ++i) pts.push_back(S_vector(0, 0, 20.0f * i));
  for (int i = 0; i < 5; ++i) pts.push_back(S_vector(20.0f * i, 0, 200));
  for (int i = 0; i < 10; ++i) pts.push_back(S_vector(100, 0, 200 - 20.0f * i));
  for (int i = 0; i < 5; ++i) pts.push_back(S_vector(100 - 20.0f * i, 0, 0));
  std::vector<int32_t> n = Track(pts, true);
  const int32_t station = n[6];
  Graph()->GetNodes()[station].flags |= kRailStopBit;
  C_railway* t = Train(S_vector(0, 0, 0), S_vector(0, 0, 1), 1);
  Run(t, 30000, [&] { return t->drive.state == kRailArrived; });
  ASSERT_EQ(t->drive.state, kRailArrived);
  EXPECT_EQ(t->drive.speed, 0.0f);
  EXPECT_NEAR((t->track.front - pts[6]).Length(), 0.0f, 0.3f);
  // Doors open, and the train waits 10 s before it is ready.
  const uint32_t arrived = clock_.Peek();
  Run(t, 30000, [&] { return t->drive.state == kRailDriving; });
  EXPECT_EQ(t->drive.state, kRailDriving);
  const uint32_t waited = clock_.Peek() - arrived;
  EXPECT_GE(waited, 10000u);
  EXPECT_LE(waited, 10200u);
  Run(t, 2000);
  EXPECT_GT(t->drive.speed, 5.0f);
  EXPECT_GT(t->track.front.z, pts[6].z + 5.0f);
  // Within the minute the stop is closed to every train.
  C_railway other;
  EXPECT_FALSE(other.ClaimDeparture(g_rail_departures.front().rail_node));
}

// The departure memory: a minute after the last departure is not enough, a
// millisecond more is, and it restarts the minute.
TEST_F(RailwayTest, AStopNodeIsLeftAtMostOnceAMinute) {
  C_railway t;
  clock_.Set(5000);
  EXPECT_TRUE(t.ClaimDeparture(3));
  EXPECT_TRUE(t.ClaimDeparture(4));
  EXPECT_TRUE(t.ClaimDeparture(-1));
  struct Step {
    uint32_t at;
    bool allowed;
  } steps[] = {{5000 + 60000, false},
               {5000 + 60001, true},
               {5000 + 60001 + 60000, false},
               {5000 + 60001 + 60001, true}};
  for (const Step& s : steps) {
    clock_.Set(s.at);
    EXPECT_EQ(t.ClaimDeparture(3), s.allowed) << s.at;
  }
}

// The first 2 s after leaving, a stop node ahead does not make the train
// brake; later it does.
TEST_F(RailwayTest, NoStopBrakingInTheFirstTwoSecondsOfDriving) {
  std::vector<int32_t> n = Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 10));
  Graph()->GetNodes()[n[3]].flags |= kRailStopBit;
  for (uint32_t timer : {1000u, 1980u, 2500u}) {
    C_railway* t = Train(S_vector(0, 0, 40), S_vector(0, 0, 1), 0);
    ASSERT_EQ(t->track.trail.front(), n[3]);
    t->drive.speed = 12.5f;
    t->drive.state_timer = timer;
    Run(t, 20);
    EXPECT_EQ(t->drive.state, timer + 20 > 2000 ? kRailBrakingForStop : kRailDriving) << timer;
  }
}

// A block node whose junction light shows stop for the train's axis of
// travel: phases 0..4 stop it on the node, 5..8 let it go, 9 does neither.
TEST_F(RailwayTest, ATrainWaitsOnARedBlockNode) {
  std::vector<int32_t> n = Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 12));
  const int32_t block = n[6];
  Graph()->GetNodes()[block].flags |= kRailBlockBit;
  const S_vector block_pos(0, 0, 120);
  for (int32_t phase = 0; phase < 10; ++phase) {
    g_rail_block_nodes = {{-1, block}};
    mission->light_phase_b = phase;  // travel along z
    mission->light_phase_a = 5;
    C_railway* t = Train(S_vector(0, 0, 60), S_vector(0, 0, 1), 0);
    Run(t, 10000, [&] { return t->track.front.z > 130.0f; });
    if (phase <= 4) {
      EXPECT_EQ(t->drive.state, kRailRedLight) << phase;
      EXPECT_EQ(t->drive.speed, 0.0f) << phase;
      EXPECT_NEAR(t->track.front.z, block_pos.z, 0.5f) << phase;
      mission->light_phase_b = 9;  // neither: it keeps waiting
      Run(t, 1000);
      EXPECT_EQ(t->drive.state, kRailRedLight) << phase;
      mission->light_phase_b = 5;
      Run(t, 1000);
      EXPECT_EQ(t->drive.state, kRailDriving) << phase;
      EXPECT_GT(t->drive.speed, 0.0f) << phase;
    } else {
      EXPECT_GT(t->track.front.z, 130.0f) << phase;
    }
    Drop(t);
  }
  // The light of the other axis does not stop it.
  mission->light_phase_b = 5;
  mission->light_phase_a = 0;
  g_rail_block_nodes = {{-1, block}};
  C_railway* t = Train(S_vector(0, 0, 60), S_vector(0, 0, 1), 0);
  Run(t, 10000, [&] { return t->track.front.z > 130.0f; });
  EXPECT_GT(t->track.front.z, 130.0f);
}

// Near and far from the camera: 500 m is far; a far train does not stop at
// stations.
TEST_F(RailwayTest, ATrainFarFromTheCameraIsFar) {
  std::vector<int32_t> n = Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 10));
  C_railway* t = Train(S_vector(0, 0, 0), S_vector(0, 0, 1), 0);
  struct Case {
    float distance;
    std::vector<int32_t> presence;  // after each frame
  } cases[] = {{499.0f, {0, 0}}, {500.0f, {1, 3, 3}}, {10.0f, {2, 0}}};
  for (const Case& c : cases) {
    CameraAt(t->track.front + S_vector(c.distance, 0, 0));
    for (int32_t want : c.presence) {
      t->Update(0);
      EXPECT_EQ(t->drive.presence, want) << c.distance;
      CameraAt(t->track.front + S_vector(c.distance, 0, 0));
    }
  }
  Graph()->GetNodes()[n[2]].flags |= kRailStopBit;
  CameraAt(S_vector(1000, 0, 0));
  Run(t, 6000);
  EXPECT_GT(t->track.front.z, 45.0f);
  EXPECT_EQ(t->drive.state, kRailDriving);
}

// The scene block: car length before bogie distance; a field the chunk does
// not hold whole keeps its default.
TEST_F(RailwayTest, TheSceneBlockReadsWhatTheChunkHolds) {
  C_railway source;
  source.params = {3, 9.0f, 21.0f, 15.0f, 2.0f, 25000.0f};
  ByteWriter block;
  block.U8(0);
  block.S32(3);
  block.F32(21.0f);
  block.F32(9.0f);
  block.F32(15.0f);
  block.F32(2.0f);
  block.F32(25000.0f);
  struct Case {
    size_t chunk_bytes;
    S_railway_params want;
  } cases[] = {
      {25, {3, 9.0f, 21.0f, 15.0f, 2.0f, 25000.0f}}, {5, {3, 8.0f, 17.0f, 12.5f, 3.0f, 10000.0f}},
      {8, {3, 8.0f, 17.0f, 12.5f, 3.0f, 10000.0f}},  {9, {3, 8.0f, 21.0f, 12.5f, 3.0f, 10000.0f}},
      {0, {1, 8.0f, 17.0f, 12.5f, 3.0f, 10000.0f}},
  };
  for (const Case& c : cases) {
    C_chunk_writer w;
    w.Chunk(0xAE24, std::span(block.Data().data(), c.chunk_bytes));
    w.Chunk(0xAE25, block.Data());  // the next chunk is not read
    const std::vector<uint8_t> bytes = w.Take();
    data_.Write("train.bin",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    C_chunk_file file;
    ASSERT_TRUE(file.Open("train.bin"));
    ASSERT_TRUE(file.ReadChunk());
    C_railway t;
    EXPECT_TRUE(t.LoadFromChunk(&file));
    const S_railway_params& p = t.params;
    EXPECT_EQ(p.wagon_count, c.want.wagon_count) << c.chunk_bytes;
    EXPECT_EQ(p.bogie_distance, c.want.bogie_distance) << c.chunk_bytes;
    EXPECT_EQ(p.car_length, c.want.car_length) << c.chunk_bytes;
    EXPECT_EQ(p.max_speed, c.want.max_speed) << c.chunk_bytes;
    EXPECT_EQ(p.acceleration, c.want.acceleration) << c.chunk_bytes;
    EXPECT_EQ(p.mass, c.want.mass) << c.chunk_bytes;
    file.Close();
  }
  // Written back, the block is the same bytes.
  C_chunk_file out;
  ASSERT_TRUE(out.Open("written.bin", true));
  EXPECT_TRUE(source.SaveToChunk(&out));
  out.Close();
  const std::string written = data_.Read("written.bin");
  EXPECT_EQ(written, std::string(reinterpret_cast<const char*>(block.Data().data()), 25));
}

// The save block: a round trip gives the same bytes and the same place on
// the track; another version fails; a saved node that is no rail node puts
// the train on the nearest rail node.
TEST_F(RailwayTest, TheSaveBlockRoundTripsAndRefusesWhatItCannotUse) {
  std::vector<int32_t> n = Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 10));
  const int32_t walking = AddNode(S_vector(50, 0, 50), 0x1);
  C_railway* t = Train(S_vector(0, 0, 40), S_vector(0, 0, 1), 1);
  Run(t, 3000);
  ByteWriter saved;
  ASSERT_TRUE(t->SaveToBuffer(saved));
  ASSERT_EQ(saved.Size(), static_cast<size_t>(t->GetSaveSize()));
  const size_t block = saved.Size() - kRailwaySaveSize;

  C_railway* copy = Train(S_vector(0, 0, 140), S_vector(0, 0, 1), 1);
  ByteReader in(saved.Data());
  ASSERT_TRUE(copy->LoadFromBuffer(in));
  EXPECT_EQ(copy->track.trail.front(), t->track.trail.front());
  EXPECT_NEAR((copy->pos - t->pos).Length(), 0.0f, 0.05f);
  EXPECT_EQ(copy->drive.speed, t->drive.speed);
  ByteWriter again;
  ASSERT_TRUE(copy->SaveToBuffer(again));
  // The speeds and the state as saved; the position moved by the 1-ms step
  // that places the cars again, and the braking distance is of that step.
  auto part = [&](const ByteWriter& w, size_t from, size_t to) {
    return std::vector<uint8_t>(w.Data().begin() + block + from, w.Data().begin() + block + to);
  };
  EXPECT_EQ(part(saved, 40, 56), part(again, 40, 56));
  EXPECT_EQ(part(saved, 60, 80), part(again, 60, 80));

  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
    bool loads;
    int32_t node;
  } cases[] = {
      {"version 2", 0, 2, false, -1},
      {"a node past the graph", 76, 9999, true, n[3]},
      {"a walking node", 76, walking, true, n[3]},
      {"a negative node", 76, -5, true, n[3]},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = saved.Data();
    std::memcpy(&bytes[block + c.offset], &c.value, 4);
    C_railway* u = Train(S_vector(0, 0, 180), S_vector(0, 0, 1), 1);
    ByteReader r(bytes);
    EXPECT_EQ(u->LoadFromBuffer(r), c.loads) << c.what;
    if (c.loads) {
      EXPECT_NEAR(u->pos.z, t->pos.z, 0.1f) << c.what;
      EXPECT_FALSE(u->track.trail.empty()) << c.what;
    }
  }
  // Cut short: refused.
  std::vector<uint8_t> cut(saved.Data().begin(), saved.Data().end() - 1);
  ByteReader r(cut);
  EXPECT_FALSE(copy->LoadFromBuffer(r));
}

// The collision volumes: one per car, from "DUMMY_COL" when the locomotive
// has it; each is a train mark on the HUD until the mission ends.
TEST_F(RailwayTest, EachCarHasAVolumeAndAMark) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 10));
  const size_t marks = g_hud.marks.trains.size();
  C_railway* plain = Train(S_vector(0, 0, 60), S_vector(0, 0, 1), 0);
  C_railway* with_col = Train(S_vector(0, 0, 120), S_vector(0, 0, 1), 2, true);
  ASSERT_EQ(plain->cars.volumes.size(), 1u);
  EXPECT_EQ(plain->cars.sway.size(), 1u);
  EXPECT_TRUE(plain->cars.wagon_frames.empty());
  ASSERT_EQ(with_col->cars.volumes.size(), 3u);
  EXPECT_EQ(g_hud.marks.trains.size(), marks + 4);
  EXPECT_EQ(plain->cars.volumes[0].box_max.z, 6.0f);
  EXPECT_EQ(with_col->cars.volumes[0].box_max.z, 4.0f);
  EXPECT_EQ(g_all_trains.size(), 2u);
  // Metro trains by the exact file name only.
  EXPECT_FALSE(plain->IsMetro());
  C_railway* metro = Train(S_vector(0, 0, 160), S_vector(0, 0, 1), 0, false, "x\\metro.y3d");
  C_railway* not_metro = Train(S_vector(0, 0, 170), S_vector(0, 0, 1), 0, false, "Metro.y3d");
  EXPECT_TRUE(metro->IsMetro());
  EXPECT_FALSE(not_metro->IsMetro());
  EXPECT_EQ(g_hud.marks.trains.size(), marks + 5);
  with_col->GameDone();
  EXPECT_EQ(g_hud.marks.trains.size(), marks + 2);
  EXPECT_EQ(with_col->cars.volumes.size(), 0u);
}

// Wagon frames are parked at mission end and taken again by the next train
// of the same model, named after its locomotive.
TEST_F(RailwayTest, WagonFramesAreParkedForTheNextTrainOfTheirModel) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 10));
  auto* parked = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
  parked->SetFileName("models\\tram.y3d");
  g_game->StoreFrame(parked);
  C_railway* first = Train(S_vector(0, 0, 60), S_vector(0, 0, 1), 1);
  ASSERT_EQ(first->GetWagonFrame(1), parked);
  EXPECT_STREQ(parked->GetName(), "train0_vagon0");
  EXPECT_EQ(GetFrameActor(parked), first);
  EXPECT_EQ(first->GetWagonFrame(2), nullptr);
  first->GameDone();
  EXPECT_EQ(GetFrameActor(parked), nullptr);
  EXPECT_EQ(parked->GetParent(), nullptr);
  C_railway* second = Train(S_vector(0, 0, 100), S_vector(0, 0, 1), 1);
  EXPECT_EQ(second->GetWagonFrame(1), parked);
}

// A train that goes leaves no pointer in the train behind it.
TEST_F(RailwayTest, ATrainThatGoesIsForgotten) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 10));
  C_railway* behind = Train(S_vector(0, 0, 20), S_vector(0, 0, 1), 0);
  auto* ahead = new C_railway;
  ahead->GameInit();
  behind->train_ahead = ahead;
  mission->ForgetActor(ahead, false);
  EXPECT_EQ(behind->train_ahead, nullptr);
  EXPECT_EQ(g_all_trains.size(), 1u);
  ahead->GameDone();
  ahead->Release();
}

}  // namespace
