// Cars that leave the traffic or join it, on a straight road built by the
// test: police cars handed to the police, a gang car whose crew chases the
// player who rammed it, a car somebody gets into, a driver shot at the wheel,
// and a police car handed back that drives on in the traffic.
#include <gtest/gtest.h>

#include <cstring>

#include "game/ai/car_driver.h"
#include "game/ai/enemy.h"
#include "game/city/chase_manager.h"
#include "game/city/traffic_car.h"
#include "game/framework/resource_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/game/city/road_fixture.h"
#include "tests/game/city/traffic_models.h"
#include "tests/game/human/human_car_fixture.h"

namespace {

using traffic_test::kOneLane;
using traffic_test::RoadBuilder;

class SpecialTraffic : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    camera_ = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(camera_);
    traffic_test::WriteTrafficModels(data_);
    g_model_cache.AddDir("models");
    RoadBuilder b;
    const uint16_t s = b.Node(0, -48), n = b.Node(0, 300);
    std::vector<std::pair<float, float>> pts;
    for (float z = -8; z < 300; z += 40) pts.push_back({0.0f, z});
    b.Chain(s, n, pts);
    b.Finish();
    *g_game->GetRoadGraph() = b.g;
    SetFramePos(camera_, S_vector(0, 5, -30));
    camera_->SetDir(S_vector(0, 0, 1), 0.0f);
    camera_->Update();
    GameSrand(3);
  }
  void TearDown() override {
    if (traffic_) {
      traffic_->GameDone();
      traffic_->Release();
    }
    mission->chase.Done();
    mission->player = nullptr;
    ResetTrafficGlobals();
    g_game->GetRoadGraph()->Clear();
    scene->SetCamera(nullptr);
    camera_->Release();
    g_model_cache.Clear();
    HumanCarTest::TearDown();
  }
  C_traffic_car& Manager(uint8_t police, uint8_t gang, int32_t max_cars) {
    traffic_ = traffic_test::TestTraffic(max_cars, police, gang);
    return *traffic_;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      traffic_->Update(20);
      traffic_->UpdateLate(20);
    }
  }
  // Frames until n cars drive.
  void UntilOnTheRoad(size_t n) {
    for (int i = 0; i < 3000 && g_traffic_slots.size() < n; ++i) Frames(1);
    ASSERT_EQ(g_traffic_slots.size(), n);
  }

  Y3D_camera* camera_ = nullptr;
  C_traffic_car* traffic_ = nullptr;
};

