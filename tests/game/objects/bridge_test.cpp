// The drawbridge: a waiting boat starts its cycle (warning, rise, open,
// lower) with the road closed and the barrier up only meanwhile; a traffic
// car on the bridge's node holds the warning; keeping it down; the save
// blob's size and round trip; the steamboat routes file; a boat that waits
// before a passage zone the other boat holds.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/car_driver.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_later.h"
#include "game/city/traffic_car.h"
#include "game/objects/bridge.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"
#include "tests/support/world_fixture.h"

namespace {

class Bridge : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_bridges = S_bridge_shared();
    Y3D_frame* deck = AddFrame(Y3DFRAME_DUMMY, "deck");
    leaf = AddFrame(Y3DFRAME_DUMMY, "Lmost1", deck);
    other = AddFrame(Y3DFRAME_DUMMY, "Lmost2", deck);
    AddFrame(Y3DFRAME_DUMMY, "watercity.RED11");
    Y3D_frame* barrier_frame = AddFrame(Y3DFRAME_DUMMY, "watercity.nadparnik1");
    barrier_frame->box.min = S_vector(-3, 0, -0.5f);
    barrier_frame->box.max = S_vector(3, 2, 0.5f);
    ASSERT_TRUE(bridge.SetFrame(leaf));
    EXPECT_EQ(bridge.GetIndex(), 0);
    bridge.GameInit();
  }
  void TearDown() override {
    bridge.GameDone();
    for (S_traffic_slot* s : g_traffic_slots) delete s;
    g_traffic_slots.clear();
    g_traffic_bridge_nodes.clear();
    WorldTest::TearDown();
  }
  // Seconds of 100-ms frames; a boat waits at the bridge while asked.
  void Run(float seconds, bool boat_waits) {
    for (int i = 0; i < static_cast<int>(seconds * 10.0f + 0.5f); ++i) {
      g_bridges.waiting[0] = boat_waits ? 1 : 0;
      bridge.Update(100);
      bridge.UpdateLate(100);
    }
  }
  // How far the leaf is turned from its closed pose (radians).
  float LeafAngle() const {
    const S_vector x = leaf->GetWorldMatrix().GetRow(0);
    return std::atan2(std::fabs(x.y), std::fabs(x.x));
  }
  C_bridge bridge;
  Y3D_frame* leaf = nullptr;
  Y3D_frame* other = nullptr;
};

TEST_F(Bridge, AWaitingBoatRaisesTheBridgeAndTheRoadOpensOnlyWhenItIsDownAgain) {
  EXPECT_EQ(bridge.second_leaf, other);
  Run(1, false);
  EXPECT_EQ(bridge.GetState(), kBridgeDown);
  EXPECT_EQ(*GetBridgeLightWord(&bridge), kBridgeRoadOpen);
  struct Step {
    float seconds;
    bool boat;
    int32_t state;
    int32_t word;
    bool barrier;
    float angle;  // of the leaf, -1: not checked
  };
  const Step steps[] = {
      {0.1f, true, kBridgeWarning, kBridgeRoadClosed, false, 0.0f},  // bell, road closed
      {3.8f, true, kBridgeWarning, kBridgeRoadClosed, false, 0.0f},  // 4 s of warning
      {0.4f, true, kBridgeRising, kBridgeRoadClosed, true, -1.0f},   // start sound, rise
      {15.0f, true, kBridgeRising, kBridgeRoadClosed, true, 0.436f}, // half way up
      {15.5f, true, kBridgeOpen, kBridgeRoadClosed, true, 0.8727f},  // open at 50 degrees
      {20.0f, true, kBridgeOpen, kBridgeRoadClosed, true, 0.8727f},  // held for the boat
      {10.0f, false, kBridgeLowering, kBridgeRoadClosed, true, 0.436f},
      {10.5f, false, kBridgeDown, kBridgeRoadOpen, false, 0.0f},
  };
  for (const Step& s : steps) {
    Run(s.seconds, s.boat);
    SCOPED_TRACE(s.seconds);
    EXPECT_EQ(bridge.GetState(), s.state);
    EXPECT_EQ(GetBridgeState(&bridge), s.state);
    EXPECT_EQ(*GetBridgeLightWord(&bridge), s.word);
    EXPECT_EQ(bridge.barrier_in_grid != 0, s.barrier);
    if (s.angle >= 0.0f) EXPECT_NEAR(LeafAngle(), s.angle, 0.03f);
  }
  EXPECT_EQ(g_bridges.raised[0], 0);
}

