// Police units and the disposal of spent actors, on the vehicles' yard with
// pools the test fills: support cars put on a road of the test, and what the
// disposal pass keeps and takes away as the camera looks on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/ai/hunt_manager.h"
#include "game/ui/hud.h"
#include "platform/y3d_scene.h"
#include "tests/game/city/police_pool_fixture.h"

namespace {

using police_test::PolicePoolTest;
using traffic_test::RoadBuilder;

class PoliceUnitsTest : public PolicePoolTest {
protected:
  bool Listed(const std::vector<C_actor*>& list, const C_actor* a) {
    return std::find(list.begin(), list.end(), a) != list.end();
  }
  bool Queued(const C_actor* a) { return Listed(mission->removal_queue, a); }
  // The camera stands at the point.
  void CameraAt(const S_vector& p) {
    SetFramePos(camera, p);
    camera->Update();
  }
};

// A support call puts a pooled car on the road 60 m or so from the player,
// facing him, with two policemen in its seats holding rifles, and they hunt
// him; it refuses without a road, a record, a car or two policemen.
TEST_F(PoliceUnitsTest, SupportComesByRoadFromAfarWithTwoArmedMen) {
  EXPECT_FALSE(police().CallSupport(player, 4, 60.0f)) << "no pools";
  Fill(1, 0, 2);
  EXPECT_FALSE(police().CallSupport(player, 4, 60.0f)) << "no road";
  // A ring road round the yard 60 m out: points every 10 m or so.
  RoadBuilder b;
  const uint16_t w = b.Node(-60, 0), e = b.Node(60, 0);
  std::vector<std::pair<float, float>> north, south;
  for (int i = 1; i < 12; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / 12.0f;
    north.push_back({-60.0f * std::cos(a), 60.0f * std::sin(a)});
    south.push_back({-60.0f * std::cos(a), -60.0f * std::sin(a)});
  }
  b.Chain(w, e, north);
  b.Chain(w, e, south);
  UseRoads(b);
  C_human stranger;
  EXPECT_FALSE(police().CallSupport(&stranger, 4, 60.0f)) << "no record";
  ASSERT_TRUE(police().CallSupport(player, 0, 60.0f));
  C_car* car = AsCar(police().pool_cars[0].actor);
  const S_vector at = car->GetFrame()->GetWorldPos();
  const S_vector me = player->GetFrame()->GetWorldPos();
  const float d = std::sqrt((at - me).LengthSquared());
  EXPECT_GT(d, 0.66f * 60.0f);
  EXPECT_LT(d, 70.0f);
  S_vector to_me = me - at;
  to_me.Normalize();
  EXPECT_GT(car->GetFrame()->GetWorldDir().Dot(to_me), 0.99f) << "facing him";
  for (int seat = 0; seat < 2; ++seat) {
    C_human* man = car->GetSeatOccupant(seat);
    ASSERT_NE(man, nullptr) << seat;
    EXPECT_EQ(man->inventory.GetRightHandItem(), 11);
    EXPECT_TRUE(Listed(police().disposable, man));
  }
  EXPECT_TRUE(Listed(police().disposable, car));
  EXPECT_EQ(suspect().pursuers.size(), 2u);
  ASSERT_EQ(mission->hunts.hunts.size(), 1u);
  EXPECT_EQ(mission->hunts.hunts[0]->target, player);
  // Both men are out: the next call is refused.
  EXPECT_FALSE(police().CallSupport(player, 0, 60.0f));
}

// The disposal pass by what each actor is and where it stands from the
// camera: a car near the camera stays while it is shown, far away while
// someone sits in it; an AI person goes when far, a police unit when its
// hunt is over; anything else at once. Pooled ones go back to their pool,
// others leave the mission.
TEST_F(PoliceUnitsTest, TheDisposalPassTakesWhatIsOutOfTheWay) {
  CameraAt(S_vector(0, 2, 0));
  struct Case {
    const char* what;
    S_vector at;
    bool shown, occupied;
    bool kept;
  };
  const Case cases[] = {
      {"near, shown", {20, 0.2f, 0}, true, false, true},
      {"near, hidden", {25, 0.2f, 0}, false, false, false},
      {"far, empty", {0, 0.2f, 160}, true, false, false},
      {"far, occupied", {10, 0.2f, 170}, true, true, true},
  };
  std::vector<C_car*> cars;
  for (const Case& c : cases) {
    C_car& car = SeatedCar(c.at);
    car.GetFrame()->SetOn(c.shown);
    if (c.occupied) Person<C_enemy>(c.at + S_vector(3, 0, 0))->SitInCar(&car, 0);
    mission->AddActorNoActivate(&car);
    police().AddDisposableActor(&car);
    police().AddDisposableActor(&car);  // listed once
    cars.push_back(&car);
  }
  C_actor plain;
  police().AddDisposableActor(&plain);
  mission->AddActorNoActivate(&plain);
  EXPECT_EQ(police().disposable.size(), 5u);
  police().DisposeFarActors(false);
  for (size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(Listed(police().disposable, cars[i]), cases[i].kept);
    EXPECT_EQ(Queued(cars[i]), !cases[i].kept);
  }
  EXPECT_TRUE(Queued(&plain));
  mission->removal_queue.clear();
}

// A police unit in a pooled car 200 m away whose hunt is over is taken out
// of his seat and goes back to the pool; the scan runs again and the car,
// empty now, goes too. Within 150 m he only stops counting as a pursuer.
TEST_F(PoliceUnitsTest, AFinishedUnitFarAwayLeavesItsCarAndBothGoBack) {
  CameraAt(S_vector(0, 2, 0));
  Fill(1, 0, 1);
  C_car* car = police().PlaceRoadBlockCar(S_vector(0, 0.2f, 200), S_vector(1, 0, 0));
  C_human* man = police().TakeRoadBlockPoliceman();
  ASSERT_TRUE(car && man);
  man->Reactivate();
  man->SitInCar(car, 0);
  police().AddDisposableActor(man);
  police().AddDisposableActor(car);
  police().AddPursuer(player, man);
  auto* e = AsEnemy(man);
  police().DisposeFarActors(false);
  EXPECT_EQ(police().disposable.size(), 2u) << "his hunt still runs";
  e->state.state_flags |= kEnemyStateFinished;
  police().DisposeFarActors(false);
  EXPECT_TRUE(police().disposable.empty());
  EXPECT_EQ(car->GetSeatOccupant(0), nullptr);
  EXPECT_EQ(police().CountIdlePolicemen(), 1);
  EXPECT_EQ(police().pool_cars[0].idle, 1);
  EXPECT_TRUE(suspect().pursuers.empty());
  EXPECT_TRUE(mission->removal_queue.empty()) << "pooled: nothing is destroyed";

  // Near the camera a finished unit in a car stays listed, but pursues no more.
  car = police().PlaceRoadBlockCar(S_vector(0, 0.2f, 20), S_vector(1, 0, 0));
  man = police().TakeRoadBlockPoliceman();
  man->Reactivate();
  man->SitInCar(car, 0);
  AsEnemy(man)->state.state_flags |= kEnemyStateFinished;
  police().AddDisposableActor(man);
  police().AddPursuer(player, man);
  police().DisposeFarActors(false);
  EXPECT_TRUE(Listed(police().disposable, man));
  EXPECT_TRUE(suspect().pursuers.empty());
  // All: everything goes, and the list is empty.
  police().AddDisposableActor(car);
  police().DisposeFarActors(true);
  EXPECT_TRUE(police().disposable.empty());
  EXPECT_EQ(police().CountIdlePolicemen(), 1);
}

// The cars the player took over: listed once each; the sixth removes the
// first from the mission, or sends it back to its pool when it is one of
// the road-block cars. A driver pulled out goes at the next use.
TEST_F(PoliceUnitsTest, TheSixthCarThePlayerTakesRemovesTheFirst) {
  Fill(1, 0, 0);
  C_car* pooled = police().PlaceRoadBlockCar(S_vector(5, 0.2f, 5), S_vector(1, 0, 0));
  ASSERT_NE(pooled, nullptr);
  police().AddSpawnedActor(pooled);
  police().AddSpawnedActor(pooled);
  police().AddSpawnedActor(nullptr);
  std::vector<C_car*> taken;
  for (int i = 0; i < 5; ++i) {
    C_car& c = SeatedCar(S_vector(static_cast<float>(10 * i), 0.2f, 20));
    mission->AddActorNoActivate(&c);
    police().AddSpawnedActor(&c);
    taken.push_back(&c);
  }
  EXPECT_EQ(police().spawned.size(), 6u);
  police().Tick(1);
  EXPECT_EQ(police().spawned.size(), 5u);
  EXPECT_EQ(police().pool_cars[0].idle, 1) << "the pooled one went back";
  EXPECT_FALSE(Queued(pooled));
  C_car& sixth = SeatedCar(S_vector(0, 0.2f, 40));
  police().AddSpawnedActor(&sixth);
  police().Tick(1);
  EXPECT_TRUE(Queued(taken[0]));
  EXPECT_FALSE(Listed(police().spawned, taken[0]));
  mission->removal_queue.clear();
}

// A suspect the script drops takes his units off the disposal list: they
// stay where they are for the script to use.
TEST_F(PoliceUnitsTest, ASuspectDroppedTakesHisUnitsOffTheDisposalList) {
  C_actor a, b, other;
  for (C_actor* unit : {&a, &b}) {
    police().AddDisposableActor(unit);
    police().AddPursuer(player, unit);
  }
  police().AddDisposableActor(&other);
  police().RemoveSuspect(player);
  EXPECT_EQ(police().FindSuspect(player), nullptr);
  ASSERT_EQ(police().disposable.size(), 1u);
  EXPECT_EQ(police().disposable[0], &other);
  police().disposable.clear();
}

}  // namespace
