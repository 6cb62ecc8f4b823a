// The police manager on the vehicles' yard: the player as its suspect, a car
// he sits in, a police unit that follows him, and a junction with lights
// built by the test. The cases check what the player sees: the pursuit state
// the script reads, the police symbol and escape bar on the HUD, the units
// called.
#include <gtest/gtest.h>

#include <memory>

#include "game/ai/hunt_manager.h"
#include "game/city/police_manager.h"
#include "game/navigation/collision_world.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "tests/game/city/road_fixture.h"
#include "tests/game/human/human_car_fixture.h"

namespace {

class PoliceTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    car = &SeatedCar(S_vector(0, 0.2f, -30));
    player = Person<C_player>(S_vector(-3, 0, 0));
    mission->player = player;
    mission->ticks = kPoliceFirstFrames;
    police().Reset();
    police().SetActive(true, 4321, false);
  }
  void TearDown() override {
    police().Reset();
    mission->player = nullptr;
    mission->hunts.fail_countdown = kHuntNoCountdown;
    g_game->GetRoadGraph()->Clear();
    g_hud.HideElements(kHudPoliceSymbol | kHudPoliceBar);
    g_hud.FadeScreen(false, 0, 0);
    HumanCarTest::TearDown();
  }
  C_police_manager& police() { return *mission->GetPoliceManager(); }
  S_police_suspect& suspect() { return *police().FindSuspect(player); }
  // One frame in which the offence and pursuit pass runs.
  void Pass() {
    police().timer_a.accumulated = kPolicePassMs;
    police().Tick(1);
  }
  // A police unit after the player.
  void Follow() { police().AddPursuer(player, &unit); }

  C_car* car = nullptr;
  C_player* player = nullptr;
  C_actor unit;
};

// A suspect's car hitting people, cars and other things: the offence level
// the crash gives at once, the crash bit and the two crash timers.
TEST_F(PoliceTest, ACarCrashIsClassifiedByWhatWasHitAndHowFast) {
  C_actor pedestrian, other_car, post;
  pedestrian.type = kActorCrowd;
  other_car.type = kActorCar;
  post.type = kActorPlain;
  struct Case {
    C_actor* hit;  // null: the static world
    int32_t witnesses;
    float speed;
    uint16_t level, bit;
    int32_t peak, time;
  };
  const Case cases[] = {
      {&pedestrian, 6, 9.0f, 3, kOffenceCrashHuman, 2000, 4000},
      {&pedestrian, 5, 9.0f, 2, kOffenceCrashHuman, 2000, 4000},
      {&pedestrian, 0, 5.0f, 1, kOffenceCrashHuman, 2000, 4000},
      {&pedestrian, 6, 2.8f, 0, 0, 0, 0},
      {nullptr, 0, 12.7f, 0, kOffenceCrashObject, 12, 24},
      {&other_car, 0, 14.0f, 2, kOffenceCrashCar, 1000, 2000},
      {&other_car, 0, 10.0f, 1, kOffenceCrashCar, 1000, 2000},
      {&other_car, 0, 4.2f, 0, 0, 0, 0},
      {&post, 0, 20.0f, 2, kOffenceCrashObject, 500, 1000},
      {&post, 0, 8.3f, 0, 0, 0, 0},
  };
  police().SetSuspectCar(player, car);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " m/s, " << c.witnesses << " witnesses");
    police().StopPursuit(player, false);
    suspect().witnesses = c.witnesses;
    S_coll_volume volume;
    volume.shape = kVolumeOrientedBox;
    volume.owner = c.hit;
    police().ReportCarCrash(car, c.hit ? &volume : nullptr, c.speed);
    EXPECT_EQ(suspect().level, c.level);
    EXPECT_EQ(suspect().flags & kOffenceCrashBits, c.bit);
    EXPECT_EQ(suspect().crash_flags, c.bit);
    EXPECT_EQ(suspect().crash_peak, c.peak);
    EXPECT_EQ(suspect().crash_time, c.time);
    if (c.level) EXPECT_EQ(suspect().reason, kReasonCrash);
  }
  // The timers' caps, and no crash at all in a mission's first frames or
  // for a car that is nobody's.
  for (int i = 0; i < 3; ++i) police().ReportCarCrash(car, nullptr, 5000.0f);
  EXPECT_EQ(suspect().crash_peak, 4000);
  EXPECT_EQ(suspect().crash_time, 20000);
  police().StopPursuit(player, false);
  C_car& stranger = SeatedCar(S_vector(10, 0.2f, 0));
  police().ReportCarCrash(&stranger, nullptr, 30.0f);
  EXPECT_EQ(suspect().crash_time, 0);
  mission->ticks = kPoliceFirstFrames - 1;
  police().ReportCarCrash(car, nullptr, 30.0f);
  EXPECT_EQ(suspect().crash_time, 0);
}

