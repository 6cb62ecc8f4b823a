// The hunts: how each kind starts (by car or on foot), the rules that order
// an arrest, give up or call for help, the car's arrival, the level changes,
// the arrest's freeze and countdown, and an actor that leaves every hunt.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/city/police_manager.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "tests/game/ai/enemy_fixture.h"

namespace {

class HuntTest : public fixtures::EnemyTest {
protected:
  void SetUp() override {
    fixtures::EnemyTest::SetUp();
    mission->hunts.GameInit();
    target = Enemy(S_vector(0, 0, 0));
  }
  void TearDown() override {
    mission->police.Reset();
    mission->hunts.GameDone();
    fixtures::EnemyTest::TearDown();
  }
  // A car that can drive, standing on its four wheels at the point.
  C_car& Car(const S_vector& at) {
    cars.push_back(std::make_unique<C_car>());
    C_car& car = *cars.back();
    car.pos = at;
    car.vehicle.drive.fuel = 10.0f;
    for (S_vehicle_wheel& w : wheels[cars.size() - 1]) {
      w.flags = kWheelTouching;
      car.vehicle.wheels.push_back(&w);
    }
    return car;
  }
  static void Seat(C_enemy* e, C_car& car) {
    e->car.vehicle = &car;
    e->pos = car.pos;
  }
  S_hunt& Hunt() { return *mission->hunts.hunts.back(); }
  // The police on, with the target as their only suspect.
  void PoliceOn() {
    mission->police.Reset();
    mission->police.active = 1;
    mission->police.AddSuspect(target);
  }
  void Tick(uint32_t dt = 16) {
    mission->time_ms += dt;
    mission->hunts.Tick(static_cast<int32_t>(dt));
  }

  C_enemy* target = nullptr;
  std::vector<std::unique_ptr<C_car>> cars;
  S_vehicle_wheel wheels[4][4];
};

// Each kind starts by car when its first member sits in one, else on foot;
// the road-block hunt only on foot at a human; the other kinds never.
TEST_F(HuntTest, EachKindStartsByCarOrOnFootWithItsHuntingMode) {
  struct Case {
    const char* what;
    int32_t kind;
    bool in_car;
    bool created;
    int32_t state, sub_state;
    uint32_t chase_flags;
  };
  const Case cases[] = {
      {"level 3 by car", 0, true, true, 0, 3, 0x400},
      {"level 3 on foot", 0, false, true, 1, 2, 0},
      {"level 1 by car", 2, true, true, 2, 6, 0x800},
      {"level 1 on foot", 2, false, true, 3, 7, 0},
      {"level 2 by car", 4, true, true, 4, 6, 0x200},
      {"level 2 on foot", 4, false, true, 5, 7, 0},
      {"road block on foot", 6, false, true, 6, 1, 0},
      {"road block in a car", 6, true, false, 0, 0, 0},
      {"kind 1", 1, false, false, 0, 0, 0},
      {"kind 5", 5, true, false, 0, 0, 0},
      {"kind 9", 9, false, false, 0, 0, 0},
  };
  C_car& car = Car(S_vector(0, 0, 30));
  const float range = 12.0f;
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 30));
    if (c.in_car) Seat(e, car);
    mission->chase.Done();  // the car is free to chase again
    const size_t before = mission->hunts.hunts.size();
    EXPECT_EQ(mission->hunts.CreateHunt(target, c.kind, {e}, false, &range), c.created) << c.what;
    if (!c.created) {
      EXPECT_EQ(mission->hunts.hunts.size(), before) << c.what;
      continue;
    }
    const S_hunt& h = Hunt();
    EXPECT_EQ(h.state, c.state) << c.what;
    if (c.kind != kHuntRoadBlock) EXPECT_EQ(h.phase, c.in_car ? 0 : 1) << c.what;
    EXPECT_EQ(h.car, c.in_car ? &car : nullptr) << c.what;
    EXPECT_EQ(e->state.main_state, kEnemyHunt) << c.what;
    EXPECT_EQ(e->state.sub_state, c.sub_state) << c.what;
    EXPECT_EQ(e->state.hunt_parameter, static_cast<int32_t>(h.id)) << c.what;
    if (c.in_car) {
      ASSERT_FALSE(mission->chase.entries.empty()) << c.what;
      EXPECT_EQ(mission->chase.entries.back().flags & kChaseOptionMask, c.chase_flags) << c.what;
      EXPECT_EQ(car.traffic.hunt_chase, 1) << c.what;
    }
  }
  // The foot hunts that close in carry their action: level 1 hunts the
  // target down with the point word 1, the road block approaches it.
  // Nobody, or a first member that is no AI human, starts nothing.
  C_actor plain;
  EXPECT_FALSE(mission->hunts.CreateHunt(target, 0, {}, false, nullptr));
  EXPECT_FALSE(mission->hunts.CreateHunt(target, 0, {&plain}, false, nullptr));
  C_enemy* e = Enemy(S_vector(5, 0, 0));
  EXPECT_FALSE(mission->hunts.CreateHunt(&plain, 6, {e}, false, &range)) << "not a human";
}

