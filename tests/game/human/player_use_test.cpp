// The player's use: the pickup screen's answers (scripted here), use codes
// on cars, the break-in, the use in a car and a passenger's weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/framework/car_index.h"
#include "game/framework/table_writer.h"
#include "game/human/input_mode.h"
#include "game/objects/pumper.h"
#include "game/presentation/controls.h"
#include "game/ui/hud.h"
#include "game/ui/screens/inventory_screen.h"
#include "game/world/mission.h"
#include "platform/y3d_sound.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/support/combat_twin.h"

namespace {

// The answers the pickup screen gives, one per run, and what it was offered.
std::vector<int32_t> g_use_test_answers;
size_t g_use_test_offered = 0;

int32_t UseTestChooser(C_player&, S_pickup_request& request) {
  g_use_test_offered = request.entries ? request.entries->size() : 0;
  if (g_use_test_answers.empty()) return kPickupNothing;
  const int32_t answer = g_use_test_answers.front();
  g_use_test_answers.erase(g_use_test_answers.begin());
  return answer;
}

class PlayerUseTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    WriteCarTracks();
    car = &SeatedCar(S_vector(0, 0.2f, 0));
    player = Person<C_player>(S_vector(-3, 0, 0));
    mission->player = player;
    saved_chooser_ = g_pickup_chooser;
    g_pickup_chooser = UseTestChooser;
  }
  void TearDown() override {
    mission->combat = &mission->live_combat;
    g_pickup_chooser = saved_chooser_;
    g_use_test_answers.clear();
    mission->player = nullptr;
    g_input_mode = 0;
    HumanCarTest::TearDown();
  }
  // A use entry of the seat's get-in area with the code.
  S_use_payload SeatEntry(int32_t seat, uint32_t code) {
    S_use_payload e;
    e.words[0] = 1;
    e.words[1] = code;
    e.area = &car->seating.seats[static_cast<size_t>(seat)].get_in_area;
    return e;
  }
  void Choose(const std::vector<S_use_payload>& entries, int32_t answer) {
    S_pickup_request request;
    request.entries = &entries;
    player->ApplyPickupResult(answer, entries, request);
  }
  C_car* car = nullptr;
  C_player* player = nullptr;

private:
  int32_t (*saved_chooser_)(C_player&, S_pickup_request&) = nullptr;
};

TEST_F(PlayerUseTest, TheUseOffersTheAreasAheadAndCarriesOutTheChosenEntry) {
  // Stand so that the probe (0.8 m ahead, 0.9 m up) meets seat 0's area.
  const S_vector area = car->seating.seats[0].get_in_area.WorldPos();
  SetFramePos(player->GetFrame(), area - S_vector(0.8f, 0.9f, 0.0f));
  player->GetFrame()->SetDir(S_vector(1, 0, 0), 0.0f);
  player->GetFrame()->Update();
  g_use_test_answers = {kPickupChosen + 0};
  player->UseNearby();
  EXPECT_GE(g_use_test_offered, 1u);
  EXPECT_EQ(player->car.transfer, 1) << "entered through the seat's door";
  EXPECT_EQ(player->car.pending_vehicle, car);
}

TEST_F(PlayerUseTest, AChoiceOutsideTheEntriesGivenDoesNothing) {
  const std::vector<S_use_payload> entries = {SeatEntry(0, 2003)};
  for (int32_t answer : {kPickupChosen + 1, kPickupChosen + 100, kPickupNothing})
    Choose(entries, answer);
  EXPECT_EQ(player->car.transfer, 0);
  EXPECT_EQ(player->car.pending_vehicle, nullptr);
}

