// Road blocks on a straight road built by the test: the player drives toward
// a road-block marker; what stands on the road (cars across the lanes,
// barriers, a policeman on every lane, their hunt) and when it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/ai/hunt_manager.h"
#include "game/framework/resource_cache.h"
#include "platform/y3d_writer.h"
#include "tests/game/city/police_pool_fixture.h"
#include "tests/support/car_model.h"

namespace {

using police_test::PolicePoolTest;
using traffic_test::RoadBuilder;

class RoadBlockTest : public PolicePoolTest {
protected:
  void SetUp() override {
    PolicePoolTest::SetUp();
    // A road north from (0, 0) to (0, 600): northwards a driving lane and a
    // lane of type 1, southwards a driving lane and a kerb lane.
    RoadBuilder b;
    const uint16_t s = b.Node(0, 0), n = b.Node(0, 600);
    b.Chain(s, n, {{0, 100}, {0, 300}, {0, 500}}, {{kLaneDriving, 3.5f}, {1, 3.0f}},
            {{kLaneDriving, 3.5f}, {kLaneKerb, 2.0f}});
    UseRoads(b);
    const C_road_graph& g = *g_game->GetRoadGraph();
    marker = g.FindNearestPoint(0, 0, 300);
    S_roadblock_point p;
    p.road_point = marker;
    mission->road_blocks.push_back(p);
    car = &SeatedCar(S_vector(0, 0.2f, 0));
    player->SitInCar(car, 0);
    police().SetSuspectCar(player, car);
    suspect().road_block_alert = 1;
  }
  // The player's car at the distance south of the marker, and a pass.
  void DriveTo(float distance) {
    SetFramePos(car->GetFrame(), S_vector(0, 0.2f, 300 - distance));
    car->GetFrame()->Update();
    police().RoadBlockStep();
  }
  S_roadblock_point& Marker() { return mission->road_blocks[0]; }

