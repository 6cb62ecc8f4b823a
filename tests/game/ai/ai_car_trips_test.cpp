// AI car trips: seats for the riders, the drive handed to the chase and what
// the trip does when the chase arrives or gives up, riders who start firing
// leave, and trips come back from a save by name.
#include "game/ai/ai_car_trips.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "tests/game/human/human_car_fixture.h"

namespace {

class AiCarTripsTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    mission->time_ms = 10000;
    car = &SeatedCar(S_vector(0, 0.2f, 0));
    driver = Person<C_enemy>(S_vector(-3, 0, 0));
    for (int i = 0; i < 2; ++i) riders.push_back(Person<C_enemy>(S_vector(3, 0, 2.0f * i)));
    for (C_actor* a : {static_cast<C_actor*>(driver), static_cast<C_actor*>(riders[0]),
                       static_cast<C_actor*>(riders[1])})
      g_game->AddActor(a, 0);
    g_game->AddActor(car, 0);
  }
  void TearDown() override {
    trips().GameDone();
    g_game->RemoveActor(car);
    g_game->RemoveActor(driver);
    for (C_enemy* r : riders) g_game->RemoveActor(r);
    HumanCarTest::TearDown();
  }
  C_ai_car_trips& trips() { return mission->car_trips; }
  S_ai_car_trip& trip() { return trips().trips.back(); }
  void Follow(C_enemy* rider) {
    rider->actions.PushMain(rider->actions.NewFollowAction(driver, 2.0f, 0, 0, nullptr, 0));
  }
  void Frame(uint32_t ms = 100) {
    mission->time_ms += ms;
    trips().Update();
  }

  C_car* car = nullptr;
  C_enemy* driver = nullptr;
  std::vector<C_enemy*> riders;
};

// Two riders for a car with one free seat: they do not all fit; the first
// not yet in the car gets the free seat, the second none.
TEST_F(AiCarTripsTest, RidersAreGivenTheFreeSeatsInOrder) {
  driver->SitInCar(car, 0);
  trips().JoinTrip(riders[0], driver);
  trips().JoinTrip(riders[1], driver);
  ASSERT_EQ(trips().trips.size(), 1u);
  EXPECT_FALSE(trips().AllRidersFit(driver));
  EXPECT_EQ(trips().GetRiderSeat(riders[0], driver), 1);
  EXPECT_EQ(trips().GetRiderSeat(riders[1], driver), -1);
  trips().RemoveRider(riders[1]);
  EXPECT_TRUE(trips().AllRidersFit(driver));
  trips().RemoveRider(riders[0]);
  EXPECT_TRUE(trips().trips.empty()) << "a trip without riders goes";
}

// Everybody aboard and a destination: the car is handed to the chase. When
// the chase gives up the car is remembered and the riders wait; when the
// chase arrives the trip is over.
TEST_F(AiCarTripsTest, TheCarDrivesOffAndTheTripHearsHowTheChaseEnded) {
  driver->SitInCar(car, 0);
  riders[0]->SitInCar(car, 1);
  Follow(riders[0]);
  trips().JoinTripToPoint(riders[0], driver, S_vector(100, 0, 0));
  EXPECT_EQ(trip().state, kTripBoarding);
  Frame();
  EXPECT_EQ(trip().state, kTripDriving);
  EXPECT_EQ(mission->chase.GetCarState(car), 0) << "the car chases its destination";
  EXPECT_EQ(trip().drive_time, mission->time_ms + kTripDriveMs);

  mission->chase.SetCarState(car, 2);
  Frame();
  EXPECT_EQ(trip().state, kTripDriverOnFoot);
  EXPECT_EQ(trip().remembered_car, car);
  EXPECT_TRUE(trip().flags & kTripCarRemembered);
  EXPECT_TRUE(trips().IsRiderWaiting(riders[0]));
  EXPECT_EQ(mission->chase.GetCarState(car), 1) << "the car left the chase";

  Frame();  // the driver still sits in the car: boarding again, then off
  Frame();
  ASSERT_EQ(trip().state, kTripDriving);
  mission->chase.SetCarState(car, 1);
  Frame();
  EXPECT_EQ(trip().state, kTripIdle);
  EXPECT_TRUE(trip().flags & kTripArrived);
}