TEST_F(PlayerUseTest, ALockedCarIsBrokenIntoOnlyThroughItsFreeSeatCodes) {
  car->riders.locked = 1;
  mission->flags |= 0x20;  // steal anything
  C_police_manager& police = *mission->GetPoliceManager();
  police.active = 1;
  police.AddSuspect(player);
  Choose({SeatEntry(0, 2004)}, kPickupChosen);
  EXPECT_EQ(player->move.move_state, kMoveStanding);
  EXPECT_EQ(player->car.transfer, 0);
  fixtures::CombatTwin twin;
  mission->combat = &twin;
  Choose({SeatEntry(0, 2003), SeatEntry(1, 2004)}, kPickupChosen);
  EXPECT_EQ(player->move.move_state, kMoveUseAction);
  // The break-in's noise loops a metre above the player, going along.
  ASSERT_FALSE(mission->one_shot_sounds.empty());
  const S_one_shot_sound& noise = mission->one_shot_sounds.back();
  EXPECT_EQ(noise.id, player->move.voice_sound);
  EXPECT_EQ(twin.sounds.back(), 134);
  EXPECT_EQ(noise.sound->GetParent(), player->GetFrame());
  EXPECT_FLOAT_EQ(noise.sound->GetPos().y, 1.0f);
  EXPECT_EQ(noise.sound->loop, 1);
  EXPECT_EQ(player->move.use_object, car);
  EXPECT_EQ(player->move.timed_move_ms, 15000) << "a model the car table does not list";
  EXPECT_EQ(player->move.use_total, 15000);
  EXPECT_EQ(player->use.use_key_wait, 1);
  EXPECT_NE(g_input_mode & 0x1000u, 0u);
  EXPECT_EQ(player->anim.req_anim_state & 0x1FF, 245);
  // The police see the player armed (the mark holds while the break-in runs).
  ASSERT_NE(police.FindSuspect(player), nullptr);
  EXPECT_NE(police.GetSuspectState(player) & kOffenceArmed, 0u);
  EXPECT_EQ(police.FindSuspect(player)->armed_time, 0);
  // The break-in runs its time, its progress on the HUD; the car is open
  // after it, with sound 135 a metre above the player going along, and the
  // mark gone.
  for (int i = 0; i < 375; ++i) player->UpdateLate(20);
  EXPECT_NEAR(g_hud.status.action_progress, 0.5f, 0.01f);
  for (int i = 0; i < 760 && player->move.move_state == kMoveUseAction; ++i) player->UpdateLate(20);
  mission->combat = &mission->live_combat;
  EXPECT_EQ(player->move.move_state, kMoveStanding);
  EXPECT_EQ(car->riders.locked, 0);
  EXPECT_EQ(std::count(twin.sounds.begin(), twin.sounds.end(), 135), 1);
  ASSERT_FALSE(mission->one_shot_sounds.empty());
  Y3D_sound* done = mission->one_shot_sounds.back().sound;
  EXPECT_EQ(done->GetParent(), player->GetFrame());
  EXPECT_FLOAT_EQ(done->GetPos().y, 1.0f);
  mission->ClearOneShotSounds();
  EXPECT_EQ(player->move.use_object, nullptr);
  EXPECT_EQ(police.GetSuspectState(player) & kOffenceArmed, 0u);
  police.Reset();
}

// The car table's break-in time of the model, kept within 2 to 30 s; a model
// the table does not list takes 15 s.
TEST_F(PlayerUseTest, TheBreakInTimeIsTheCarTablesClampedTo2To30S) {
  std::vector<uint8_t> rows;
  for (const auto& [name, ms] : {std::pair{"x", 0u},
                                 {"QUICK", 1000u},
                                 {"SHORT", 2000u},
                                 {"LONG", 30000u},
                                 {"SAFE", 45000u}}) {
    S_car_record r{};
    std::snprintf(r.name, sizeof(r.name), "%s", name);
    r.take_time = ms;
    const std::vector<uint8_t> bytes = CarRecordBytes(r);
    rows.insert(rows.end(), bytes.begin(), bytes.end());
  }
  g_game_tables.ParseCarIndex(rows);
  car->riders.locked = 1;
  mission->flags |= 0x20;
  struct Case {
    const char* model;
    int32_t ms;
  };
  const Case cases[] = {
      {"QUICK", 2000}, {"SHORT", 2000}, {"LONG", 30000}, {"SAFE", 30000}, {"OTHER", 15000}};
  for (const Case& c : cases) {
    car->name = c.model;
    player->move.move_state = kMoveStanding;
    Choose({SeatEntry(0, 2003)}, kPickupChosen);
    EXPECT_EQ(player->move.move_state, kMoveUseAction) << c.model;
    EXPECT_EQ(player->move.timed_move_ms, c.ms) << c.model;
    EXPECT_EQ(player->move.use_total, c.ms) << c.model;
  }
}

