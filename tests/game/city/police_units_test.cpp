// Police units and the disposal of spent actors, on the vehicles' yard with
// pools the test fills: support cars put on a road of the test, and what the
// disposal pass keeps and takes away as the camera looks on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/ai/hunt_manager.h"
#include "game/city/chase_manager.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_person.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/walk_graph.h"
#include "game/ui/hud.h"
#include "platform/random.h"
#include "platform/y3d_scene.h"
#include "tests/game/city/pedestrian_fixture.h"
#include "tests/game/city/police_pool_fixture.h"
#include "tests/game/city/traffic_models.h"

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

// The dispatch on a street of the test, its units real: police cars of the
// city's traffic and a police pedestrian walking there. The suspect stands
// at the street's south end; the traffic's police cars drive ahead of the
// camera and the policeman on foot looks his way.
class PoliceDispatchTest : public PoliceUnitsTest {
protected:
  void SetUp() override {
    PoliceUnitsTest::SetUp();
    traffic_test::WriteTrafficModels(data_);
    data_.Write("models/police.y3d", fixtures::PedestrianFigure("AAB100"));
    g_model_cache.AddDir("models");
    RoadBuilder b;
    const uint16_t s = b.Node(0, -48), n = b.Node(0, 48);
    std::vector<std::pair<float, float>> pts;
    for (float z = -40; z < 48; z += 10) pts.push_back({0.0f, z});
    b.Chain(s, n, pts);
    UseRoads(b);
    CameraAt(S_vector(0, 5, -45));
    camera->SetDir(S_vector(0, 0, 1), 0.0f);
    camera->Update();
    SetFramePos(player->GetFrame(), S_vector(6, 0, -40));
    player->GetFrame()->Update();
    GameSrand(3);
  }
  void TearDown() override {
    FreePedestrians();
    if (walkers_) {
      walkers_->GameDone();
      walkers_->Release();
    }
    ClearPedestrians();
    g_game->GetWalkGraph()->Clear();
    if (traffic_) {
      traffic_->GameDone();
      traffic_->Release();
    }
    mission->chase.Done();
    ResetTrafficGlobals();
    g_model_cache.Clear();
    PoliceUnitsTest::TearDown();
  }
  // The traffic's police cars on the road, fuelled.
  void PoliceTraffic(int32_t cars) {
    traffic_ = traffic_test::TestTraffic(cars, 1, 0);
    for (int i = 0; i < 3000 && g_traffic_slots.size() < static_cast<size_t>(cars); ++i) {
      traffic_->Update(20);
      traffic_->UpdateLate(20);
    }
    ASSERT_EQ(g_traffic_slots.size(), static_cast<size_t>(cars));
  }
  // A police pedestrian 20 m north of the suspect, facing him.
  C_pedestrian& Policeman() {
    walkers_ = new C_traffic_person;
    walkers_->params.models = {{"police.y3d", 1}};
    walkers_->params.max_persons = 0;
    walkers_->params.despawn_distance = 200.0f;
    walkers_->GameInit();
    // His pavement beside the street.
    C_walk_graph& g = *g_game->GetWalkGraph();
    for (float z = -40; z <= 0; z += 5) {
      g.AddNode(6, 0, z, 0x1);
      if (z > -40) g.ToggleLink(g.GetNodeCount() - 2, g.GetNodeCount() - 1);
    }
    g.SortByX();
    C_pedestrian& p = walkers_->records[0];
    SetFramePos(p.model, S_vector(6, 0, -20));
    p.model->SetDir(S_vector(0, 0, -1), 0.0f);
    p.model->Update();
    EXPECT_TRUE(p.SpawnAtFrame(false, false));
    p.wait_time = 100000;
    return p;
  }
  // Frames of 20 ms: the police, the hunts and the chase, and the cars.
  void Frames(int n, const std::vector<C_car*>& cars) {
    for (int i = 0; i < n; ++i) {
      police().Tick(20);
      mission->hunts.Tick(20);
      mission->chase.Tick(20);
      for (C_car* c : cars) {
        c->Update(20);
        c->UpdateLate(20);
      }
      traffic_->Update(20);
      traffic_->UpdateLate(20);
    }
  }
  // The street's two police cars and the policeman on foot, `idle` men in
  // the pool; the player fires a shot and the police pass runs: the cars the
  // police sent.
  std::vector<C_car*> Wanted(int32_t idle) {
    PoliceTraffic(2);
    Fill(0, 0, idle);
    Policeman();
    police().ReportShooting(player);
    police().Tick(kPolicePassMs + 1);
    EXPECT_EQ(suspect().pursuit_state, 3);
    std::vector<C_car*> cars;
    for (C_actor* a : police().disposable)
      if (C_car* c = AsCar(a)) cars.push_back(c);
    return cars;
  }
  // Everything the police sent goes, and the street is empty again.
  void Clear() {
    police().DisposeFarActors(true);
    mission->hunts.GameDone();
    mission->chase.Done();
    mission->removal_queue.clear();
    police().StopPursuit(player, false);
    police().pool_policemen.clear();
    FreePedestrians();
    walkers_->GameDone();
    walkers_->Release();
    walkers_ = nullptr;
    ClearPedestrians();
    g_game->GetWalkGraph()->Clear();
    traffic_->GameDone();
    traffic_->Release();
    traffic_ = nullptr;
    ResetTrafficGlobals();
  }