  uint16_t marker = 0;
  C_car* car = nullptr;
};

// Coming toward the marker: nothing closer than 150 m or farther than
// 200 m; in between the road block goes up once and stays while he is
// within 200 m; beyond, it comes down and its people go to the disposal
// list; coming back in between puts up a new one.
TEST_F(RoadBlockTest, ARoadBlockStandsWhileAnAlertedSuspectIsWithin200Metres) {
  Fill(6, 2, 6);
  struct Step {
    float distance;
    bool standing;
    int built;  // road blocks built so far
  };
  const Step steps[] = {
      {140, false, 0},  // came in too close: none here
      {250, false, 0},  {199, true, 1}, {120, true, 1}, {199.5f, true, 1},
      {201, false, 1},  {150, true, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.distance);
    DriveTo(s.distance);
    EXPECT_EQ(Marker().in_use != 0, s.standing);
    EXPECT_EQ(police().road_blocks_built, s.built);
    EXPECT_EQ(Marker().units.empty(), !s.standing);
  }
  // The released one's people went to the disposal list and out of the pools
  // only when disposed of.
  EXPECT_FALSE(police().disposable.empty());
  // Without the alert, or incognito, no road block comes.
  DriveTo(250);
  suspect().road_block_alert = 0;
  DriveTo(180);
  EXPECT_EQ(Marker().in_use, 0);
  suspect().road_block_alert = 1;
  suspect().incognito = 1;
  DriveTo(180);
  EXPECT_EQ(Marker().in_use, 0);
}

// What stands on the road: on the three lanes of type 1 and 2 a policeman
// each at the lane's middle facing north, hunting the player (kind 6); cars
// (the first two placements always) and barriers across those lanes,
// alternating behind and in front of the marker by 1.5 m (a barrier half
// that); the kerb lane stays free.
TEST_F(RoadBlockTest, CarsBarriersAndAPolicemanOnEveryLaneStandAcrossTheRoad) {
  Fill(6, 4, 6);
  DriveTo(190);
  ASSERT_EQ(Marker().in_use, 1);
  int men = 0, cars = 0, barriers = 0;
  // Along the road per side: the next offset expected, which flips after
  // each car or barrier.
  float along[2] = {-1.5f, 1.5f};
  for (C_actor* unit : Marker().units) {
    const S_vector at = unit->GetFrame()->GetWorldPos();
    const int side = at.x > 0.0f ? 0 : 1;  // side 0: the northward link's lanes, east
    const float dz = at.z - 300.0f;
    if (unit->GetType() == kActorEnemy) {
      ++men;
      EXPECT_NEAR(dz, 0.0f, 1e-3f);
      S_vector dir = unit->GetFrame()->GetWorldDir();
      EXPECT_NEAR(dir.z, 1.0f, 1e-3f);
      EXPECT_TRUE(AsEnemy(unit)->IsAlive());
    } else {
      const bool is_car = unit->GetType() == kActorCar;
      (is_car ? cars : barriers)++;
      EXPECT_NEAR(dz, along[side] * (is_car ? 1.0f : 0.5f), 1e-3f) << (is_car ? "car" : "barrier");
      along[side] = -along[side];
      EXPECT_TRUE(unit->GetFrame()->IsOn());
    }
  }
  EXPECT_EQ(men, 3);
  EXPECT_EQ(cars + barriers, 3);
  EXPECT_GE(cars, 2);
  // Every lane's man stands at the lane's middle: 1.75 and 5 m east, 1.75 m west.
  std::vector<float> xs;
  for (C_actor* unit : Marker().units)
    if (unit->GetType() == kActorEnemy) xs.push_back(unit->GetFrame()->GetWorldPos().x);
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_NEAR(xs[0], -1.75f, 1e-3f);
  EXPECT_NEAR(xs[1], 1.75f, 1e-3f);
  EXPECT_NEAR(xs[2], 5.0f, 1e-3f);
  EXPECT_EQ(suspect().pursuers.size(), 3u);
  ASSERT_EQ(mission->hunts.hunts.size(), 1u);
  EXPECT_EQ(mission->hunts.hunts[0]->target, player);
  EXPECT_EQ(mission->hunts.hunts[0]->members.size(), 3u);
  EXPECT_EQ(InUse(police().pool_policemen), 3);
}

// Short pools: with no policeman left the road block is cars and barriers
// only and starts no hunt; with no car either nothing stands but the marker
// is taken. A marker on a road without a node at one end places nothing.
TEST_F(RoadBlockTest, ShortPoolsPlaceWhatTheyHaveAndAnOpenRoadNothing) {
  Fill(4, 0, 0);
  DriveTo(190);
  EXPECT_EQ(Marker().in_use, 1);
  EXPECT_GE(Marker().units.size(), 2u);
  for (C_actor* unit : Marker().units) EXPECT_EQ(unit->GetType(), kActorCar);
  EXPECT_TRUE(mission->hunts.hunts.empty());
  EXPECT_TRUE(suspect().pursuers.empty());

  // An open end: the point's chain reaches no node southwards.
  C_road_graph& g = *g_game->GetRoadGraph();
  for (S_road_point& p : g.points)
    if (p.neighbour_a == 0) p.neighbour_a = kRoadNone;
  DriveTo(250);
  DriveTo(190);
  EXPECT_EQ(Marker().in_use, 1) << "taken all the same";
  EXPECT_TRUE(Marker().units.empty());
  EXPECT_FALSE(police().BuildRoadBlock(0, player));
}

// The pools give back what they lent: a car that is not theirs is refused,
// an idle one changes nothing, a car in use leaves the mission hidden.
TEST_F(RoadBlockTest, PooledActorsGoBackToTheirPool) {
  Fill(1, 1, 1);
  C_car* pooled = AsCar(police().pool_cars[0].actor);
  EXPECT_FALSE(police().ReturnRoadBlockActor(car));
  EXPECT_TRUE(police().ReturnRoadBlockCar(pooled)) << "idle: nothing changes";
  EXPECT_EQ(police().pool_cars[0].idle, 1);
  C_car* placed = police().PlaceRoadBlockCar(S_vector(5, 0.2f, 5), S_vector(1, 0, 0));
  ASSERT_EQ(placed, pooled);
  EXPECT_TRUE(placed->GetFrame()->IsOn());
  EXPECT_EQ(police().PlaceRoadBlockCar(S_vector(5, 0.2f, 5), S_vector(1, 0, 0)), nullptr);
  EXPECT_NE(std::find(mission->registered_actors.begin(), mission->registered_actors.end(), placed),
            mission->registered_actors.end());
  EXPECT_NE(placed->vehicle.placement.volumes_registered, 0);
  EXPECT_TRUE(police().ReturnRoadBlockActor(placed));
  EXPECT_FALSE(placed->GetFrame()->IsOn());
  EXPECT_EQ(placed->vehicle.placement.volumes_registered, 0) << "nothing meets a parked car";
  EXPECT_EQ(std::find(mission->registered_actors.begin(), mission->registered_actors.end(), placed),
            mission->registered_actors.end());
  EXPECT_EQ(police().pool_cars[0].idle, 1);
  // A barrier stands on the ground in the collision world while placed.
  auto* barrier =
      static_cast<C_barrier*>(police().PlaceBarrier(S_vector(8, 0.6f, 8), S_vector(1, 0, 0)));
  ASSERT_NE(barrier, nullptr);
  EXPECT_NE(barrier->volume.cell, nullptr);
  EXPECT_NEAR(barrier->GetFrame()->GetWorldPos().y, 0.0f, 1e-3f);
  EXPECT_TRUE(police().ReturnRoadBlockActor(barrier));
  EXPECT_EQ(barrier->volume.cell, nullptr);
  // A policeman placed has his weapon in hand; back, he is out of play.
  C_human* man = police().PlaceRoadBlockPoliceman(S_vector(2, 0, 2), S_vector(0, 0, 1));
  ASSERT_NE(man, nullptr);
  const uint16_t item = man->inventory.GetRightHandItem();
  EXPECT_TRUE(item == 10 || item == 11) << item;
  EXPECT_TRUE(police().ReturnRoadBlockActor(man));
  EXPECT_EQ(police().CountIdlePolicemen(), 1);
}

// The player's take-over of pooled cars: "corepoli_0000", then 0001 (the
// counter runs on across missions); another car keeps its name. At the
// mission's end the pooled car he drives gets its pool name back and stays
// his.
TEST_F(RoadBlockTest, PooledCarsThePlayerTakesAreRenamedAndStayHis) {
  Fill(2, 0, 0);
  const int32_t first = g_police_car_rename_counter;
  C_car* a = AsCar(police().pool_cars[0].actor);
  C_car* b = AsCar(police().pool_cars[1].actor);
  police().RenameRoadBlockCar(a);
  police().RenameRoadBlockCar(car);
  police().RenameRoadBlockCar(b);
  char name[32];
  std::snprintf(name, sizeof(name), "corepoli_%04i", first);
  EXPECT_STREQ(a->GetFrame()->GetName(), name);
  std::snprintf(name, sizeof(name), "corepoli_%04i", first + 1);
  EXPECT_STREQ(b->GetFrame()->GetName(), name);
  EXPECT_STRNE(car->GetFrame()->GetName(), "corepoli_");
  g_game->mission_change.player_car = a;
  police().Done();
  g_game->mission_change.player_car = nullptr;
  EXPECT_STREQ(a->GetFrame()->GetName(), "road_bl_C_0");
  EXPECT_TRUE(police().pool_cars.empty());
  // Neither parked nor released: his to drive into the next mission (the
  // test lets it go; a parked one would go twice).
  a->GameDone();
  a->Release();
}

// The pools from the police's own models: 16 cars, 8 barriers and 36
// policemen, hidden and out of saves. The cars are props as much as cars: one
// model of just a body and its centre joins the pool too, and none of them
// lays tyre tracks (a car of the same model outside the pool does).
TEST_F(RoadBlockTest, ThePoolsAreBuiltFromThePolicesModels) {
  Y3D_writer car("model");
  fixtures::WriteCarParts(car.Root(), human_car_test::SeatedCarParts());
  data_.Write("models/poli00.y3d", car.Text());
  data_.Write("models/polimFor00.y3d", car.Text());
  std::vector<fixtures::S_car_part> body = fixtures::MinimalCarParts();
  body.resize(2);  // BODY and CENTRE
  Y3D_writer prop("model");
  fixtures::WriteCarParts(prop.Root(), body);
  data_.Write("models/polimTud00.y3d", prop.Text());
  Y3D_writer man("model");
  Y3D_text_node base = man.Root().Frame("joint", "base");
  Y3D_text_node back = base.Frame("joint", "back1");
  back.Frame("joint", "back2").Frame("joint", "neck");
  back.Frame("joint", "r_hand");
  for (const char* name : {"pol11", "pol12", "pol13"})
    data_.Write(std::string("models/") + name + ".y3d", man.Text());
  Y3D_writer barrier("model");
  barrier.Root().Frame("dummy", "board").Box({-0.05f, 0, -2}, {0.05f, 1, 2});
  data_.Write("models/barrier.y3d", barrier.Text());
  Y3D_writer segment("model");
  segment.Root().Frame("dummy", "piece").Box({-0.1f, 0, -0.1f}, {0.1f, 0.01f, 0.1f});
  data_.Write("models/shlaif01.y3d", segment.Text());
  data_.Write("models/shlaif02.y3d", segment.Text());
  g_model_cache.AddDir("models");
  police().BuildRoadBlockPools();
  EXPECT_EQ(police().pool_cars.size(), 16u);
  EXPECT_EQ(police().pool_barriers.size(), 8u);
  EXPECT_EQ(police().pool_policemen.size(), 36u);
  bool prop_pooled = false;
  for (const S_road_block_slot& slot : police().pool_cars) {
    const C_car* c = AsCar(slot.actor);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(slot.idle && c->IsTransient() && !c->GetFrame()->IsOn());
    EXPECT_EQ(c->traffic.police_pool, 1);
    prop_pooled |= c->GetSeatCount() == 0;
    for (const S_vehicle_wheel* w : c->vehicle.wheels)
      if (w) EXPECT_TRUE(w->track_ring.empty()) << c->GetModelName();
  }
  EXPECT_TRUE(prop_pooled) << "the model of just a body";
  // The same model outside the pool lays tracks.
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
  ASSERT_GE(g_model_cache.Load(frame, "poli00.y3d", 0, nullptr, nullptr), 0);
  auto* other = new C_car;
  ASSERT_TRUE(other->SetFrame(frame));
  other->SetOwnsFrame(1);
  other->GameInit();
  EXPECT_FALSE(other->vehicle.wheels[0]->track_ring.empty());
  other->GameDone();
  other->Release();  // and the model it owns
  police().Done();
  g_model_cache.Clear();
}

}  // namespace