// Letting both use keys (actions 10 and 11) go after the first 750 ms of a
// break-in abandons it and the car stays locked; let go sooner, or with a key
// still held, it runs on.
TEST_F(PlayerUseTest, ABreakInLetGoAfterItsFirst750MsIsAbandoned) {
  car->riders.locked = 1;
  mission->flags |= 0x20;
  struct Case {
    int32_t ran_ms, held_key;  // held_key -1: none
    bool abandoned;
  };
  const Case cases[] = {{750, -1, false}, {751, 10, false}, {751, 11, false}, {751, -1, true}};
  for (const Case& c : cases) {
    player->move.move_state = kMoveStanding;
    Choose({SeatEntry(0, 2003)}, kPickupChosen);
    ASSERT_EQ(player->move.move_state, kMoveUseAction);
    player->move.timed_move_ms = player->move.use_total - c.ran_ms;
    float held[kActionCount] = {};
    if (c.held_key >= 0) held[c.held_key] = 1.0f;
    player->CheckBreakInRelease(held);
    const std::string at = std::to_string(c.ran_ms) + "/" + std::to_string(c.held_key);
    EXPECT_EQ(player->move.move_state != kMoveUseAction, c.abandoned) << at;
    EXPECT_EQ(player->move.use_object == nullptr, c.abandoned) << at;
    EXPECT_EQ((g_input_mode & 0x1000u) == 0, c.abandoned) << at;
    EXPECT_EQ(car->riders.locked, 1) << at;
  }
}

// The driver of a police or gang car of the traffic is not pulled out, even
// where stealing is allowed; out of the traffic, or of a plain traffic car,
// the player goes for him.
TEST_F(PlayerUseTest, TheDriversOfTrafficPoliceAndGangCarsStayInside) {
  C_human* driver = Person(S_vector(5, 0, 5));
  driver->SitInCar(car, 0);
  mission->flags |= 0x20;
  struct Case {
    uint8_t traffic, police, gang;
    bool refused;
  };
  const Case cases[] = {{1, 1, 0, true}, {1, 0, 1, true}, {0, 1, 1, false}, {1, 0, 0, false}};
  for (const Case& c : cases) {
    car->traffic.traffic_car = c.traffic;
    car->police_model = c.police;
    car->traffic.gang_crew = c.gang;
    player->anim.req_anim_state = 0;
    Choose({SeatEntry(0, 2009)}, kPickupChosen);
    const int32_t pose = player->anim.req_anim_state & 0x1FF;
    EXPECT_EQ(pose != 306 && pose != 307, c.refused)
        << int{c.traffic} << int{c.police} << int{c.gang};
    EXPECT_EQ(driver->car.vehicle, car) << "a plain person is not thrown out";
  }
}

TEST_F(PlayerUseTest, TheFirstItemTakenChoosesThePickupSound) {
  EXPECT_EQ(PickupSoundOf({7, 2, 20}), 238);
  EXPECT_EQ(PickupSoundOf({3, 7}), 239);
  EXPECT_EQ(PickupSoundOf({15}), 239);
  EXPECT_EQ(PickupSoundOf({}), -1);
}

TEST_F(PlayerUseTest, InACarTheFirstUseStopsTheEngineAndTheNextLeaves) {
  car->vehicle.SetFuel(20.0f);
  player->SitInCar(car, 0);
  car->vehicle.SetEngineOn(true, true);
  car->vehicle.motion.speed = 0.6f;
  player->UseInCar();
  EXPECT_EQ(car->vehicle.sounds.engine_running, 1) << "moving: nothing";
  car->vehicle.motion.speed = 0.0f;
  player->UseInCar();
  EXPECT_EQ(car->vehicle.sounds.engine_running, 0);
  EXPECT_EQ(player->car.vehicle, car);
  player->UseInCar();
  EXPECT_EQ(player->car.vehicle, nullptr);
  EXPECT_EQ(player->car.transfer, 2);
}