// Police cars for the police: the newest first, only those that see the
// target (ahead of them when asked); each new car takes the traffic car's
// place and the traffic lets its own car go.
TEST_F(SpecialTraffic, PoliceCarsLeaveTheTrafficForThePoliceNewestFirst) {
  Manager(1, 0, 3);
  UntilOnTheRoad(3);
  std::vector<S_traffic_slot*> slots = g_traffic_slots;
  std::vector<C_car*> out;
  const int32_t counter = g_traffic_car_counter;
  EXPECT_EQ(SpawnPoliceCar(nullptr, out, 2, false, nullptr, 0.0f), 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(g_traffic_police_count, 2);
  EXPECT_TRUE(slots[2]->release_request && slots[1]->release_request);
  EXPECT_FALSE(slots[0]->release_request);
  EXPECT_EQ(std::string(out[0]->GetFrame()->GetName()), "Police auto" + std::to_string(counter));
  EXPECT_LT((out[0]->GetFrame()->GetWorldPos() - slots[2]->car_frame->GetWorldPos()).Length(),
            0.1f);
  EXPECT_TRUE(out[0]->IsTransient()) << "left out of saves";
  Frames(1);
  EXPECT_EQ(g_traffic_slots.size(), 1u) << "the traffic let the two cars go";

  // A target 30 m behind the last one: not with ahead_only.
  C_car* last = g_traffic_slots[0]->car;
  C_human* target = Person<C_player>(last->vehicle.motion.position -
                                     last->vehicle.motion.axis_forward * 30.0f);
  out.clear();
  EXPECT_EQ(SpawnPoliceCar(target, out, 1, true, nullptr, 2500.0f), 0);
  EXPECT_EQ(SpawnPoliceCar(target, out, 1, false, nullptr, 2500.0f), 1);
  for (C_car* c : out) mission->RemoveActorLater(c);
}

// A gang car rammed by the player: at 5.0 m/s nothing, at 5.1 m/s its crew
// gets a car of its own and chases him; once the chase is over and the car
// stands, the men get out.
TEST_F(SpecialTraffic, AGangCarRammedHarderThanFiveMetresASecondChasesThePlayer) {
  Manager(0, 1, 1);
  UntilOnTheRoad(1);
  C_car* car = g_traffic_slots[0]->car;
  C_player* player = Person<C_player>(S_vector(0, 0, -30));
  mission->player = player;
  ProvokeGangCar(car, player, 5.0f);
  EXPECT_TRUE(g_traffic_chases.empty());
  car->riders.driver_dead = 1;
  ProvokeGangCar(car, player, 5.1f);
  EXPECT_TRUE(g_traffic_chases.empty()) << "a dead driver starts no chase";
  car->riders.driver_dead = 0;
  ProvokeGangCar(car, player, 5.1f);
  ASSERT_EQ(g_traffic_chases.size(), 1u);
  const S_traffic_chase c = g_traffic_chases[0];
  ASSERT_NE(c.car, car);
  EXPECT_EQ(std::strncmp(c.car->GetFrame()->GetName(), "Kavran car", 10), 0);
  ASSERT_NE(c.driver, nullptr);
  EXPECT_EQ(c.car->GetSeatOccupant(0), c.driver);
  EXPECT_EQ(c.driver->GetCar(), c.car);
  EXPECT_EQ(g_traffic_gang_count, 1);
  const S_chase_entry* e = mission->chase.Find(c.car);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->target, player);
  EXPECT_EQ(e->flags, 0x201u);

  mission->chase.SetCarState(c.car, kChaseGaveUp);
  c.car->vehicle.SetVelocity(S_vector(0, 0, 0));
  c.car->vehicle.motion.speed = 0.0f;
  Frames(1);
  EXPECT_TRUE(g_traffic_chases.empty());
  EXPECT_FALSE(mission->chase.IsChasing(c.car));
}

// A car somebody gets into is a new car in the traffic car's place; one
// taken over already is refuelled and given back. A driver shot at the
// wheel slumps; only the driver's death marks the car.
TEST_F(SpecialTraffic, ACarTakenOverOnceAndADriverShotAtTheWheel) {
  Manager(0, 0, 1);
  UntilOnTheRoad(1);
  S_traffic_slot& s = *g_traffic_slots[0];
  C_car* car = s.car;
  C_car* other = ReplaceTrafficCar(car);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, car);
  EXPECT_EQ(std::strncmp(other->GetFrame()->GetName(), "Brevi auto", 10), 0);
  EXPECT_FALSE(other->IsTransient()) << "saved with the game";
  EXPECT_TRUE(s.release_request);
  C_car& stranger = PlaceCar(S_vector(20, 0.2f, 20));
  EXPECT_EQ(ReplaceTrafficCar(&stranger), &stranger) << "not a traffic car";

  s.release_request = 0;
  s.replaced = 1;
  car->vehicle.SetFuel(0.0f);
  EXPECT_EQ(ReplaceTrafficCar(car), car) << "no second copy";
  EXPECT_GT(car->vehicle.drive.fuel, 0.0f);
  s.replaced = 0;

  KillTrafficDriver(car, s.passenger_model ? s.passenger_model : s.driver_model);
  EXPECT_EQ(car->riders.driver_dead, s.passenger_model ? 0 : 1);
  KillTrafficDriver(car, s.driver_model);
  EXPECT_EQ(car->riders.driver_dead, 1);
  mission->RemoveActorLater(other);
}