TEST_F(Bridge, ATrafficCarOnTheBridgeHoldsTheWarning) {
  g_traffic_bridge_nodes.push_back({&bridge, 4});
  auto* slot = new S_traffic_slot;
  slot->driver = std::make_unique<C_car_driver>();
  slot->driver->waypoints.resize(2);
  slot->driver->waypoints[0].point_word = 4;  // the junction of node 4, just passed
  slot->driver->waypoints[1].point_word = kWaypointOnSegment | 4;
  slot->driver->current_index = 1;
  g_traffic_slots.push_back(slot);
  EXPECT_EQ(CountTrafficCarsAt(&bridge), 1);
  Run(10, true);
  EXPECT_EQ(bridge.GetState(), kBridgeWarning);
  slot->driver->current_index = 0;
  slot->driver->waypoints[0].point_word = 7;
  EXPECT_EQ(CountTrafficCarsAt(&bridge), 0);
  Run(1.1f, true);
  EXPECT_EQ(bridge.GetState(), kBridgeRising);
}

TEST_F(Bridge, KeptDownTheBridgeStartsNoCycleAndEndsARunningOne) {
  bridge.Shutdown(1, 1);
  Run(10, true);
  EXPECT_EQ(bridge.GetState(), kBridgeDown);  // no cycle starts
  bridge.Shutdown(0, 0);
  Run(1, true);
  EXPECT_EQ(bridge.GetState(), kBridgeWarning);
  bridge.Shutdown(1, 1);
  Run(10, true);
  EXPECT_EQ(bridge.GetState(), kBridgeWarning);  // re-tests each second, never rises
  bridge.Shutdown(0, 0);
  Run(1.5f, true);
  EXPECT_EQ(bridge.GetState(), kBridgeRising);
  bridge.Shutdown(1, 1);
  EXPECT_FALSE(bridge.barrier_in_grid);
  Run(0.1f, false);  // rising ends at once, open ends at once, lowering too
  Run(0.3f, false);
  EXPECT_EQ(bridge.GetState(), kBridgeDown);
  EXPECT_EQ(*GetBridgeLightWord(&bridge), kBridgeRoadOpen);
  Run(5, true);
  EXPECT_EQ(bridge.GetState(), kBridgeDown);
}

TEST_F(Bridge, TheSaveBlobHoldsTheStateAndItsTimer) {
  Run(2, true);
  ByteWriter out;
  ASSERT_TRUE(bridge.SaveToBuffer(out));
  EXPECT_EQ(static_cast<int32_t>(out.Size()), bridge.GetSaveSize());
  C_bridge back;
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(back.LoadFromBuffer(in));
  EXPECT_EQ(back.GetState(), kBridgeWarning);
  EXPECT_EQ(back.state_ms, bridge.state_ms);
  // Cut short: refused.
  C_bridge cut;
  ByteReader short_in(out.Data().data(), out.Size() - 3);
  EXPECT_FALSE(cut.LoadFromBuffer(short_in));
  EXPECT_EQ(cut.GetState(), kBridgeDown);
  // Saved open, loaded into a mission that started it down: the leaves are
  // up, the road closed and the barrier standing.
  Run(40, true);
  ASSERT_EQ(bridge.GetState(), kBridgeOpen);
  ByteWriter open;
  ASSERT_TRUE(bridge.SaveToBuffer(open));
  bridge.GameDone();
  bridge.GameInit();
  Run(0.1f, false);
  ASSERT_EQ(bridge.GetState(), kBridgeDown);
  ByteReader open_in(open.Data().data(), open.Size());
  ASSERT_TRUE(bridge.LoadFromBuffer(open_in));
  EXPECT_NEAR(LeafAngle(), 0.8727f, 1e-3f);
  EXPECT_EQ(*GetBridgeLightWord(&bridge), kBridgeRoadClosed);
  EXPECT_TRUE(bridge.barrier_in_grid);
  EXPECT_EQ(g_bridges.raised[0], 1);
}

