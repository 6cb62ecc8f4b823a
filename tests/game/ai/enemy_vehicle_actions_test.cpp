// The vehicle actions: boarding a leader's car or train, leaving a car, the
// move-to-car counter and its time limit, and jumping out of the way of a car
// that comes at the enemy.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_actions.h"
#include "game/navigation/ai_path.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/human/human_car_fixture.h"

namespace vehicle_actions_test {

class VehicleActionsTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    mission->time_ms = 10000;
  }
  // One forced frame of the action step (a person getting in is not ready).
  void Frame(C_enemy* e, uint32_t dt = 20) {
    mission->time_ms += dt;
    e->executor.driver_flags = kActionDriverForce;
    e->RunActions(static_cast<int32_t>(dt));
  }
  static S_ai_path_ptr StartedPath() { return S_ai_path_ptr(new C_ai_path); }
  std::vector<std::unique_ptr<C_railway>> trains_;  // outlive the people
};

// Standing at the door of the seat its trip gives, the enemy gets in; the
// boarding ends on the next frame.
TEST_F(VehicleActionsTest, BoardingACarEndsTheFrameAfterTheEnemyGetsIn) {
  WriteCarTracks();
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  auto* leader = Person(S_vector(-3, 0, 0));
  leader->SitInCar(&car, 0);
  S_vector door, motion;
  ASSERT_TRUE(car.GetSeatPoints(1, &door, &motion, false));
  auto* e = Person<C_enemy>(S_vector(door.x, 0, door.z));
  mission->car_trips.JoinTrip(e, leader);  // its trip gives it seat 1
  struct S_trips_done {
    C_mission* m;
    ~S_trips_done() { m->car_trips.GameDone(); }
  } trips_done{mission};
  C_action_queue& q = e->actions;
  q.PushMain(q.NewBoardAction(leader, 0, 1, 0.0f, StartedPath(), 0));
  Frame(e);
  ASSERT_EQ(q.main.size(), 1u) << "still boarding in the frame it gets in";
  EXPECT_EQ(e->car.seat, 1);
  EXPECT_EQ(car.GetSeatOccupant(1), e) << "getting in";
  Frame(e);
  EXPECT_TRUE(q.main.empty());
}

// A train's entries are counted wagon by wagon; a train without any has no
// door and the boarding gives up. At an entry, the enemy gets on and a
// leave-train action joins the boarding.
TEST_F(VehicleActionsTest, BoardingATrainNeedsItsEntries) {
  struct Case {
    const char* what;
    bool entries;
    bool at_entry;
  } cases[] = {{"no entries", false, false}, {"at the entry", true, true}};
  for (const Case& c : cases) {
    C_railway& train = *trains_.emplace_back(std::make_unique<C_railway>());
    train.drive.state = kRailArrived;
    ASSERT_TRUE(train.SetFrame(AddFrame(Y3DFRAME_MODEL, "train")));
    if (c.entries) {  // {inside, outside} in the train's space
      train.entries.push_back({S_vector(4, 0, 1), S_vector(4, 0, 0)});
      train.entries.push_back({S_vector(4, 0, 7), S_vector(4, 0, 6)});
    }
    auto* leader = Person(S_vector(6, 0, 0));
    leader->car.vehicle = &train;
    auto* e = Person<C_enemy>(c.at_entry ? S_vector(4, 0, 0.3f) : S_vector(-4, 0, 0));
    mission->car_trips.JoinTrip(e, leader);
    C_action_queue& q = e->actions;
    q.PushMain(q.NewBoardAction(leader, 0, 1, 0.0f, StartedPath(), 0));
    const uint32_t board = q.Top()->id;
    Frame(e);
    if (c.at_entry) {  // the step on is over
      EXPECT_EQ(e->car.transfer, 3) << c.what;
      e->car.vehicle = &train;
      e->car.transfer = 0;
    }
    Frame(e);
    if (!c.entries) {
      EXPECT_TRUE(q.main.empty()) << c.what;
    } else {
      ASSERT_FALSE(q.side.empty()) << c.what;
      EXPECT_EQ(q.side.back()->type, kActionRide) << c.what;
      EXPECT_EQ(q.side.back()->owner, board) << c.what;
    }
    leader->car.vehicle = nullptr;
    e->car.vehicle = e->car.last_vehicle = e->car.pending_vehicle = nullptr;
    mission->car_trips.GameDone();
    e->actions.Clear(false);
  }
}

