// AI car crews: enemies gather for their target, take a group car when the
// target drives away (the leader at the wheel), drive after it through the
// chase and get out when the chase is over; the car's reservation word
// follows the crew; a crew whose target leaves the mission disbands without
// gathering for it again.
#include "game/ai/ai_car_crews.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/human/human_car_fixture.h"

namespace {

class AiCarCrewsTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    mission->time_ms = 10000;
    target = Person<C_enemy>(S_vector(0, 0, -10));
    for (int i = 0; i < 3; ++i) {
      C_enemy* e = Person<C_enemy>(S_vector(2.0f * i - 2.0f, 0, 6));
      e->state.kind = 3;
      e->state.main_state = kEnemyFight;
      members.push_back(e);
    }
    car = &SeatedCar(S_vector(0, 0.2f, 12));
    // It stands on its wheels, as a car the crew may take.
    for (S_vehicle_wheel* w : car->vehicle.wheels) w->flags |= kWheelTouching;
  }
  void TearDown() override {
    crews().GameDone();
    HumanCarTest::TearDown();
  }
  C_ai_car_crews& crews() { return mission->car_crews; }
  // A group holding the first n members and the car.
  void Group(size_t n) {
    const int32_t id = mission->ai_groups.NewGroup();
    S_ai_group* g = mission->ai_groups.FindGroup(id);
    for (size_t i = 0; i < n; ++i) g->AddMember(members[i], 0);
    g->AddCar(car, 1.0f);
  }
  void Frame(uint32_t ms) {
    mission->time_ms += ms;
    crews().Update();
  }
  // The target drives off in a car of its own, far from the crew.
  C_car* DriveTargetAway() {
    C_car* away = &SeatedCar(S_vector(0, 0.2f, -40));
    target->SitInCar(away, 0);
    away->vehicle.motion.speed = 10.0f;
    return away;
  }
  const S_ai_car_crew* CarCrew() const {
    for (const S_ai_car_crew& c : mission->car_crews.crews)
      if (c.state == kCrewInCar) return &c;
    return nullptr;
  }

  C_enemy* target = nullptr;
  std::vector<C_enemy*> members;
  C_car* car = nullptr;
};

TEST_F(AiCarCrewsTest, EnemiesGatherByTargetAndKind) {
  crews().JoinCrew(members[0], target);
  const uint32_t check = crews().crews[0].next_check;
  EXPECT_EQ(check, mission->time_ms + 500);
  crews().JoinCrew(members[1], target);
  EXPECT_EQ(crews().crews[0].next_check, check + 1000) << "a joining member delays the check";
  crews().JoinCrew(members[1], target);
  EXPECT_EQ(crews().crews[0].members.size(), 2u);
  EXPECT_EQ(crews().crews[0].next_check, check + 1000) << "joining twice changes nothing";
  members[2]->state.kind = 4;
  crews().JoinCrew(members[2], target);
  EXPECT_EQ(crews().crews.size(), 2u) << "another kind gathers apart";
  crews().LeaveCrew(members[2], target);
  EXPECT_EQ(crews().crews.size(), 1u) << "a gathering crew goes with its last member";
}

// The target drives away: the crew takes the group's car with 2 seats; the
// leader (the first with a group that has cars) gets seat 0; the third
// member keeps gathering. The car is reserved.
TEST_F(AiCarCrewsTest, ACrewTakesTheGroupsCarWhenTheTargetDrivesAway) {
  Group(3);
  for (C_enemy* e : members) crews().JoinCrew(e, target);
  DriveTargetAway();
  Frame(3000);
  const S_ai_car_crew* crew = CarCrew();
  ASSERT_NE(crew, nullptr);
  EXPECT_EQ(crew->car, car);
  ASSERT_EQ(crew->members.size(), 2u) << "two usable seats";
  EXPECT_EQ(crew->members[0].member, members[0]);
  EXPECT_EQ(crew->leader, members[0]);
  EXPECT_EQ(car->traffic.crew_reference, kCrewCarReserved);
  ASSERT_EQ(crews().crews.size(), 2u);
  EXPECT_EQ(crews().crews[0].members.size(), 1u);
  EXPECT_EQ(crews().crews[0].members[0].member, members[2]);
}

// A member sitting in the crew's car at the seat of its index starts
// firing (step 8); one in another seat gets out first (step 6).
TEST_F(AiCarCrewsTest, SeatedMembersStartAtTheirSeatOrGetOut) {
  S_ai_car_crew crew;
  crew.car = car;
  crew.state = kCrewInCar;
  members[0]->SitInCar(car, 0);
  members[1]->SitInCar(car, 0 + 1);
  crew.AddMember(members[0]);
  crew.AddMember(members[2]);
  EXPECT_EQ(crew.members[0].step, 8);
  EXPECT_EQ(crew.members[1].step, 0) << "on foot";
  S_ai_car_crew other;
  other.car = car;
  other.AddMember(members[1]);
  EXPECT_EQ(other.members[0].step, 6) << "seat 1 is not the seat of index 0";
}

