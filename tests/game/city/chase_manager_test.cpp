// Chase cars driven for real on the vehicles' yard: a car hands itself to the
// chase and drives at a man on foot until it stops beside him; a car with a
// road graph built by the test drives its route; what ends a chase (a wreck,
// a dead driver, a target that stands) and what the save block brings back.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/car_driver.h"
#include "game/city/chase_manager.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "tests/game/city/road_fixture.h"
#include "tests/game/human/human_car_fixture.h"

namespace {

using traffic_test::RoadBuilder;

class ChaseTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    SetChaseCarMaxLevel(1);
  }
  void TearDown() override {
    chase().Done();
    g_game->GetRoadGraph()->Clear();
    HumanCarTest::TearDown();
  }
  C_chase_manager& chase() { return mission->chase; }
  // A car the chase may drive: fuelled, its engine ready.
  C_car& ChaseCar(const S_vector& at) {
    C_car& car = SeatedCar(at);
    car.vehicle.SetFuel(50.0f);
    car.vehicle.drive.fuel = 50.0f;
    return car;
  }
  // Frames of 20 ms: the chase's step, then every car's own.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      chase().Tick(20);
      for (C_car* c : cars_) {
        c->Update(20);
        c->UpdateLate(20);
      }
    }
  }
  static float Distance(C_actor* a, C_actor* b) {
    S_vector pa, pb;
    a->GetWorldPos(&pa);
    b->GetWorldPos(&pb);
    return (pa - pb).Length();
  }
};

// What the add operations refuse, what they keep of the caller's options,
// and what a car without an entry answers.
TEST_F(ChaseTest, AddsRefuseWhatTheyCannotChaseAndKeepOnlyTheCallersOptions) {
  C_car& car = ChaseCar(S_vector(0, 0.2f, -30));
  C_car& other = ChaseCar(S_vector(10, 0.2f, -30));
  C_human* man = Person<C_player>(S_vector(0, 0, 30));
  EXPECT_EQ(chase().GetCarState(&car), kChaseArrived);
  EXPECT_EQ(chase().GetCarValue(&car), 0);
  EXPECT_EQ(chase().GetRouteTime(&car), 0);
  EXPECT_FALSE(chase().SetCarState(&car, 2));

  EXPECT_FALSE(chase().AddCar(nullptr, man, 0, 10, S_vector(0, 0, 0), 1.0f));
  EXPECT_FALSE(chase().AddCar(&car, &other, 0, 10, S_vector(0, 0, 0), 1.0f)) << "a car is no target";
  EXPECT_FALSE(chase().AddCarFollowRoute(&car, nullptr, S_vector(0, 0, 0), false, 50, 10, 1));
  ASSERT_TRUE(chase().AddCar(&car, man, 0xFFFFFFFFu, 10, S_vector(0, 0, 0), 1.0f));
  EXPECT_FALSE(chase().AddCar(&car, man, 0, 10, S_vector(0, 0, 0), 1.0f)) << "already chasing";
  EXPECT_FALSE(chase().AddCarToPoint(&car, S_vector(0, 0, 0), true, false, 0));
  ASSERT_EQ(chase().entries.size(), 1u);
  const S_chase_entry& e = chase().entries[0];
  EXPECT_EQ(e.flags, 0x201F01u);
  EXPECT_EQ(e.mode, kChaseModePursue);
  EXPECT_EQ(e.limit, 10000.0f);
  EXPECT_TRUE(chase().IsChasing(&car));
  EXPECT_EQ(car.riders.ai_driver, 1);
  EXPECT_EQ(car.traffic.chase_collision_bits, 0xC00u);
  bool red = false;
  for (const S_hud_mark& m : g_hud.marks.map) red |= m.actor == &car && m.colour == kChaseMarkColour;
  EXPECT_TRUE(red) << "the chasing car shows red on the map";

  chase().RemoveCar(&car);
  EXPECT_TRUE(chase().entries.empty());
  EXPECT_EQ(car.riders.ai_driver, 0);
  EXPECT_EQ(car.traffic.chase_collision_bits, 0u);
}

