// Traffic cars driven for real: the manager builds its pool from a car model
// file, puts a car on a road graph built by the test at the edge of the
// camera's reach, its computer driver takes it along the lanes and through a
// junction, and the manager takes it off the road once the camera has left.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/car_driver.h"
#include "game/city/traffic_car.h"
#include "game/framework/resource_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_light.h"
#include "platform/y3d_writer.h"
#include "tests/game/city/road_fixture.h"
#include "tests/game/city/traffic_yard_fixture.h"

namespace traffic_test {
namespace {

class TrafficDrive : public TrafficYardTest {
protected:
  void SetUp() override {
    TrafficYardTest::SetUp();
    Y3D_writer w("model");
    fixtures::WriteCarParts(w.Root(), fixtures::MinimalCarParts());
    data_.Write("models/testcar10.y3d", w.Text());
    g_model_cache.AddDir("models");
    // A T junction on the yard: the road from the south ends at J, where
    // roads lead west and east.
    RoadBuilder& b = road_;
    s_ = b.Node(0, -48);
    j_ = b.Node(0, 0);
    w_ = b.Node(-48, 0);
    e_ = b.Node(48, 0);
    b.Chain(s_, j_, {{0, -40}, {0, -30}, {0, -20}, {0, -10}});
    b.Chain(j_, w_, {{-10, 0}, {-25, 0}, {-40, 0}});
    b.Chain(j_, e_, {{10, 0}, {25, 0}, {40, 0}});
    b.Finish();
    *g_game->GetRoadGraph() = b.g;
  }
  C_traffic_car& Manager(int32_t max_cars) {
    traffic_ = new C_traffic_car;
    traffic_->params.max_cars = max_cars;
    traffic_->params.spawn_distance_low = 30.0f;
    traffic_->params.spawn_distance_high = 32.0f;
    traffic_->params.recycle_distance = 100.0f;
    traffic_->params.kinds = {TestKind()};
    traffic_->GameInit();
    for (auto& pool : traffic_->pools)
      for (auto& slot : pool)
        if (slot->car) slot->car->setup.fuel_setting = 50.0f;
    return *traffic_;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      traffic_->Update(20);
      traffic_->UpdateLate(20);
    }
  }