TEST_F(HuntTest, TwoHuntsOnOneTargetShareOneGroup) {
  C_enemy* a = Enemy(S_vector(10, 0, 0));
  C_enemy* b = Enemy(S_vector(-10, 0, 0));
  C_enemy* other_target = Enemy(S_vector(0, 0, 50));
  C_enemy* c = Enemy(S_vector(0, 0, 60));
  ASSERT_TRUE(mission->hunts.CreateHunt(target, 0, {a}, false, nullptr));
  ASSERT_TRUE(mission->hunts.CreateHunt(target, 2, {b}, false, nullptr));
  ASSERT_TRUE(mission->hunts.CreateHunt(other_target, 0, {c}, false, nullptr));
  EXPECT_NE(a->state.group_id, 0);
  EXPECT_EQ(a->state.group_id, b->state.group_id);
  EXPECT_NE(c->state.group_id, a->state.group_id);
  EXPECT_NE(mission->hunts.hunts[0]->id, mission->hunts.hunts[1]->id);
}

// Hunters in a car who lost the target half a minute ago: near, they order
// the arrest and end; far, they just end. Hunters who know the target keep
// on while they follow it.
TEST_F(HuntTest, CarHuntersWhoLostTheTargetArrestOrGiveUpByDistance) {
  struct Case {
    const char* what;
    float distance;
    bool known;
    bool arrest, ended;
  };
  const Case cases[] = {
      {"lost at 100 m", 100.0f, false, true, true},
      {"lost at 160 m", 160.0f, false, false, true},
      {"followed at 15 m", 15.0f, true, false, false},
  };
  for (const Case& c : cases) {
    mission->hunts.GameDone();
    PoliceOn();
    C_car& car = Car(S_vector(0, 0, c.distance));
    C_enemy* e = Enemy(S_vector(0, 0, c.distance));
    Seat(e, car);
    ASSERT_TRUE(mission->hunts.CreateHunt(target, 0, {e}, c.known, nullptr)) << c.what;
    S_hunt& h = Hunt();
    h.known_pos_time = mission->time_ms;  // a last place to drive to
    h.last_seen = mission->time_ms - 31000;
    Tick();
    EXPECT_EQ(mission->police.IsEscapeCountdownArmed(target), c.arrest) << c.what;
    EXPECT_EQ(h.state == kHuntEnded, c.ended) << c.what;
  }
}

// A target that changed its car unseen: the car drives to the last known
// place when there is one; without one the hunt gives up at once.
TEST_F(HuntTest, ATargetThatChangedCarUnseenIsLookedForWhereLastKnown) {
  C_car& car = Car(S_vector(0, 0, 60));
  C_enemy* e = Enemy(S_vector(0, 0, 60));
  Seat(e, car);
  ASSERT_TRUE(mission->hunts.CreateHunt(target, 0, {e}, false, nullptr));
  S_hunt& h = Hunt();
  h.known_pos_time = mission->time_ms;
  h.last_known_pos = S_vector(7, 0, 8);
  Tick();
  ASSERT_EQ(mission->chase.entries.size(), 1u);
  EXPECT_EQ(mission->chase.entries[0].target, nullptr);
  EXPECT_EQ(mission->chase.entries[0].point.x, 7.0f);
  EXPECT_EQ(h.state, 0);

  h.known_pos_time = 0;
  Tick();
  EXPECT_EQ(h.state, kHuntEnded);
  EXPECT_TRUE(mission->chase.entries.empty()) << "the car leaves the chase";
  EXPECT_EQ(car.traffic.hunt_chase, 0);
}