// A target within 12 m in clear sight is reached at once, unless he drives
// off; behind a wall or farther away the chase runs.
TEST_F(ChaseTest, ATargetWithinTwelveMetresInSightIsReachedAtOnce) {
  Yard({{S_vector(-10, 0, -14), S_vector(10, 4, -13)}});
  struct Case {
    const char* what;
    S_vector target;
    bool in_driven_car;
    int32_t state;
  } const cases[] = {
      {"beside the car", S_vector(3, 0, -25), false, kChaseArrived},
      {"20 m away", S_vector(0, 0, -5), false, kChaseRunning},
      {"behind a wall", S_vector(0, 0, -11), false, kChaseRunning},
      {"in a car he drives", S_vector(6, 0, -25), true, kChaseRunning},
  };
  C_car& car = ChaseCar(S_vector(0, 0.2f, -22));
  for (const Case& c : cases) {
    C_human* man = Person<C_player>(c.target);
    if (c.in_driven_car) {
      C_car& his = ChaseCar(c.target);
      ASSERT_TRUE(his.SetSeatOccupant(man, 0, 80.0f));
      man->car.vehicle = &his;
      his.vehicle.SetEngineOn(true, true);
      his.vehicle.SetThrottle(0.5f);
    }
    ASSERT_TRUE(chase().AddCar(&car, man, 0, 10, S_vector(0, 0, 0), 1.0f)) << c.what;
    EXPECT_EQ(chase().GetCarState(&car), c.state) << c.what;
    chase().RemoveCar(&car);
  }
}

// A car hunting a man on foot across the yard: it drives at him, closes in
// and stops; the chase reports the arrival and holds the car on its brake.
TEST_F(ChaseTest, ACarDrivesAtAManOnFootAndStopsBesideHim) {
  C_car& car = ChaseCar(S_vector(-20, 0.2f, -35));
  C_human* man = Person<C_player>(S_vector(10, 0, 10));
  ASSERT_TRUE(chase().AddCar(&car, man, 0, 60, S_vector(0, 0, 0), 1.0f));
  const float start = Distance(&car, man);
  int frames = 0;
  while (chase().GetCarState(&car) == kChaseRunning && frames < 1500) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(chase().GetCarState(&car), kChaseArrived);
  EXPECT_LT(Distance(&car, man), 14.0f);
  EXPECT_LT(Distance(&car, man), start - 30.0f) << "the car drove to him";
  Frames(150);
  EXPECT_LT(car.vehicle.GetSpeed(), 0.5f) << "a finished chase holds the car";
  EXPECT_EQ(car.vehicle.controls.brake, 1.0f);
}

// What ends a chase: the car wrecked, its driver dead (which ends the pass,
// so an entry in front waits a tick), and a target car standing in close
// pursuit; a car whose driver died keeps its pedals when let go.
TEST_F(ChaseTest, AWreckADeadDriverOrAStandingTargetEndTheChase) {
  C_car& a = ChaseCar(S_vector(-20, 0.2f, -30));
  C_car& b = ChaseCar(S_vector(20, 0.2f, -30));
  C_human* man = Person<C_player>(S_vector(0, 0, 40));
  ASSERT_TRUE(chase().AddCar(&a, man, 0, 60, S_vector(0, 0, 0), 1.0f));
  ASSERT_TRUE(chase().AddCar(&b, man, 0, 60, S_vector(0, 0, 0), 1.0f));
  C_human* driver = Person<C_human>(S_vector(20, 0, -30));
  ASSERT_TRUE(b.SetSeatOccupant(driver, 0, 80.0f));
  driver->dead = 1;
  chase().Tick(20);
  EXPECT_EQ(chase().GetCarState(&b), kChaseDriverDead);
  EXPECT_EQ(chase().GetRouteTime(&a), 0) << "the entry in front waits for the next tick";
  a.dead = 1;  // wrecked
  chase().Tick(20);
  EXPECT_EQ(chase().GetCarState(&a), kChaseWrecked);
  b.vehicle.SetEngineOn(true, true);
  b.vehicle.SetThrottle(0.7f);
  chase().RemoveCar(&b);
  EXPECT_EQ(b.vehicle.controls.throttle[0], 0.7f) << "a dead driver's car keeps its pedals";

  // Close pursuit of a car: it ends once the target car stands for 500 ms,
  // never while somebody works its pedals.
  a.dead = 0;
  chase().RemoveCar(&a);
  for (const bool driven : {true, false}) {
    C_car& his = ChaseCar(S_vector(driven ? -25.0f : -15.0f, 0.2f, -23));
    C_human* him = Person<C_player>(his.pos);
    ASSERT_TRUE(his.SetSeatOccupant(him, 0, 80.0f));
    him->car.vehicle = &his;
    his.vehicle.SetEngineOn(true, true);
    his.vehicle.SetThrottle(driven ? 0.3f : 0.0f);
    ASSERT_TRUE(chase().AddCar(&a, him, 0, 60, S_vector(0, 0, 0), 1.0f));
    S_chase_entry& e = *chase().Find(&a);
    e.flags = kChaseClose;
    e.target_car = &his;
    for (int i = 0; i < 40; ++i) chase().ClosePursuit(e, 20);
    EXPECT_EQ(e.state, driven ? kChaseRunning : kChaseArrived) << driven;
    chase().RemoveCar(&a);
  }
}