  RoadBuilder road_;
  uint16_t s_ = 0, j_ = 0, w_ = 0, e_ = 0;
};

TEST_F(TrafficDrive, ACarAppearsAtTheEdgeOfTheViewDrivesThroughTheJunctionAndGoesBehindTheCamera) {
  GameSrand(1);
  Look(S_vector(0, 5, -48), S_vector(0, 0, 1));
  C_traffic_car& t = Manager(1);
  ASSERT_EQ(t.pools.size(), 1u);
  ASSERT_EQ(t.pools[0].size(), 1u);
  S_traffic_slot& slot = *t.pools[0][0];
  ASSERT_NE(slot.car, nullptr);
  EXPECT_STREQ(slot.car_frame->GetName(), "traffic_element");
  EXPECT_FALSE(slot.car_frame->IsOn());  // parked until it is needed

  // The first spawn pass puts it on the road 30 to 32 m from the camera.
  Frames(20);
  ASSERT_EQ(t.active_count, 1);
  ASSERT_EQ(g_traffic_slots.size(), 1u);
  EXPECT_TRUE(slot.car_frame->IsOn());
  const S_vector start = slot.car_frame->GetWorldPos();
  EXPECT_NEAR((start - S_vector(0, 5, -48)).Length(), 28.0f, 4.0f);
  EXPECT_NEAR(start.x, 1.75f, 0.5f);  // in the lane, right of the road's middle

  // It drives north up its lane, turns at J and leaves it east or west.
  float furthest_x = 0.0f;
  for (int i = 0; i < 1500 && std::fabs(furthest_x) < 20.0f; ++i) {
    Frames(1);
    ASSERT_EQ(t.active_count, 1) << "frame " << i;
    furthest_x = slot.car_frame->GetWorldPos().x;
  }
  EXPECT_GT(std::fabs(furthest_x), 20.0f);
  EXPECT_GT(slot.car->vehicle.GetSpeed(), 2.0f);
  EXPECT_EQ(slot.route.occupied_node, j_);

  // The camera goes away: the car, now behind it and beyond 100 x 0.7 m, is
  // taken off the road and hidden; every link count is back at 0.
  Look(S_vector(0, 5, -150), S_vector(0, 0, -1));
  g_traffic_spawn_off = 1;
  Frames(2);
  EXPECT_EQ(t.active_count, 0);
  EXPECT_TRUE(g_traffic_slots.empty());
  EXPECT_FALSE(slot.car_frame->IsOn());
  EXPECT_EQ(t.counts.recycled, 1u);
  for (const S_road_node& n : g_game->GetRoadGraph()->nodes)
    for (const S_road_link& l : n.links) EXPECT_EQ(LinkOccupancy(l), 0);
}

TEST_F(TrafficDrive, PoliceCarsLeaveFreeThePlacesKeptForThePoliceAndHiddenTrafficStandsStill) {
  GameSrand(2);
  Look(S_vector(0, 5, -48), S_vector(0, 0, 1));
  traffic_ = new C_traffic_car;
  traffic_->params.max_cars = 2;
  traffic_->params.spawn_distance_low = 30.0f;
  traffic_->params.spawn_distance_high = 32.0f;
  traffic_->params.recycle_distance = 100.0f;
  S_traffic_car_kind police = TestKind();
  police.police = 1;
  traffic_->params.kinds = {police};
  traffic_->GameInit();
  C_traffic_car& t = *traffic_;
  ASSERT_EQ(t.pools[0].size(), 2u);
  for (auto& slot : t.pools[0]) slot->car->setup.fuel_setting = 50.0f;

  // One of the two places is kept for a police car handed to the police.
  g_traffic_police_count = 1;
  Frames(100);
  EXPECT_EQ(t.active_count, 1);
  g_traffic_police_count = 0;
  Frames(40);
  EXPECT_EQ(t.active_count, 2);

  // Hidden, the cars vanish and stand; shown again, they drive on.
  SetTrafficHidden(1);
  S_traffic_slot& slot = *g_traffic_slots[0];
  EXPECT_FALSE(slot.car_frame->IsOn());
  const S_vector at = slot.car_frame->GetWorldPos();
  Frames(50);
  EXPECT_EQ((slot.car_frame->GetWorldPos() - at).Length(), 0.0f);
  SetTrafficHidden(0);
  EXPECT_TRUE(slot.car_frame->IsOn());
  Frames(50);
  EXPECT_GT((slot.car_frame->GetWorldPos() - at).Length(), 1.0f);
}

}  // namespace
}  // namespace traffic_test

namespace traffic_test {
namespace {

TEST(TrafficView, CarsAheadAreKeptFartherThanCarsBehind) {
  C_traffic_car t;
  t.camera_pos = S_vector(0, 0, 0);
  t.camera_dir = S_vector(0, 0, 1);
  struct Case {
    S_vector at;
    bool kept;  // within the recycle distance (180) x the view factor
  };
  const Case cases[] = {
      {{0, 0, 170}, true},                          // straight ahead: factor 1, limit 180
      {{0, 0, -130}, false},                        // behind: factor 0.7, limit 126
      {{0, 0, -125}, true},  {{130, 0, 0}, false},  // beside
      {{0, 0, 179}, true},
  };
  for (const Case& c : cases) {
    const float limit = t.params.recycle_distance * t.ViewFactor(c.at);
    EXPECT_EQ(c.at.Length() < limit, c.kept) << c.at.x << " " << c.at.z << " limit " << limit;
  }
  EXPECT_FLOAT_EQ(t.ViewFactor(S_vector(0, 0, 10)), 1.0f);
  EXPECT_FLOAT_EQ(t.ViewFactor(S_vector(0, 0, -10)), 0.7f);
}

}  // namespace
}  // namespace traffic_test