// A car whose chase reports arrival keeps its hunters inside until it
// stands; then they get out (event 15) and it is left standing.
TEST_F(HuntTest, AnArrivedCarLetsItsHuntersOutOnlyOnceItStands) {
  C_car& car = Car(S_vector(0, 0, 10));
  C_enemy* e = Enemy(S_vector(0, 0, 10));
  Seat(e, car);
  ASSERT_TRUE(mission->hunts.CreateHunt(target, 0, {e}, true, nullptr));
  S_hunt& h = Hunt();
  mission->chase.SetCarState(&car, 1);
  car.vehicle.motion.speed = 0.5f;
  Tick();
  EXPECT_EQ(h.phase, 0);
  EXPECT_EQ(e->state.sub_state, 3);
  car.vehicle.motion.speed = 0.4f;
  Tick();
  EXPECT_EQ(h.phase, 1);
  EXPECT_EQ(e->state.sub_state, 5) << "told to get out";
  EXPECT_EQ(car.traffic.left_standing, 1);
  EXPECT_TRUE(mission->chase.entries.empty());
  // Out of the car, the hunter goes on with the hunt on foot.
  e->car.vehicle = nullptr;
  e->TickHunt(16);
  EXPECT_EQ(e->state.sub_state, 2);
  EXPECT_EQ(e->state.hunt_parameter, static_cast<int32_t>(h.id));
}

// The call for help: a hunter more than 20 m from the target phones from a
// telephone within 40 m of him; the next call waits at least 13 s.
TEST_F(HuntTest, AFarHunterCallsForHelpFromATelephoneNearHim) {
  struct Case {
    const char* what;
    float phone_distance;
    bool calls;
  };
  const Case cases[] = {{"a telephone at 30 m", 30.0f, true}, {"the nearest at 45 m", 45.0f, false}};
  for (const Case& c : cases) {
    mission->hunts.GameDone();
    mission->alarms.clear();
    C_enemy* e = Enemy(S_vector(100, 0, 0));
    Y3D_frame* phone = AddFrame(Y3DFRAME_MODEL, "phone");
    SetFramePos(phone, S_vector(100, 0, c.phone_distance));
    phone->Update();
    mission->alarms.push_back(S_alarm_or_phone{phone, nullptr, 1});
    ASSERT_TRUE(mission->hunts.CreateHunt(target, 0, {e}, false, nullptr));
    S_hunt& h = Hunt();
    h.last_seen = mission->time_ms - 11000;
    Tick();
    const S_ai_action* a = e->actions.CurrentBase();
    EXPECT_EQ(a && a->type == kActionPhoneCall, c.calls) << c.what;
    EXPECT_EQ(h.next_call_time >= mission->time_ms + 13000, c.calls) << c.what;
    if (!c.calls) continue;
    // The target seen again by him and by the hunt: back into the hunt.
    ASSERT_EQ(e->state.sub_state, 9);
    e->perception.memory.Find(target)->last_seen = mission->time_ms;
    h.last_seen = mission->time_ms;
    e->TickHunt(16);
    EXPECT_EQ(e->state.sub_state, 2) << "hunting by sight again";
  }
}

// Level changes: a road-block hunt raised to level 2 hunts on foot (5); a
// hunter on foot killed by the target raises its hunts to level 3, one
// killed in a car does not.
TEST_F(HuntTest, LevelsRiseByThePoliceAndByAHunterKilledOnFoot) {
  const float range = 10.0f;
  C_enemy* blocker = Enemy(S_vector(20, 0, 0));
  ASSERT_TRUE(mission->hunts.CreateHunt(target, 6, {blocker}, false, &range));
  mission->hunts.RaiseHuntsToLevel2(target);
  EXPECT_EQ(Hunt().state, 5);
  EXPECT_EQ(blocker->state.sub_state, 7) << "it hunts the target down";

  for (bool in_car : {true, false}) {
    mission->hunts.GameDone();
    C_car& car = Car(S_vector(0, 0, 40));
    C_enemy* victim = Enemy(S_vector(0, 0, 40));
    C_enemy* other = Enemy(S_vector(0, 0, 50));
    ASSERT_TRUE(mission->hunts.CreateHunt(target, 2, {other, victim}, false, nullptr));
    if (in_car) Seat(victim, car);
    victim->alive = 0;
    victim->body.last_attacker = target;
    PoliceOn();
    mission->police.AddPursuer(target, other);
    Tick();
    EXPECT_EQ(Hunt().members.size(), 1u);
    EXPECT_EQ(Hunt().state, in_car ? 3 : 1) << in_car;
    EXPECT_EQ(mission->police.GetSuspectPursuitState(target), in_car ? 0 : 3) << in_car;
  }
}