// Group chase cars share the target car's two sides: the first two close in
// on different sides, the third finds both held and attacks from neither;
// with the stay-behind option a car never attacks.
TEST_F(ChaseTest, GroupCarsShareTheTargetCarsTwoSides) {
  C_car& his = ChaseCar(S_vector(0, 0.2f, -10));
  C_human* him = Person<C_player>(S_vector(0, 0, -10));
  ASSERT_TRUE(his.SetSeatOccupant(him, 0, 80.0f));
  him->car.vehicle = &his;
  C_car* cars[4] = {&ChaseCar(S_vector(-3, 0.2f, -18)), &ChaseCar(S_vector(3, 0.2f, -18)),
                    &ChaseCar(S_vector(0, 0.2f, -19)), &ChaseCar(S_vector(-6, 0.2f, -17))};
  const uint32_t options[4] = {kChaseGroup, kChaseGroup, kChaseGroup, kChaseStayBehind};
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(chase().AddCar(cars[k], him, options[k], 60, S_vector(0, 0, 0), 1.0f));
    S_chase_entry& e = *chase().Find(cars[k]);
    e.flags = (e.flags & ~kChaseRoute) | kChaseClose;
    e.target_car = &his;
    e.state = kChaseRunning;  // so near, the add found him reached at once
  }
  for (int k = 0; k < 4; ++k) chase().ClosePursuit(*chase().Find(cars[k]), 20);
  const auto flags = [&](int k) { return chase().Find(cars[k])->flags; };
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(flags(k) & kChaseClose) << k << ": still close";
  ASSERT_TRUE(flags(0) & kChaseApproach);
  ASSERT_TRUE(flags(1) & kChaseApproach);
  EXPECT_NE(flags(0) & kChaseSide1, flags(1) & kChaseSide1) << "the two sides";
  EXPECT_FALSE(flags(2) & (kChaseApproach | kChaseContact)) << "both sides held";
  EXPECT_FALSE(flags(3) & (kChaseApproach | kChaseContact | kChaseAhead)) << "stays behind";
}

// A detour round a blocking car is taken out of the driver's list again in
// the same step.
TEST_F(ChaseTest, ADetourAroundABlockerLeavesTheWaypointsAsTheyWere) {
  C_car& car = ChaseCar(S_vector(0, 0.2f, -30));
  C_car& blocker = ChaseCar(S_vector(0, 0.2f, -20));
  ASSERT_TRUE(chase().AddCarToPoint(&car, S_vector(0, 0, 30), true, false, 0));
  S_chase_entry& e = chase().entries[0];
  e.driver->waypoints.push_back(ChaseWaypoint(S_vector(0, 0, 40), 1000.0f, 2.0f));
  e.driver->state_flags |= kDriverObstacleIsCar;
  e.driver->obstacle = &blocker;
  car.vehicle.SetVelocity(S_vector(0, 0, 5));
  const size_t before = e.driver->waypoints.size();
  for (int i = 0; i < 10; ++i) {
    chase().AvoidBlocker(0, 20);
    EXPECT_EQ(e.driver->waypoints.size(), before);
  }
  EXPECT_EQ(e.blocker, &blocker);
}