  C_traffic_car* traffic_ = nullptr;
  C_traffic_person* walkers_ = nullptr;
};

// A shot makes the player wanted at pursuit state 3: the policeman on foot
// who sees him is sent after him, and the traffic's police cars come with
// two pooled policemen in each, hunting him by car. With one policeman idle
// in the pool no car is asked for; with five, both cars of the street come.
TEST_F(PoliceDispatchTest, OneIdlePolicemanSendsNoCarFiveSendBoth) {
  for (const int32_t idle : {1, 5}) {
    SCOPED_TRACE(idle);
    const std::vector<C_car*> cars = Wanted(idle);
    const size_t sent = idle == 1 ? 0 : 2;
    ASSERT_EQ(cars.size(), sent);
    EXPECT_EQ(suspect().pursuers.size(), 1 + 2 * sent) << "the man on foot, two in each car";
    EXPECT_EQ(police().CountIdlePolicemen(), idle - 2 * static_cast<int32_t>(sent));
    EXPECT_EQ(g_traffic_police_count, static_cast<int32_t>(sent));
    for (C_car* car : cars) {
      for (int seat = 0; seat < 2; ++seat) {
        C_human* man = car->GetSeatOccupant(seat);
        ASSERT_NE(man, nullptr);
        EXPECT_EQ(man->inventory.GetRightHandItem(), 8);
      }
      EXPECT_EQ(car->traffic.police_crew, 1);
    }
    Clear();
  }
}

// As the player sees it: the police car comes. The hunt hands it to the
// chase, which drives it down the street to him.
TEST_F(PoliceDispatchTest, ThePoliceCarDrivesToTheSuspect) {
  const std::vector<C_car*> cars = Wanted(2);
  ASSERT_EQ(cars.size(), 1u);
  C_car* car = cars[0];
  ASSERT_NE(mission->chase.Find(car), nullptr);
  EXPECT_EQ(mission->chase.Find(car)->target, player);
  const auto distance = [&] {
    return (car->GetFrame()->GetWorldPos() - player->GetFrame()->GetWorldPos()).Length();
  };
  const float start = distance();
  for (int i = 0; i < 1500 && mission->chase.GetCarState(car) == kChaseRunning; ++i) Frames(1, cars);
  EXPECT_GT(start, 25.0f);
  EXPECT_LT(distance(), 15.0f);
  Clear();
}

// A support call tries ten directions: a road that never lies far enough
// from the suspect takes ten draws and brings no car.
TEST_F(PoliceUnitsTest, ASupportCallTriesTenDirections) {
  Fill(1, 0, 2);
  RoadBuilder b;
  const uint16_t w = b.Node(-10, 0), e = b.Node(10, 0);
  b.Chain(w, e, {{0.0f, 0.0f}});
  UseRoads(b);
  GameSrand(7);
  std::vector<int> expected;
  for (int i = 0; i < 11; ++i) expected.push_back(GameRand());
  GameSrand(7);
  EXPECT_FALSE(police().CallSupport(player, 0, 60.0f));
  EXPECT_EQ(GameRand(), expected[10]) << "ten tries drew ten directions";
  EXPECT_EQ(police().pool_cars[0].idle, 1);
  EXPECT_EQ(police().CountIdlePolicemen(), 2);
}

}  // namespace