// Everybody aboard: the leader drives (step 7), the others fire (8), the car
// chases the target. When the chase gives up the drive is over: the car is
// marked used, everybody gets out, and once the crew is left the car's word
// drops back to 666 so that nobody takes it again.
TEST_F(AiCarCrewsTest, AFinishedDriveEmptiesTheCarAndLeavesItUsed) {
  DriveTargetAway();
  S_ai_car_crew crew;
  crew.car = car;
  crew.state = kCrewInCar;
  crew.target = target;
  crew.next_check = mission->time_ms;
  car->traffic.crew_reference = kCrewCarReserved;
  members[0]->SitInCar(car, 0);
  members[1]->SitInCar(car, 1);
  crew.AddMember(members[0]);
  crew.AddMember(members[1]);
  crew.ElectLeader();
  crews().crews.push_back(crew);
  Frame(1);
  const S_ai_car_crew& c = crews().crews[0];
  EXPECT_EQ(c.members[0].step, 7);
  EXPECT_EQ(c.members[1].step, 8);
  EXPECT_EQ(mission->chase.GetCarState(car), 0) << "the car chases the target";

  mission->chase.SetCarState(car, 2);
  Frame(kCrewCheckMs + 1);
  EXPECT_EQ(c.stuck_timer, kCrewDriveOver);
  EXPECT_EQ(car->traffic.crew_reference, kCrewCarFinished);
  EXPECT_EQ(mission->chase.GetCarState(car), 1) << "no entry";
  EXPECT_EQ(c.members[0].step, 6);
  EXPECT_EQ(c.members[1].step, 6);

  crews().LeaveCrew(members[0], nullptr);
  crews().LeaveCrew(members[1], nullptr);
  EXPECT_EQ(car->traffic.crew_reference, kCrewCarReserved) << "disbanded: 1332 - 666";
}

// A car standing still with everybody aboard gives up its chase after three
// checks: the timer climbs from 4000 to 10000.
TEST_F(AiCarCrewsTest, ACarThatStandsStillGivesUpItsChase) {
  DriveTargetAway();
  S_ai_car_crew crew;
  crew.car = car;
  crew.state = kCrewInCar;
  crew.target = target;
  crew.stuck_timer = 4000;
  members[0]->SitInCar(car, 0);
  crew.AddMember(members[0]);
  crew.ElectLeader();
  crews().crews.push_back(crew);
  const S_ai_car_crew& c = crews().crews[0];
  for (uint32_t expected : {6000u, 8000u}) {
    Frame(kCrewCheckMs + 1);
    EXPECT_EQ(c.stuck_timer, expected);
  }
  Frame(kCrewCheckMs + 1);
  EXPECT_EQ(c.stuck_timer, kCrewDriveOver);
}

// The target leaves the mission: its car crew disbands, the members lose
// their actions, and no crew gathers for it again.
TEST_F(AiCarCrewsTest, ACrewWhoseTargetIsForgottenDisbandsForGood) {
  S_ai_car_crew crew;
  crew.car = car;
  crew.state = kCrewInCar;
  crew.target = target;
  car->traffic.crew_reference = kCrewCarReserved;
  crew.AddMember(members[0]);
  crew.AddMember(members[1]);
  crew.ElectLeader();
  crews().crews.push_back(crew);
  crews().JoinCrew(members[2], target);
  members[0]->actions.PushMain(members[0]->actions.NewWaitAction(0, 0, 0));
  crews().ForgetActor(target);
  EXPECT_TRUE(crews().crews.empty());
  EXPECT_TRUE(members[0]->actions.Empty());
  EXPECT_EQ(car->traffic.crew_reference, 0u);
  int32_t index = 0;
  EXPECT_EQ(crews().FindCrewMember(members[0], nullptr, &index), nullptr);
}

// Between checks each member takes its step as the fight order: the seated
// passenger fires at the target, the one at the wheel holds still.
TEST_F(AiCarCrewsTest, MembersActOnTheirSteps) {
  DriveTargetAway();
  S_ai_car_crew crew;
  crew.car = car;
  crew.state = kCrewInCar;
  crew.target = target;
  crew.next_check = mission->time_ms + 100000;
  members[0]->SitInCar(car, 0);
  members[1]->SitInCar(car, 1);
  crew.AddMember(members[0]);
  crew.AddMember(members[1]);
  crew.members[0].step = 7;
  crew.ElectLeader();
  crews().crews.push_back(crew);
  for (C_enemy* e : {members[0], members[1]}) {
    e->state.fight_target = target;
    e->state.crew_key = target;
  }
  Frame(16);
  // The crew leaves each member a fight preset: sub-state 8 with its step;
  // the state machine takes it up as the member fights.
  for (C_enemy* e : {members[0], members[1]}) {
    int32_t sub = 0;
    uint32_t argument = 0;
    ASSERT_TRUE(e->GetStatePreset(kEnemyFight, &sub, &argument));
    EXPECT_EQ(sub, 8);
    e->SetState(kEnemyFight, sub, 0, S_enemy_state_argument{std::bit_cast<float>(argument), nullptr});
  }
  EXPECT_EQ(members[1]->state.argument.value, 8.0f);
  members[1]->TickFight(16);
  const S_ai_action* fire = members[1]->actions.CurrentBase();
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->type, kActionFire);
  EXPECT_EQ(fire->Params<S_fire_params>()->actor, target);
  members[0]->TickFight(16);
  EXPECT_TRUE(members[0]->actions.Empty()) << "the driver only holds still";
}

}  // namespace
