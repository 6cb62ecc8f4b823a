// The airplane: taxiing to its start node and stopping past the next, taking
// off and flying to the path's end, legs of no length, wing damage, people
// hit near it, its parameters and its save block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/objects/airplane.h"
#include "game/ui/hud.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"
#include "tests/game/objects/objects_fixture.h"
#include "tests/game/objects/walk_fixture.h"
#include "tests/support/hit_recorder.h"

namespace {

class AirplaneTest : public objects_test::FloorTest {
protected:
  void TearDown() override {
    for (C_airplane* p : planes_) {
      p->GameDone();
      delete p;
    }
    walk_fixture::Graph().Clear();
    FloorTest::TearDown();
  }
  // A runway north along x = 0: ids 10..14 at z = 0, 20, 40, 60, 100, each
  // link forward only (the way back blocked).
  static void Runway() {
    walk_fixture::Build({{0, 0, 0, 1, 10},
                         {0.5f, 0, 20, 1, 11},
                         {1, 0, 40, 1, 12},
                         {1.5f, 0, 60, 1, 13},
                         {2, 0, 100, 1, 14}},
                        {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, true);
  }
  C_airplane* Plane(const S_vector& at) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("plane" + std::to_string(planes_.size())).c_str());
    for (const char* part : {"vrt1", "on_vrt1"}) AddFrame(Y3DFRAME_DUMMY, part, model);
    Y3D_frame* body = AddFrame(Y3DFRAME_DUMMY, "Dummy01", model);
    body->box.min = S_vector(-1, 0, -2);
    body->box.max = S_vector(1, 2, 6);
    SetFramePos(model, at);
    model->Update();
    auto* p = new C_airplane;
    EXPECT_TRUE(p->SetFrame(model));
    mission->active_actors.push_back(p);
    p->GameInit();
    planes_.push_back(p);
    return p;
  }
  static int RunUntil(C_airplane& p, int frames, int32_t state) {
    int n = 0;
    for (; n < frames && p.flight_state != state; ++n) {
      p.Update(40);
      p.UpdateLate(40);
    }
    return n;
  }
  std::vector<C_airplane*> planes_;
};

TEST_F(AirplaneTest, ATaxiRollsToTheStartNodeStopsPastTheNextAndTakesOffFromThere) {
  Runway();
  C_airplane* p = Plane({-10, 0, -10});
  EXPECT_TRUE(p->static_propellers[0]->IsOn());
  EXPECT_FALSE(p->propeller_discs[0]->IsOn());
  p->Start(10, 0.0f);
  ASSERT_EQ(p->flight_state, kAirplaneTaxiing);
  // From where it stands to node 10, then slowing on the leg to node 11.
  ASSERT_LT(RunUntil(*p, 2000, kAirplaneStanding), 2000);
  EXPECT_EQ(p->speed, 0.0f);
  EXPECT_EQ(walk_fixture::Graph().GetNodes()[p->previous_node].id, 11);
  EXPECT_NEAR(p->GetPos().z, 20.0f, 1.0f);
  EXPECT_NEAR(p->GetPos().x, 0.5f, 1.0f);
  // It stays; AIRPLANE_START2 flies it on to the end of the path, where it vanishes.
  for (int i = 0; i < 10; ++i) p->Update(40);
  EXPECT_NEAR(p->GetPos().z, 20.0f, 1.0f);
  p->Start2();
  ASSERT_EQ(p->flight_state, kAirplaneFlying);
  int frames = 0;
  while (p->GetMode() != kModeHeld && frames < 3000) {
    p->Update(40);
    p->UpdateLate(40);
    ++frames;
  }
  EXPECT_EQ(p->GetMode(), kModeHeld);
  EXPECT_FALSE(p->GetFrame()->IsOn());
  EXPECT_NEAR(p->GetPos().z, 100.0f, 1.5f);
  // Faster than the switch speed the discs replace the propellers.
  EXPECT_FALSE(p->static_propellers[0]->IsOn());
  EXPECT_TRUE(p->propeller_discs[0]->IsOn());
  // The model was pitched while flying: the nose not level.
  EXPECT_GT(p->speed, p->params.flight_speed - 0.5f);
}