// A road built by the test: a road drive finds its route and drives it to the
// end; a point on a road not joined to the car's is refused and the car let
// go at once.
TEST_F(ChaseTest, ARoadDriveFollowsItsRouteAndAnUnreachablePointIsRefused) {
  RoadBuilder b;
  const uint16_t s = b.Node(0, -45), n = b.Node(0, 40);
  b.Chain(s, n, {{0, -30}, {0, -10}, {0, 10}, {0, 25}});
  const uint16_t p = b.Node(40, -45), q = b.Node(40, 40);
  b.Chain(p, q, {{40, 0}});
  b.Finish();
  *g_game->GetRoadGraph() = b.g;
  chase().road_graph = nullptr;

  C_car& car = ChaseCar(S_vector(-1.75f, 0.2f, -38));
  EXPECT_FALSE(chase().AddCarToPoint(&car, S_vector(40, 0, 10), false, true, 0));
  EXPECT_FALSE(chase().IsChasing(&car)) << "a refused car is let go";

  ASSERT_TRUE(chase().AddCarToPoint(&car, S_vector(1.75f, 0, 20), false, true, 0));
  const S_chase_entry& e = chase().entries[0];
  EXPECT_EQ(e.flags, uint32_t{kChaseToPointRoad});
  ASSERT_GE(e.driver->waypoints.size(), 3u);
  int frames = 0;
  while (chase().GetCarState(&car) == kChaseRunning && frames < 2000) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(chase().GetCarState(&car), kChaseArrived);
  S_vector at;
  car.GetWorldPos(&at);
  EXPECT_GT(at.z, 5.0f) << "the car drove up the road";
}

// The save block: two entries come back each with its own waypoints, the
// drive to a point heads for its last waypoint; a cut or lying block leaves
// the running chases as they are.
TEST_F(ChaseTest, TheSaveBlockBringsBackEachEntryWithItsOwnWaypoints) {
  C_car& a = ChaseCar(S_vector(-20, 0.2f, -30));
  C_car& b = ChaseCar(S_vector(20, 0.2f, -30));
  C_human* man = Person<C_player>(S_vector(0, 0, 40));
  a.id = 7101;
  b.id = 7102;
  man->id = 7103;
  ASSERT_TRUE(chase().AddCar(&a, man, 0x400, 60, S_vector(0, 0, 0), 0.8f));
  ASSERT_TRUE(chase().AddCarToPoint(&b, S_vector(20, 0, 30), true, false, 0));
  chase().entries[0].driver->waypoints.assign(
      5, ChaseWaypoint(S_vector(1, 2, 3), 1000.0f, 2.0f));
  chase().entries[0].timer = 1234;
  ByteWriter out;
  ASSERT_TRUE(chase().Save(out));
  EXPECT_EQ(static_cast<int32_t>(out.Size()), chase().GetSaveSize());
  EXPECT_EQ(out.Size(), 4u + 2 * 184u + 7 * 112u);

  chase().Done();
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(chase().Load(in));
  ASSERT_EQ(chase().entries.size(), 2u);
  const S_chase_entry* ea = chase().Find(&a);
  const S_chase_entry* eb = chase().Find(&b);
  ASSERT_TRUE(ea && eb);
  EXPECT_EQ(ea->driver->waypoints.size(), 5u);
  EXPECT_EQ(eb->driver->waypoints.size(), 2u);
  EXPECT_EQ(ea->target, man);
  EXPECT_EQ(ea->timer, 1234);
  EXPECT_EQ(ea->flags, 0x401u);
  EXPECT_FLOAT_EQ(ea->driver->throttle_factor, 0.8f);
  EXPECT_NEAR(eb->point.z, 30.0f, 1e-4f) << "the drive to a point heads for its last waypoint";
  EXPECT_EQ(chase().GetSaveSize(), static_cast<int32_t>(out.Size()));

  // Damaged blocks: nothing changes.
  std::vector<uint8_t> lying = out.Data();
  lying[2] = 9;  // nine records
  std::vector<uint8_t> many = out.Data();
  many[4 + 0xae] = 0xff;  // a waypoint count past the end
  std::vector<uint8_t> version = out.Data();
  version[0] = 5;
  std::vector<uint8_t> cut(out.Data().begin(), out.Data().end() - 1);
  for (const std::vector<uint8_t>* bad : {&lying, &many, &version, &cut}) {
    ByteReader r(bad->data(), bad->size());
    EXPECT_FALSE(chase().Load(r));
    ByteReader check(bad->data(), bad->size());
    EXPECT_FALSE(C_chase_manager::CheckBlob(check));
    EXPECT_EQ(chase().entries.size(), 2u);
  }
  for (C_actor* actor : {static_cast<C_actor*>(&a), static_cast<C_actor*>(&b),
                         static_cast<C_actor*>(man)})
    mission->ForgetActor(actor, false);
  EXPECT_TRUE(chase().entries.empty()) << "a car that leaves takes its entry along";
}

}  // namespace