// The traffic's own cars lay no tyre tracks (they have no segments to lay);
// the car that takes a traffic car's place when somebody gets in does.
TEST_F(SpecialTraffic, TrafficCarsLayNoTyreTracksButTheCarTakenOverDoes) {
  Y3D_writer segment("model");
  segment.Root().Frame("dummy", "piece").Box({-0.1f, 0, -0.1f}, {0.1f, 0.01f, 0.1f});
  data_.Write("models/shlaif01.y3d", segment.Text());
  data_.Write("models/shlaif02.y3d", segment.Text());
  Manager(0, 0, 1);
  UntilOnTheRoad(1);
  C_car* car = g_traffic_slots[0]->car;
  ASSERT_FALSE(car->vehicle.wheels.empty());
  for (const S_vehicle_wheel* w : car->vehicle.wheels) EXPECT_TRUE(w->track_ring.empty());
  C_car* other = ReplaceTrafficCar(car);
  ASSERT_NE(other, car);
  ASSERT_FALSE(other->vehicle.wheels.empty());
  for (const S_vehicle_wheel* w : other->vehicle.wheels) EXPECT_FALSE(w->track_ring.empty());
  mission->RemoveActorLater(other);
}

// A police car handed back: refused where no lane starts, taken once (a
// second hand-over changes nothing), then put on the road where it stands,
// before any pooled car, and driven on.
TEST_F(SpecialTraffic, APoliceCarHandedBackDrivesOnFromWhereItStands) {
  // Beside the road, a track without driving lanes.
  RoadBuilder b;
  const uint16_t s = b.Node(0, -48), n = b.Node(0, 300);
  std::vector<std::pair<float, float>> pts;
  for (float z = -8; z < 300; z += 40) pts.push_back({0.0f, z});
  b.Chain(s, n, pts);
  const uint16_t ts = b.Node(45, -40), tn = b.Node(45, 45);
  b.Chain(ts, tn, {{45, 0}, {45, 20}}, {}, {});
  b.Finish();
  *g_game->GetRoadGraph() = b.g;
  Manager(0, 0, 1);
  UntilOnTheRoad(1);
  C_car& off_road = SeatedCar(S_vector(45, 0.2f, 10));
  EXPECT_FALSE(AddCarToTraffic(&off_road)) << "no driving lane starts there";
  EXPECT_TRUE(g_traffic_returned_slots.empty());

  C_car& police = SeatedCar(S_vector(-1.75f, 0.2f, 40.0f));
  police.vehicle.SetFuel(50.0f);
  C_human* cop = Person<C_human>(S_vector(-1.75f, 0, 40));
  ASSERT_TRUE(police.SetSeatOccupant(cop, 0, 80.0f));
  cop->car.vehicle = &police;
  g_traffic_police_count = 1;
  ASSERT_TRUE(AddCarToTraffic(&police));
  EXPECT_EQ(g_traffic_police_count, 0);
  ASSERT_EQ(g_traffic_returned_slots.size(), 1u);
  EXPECT_EQ(police.GetSeatOccupant(0), nullptr) << "the crew got out";
  ASSERT_NE(g_traffic_returned_slots[0]->driver_model, nullptr) << "a figure took the wheel";
  g_traffic_police_count = 1;
  EXPECT_TRUE(AddCarToTraffic(&police));
  EXPECT_EQ(g_traffic_police_count, 1) << "already in the traffic";

  // The road is full: the pooled car leaves it for the handed-back one.
  const S_vector at = police.GetFrame()->GetWorldPos();
  Frames(40);
  ASSERT_TRUE(g_traffic_returned_slots.empty());
  ASSERT_EQ(g_traffic_slots.size(), 1u);
  EXPECT_EQ(g_traffic_slots[0]->car, &police);
  for (int i = 0; i < 200; ++i) {  // the car is the mission's to tick, not the traffic's
    Frames(1);
    police.Update(20);
    police.UpdateLate(20);
  }
  EXPECT_GT((police.GetFrame()->GetWorldPos() - at).Length(), 5.0f) << "it drives on";
}

}  // namespace