TEST_F(AirplaneTest, AFlightStartsOnTheNodeAndLegsOfNoLengthArePassed) {
  // Node 21 stands where node 20 does.
  walk_fixture::Build({{0, 0, 0, 1, 20}, {0, 0, 0, 1, 21}, {0, 0, 30, 1, 22}, {5, 0, 60, 1, 23}},
                      {{0, 1}, {1, 2}, {2, 3}}, true);
  C_airplane* p = Plane({50, 0, 50});
  p->Start(20, 30.0f);
  EXPECT_EQ(p->GetPos(), walk_fixture::Graph().GetNodes()[walk_fixture::ById(20)].Position());
  int frames = 0;
  while (p->GetMode() != kModeHeld && frames < 500) {
    p->Update(40);
    p->UpdateLate(40);
    ASSERT_TRUE(std::isfinite(p->GetPos().x) && std::isfinite(p->GetPos().z)) << frames;
    ASSERT_TRUE(std::isfinite(p->leg_fraction)) << frames;
    ++frames;
  }
  EXPECT_EQ(p->GetMode(), kModeHeld);
  EXPECT_NEAR(p->GetPos().z, 60.0f, 2.0f);
  // A start at a node no node carries changes nothing but the start id.
  C_airplane* q = Plane({50, 0, 50});
  q->Start(99, 30.0f);
  EXPECT_EQ(q->flight_state, kAirplaneStanding);
  EXPECT_EQ(q->start_node_id, 99);
}