// Shots add 5000 ms each up to 60000; the pass counts its timers down by its
// own period even after a long frame, and only once in that frame.
TEST_F(PoliceTest, ShotsAreRememberedForTheirTimeAndThePassCountsInItsOwnSteps) {
  police().ReportShooting(player);
  police().ReportShooting(player);
  EXPECT_EQ(police().GetSuspectFireTime(player), 10000u);
  EXPECT_EQ(suspect().level, 3);
  EXPECT_EQ(suspect().reason, kReasonShooting);
  police().Tick(5000);
  EXPECT_EQ(police().GetSuspectFireTime(player), 10000u - kPolicePassMs);
  EXPECT_NE(police().GetSuspectState(player) & kOffenceFired, 0u);
  for (int i = 0; i < 12; ++i) police().ReportShooting(player);
  EXPECT_EQ(police().GetSuspectFireTime(player), 60000u);
  // A police car rammed brings the next pass forward to the next frame.
  police().timer_a.accumulated = 0;
  police().ReportPoliceCarRammed(player, car, 12.0f);
  police().Tick(1);
  EXPECT_EQ(police().GetSuspectFireTime(player), 60000u - kPolicePassMs);
  EXPECT_TRUE(suspect().rammed_heavy);
}

// Shooting with nobody after the player: the police are called at once, and
// without a unit the pursuit lapses; with a unit it holds at state 3 and
// the HUD shows the symbol.
TEST_F(PoliceTest, ACrimeRaisesThePursuitAndCallsThePolice) {
  debug_log::Clear();
  police().ReportShooting(player);
  Pass();
  EXPECT_EQ(police().dispatches, 1);
  bool logged = false;
  for (const std::string& line : debug_log::Lines())
    logged |= line.find("units sent after a suspect") != std::string::npos &&
              line.find("state 3") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(police().GetSuspectPursuitState(player), 0) << "no unit came";
  EXPECT_FALSE(g_hud.IsShown(kHudPoliceSymbol));

  Follow();
  police().ReportShooting(player);
  Pass();
  EXPECT_EQ(police().GetSuspectPursuitState(player), 3);
  EXPECT_TRUE(police().IsPlayerWanted());
  EXPECT_TRUE(g_hud.IsShown(kHudPoliceSymbol));
  EXPECT_EQ(g_hud.police.symbol, 3);
  // Not seen by any hunt in the last 2 s: the symbol is faint.
  EXPECT_EQ(g_hud.police.colour >> 24, static_cast<uint32_t>(0.4f * 255.0f));
  EXPECT_EQ(suspect().level, 0) << "each pass ends with the level cleared";
  // A hunt on him that does not know his vehicle: the police lost him.
  auto hunt = std::make_unique<S_hunt>();
  hunt->target = player;
  mission->hunts.hunts.push_back(std::move(hunt));
  Pass();
  mission->hunts.hunts.clear();
  EXPECT_EQ(g_hud.police.symbol, 4);
  EXPECT_TRUE(police().IsSuspectIncognito(player));
  EXPECT_FALSE(police().IsPlayerWanted());
}