// A standing car at an attendant: he may refuse (the use ends), or offer to
// leave the car or to serve it; the listed attendants are asked last first.
TEST_F(PlayerUseTest, AtAnAttendantTheUseLeavesTheCarOrHasItServed) {
  player->SitInCar(car, 0);
  C_pumper idle, attendant;
  // The idle one's pump is far away; the other's marker stands 5 m ahead of
  // the car: near enough to be asked, too far to be served.
  Y3D_frame* far_pump = AddFrame(Y3DFRAME_DUMMY, "_pumpa1");
  SetFramePos(far_pump, S_vector(40, 0, 0));
  far_pump->Update();
  Y3D_frame* pump = AddFrame(Y3DFRAME_DUMMY, "_pumpa0");
  SetFramePos(pump, car->GetFrame()->GetWorldPos() + S_vector(0, 0, 5));
  pump->Update();
  idle.marker = far_pump;
  attendant.marker = pump;
  mission->registered_actors.push_back(&attendant);
  mission->registered_actors.push_back(&idle);
  C_police_manager& police = *mission->GetPoliceManager();
  g_use_test_offered = 0;
  player->UseInCar();
  EXPECT_EQ(player->car.vehicle, car) << "refused: the use ends";
  EXPECT_EQ(g_use_test_offered, 0u);
  SetFramePos(pump, car->GetFrame()->GetWorldPos());
  pump->Update();
  g_use_test_answers = {kPickupChosen + 1, kPickupNothing};
  // A driver pulled out of his car waits for the police to take him away.
  C_enemy pulled_out;
  pulled_out.body.disposable = 1;
  police.AddDisposableActor(&pulled_out);
  player->UseInCar();
  EXPECT_EQ(g_use_test_offered, 2u);
  EXPECT_EQ(attendant.state, kPumperGreets);
  EXPECT_EQ(attendant.served_car, car);
  EXPECT_TRUE(police.disposable.empty()) << "the pulled-out driver is taken away first";
  EXPECT_EQ(std::erase(mission->removal_queue, &pulled_out), 1u);
  attendant.GameDone();
  EXPECT_EQ(player->controls_locked, 0) << "the scene's end lets him go";
  player->UseInCar();
  EXPECT_EQ(player->car.vehicle, car) << "nothing chosen";
  player->drive.horn_on = 1;
  car->vehicle.sounds.horn_on = 1;
  g_use_test_answers = {kPickupChosen};
  player->UseInCar();
  EXPECT_EQ(player->car.vehicle, nullptr);
  EXPECT_EQ(player->drive.horn_on, 0);
  EXPECT_EQ(car->vehicle.sounds.horn_on, 0);
  EXPECT_EQ(attendant.served_car, nullptr);
  mission->registered_actors.clear();
}

// A passenger's use: the trip he leads, driven by the AI, pauses for 7 s;
// used again it stops; a taxi passenger's area makes him talk.
TEST_F(PlayerUseTest, APassengersUseStopsTheTripAndATaxiPassengerTalks) {
  player->SitInCar(car, 1);
  car->vehicle.motion.speed = 5.0f;
  C_ai_car_trips& trips = mission->car_trips;
  trips.trips.resize(2);
  trips.trips[0].state = kTripDriving;
  trips.trips[0].driver = player;
  trips.trips[1].state = kTripDriving;
  player->UseInCar();
  EXPECT_EQ(trips.trips[0].state, kTripPaused);
  EXPECT_EQ(trips.trips[0].pause_end, mission->GetTime() + 7000);
  EXPECT_EQ(trips.trips[1].state, kTripDriving) << "not his trip";
  EXPECT_EQ(player->car.vehicle, car) << "moving: he stays";
  player->UseInCar();
  EXPECT_EQ(trips.trips[0].state, kTripDriverOnFoot);
  EXPECT_EQ(trips.trips[0].pause_end, 0u);
  trips.trips.clear();

  const int32_t lines = g_taxi_passenger_lines;
  Choose({SeatEntry(0, 2014)}, kPickupChosen);
  EXPECT_EQ(g_taxi_passenger_lines, lines + 1);
}

TEST_F(PlayerUseTest, APassengerRaisesARifleOfClassTwoButNotOfClassThree) {
  player->SitInCar(car, 1);
  float held[60] = {}, pressed[60] = {};
  held[12] = 1.0f;
  player->weapon.weapon_kind = 2;
  player->HandleInputPassenger(20, held, pressed);
  EXPECT_EQ(player->weapon.weapon_ready, 1);
  EXPECT_EQ(player->use.look_around, 1);
  player->weapon.weapon_ready = 0;
  player->use.look_around = 0;
  player->weapon.weapon_kind = 3;
  player->HandleInputPassenger(20, held, pressed);
  EXPECT_EQ(player->weapon.weapon_ready, 0);
  EXPECT_EQ(player->use.look_around, 0);
}

}  // namespace
