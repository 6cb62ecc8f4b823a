// Hunters getting into their hunt car: at the door of its seat a hunter gets
// in, or pulls out whoever sits there; farther off it walks to the door;
// seated, it goes on with the hunt by car; a hunt without a car, or a walk
// that gave up, sends the hunt on foot.
#include <gtest/gtest.h>

#include <memory>

#include "game/ai/enemy.h"
#include "game/ai/enemy_actions.h"
#include "game/ai/hunt_manager.h"
#include "game/world/mission.h"
#include "tests/game/human/human_car_fixture.h"

namespace hunt_boarding_test {

class HuntBoardingTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    mission->time_ms = 10000;
    mission->hunts.GameInit();
    WriteCarTracks();
  }
  void TearDown() override {
    mission->hunts.GameDone();
    HumanCarTest::TearDown();
  }
  // A hunt by car (state 0) on a target far away, the hunter its only member
  // in the hunt sub-state.
  S_hunt& HuntWith(C_enemy* hunter, C_car* car, int32_t sub_state, int32_t hunt_state = 0) {
    auto h = std::make_unique<S_hunt>();
    h->id = mission->hunts.NextHuntId();
    h->state = hunt_state;
    h->car = car;
    h->target = Person(S_vector(40, 0, 40));
    h->members = {hunter};
    hunter->state.main_state = kEnemyHunt;
    hunter->state.sub_state = sub_state;
    hunter->state.hunt_parameter = static_cast<int32_t>(h->id);
    mission->hunts.hunts.push_back(std::move(h));
    return *mission->hunts.hunts.back();
  }
  static const S_ai_action* Current(C_enemy* e) { return e->actions.CurrentBase(); }
};

// Standing at the door of its seat the hunter gets in, or has the one who
// sits there pulled out; farther off it walks to the door (either sub-state,
// dodging cars on the way when the hunt takes to the car), and a seat hint
// of the hunt sends it to the neighbouring seat.
TEST_F(HuntBoardingTest, AtTheDoorTheHunterGetsInElseItWalksThere) {
  struct Case {
    const char* what;
    int32_t sub_state;
    bool at_door;
    bool seat_taken;
    uint32_t hunt_flags;
    int32_t action;  // the current action after the tick (-1: none)
    int32_t seat;    // the seat of the walk, or the one taken
  };
  const Case cases[] = {
      {"at the door of a free seat", 4, true, false, 0, -1, 0},
      {"at the door of a taken seat", 4, true, true, 0, kActionKickDriver, 0},
      {"far from the car", 4, false, false, 0, kActionMoveToCar, 0},
      {"far from the car, back to it", 8, false, false, 0, kActionMoveToCar, 0},
      {"the neighbour seat hinted", 4, false, false, 0x10, kActionMoveToCar, 1},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 20.0f;
    C_car& car = SeatedCar(S_vector(x, 0.2f, 0));
    S_vector door, motion;
    ASSERT_TRUE(car.GetSeatPoints(0, &door, &motion, false));
    C_human* holder = c.seat_taken ? Person(S_vector(x + 3, 0, 3)) : nullptr;
    if (holder) holder->SitInCar(&car, 0);
    auto* e = Person<C_enemy>(c.at_door ? S_vector(door.x, 0, door.z) : S_vector(x, 0, 12));
    if (holder) {  // seen in the seat just now
      S_ai_memory_entry seen;
      seen.actor = holder;
      seen.last_seen = static_cast<uint32_t>(mission->time_ms);
      e->perception.memory.entries.push_back(seen);
    }
    S_hunt& h = HuntWith(e, &car, c.sub_state);
    h.flags = c.hunt_flags;
    e->TickHuntBoarding(16);
    if (c.action < 0) {
      EXPECT_EQ(car.GetSeatOccupant(c.seat), e) << "getting in";
      continue;
    }
    ASSERT_TRUE(Current(e));
    EXPECT_EQ(Current(e)->type, c.action);
    if (c.action == kActionMoveToCar) {
      const auto* walk = Current(e)->Params<S_move_to_car_params>();
      EXPECT_EQ(walk->car, &car);
      EXPECT_EQ(walk->seat, c.seat);
      EXPECT_EQ(!e->actions.side.empty(), c.sub_state == 4) << "dodging cars on the way";
    } else {
      EXPECT_EQ(Current(e)->Params<S_kick_driver_params>()->driver, car.GetSeatOccupant(0));
    }
  }
}

// Seated in the hunt car the hunter goes on with the hunt by car: shooting
// for a level-3 hunt, riding for the others.
TEST_F(HuntBoardingTest, SeatedTheHunterGoesOnByCar) {
  const int32_t states[][2] = {{0, 3}, {2, 6}};
  float x = 0.0f;
  for (const auto& s : states) {
    x += 20.0f;
    C_car& car = SeatedCar(S_vector(x, 0.2f, 0));
    auto* e = Person<C_enemy>(S_vector(x - 3, 0, 0));
    e->SitInCar(&car, 0);
    HuntWith(e, &car, 4, s[0]);
    e->actions.PushMain(e->actions.NewWaitAction(50000, 0, 0));
    e->TickHuntBoarding(16);
    EXPECT_EQ(e->state.sub_state, s[1]) << s[0];
    EXPECT_TRUE(e->actions.main.empty()) << s[0];
  }
}

// With no car to be had, or a walk to the seat that gave up, the hunt goes
// on foot and its hunter with it; without its hunt a boarding hunter gives up.
TEST_F(HuntBoardingTest, WithoutACarTheHuntGoesOnFoot) {
  auto* alone = Person<C_enemy>(S_vector(0, 0, 0));
  S_hunt& no_car = HuntWith(alone, nullptr, 4);
  alone->TickHuntBoarding(16);
  EXPECT_EQ(no_car.state, 1) << "level 3 on foot";
  EXPECT_EQ(alone->state.sub_state, 5) << "told to go on on foot";

  C_car& car = SeatedCar(S_vector(30, 0.2f, 0));
  auto* walker = Person<C_enemy>(S_vector(30, 0, 15));
  S_hunt& failed = HuntWith(walker, &car, 8, 2);
  walker->TickHuntBoarding(16);
  ASSERT_TRUE(Current(walker));
  Current(walker)->Params<S_move_to_car_params>()->entry_mode |= 0x4;
  walker->TickHuntBoarding(16);
  EXPECT_EQ(failed.state, 3) << "level 1 on foot";
  EXPECT_EQ(failed.car, nullptr);

  auto* lost = Person<C_enemy>(S_vector(-20, 0, 0));
  lost->state.main_state = kEnemyHunt;
  lost->state.sub_state = 4;
  lost->state.hunt_parameter = 999;
  lost->TickHuntBoarding(16);
  EXPECT_EQ(lost->state.sub_state, 0);
  EXPECT_NE(lost->state.state_flags & kEnemyStateFinished, 0u);
}

}  // namespace hunt_boarding_test