// The target gets into another car unseen and the hunt by car, knowing no
// place to look, gives up. Its hunter, back at the car, still has the target
// fresh in his memory while the police pursue it: the ended hunt stays ended,
// raises no more road-block alerts and ends once.
TEST_F(HuntTest, AnEndedHuntRaisesNoRoadBlockAlertAndEndsOnce) {
  PoliceOn();
  S_police_suspect* s = mission->police.FindSuspect(target);
  ASSERT_NE(s, nullptr);
  s->countdown_armed = 1;
  s->pursuit_state = 3;
  C_car& car = Car(S_vector(0, 0, 30));
  C_enemy* e = Enemy(S_vector(0, 0, 30));
  Seat(e, car);
  ASSERT_TRUE(mission->hunts.CreateHunt(target, 0, {e}, true, nullptr));
  S_hunt& h = Hunt();
  h.alert_time = 0;
  Tick();
  ASSERT_EQ(s->road_block_alert, 1) << "the hunt under way reports him for road blocks";
  s->road_block_alert = 0;

  const auto ends = [] {
    int n = 0;
    for (const std::string& line : debug_log::Lines())
      if (line.find("C_hunt_manager: hunt 0 on e0 ends") != std::string::npos) ++n;
    return n;
  };
  const int ends_before = ends();
  C_car& other = Car(S_vector(0, 0, -30));
  Seat(target, other);
  h.known_pos_time = 0;
  Tick();
  ASSERT_EQ(h.state, kHuntEnded);
  ASSERT_EQ(e->state.sub_state, 8) << "back to the car";
  for (int i = 0; i < 50; ++i) {
    S_ai_memory_entry seen;
    seen.actor = target;
    seen.last_seen = mission->time_ms;
    e->perception.memory.entries = {seen};
    e->TickHunt(16);
    Tick();
    ASSERT_EQ(h.state, kHuntEnded) << "frame " << i;
    ASSERT_EQ(s->road_block_alert, 0) << "frame " << i;
  }
  // Its car leaves the mission: the ended record goes with it.
  mission->ForgetActor(&car, false);
  EXPECT_TRUE(mission->hunts.hunts.empty());
  EXPECT_EQ(ends() - ends_before, 1);
}

// Hunters on foot close in on the target (level 3) or shoot at it (sub-state
// 3); without their hunt they give up.
TEST_F(HuntTest, HuntersOnFootCloseInOrShootAndGiveUpWithoutTheirHunt) {
  C_enemy* e = Enemy(S_vector(0, 0, 20));
  ASSERT_TRUE(mission->hunts.CreateHunt(target, 0, {e}, false, nullptr));
  ASSERT_EQ(e->state.sub_state, 2);
  ASSERT_TRUE(e->perception.memory.Find(target)) << "the hunt made it hostile";
  e->TickHunt(16);
  ASSERT_TRUE(e->actions.CurrentBase());
  EXPECT_EQ(e->actions.CurrentBase()->type, kActionCloseFight);

  e->state.sub_state = 3;
  e->actions.Clear(false);
  e->TickHunt(16);
  ASSERT_TRUE(e->actions.CurrentBase());
  EXPECT_EQ(e->actions.CurrentBase()->type, kActionFire);
  EXPECT_EQ(e->actions.CurrentBase()->Params<S_fire_params>()->actor, target);

  mission->hunts.GameDone();
  e->actions.Clear(false);
  e->TickHunt(16);
  EXPECT_EQ(e->state.sub_state, 0);
  EXPECT_NE(e->state.state_flags & kEnemyStateFinished, 0u) << "gave up";
}