// The offence level of a pass for the player followed by one unit: speeding
// (not in a police car), a gun in hand on foot or ready in a car, the script's
// force, a car rammed, and a repeat offender's level 1 counted as 2.
TEST_F(PoliceTest, ThePassTurnsOffencesIntoThePursuitState) {
  struct Case {
    const char* what;
    float speed;  // of his car; < 0 on foot
    uint8_t police_car;
    int32_t seat;
    uint16_t item;
    uint8_t ready;
    int32_t ended;
    int32_t pursuit;
  };
  const Case cases[] = {
      {"slow", 10.0f, 0, 0, 0, 0, 0, 0},
      {"speeding", 20.0f, 0, 0, 0, 0, 0, 1},
      {"speeding hard", 30.0f, 0, 0, 0, 0, 0, 2},
      {"speeding in a police car", 20.0f, 1, 0, 0, 0, 0, 0},
      {"repeat offender", 20.0f, 0, 0, 0, 0, 3, 2},
      {"gun on foot", -1.0f, 0, 0, 12, 0, 0, 2},
      {"stick on foot", -1.0f, 0, 0, 3, 0, 0, 0},
      {"pistol ready, driving", 10.0f, 0, 0, 6, 1, 0, 2},
      {"rifle ready, driving", 10.0f, 0, 0, 12, 1, 0, 0},
      {"rifle ready, passenger", 10.0f, 0, 1, 12, 1, 0, 2},
      {"pistol held down, driving", 10.0f, 0, 0, 6, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.speed >= 0.0f) player->SitInCar(car, c.seat);
    car->vehicle.motion.speed = c.speed;
    car->police_model = c.police_car;
    player->inventory.hand.item = c.item;
    player->weapon.weapon_ready = c.ready;
    police().StopPursuit(player, false);
    suspect().ended_pursuits = c.ended;
    Follow();
    Pass();
    EXPECT_EQ(police().GetSuspectPursuitState(player), c.pursuit);
    if (player->car.vehicle) player->LeaveCarAt(scene->GetPrimarySector());
  }
  // The script's force holds the pursuit at 2, and the symbol at least there.
  police().StopPursuit(player, false);
  police().ForceArrest(player, true, false);
  Pass();
  EXPECT_EQ(police().GetSuspectPursuitState(player), 2);
  EXPECT_EQ(police().GetSuspectState(player) & kOffenceForced, kOffenceForced);
}

// The arrest arms the escape countdown: 40 s at pursuit state 2 once the
// last unit is gone; the escape bar shows it, support comes once, and the
// pursuit ends at the first pass below 0, counted only for a suspect who is
// not the player.
TEST_F(PoliceTest, AnArrestArmsTheEscapeCountdownThatEndsThePursuit) {
  C_player* other = Person<C_player>(S_vector(5, 0, 0));
  police().AddSuspect(other);
  for (C_human* h : {static_cast<C_human*>(player), static_cast<C_human*>(other)}) {
    SCOPED_TRACE(h == player ? "player" : "other");
    C_actor u;
    police().AddPursuer(h, &u);
    police().ReportAssault(h);
    Pass();
    ASSERT_EQ(police().GetSuspectPursuitState(h), 2);
    police().StartArrest(h);
    Pass();
    S_police_suspect& s = *police().FindSuspect(h);
    EXPECT_EQ(s.escape_countdown, 40000);
    if (h == player) {
      EXPECT_TRUE(g_hud.IsShown(kHudPoliceBar));
      EXPECT_EQ(g_hud.police.symbol, 2);
      EXPECT_EQ(police().support_calls, 1) << "symbol 5 calls support once";
    }
    u.dead = 1;
    police().ReportShooting(h);  // raises the state, not the countdown
    int passes = 0;
    while (police().GetSuspectPursuitState(h) > 0 && passes < 500) {
      Pass();
      ++passes;
      if (passes == 1) EXPECT_LE(s.fire_time, 2000);
      if (passes == 60 && h == player)
        EXPECT_NEAR(g_hud.police.progress, (40000 - 60 * 330 - 1) / 39670.0f, 1e-4f);
    }
    EXPECT_EQ(passes, 40000 / 330 + 1);
    EXPECT_EQ(police().GetEndedPursuitCount(h), h == player ? 0 : 1);
    EXPECT_FALSE(police().IsEscapeCountdownArmed(h));
  }
  Pass();
  EXPECT_FALSE(g_hud.IsShown(kHudPoliceBar));
}