// The rider check (every 2 s): a rider that fires, or follows nobody, leaves;
// the trip goes with its last rider.
TEST_F(AiCarTripsTest, RidersThatStartFiringLeaveAtTheNextCheck) {
  Follow(riders[0]);
  Follow(riders[1]);
  trips().JoinTrip(riders[0], driver);
  trips().JoinTrip(riders[1], driver);
  Frame();
  riders[1]->actions.PushSide(riders[1]->actions.NewFireAction(driver, -1.0f, 0, 0));
  Frame(1000);
  EXPECT_EQ(trip().riders.size(), 2u) << "not before the check";
  Frame(1500);
  EXPECT_EQ(trip().riders, std::vector<C_actor*>{riders[0]});
  riders[0]->actions.Clear(false);
  Frame(2100);
  EXPECT_TRUE(trips().trips.empty());
}

// A rider following its driver on foot boards the driver's car while the
// trip has room; a rider waiting in the car after a lost chase gets out.
TEST_F(AiCarTripsTest, AFollowingRiderBoardsTheCarOrGetsOutWhileItWaits) {
  driver->SitInCar(car, 0);
  C_action_queue& q = riders[0]->actions;
  q.PushMain(q.NewFollowAction(driver, 2.0f, 0x13, 2, nullptr, 0));
  trips().JoinTrip(riders[0], driver);
  riders[0]->RunActions(16);
  ASSERT_EQ(q.Top()->type, kActionBoard);
  EXPECT_EQ(q.Top()->Params<S_board_params>()->actor, driver);

  q.Clear(false);
  q.PushMain(q.NewFollowAction(driver, 2.0f, 0x13, 2, nullptr, 0));
  riders[0]->SitInCar(car, 1);
  trip().state = kTripDriverOnFoot;  // the chase gave the car up
  riders[0]->RunActions(16);
  ASSERT_EQ(q.Top()->type, kActionUseCar) << "a waiting rider leaves the car";
}

TEST_F(AiCarTripsTest, ForgettingTheDriverEndsHisTrips) {
  Follow(riders[1]);
  trips().JoinTrip(riders[0], driver);
  trips().JoinTrip(riders[1], riders[0]);
  trips().ForgetActor(driver);
  ASSERT_EQ(trips().trips.size(), 1u);
  EXPECT_EQ(trip().driver, riders[0]);
}

TEST_F(AiCarTripsTest, TripsComeBackFromASaveByName) {
  driver->SitInCar(car, 0);
  trips().JoinTripToPoint(riders[0], driver, S_vector(1, 2, 3));
  trips().JoinTrip(riders[1], riders[0]);
  trips().trips[0].remembered_car = car;
  trips().rider_check_time = 777;
  ByteWriter out;
  ASSERT_TRUE(trips().Save(out));
  ASSERT_EQ(static_cast<int32_t>(out.Size()), trips().GetSaveSize());
  const std::vector<uint8_t> blob = out.Data();

  ByteReader in(blob.data(), blob.size());
  ASSERT_TRUE(trips().Load(in));
  ByteWriter again;
  trips().Save(again);
  EXPECT_EQ(again.Data(), blob);

  // The second trip's driver is gone: that trip is dropped.
  riders[0]->GetFrame()->SetName("renamed");
  ByteReader in2(blob.data(), blob.size());
  ASSERT_TRUE(trips().Load(in2));
  EXPECT_TRUE(trips().trips.empty()) << "the first trip's only rider is gone too";

  std::vector<uint8_t> bad = blob;
  bad[8 + 3] = 0x7f;  // the first trip's rider count
  ByteReader in3(bad.data(), bad.size());
  EXPECT_FALSE(trips().Load(in3));
  EXPECT_TRUE(trips().trips.empty());
}

}  // namespace