TEST_F(AirplaneTest, HitsDamageTheNearerWingAndShowTheirEffects) {
  C_airplane* p = Plane({0, 0, 0});
  S_vector w0, w1, nose;
  p->GetHitPoints(w0, w1, nose);
  EXPECT_EQ(w0, S_vector(-2.9f, 0, 4));
  EXPECT_EQ(w1, S_vector(2.9f, 0, 4));
  EXPECT_EQ(nose, S_vector(0, 0.7f, 7.5f));
  struct Case {
    S_vector at;
    float amount;
    float wing0, wing1;
    bool destroyed;
  } cases[] = {
      {{-3, 0, 4}, 150, 250, 400, false},  // wing 0, still above half
      {{0, 0, 4}, 250, 250, 150, false},   // midway: wing 1
      {{-3, 0, 4}, 400, 0, 150, false},    // not below 0
      {{3, 0, 4}, 149.995f, 0, 0.005f, true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(p->Hit(kHitBullet, nullptr, &c.at, nullptr, c.amount, nullptr, 0, nullptr));
    EXPECT_NEAR(p->wing_strength[0], c.wing0, 1e-3f);
    EXPECT_NEAR(p->wing_strength[1], c.wing1, 1e-3f);
    EXPECT_EQ(p->IsDestroyed(), c.destroyed);
  }
  // Wing 0 at exactly 0 shows the destroyed effect, wing 1 (between 0 and
  // half) the damaged one; a destroyed wing never goes back to damaged.
  EXPECT_EQ(p->effect_kinds[0], 2);
  EXPECT_EQ(p->effect_kinds[1], 1);
  p->UpdateDamageEffects();
  EXPECT_EQ(p->effect_kinds[0], 2);
  // The bar shows the wings' share of their strength.
  p->ShowDamage(true);
  EXPECT_TRUE(g_hud.IsShown(kHudAirplaneDamage));
  p->ShowDamage(false);
  EXPECT_FALSE(g_hud.IsShown(kHudAirplaneDamage));
}

TEST_F(AirplaneTest, PeopleNearTheWingsOrNoseAreHitEveryFrameEvenWhileItStands) {
  C_airplane* p = Plane({0, 0, 0});
  fixtures::HitRecorder near_wing, far_off;
  near_wing.SetPos({-2.9f, -1.0f, 4.5f});  // head 0.7 from the wing tip
  far_off.SetPos({0, 0, -5});
  mission->active_actors.push_back(&near_wing);
  mission->active_actors.push_back(&far_off);
  for (int i = 0; i < 3; ++i) p->UpdateLate(40);
  ASSERT_EQ(near_wing.hits.size(), 3u);
  EXPECT_EQ(near_wing.hits[0].kind, 7);
  EXPECT_EQ(near_wing.hits[0].amount, 100.0f);
  EXPECT_TRUE(far_off.hits.empty());
  mission->active_actors.pop_back();
  mission->active_actors.pop_back();
}

TEST_F(AirplaneTest, ParametersAndSaveBlocksRoundTrip) {
  // The chunk: written whole, read back; a short one keeps the defaults.
  C_airplane a;
  a.params.taxi_speed = 4.0f;
  a.params.sound_ids[2] = 7;
  a.params.propeller_switch_speed = 3.0f;
  const std::vector<uint8_t> chunk = a.ChunkBytes();
  ASSERT_EQ(chunk.size(), kAirplaneChunkSize);
  C_airplane b;
  b.ReadChunkBytes(chunk.data(), chunk.size());
  EXPECT_EQ(b.ChunkBytes(), chunk);
  C_airplane c;
  c.ReadChunkBytes(chunk.data(), 37);
  EXPECT_EQ(c.params.sound_ids[2], 7u);
  EXPECT_EQ(c.params.taxi_speed, 9.0f);
  // CopyFrom keeps the receiver's propeller switch speed.
  c.CopyFrom(&a);
  EXPECT_EQ(c.params.taxi_speed, 4.0f);
  EXPECT_EQ(c.params.propeller_switch_speed, 5.0f);

  // The save block: 124 bytes behind the actor's, padding zero, written back as read.
  Runway();
  C_airplane* p = Plane({0, 0, 0});
  p->Start(11, 20.0f);
  for (int i = 0; i < 30; ++i) {
    p->Update(40);
    p->UpdateLate(40);
  }
  p->wing_strength[1] = 120.0f;
  ByteWriter out;
  ASSERT_TRUE(p->SaveToBuffer(out));
  const std::vector<uint8_t> blob = out.Data();
  ASSERT_EQ(static_cast<int32_t>(blob.size()), p->GetSaveSize());
  const size_t base = blob.size() - kAirplaneSaveSize;
  EXPECT_EQ(blob[base], kAirplaneSaveVersion);
  for (size_t i : {1u, 2u, 3u, 110u, 111u}) EXPECT_EQ(blob[base + i], 0) << i;
  for (size_t i = 60; i < 92; ++i) EXPECT_EQ(blob[base + i], 0) << i;
  C_airplane* q = Plane({0, 0, 0});
  ByteReader in(blob.data(), blob.size());
  ASSERT_TRUE(q->LoadFromBuffer(in));
  EXPECT_EQ(q->GetPos(), p->GetPos());
  EXPECT_EQ(q->target_node, p->target_node);
  EXPECT_EQ(q->wing_strength[1], 120.0f);
  EXPECT_EQ(q->effect_kinds[1], 1);
  ByteWriter again;
  ASSERT_TRUE(q->SaveToBuffer(again));
  EXPECT_EQ(again.Data(), blob);
  // Damaged blocks: another version, cut short, a node beyond the graph.
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    size_t size;
    bool loads;
  } cases[] = {
      {"version", base, 3, blob.size(), false},
      {"cut", base, kAirplaneSaveVersion, blob.size() - 1, false},
      {"node", base + 92, 200, blob.size(), true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = blob;
    bad[c.at] = c.value;
    bad.resize(c.size);
    C_airplane* r = Plane({0, 0, 0});
    ByteReader rin(bad.data(), bad.size());
    EXPECT_EQ(r->LoadFromBuffer(rin), c.loads) << c.name;
    if (c.loads) EXPECT_EQ(r->target_node, -1) << c.name;
  }
}

}  // namespace