// An actor that leaves the mission leaves every hunt at once: a member of
// two hunts is dropped from both, the hunt car's loss sends its hunters on
// foot, the target's loss ends its hunts.
TEST_F(HuntTest, AnActorLeavingTheMissionLeavesEveryHunt) {
  C_car& car = Car(S_vector(0, 0, 30));
  C_enemy* driver = Enemy(S_vector(0, 0, 30));
  C_enemy* both = Enemy(S_vector(5, 0, 30));
  C_enemy* other_target = Enemy(S_vector(50, 0, 0));
  Seat(driver, car);
  ASSERT_TRUE(mission->hunts.CreateHunt(target, 0, {driver, both}, false, nullptr));
  ASSERT_TRUE(mission->hunts.CreateHunt(other_target, 0, {both}, false, nullptr));
  mission->hunts.hunts[1]->members.push_back(driver);
  mission->ForgetActor(both, false);
  for (const auto& h : mission->hunts.hunts)
    EXPECT_EQ(C_hunt_manager::IndexOfMember(*h, both), kHuntNoMember);
  EXPECT_EQ(mission->hunts.FindHuntOfMember(both), nullptr);

  mission->ForgetActor(&car, false);
  EXPECT_EQ(mission->hunts.hunts[0]->car, nullptr);
  EXPECT_EQ(mission->hunts.hunts[0]->state, 1) << "on foot now";

  mission->ForgetActor(target, false);
  ASSERT_EQ(mission->hunts.hunts.size(), 1u) << "the hunt without a car is gone";
  EXPECT_EQ(mission->hunts.hunts[0]->target, other_target);
  EXPECT_FALSE(mission->hunts.IsTarget(target));
}

// The arrest: the other AI humans (not those of kind 2) stand frozen; the
// unfreeze lets go exactly those it froze, not one removed in between.
TEST_F(HuntTest, AnArrestFreezesTheOthersAndLetsGoOnlyThoseItFroze) {
  C_enemy* officer = Enemy(S_vector(1, 0, 0));
  C_enemy* bystander = Enemy(S_vector(5, 0, 0));
  C_enemy* gone = Enemy(S_vector(6, 0, 0));
  C_enemy* police = Enemy(S_vector(7, 0, 0));
  police->state.kind = 2;
  bystander->state.main_state = kEnemyHostile;
  for (C_enemy* e : enemies) mission->active_actors.push_back(e);
  mission->hunts.FreezeOtherEnemies(officer, target);
  EXPECT_EQ(bystander->state.main_state, kEnemyHostile + kHuntFrozenState);
  EXPECT_EQ(gone->state.main_state, kHuntFrozenState);
  EXPECT_EQ(police->state.main_state, 0u);
  EXPECT_EQ(officer->state.main_state, 0u);
  EXPECT_EQ(g_city_traffic_on, 1) << "the city life is hidden";

  mission->ForgetActor(gone, false);
  gone->state.main_state = kHuntFrozenState + 3;  // whatever happens to it now
  mission->hunts.UnfreezeOtherEnemies(officer, target);
  EXPECT_EQ(bystander->state.main_state, kEnemyHostile);
  EXPECT_EQ(gone->state.main_state, kHuntFrozenState + 3) << "not touched";
  EXPECT_EQ(g_city_traffic_on, 0);
  std::erase_if(mission->active_actors, [](C_actor* a) { return AsEnemy(a) != nullptr; });
}

// The mission-failed countdown: 12 s after the arrest; the manager is busy
// while the arrest runs and the countdown runs out.
TEST_F(HuntTest, TheFailCountdownRunsTwelveSecondsAndKeepsTheManagerBusy) {
  Tick();
  EXPECT_TRUE(mission->hunts.IsIdle());
  EXPECT_FALSE(mission->hunts.IsFailCountdownOver());
  mission->hunts.SetPoliceItch(1);
  Tick();
  EXPECT_FALSE(mission->hunts.IsIdle()) << "an arrest runs";
  EXPECT_TRUE(mission->hunts.GetPoliceItch());
  mission->hunts.SetPoliceItch(0);
  mission->hunts.StartFailCountdown();
  Tick(11000);
  EXPECT_FALSE(mission->hunts.IsFailCountdownOver());
  EXPECT_FALSE(mission->hunts.IsIdle());
  Tick(1000);
  EXPECT_TRUE(mission->hunts.IsFailCountdownOver());
  EXPECT_TRUE(mission->hunts.IsIdle());
}

}  // namespace