TEST_F(Bridge, SteamboatRoutesComeBackTheSameAndADamagedFileGivesFlatRoutes) {
  S_steamboat_routes routes;
  routes.header[0] = 3;
  for (int r = 0; r < kSteamboatRoutes; ++r)
    for (int i = 0; i < kSteamboatPoints; ++i) {
      routes.position[r][i] = S_vector(10.0f * i, 0, 5.0f * r);
      routes.tangent[r][i] = S_vector(1, 0, 0);
    }
  const std::vector<uint8_t> bytes = routes.Serialize();
  ASSERT_EQ(bytes.size(), kSteamboatRoutesFileSize);
  S_steamboat_routes back;
  ASSERT_TRUE(back.Parse(bytes));
  EXPECT_EQ(back.Serialize(), bytes);
  EXPECT_FLOAT_EQ(back.length[2][3], 11.0f);  // |P4 - P3| + 1
  // The curve passes through its control points.
  EXPECT_NEAR(back.PointAt(1, 2, 0.0f).x, 20.0f, 1e-4f);
  EXPECT_NEAR(back.PointAt(1, 2, 1.0f).x, 30.0f, 1e-4f);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> nan = bytes;
  nan[8 + 3] = 0x7F, nan[8 + 2] = 0xC0;  // the first x is not a number
  const Case bad[] = {{"empty", {}},
                      {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
                      {"too long", [&] { auto b = bytes; b.push_back(0); return b; }()},
                      {"not a number", nan}};
  for (const Case& c : bad) {
    S_steamboat_routes r = back;
    EXPECT_FALSE(r.Parse(c.bytes)) << c.what;
    EXPECT_EQ(r.position[1][2].x, 0.0f) << c.what;
    EXPECT_EQ(r.tangent[1][2].x, 1.0f) << c.what;
  }
}

TEST_F(Bridge, ASteamboatWaitsBeforeAZoneTheOtherHolds) {
  // Bridge 1 sails the boats; long straight routes, so a tick moves little.
  Y3D_frame* deck = AddFrame(Y3DFRAME_DUMMY, "deck_east");
  Y3D_frame* east = AddFrame(Y3DFRAME_DUMMY, "Rmost1", deck);
  AddFrame(Y3DFRAME_DUMMY, "Rmost2", deck);
  C_bridge sailing;
  ASSERT_TRUE(sailing.SetFrame(east));
  EXPECT_EQ(sailing.GetIndex(), 1);
  sailing.GameInit();
  S_steamboat_routes& routes = g_bridges.routes;
  for (int r = 0; r < kSteamboatRoutes; ++r)
    for (int i = 0; i < kSteamboatPoints; ++i) {
      routes.position[r][i] = S_vector(100.0f * i, 0, 50.0f * r);
      routes.tangent[r][i] = S_vector(1, 0, 0);
    }
  routes.ComputeLengths();
  g_bridges.ClearState();
  // Boat 0 on route 0 inside its stretch of zone 2 (4.0 .. 5.0); boat 1 on
  // route 3 just inside its own stretch of zone 2, where it must stop.
  S_steamboat& first = g_bridges.boats[0];
  S_steamboat& second = g_bridges.boats[1];
  first.route = 0, first.segment = 4, first.t = 0.2f, first.speed = kSteamboatTopSpeed;
  second.route = 3, second.segment = 4, second.t = 0.05f, second.speed = kSteamboatTopSpeed;
  for (int i = 0; i < 30; ++i) sailing.UpdateLate(100);
  EXPECT_EQ(g_bridges.zones[1], 1);  // zone 2 is the first boat's
  EXPECT_LT(second.speed, kSteamboatTopSpeed - 2.5f);  // slowing down to wait
  EXPECT_NEAR(first.speed, kSteamboatTopSpeed, 1e-4f);
  // Route 3 asks bridge 1 early on; route 0 asks bridge 0 about p = 1.
  second.segment = 0, second.t = 0.5f, second.speed = kSteamboatTopSpeed;
  sailing.UpdateLate(100);
  EXPECT_EQ(g_bridges.waiting[1], 2);
  sailing.GameDone();
}

}  // namespace