// Leaving: a car that still moves keeps the enemy in; a standing one lets
// it out.
TEST_F(VehicleActionsTest, AnEnemyLeavesACarOnlyOnceItStands) {
  for (float speed : {3.0f, 0.0f}) {
    C_car& car = SeatedCar(S_vector(speed * 3, 0.2f, 0));
    auto* e = Person<C_enemy>(S_vector(speed * 3, 0, -8));
    e->SitInCar(&car, 1);
    ASSERT_EQ(e->car.vehicle, &car);
    car.vehicle.motion.speed = speed;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewUseCarAction(nullptr, 0));
    Frame(e);
    EXPECT_EQ(q.main.empty(), speed == 0.0f) << speed;
    if (speed == 0.0f) EXPECT_NE(e->car.transfer, 0) << "getting out";
    car.vehicle.motion.speed = 0.0f;
  }
}

// Without a route the counter grows by 2000 for each re-plan (one a second);
// a blocked path adds the frame's time; with the limit on, bit 2 comes once
// the counter passes 20000.
TEST_F(VehicleActionsTest, TheMoveToCarCounterAndItsTimeLimit) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  auto* e = Person<C_enemy>(S_vector(0, 0, -15));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewMoveToCarAction(&car, 30.0f, 0.5f, 1, 0x2, 0, nullptr, 0));
  auto* m = q.Top()->Params<S_move_to_car_params>();
  Frame(e);
  EXPECT_EQ(m->entry_mode >> 16, 2000u);
  Frame(e, 999);
  EXPECT_EQ(m->entry_mode >> 16, 2000u) << "waits a second after a plan";
  uint32_t frames = 0;
  while ((m->entry_mode >> 16) <= 20000u && frames < 100) Frame(e, 1000), ++frames;
  EXPECT_EQ(m->entry_mode >> 16, 22000u);
  EXPECT_EQ(m->entry_mode & 0x4u, 0u);
  Frame(e);
  EXPECT_EQ(m->entry_mode & 0x4u, 0x4u);

  q.Clear(false);
  q.PushMain(q.NewMoveToCarAction(&car, 30.0f, 0.5f, 1, 0, 0, StartedPath(), 0));
  m = q.Top()->Params<S_move_to_car_params>();
  m->path->state = kPathBlocked;
  q.Top()->start_time = mission->time_ms;
  Frame(e, 40);
  EXPECT_EQ(m->entry_mode >> 16, 40u);
}

// A car 10 m away at 10 m/s is a candidate (1.8 s of its travel reach 18 m);
// it makes the enemy jump only inside the danger radius, which shrinks when
// the enemy faces the way the car points; one passing 3 m to the side, or a
// slow one, is no danger.
TEST_F(VehicleActionsTest, AnEnemyJumpsOnlyFromACarThatComesAtItCloseEnough) {
  struct Case {
    const char* what;
    S_vector car_at;
    float speed;
    S_vector facing;
    bool jumps;
  } cases[] = {
      {"10 m at 10 m/s", S_vector(0, 0.2f, -10), 10.0f, S_vector(1, 0, 0), true},
      {"25 m at 20 m/s, side on", S_vector(0, 0.2f, -25), 20.0f, S_vector(1, 0, 0), true},
      {"25 m at 20 m/s, facing away", S_vector(0, 0.2f, -25), 20.0f, S_vector(0, 0, 1), false},
      {"passing 3 m aside", S_vector(3, 0.2f, -10), 10.0f, S_vector(1, 0, 0), false},
      {"slow", S_vector(0, 0.2f, -1), 0.5f, S_vector(1, 0, 0), false},
  };
  for (const Case& c : cases) {
    C_car& car = SeatedCar(c.car_at);  // faces +z, toward the enemy
    car.vehicle.motion.speed = c.speed;
    auto* e = Person<C_enemy>(S_vector(0, 0, 0));
    e->dir = c.facing;
    e->GetFrame()->SetDir(c.facing, 0.0f);
    e->GetFrame()->Update();
    C_action_queue& q = e->actions;
    q.PushMain(q.NewDodgeCarsAction(0, 0));
    Frame(e);
    EXPECT_TRUE(q.main.empty()) << c.what << ": one check without bit 0";
    const int32_t state = e->anim.anim_state & 0x1FF;
    EXPECT_EQ(state >= 322 && state <= 329, c.jumps) << c.what << " state " << state;
    ReleaseCars();
  }
}

}  // namespace vehicle_actions_test