// A mission's first frames wipe what the police saw but the script's marks;
// the mission's suspension bit and a switched-off manager stop the pass; the
// failure screen's fade still starts while off.
TEST_F(PoliceTest, FirstFramesSuspensionAndTheFailureScreen) {
  suspect().flags = 0xFFFF;
  suspect().crash_time = 500;
  mission->ticks = 3;
  police().Tick(1);
  EXPECT_EQ(suspect().flags, kOffencePoliceAttacked | kOffenceForced);
  EXPECT_EQ(suspect().crash_time, 0);

  mission->ticks = kPoliceFirstFrames;
  police().ReportShooting(player);
  mission->flags |= kMissionPoliceSuspended;
  Pass();
  EXPECT_EQ(police().dispatches, 0);
  mission->flags &= ~kMissionPoliceSuspended;

  // Switching on again keeps the first text; off, only the failure step runs.
  police().SetActive(true, 99, true);
  EXPECT_EQ(police().failure_text_id, 4321);
  police().SetActive(false, 0, false);
  mission->hunts.fail_countdown = 0;
  Pass();
  EXPECT_EQ(police().dispatches, 0);
  EXPECT_TRUE(g_hud.IsFadeRunning()) << "the fade before the mission-failed screen";
}

// The red-light check on a road built by the test: a lit junction J at the
// origin, its approach from the south along z, the stop line 1.5 m past the
// nearest road point towards J.
TEST_F(PoliceTest, DrivingThroughARedLightIsAnOffence) {
  traffic_test::RoadBuilder b;
  const uint16_t s = b.Node(0, -48), j = b.Node(0, 0), dark = b.Node(60, 0);
  b.Chain(s, j, {{0, -40}, {0, -30}, {0, -20}, {0, -10}});
  b.Chain(j, dark, {{0.0f, 0.0f}, {30, 0}});  // a point lying on J itself
  b.g.nodes[j].extra_12 = 1.0f;
  b.Finish();
  *g_game->GetRoadGraph() = b.g;
  police().SetSuspectCar(player, car);
  struct Case {
    const char* what;
    float from_z, to_z, x;
    float vz;
    int32_t phase;
    bool offence;
  };
  const Case cases[] = {
      {"red, across the line", -9.0f, -8.0f, 0.0f, 10.0f, 0, true},
      {"red, short of the line", -12.0f, -11.0f, 0.0f, 10.0f, 4, false},
      {"green, across the line", -9.0f, -8.0f, 0.0f, 10.0f, 5, false},
      {"amber, across the line", -9.0f, -8.0f, 0.0f, 10.0f, 9, false},
      {"red, standing on the line", -8.5f, -8.5f, 0.0f, 0.0f, 0, false},
      {"at a point lying on the junction", 0.8f, 0.5f, 0.3f, -10.0f, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    police().StopPursuit(player, false);
    mission->light_phase_b = c.phase;
    mission->light_phase_a = 5;
    suspect().last_x = c.x;
    suspect().last_z = c.from_z;
    SetFramePos(car->GetFrame(), S_vector(c.x, 0.2f, c.to_z));
    car->GetFrame()->Update();
    car->vehicle.motion.velocity = S_vector(0, 0, c.vz);
    police().timer_c.accumulated = kPoliceRedLightMs;
    police().Tick(1);
    EXPECT_EQ((police().GetSuspectState(player) & kOffenceRedLight) != 0, c.offence);
    EXPECT_EQ(suspect().level, c.offence ? 1 : 0);
    EXPECT_FLOAT_EQ(suspect().last_z, c.to_z) << "the position is kept for the next check";
  }
}

// An actor leaving the mission leaves no pointer in the police's records:
// a suspect's record goes, a unit and a car are dropped from the others.
TEST_F(PoliceTest, AnActorLeavingTheMissionLeavesNoPointerBehind) {
  C_player* other = Person<C_player>(S_vector(5, 0, 0));
  police().AddSuspect(other);
  police().SetSuspectCar(player, car);
  Follow();
  suspect().known_car = suspect().rammed_car = car;
  mission->ForgetActor(&unit, false);
  mission->ForgetActor(car, false);
  mission->ForgetActor(other, false);
  EXPECT_EQ(police().FindSuspect(other), nullptr);
  EXPECT_EQ(police().suspects.size(), 1u);
  EXPECT_TRUE(suspect().pursuers.empty());
  EXPECT_EQ(suspect().car, nullptr);
  EXPECT_EQ(suspect().known_car, nullptr);
  EXPECT_EQ(suspect().rammed_car, nullptr);
}

}  // namespace
