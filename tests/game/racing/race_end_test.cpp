// The end of a race on the shell's doubles: what each mode does, what the
// result screens' codes ask of the next run, the championship's progress and
// bonus car, and the podium scene that only places 1 to 3 get.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/human/player.h"
#include "game/racing/race_end.h"
#include "game/racing/race_manager.h"
#include "game/racing/race_replay.h"
#include "game/framework/resource_cache.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/plain_files.h"
#include "platform/y3d_writer.h"
#include "tests/game/racing/race_fixture.h"
#include "tests/game/racing/race_shell_fixture.h"
#include "tests/support/car_model.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"

namespace {

// Index of the third record that SetUp puts into the car table, the one that carries
// kBonusUnlockBit. The two constants and that list have to change together.
constexpr uint32_t kBonusCar = 2;
constexpr uint32_t kBonusUnlockBit = 0x10;

// Runs the end of a race against recorded doubles. Each test puts the manager into a finished
// state, queues the codes the result screens will return in shell_.menu_answers, calls
// RaceFinished or the whole RunRaceLoop, and then reads the manager's fields and the calls noted
// in shell_.log.
class RaceEndTest : public RaceShellTest {
public:
  // The circuits, championships and car index must be in place before NewRace, because the manager
  // it builds works on them.
  void SetUp() override {
    RaceShellTest::SetUp();
    WriteCircuits({"race01", "race02"}, 2);
    // Two rounds with a bonus car, then a championship of one round.
    ByteWriter ch;
    // One record of 46 words for each championship. Word 4 is the bonus car and word 5 the number
    // of rounds, so the first record gets car 2 and two rounds, the second no bonus car and one
    // round.
    for (int n = 0; n < 2; ++n) {
      uint32_t w[46] = {};
      w[1] = 2;
      w[2] = 2;
      w[3] = 1;
      w[4] = n == 0 ? kBonusCar : 0;
      w[5] = n == 0 ? 2 : 1;
      w[6] = 0;
      w[7] = 1;
      w[16] = 3;
      w[17] = 3;
      w[26] = 1;
      w[27] = 1;
      for (uint32_t v : w) ch.U32(v);
    }
    prog_.Write("tables/championship.def", std::string(ch.Data().begin(), ch.Data().end()));
    std::vector<uint8_t> cars;
    // The position in this list is the car number: car 0 needs no unlock bit, car 1, which the
    // player drives, has bit 1, and car 2 has the bonus bit that the profile must gain when the
    // championship is won.
    for (uint32_t unlock : {0u, 1u, kBonusUnlockBit}) {
      S_car_record r{};
      r.unlock_bits = unlock;
      const std::vector<uint8_t> b = CarRecordBytes(r);
      cars.insert(cars.end(), b.begin(), b.end());
    }
    g_game_tables.ParseCarIndex(cars);
    NewRace();
    // Menus and the counts in the tests read the whole log, so whatever the set-up noted has to go
    // first.
    shell_.log.clear();
  }
  // A manager on a fresh machine: no progress from the case before.
  void NewRace() {
    // The old manager goes before the saved files and the new one comes after them, so it starts
    // on an empty savegame folder. That folder has to exist, since the directory iterator throws
    // on a missing one.
    g_game->race_manager.reset();
    for (const auto& f : std::filesystem::directory_iterator(prog_.Path() / "savegame"))
      std::filesystem::remove(f.path());
    g_game->race_manager = std::make_unique<C_race_manager>();
    race().player.car_id = 1;
    race().kind = kRaceKindSingle;
    race().mode = kRaceModeRace;
    race().CreateOpponents(-1);
  }
  // Names of the menus run, in order. A log line is "RunMenu ", the name, a space and one more
  // word: for singleraceresults the last space is at 25, and 25 - 8 gives the name's 17
  // characters.
  std::vector<std::string> Menus() const {
    std::vector<std::string> out;
    for (const std::string& l : shell_.log)
      if (l.rfind("RunMenu ", 0) == 0) out.push_back(l.substr(8, l.rfind(' ') - 8));
    return out;
  }
  // The player in the championship's round with the place, the others behind.
  void ChampionshipRound(size_t round, uint32_t place) {
    // Puts the championship into the state just before RaceFinished: championship first, then its
    // round, then the places, and the standings last because they are worked out from the places.
    race().kind = kRaceKindChampionship;
    race().SelectChampionship(race().championships[0].get());
    race().player.car_id = 1;
    race().SelectRound(race().championships[0]->rounds[round].get());
    race().player.place = place;
    // Fills the places around the player's without a duplicate. With two opponents, place 2 gives
    // them 1 and 3, place 1 gives them 2 and 3, and place 4 gives them 1 and 2 with nobody third.
    for (uint32_t i = 0; i < race().GetOpponentCount(); ++i)
      race().opponents[i]->place = i + 1 < place ? i + 1 : i + 2;
    if (round == 1) {
      // The first round was the player's.
      race().championships[0]->rounds[0]->places = {2, 3, 1};
      // The first round never ran in this test, so its result and both states are set by hand. The
      // player's place is the last entry, behind those of the two opponents.
      SetRoundState(*race().championships[0]->rounds[0], kRaceStateDone);
      SetRoundState(*race().championships[0]->rounds[1], kRaceStateOpen);
    }
    // The index equal to the opponent count is the player's slot in the round.
    SetRoundPlace(*race().round, race().GetOpponentCount(), place);
    race().UpdateStandings();
  }
};

TEST_F(RaceEndTest, PracticeGivesItsLapsBackWithoutAScreen) {
  // While practice runs, laps holds the practice's own number and saved_laps the one chosen.
  // run_again starts at 1 so that its clearing can be seen.
  race().mode = kRaceModePractice;
  race().saved_laps = 5;
  race().laps = kPracticeLaps;
  race().run_again = 1;
  EXPECT_TRUE(race().RaceFinished());
  EXPECT_EQ(race().laps, 5u);
  EXPECT_EQ(race().run_again, 0);
  EXPECT_TRUE(Menus().empty());
}

TEST_F(RaceEndTest, AnAcceptedQualificationRunsTheRaceOnTheSameMissionWithTheLapsChosen) {
  race().mode = kRaceModeQualification;
  race().saved_laps = 5;
  race().laps = kQualificationLaps;
  // The opponents' times come from their class's reference lap of 60 s:
  // 55.5 to 64.5 s at the medium difficulty; the player drove 50 s.
  auto segment = std::make_unique<S_lap_segment>();
  // The times spread 7.5 percent to either side of this lap: 60000 ms less or plus 4500 ms.
  segment->time = 60000;
  race().lap_rows[0].push_back(std::move(segment));
  // The field holds just the player. RaceFinished has to bring the two opponents in itself, which
  // is why ranked_racers is 3 afterwards.
  race().racers = {};
  race().racers[0] = &race().player;
  race().racers_in_race = 1;
  // Below 55500, the lowest time an opponent can get, so the player is first whatever times are
  // drawn.
  race().player.grid_key = 50000;
  // After a qualification, code 47 turns the mode into a race and asks for another run. After a
  // race the same code clears run_again, as the result codes test shows.
  shell_.menu_answers["singleraceresults"] = {47};
  race().RaceFinished();
  EXPECT_EQ(Menus(), (std::vector<std::string>{"singleraceresults"}));
  EXPECT_EQ(race().mode, kRaceModeRace);
  EXPECT_EQ(race().run_again, 1);
  EXPECT_EQ(race().laps, 5u);
  EXPECT_EQ(race().ranked_racers, 3u);
  EXPECT_EQ(race().racers[0], &race().player) << "the fastest starts first";
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_NE(race().racers[i], nullptr);
    EXPECT_EQ(race().racers[i]->place, i + 1);
    EXPECT_EQ(race().racers[i]->position, static_cast<int32_t>(i + 1));
    EXPECT_EQ(race().racers[i]->done, 1);
  }
  for (uint32_t i = 1; i < 3; ++i) {
    EXPECT_GE(race().racers[i]->grid_key, 55500);
    EXPECT_LE(race().racers[i]->grid_key, 64500);
  }
  EXPECT_LE(race().racers[1]->grid_key, race().racers[2]->grid_key);

  // A player who retired has no time and starts last.
  race().mode = kRaceModeQualification;
  // The first call has changed the mode and filled the field, so both are set back before the
  // second one.
  race().player.retired = 1;
  race().racers_in_race = 1;
  race().racers[0] = &race().player;
  shell_.menu_answers["singleraceresults"] = {47};
  race().RaceFinished();
  // As a number, -1 is below every lap time, yet it means no time. A plain ascending sort of the
  // keys would put this player first instead of last.
  EXPECT_EQ(race().player.grid_key, -1);
  EXPECT_EQ(race().racers[2], &race().player);
}

TEST_F(RaceEndTest, TheResultCodesDecideWhetherTheMissionRunsAgain) {
  const struct {
    // For 50, 47 and 52 run_again starts at the opposite of the expected value, so the code must
    // really write it. For 48 it starts at 1 and has to stay there.
    std::vector<int32_t> answers;
    uint8_t run_again_before, run_again;
  } cases[] = {
      {{50}, 0, 1},  // race again, the same settings
      {{47}, 1, 0},  // continue to the menu
      {{52}, 1, 0},
      {{48}, 1, 1},  // the screens end, nothing changes
      {{-1}, 0, 0},
  };
  for (const auto& c : cases) {
    race().run_again = c.run_again_before;
    // laps and saved_laps differ so that a copy would show. Practice and qualification take the
    // saved number back, a race must not.
    race().laps = 7;
    race().saved_laps = 3;
    shell_.menu_answers["singleraceresults"] = {c.answers.begin(), c.answers.end()};
    race().RaceFinished();
    EXPECT_EQ(race().run_again, c.run_again) << c.answers[0];
    EXPECT_EQ(race().laps, 7u) << "a race keeps the laps it ran";
  }
}

TEST_F(RaceEndTest, APlaceOnThePodiumOfARoundOpensTheNextRound) {
  // Place 3 is the last that advances, and the same place with the player retired does not.
  const struct {
    uint32_t place;
    bool retired, advances;
  } cases[] = {{2, false, true}, {3, false, true}, {4, false, false}, {3, true, false}};
  for (const auto& c : cases) {
    // Place and retirement in one number: 30 is third, 31 is third but retired.
    SCOPED_TRACE(c.place * 10 + c.retired);
    // RaceFinished changes the states of the rounds, so each case needs a manager without the
    // progress of the one before.
    NewRace();
    shell_.log.clear();
    ChampionshipRound(0, c.place);
    race().player.retired = c.retired ? 1 : 0;
    shell_.menu_answers["singleraceresults"] = {47};
    shell_.menu_answers["championshipresults"] = {51};
    race().RaceFinished();
    EXPECT_EQ(Menus(), (std::vector<std::string>{"singleraceresults", "championshipresults"}));
    const S_championship& ch = *race().championships[0];
    EXPECT_EQ(ch.rounds[0]->state, c.advances ? kRaceStateDone : kRaceStateOpen);
    EXPECT_EQ(ch.rounds[1]->state, c.advances ? kRaceStateOpen : kRaceStateLocked);
    EXPECT_EQ(ch.state, kRaceStateOpen) << "not the last round";
    EXPECT_EQ(race().run_again, 0);
    // Checked for every case: accepting the standings settles the round's places even when the
    // player does not advance and the round stays open.
    EXPECT_EQ(ch.rounds[0]->places_assigned, 1) << "the standings accepted";
  }
}

TEST_F(RaceEndTest, WinningTheLastRoundInTheLeadWinsTheChampionshipAndItsCar) {
  // The second of two rounds, so the last. The helper has already given the first one to the
  // player, and a second win keeps him in the lead.
  ChampionshipRound(1, 1);
  ASSERT_EQ(race().championships[0]->standings[0].racer, &race().player);
  shell_.menu_answers["singleraceresults"] = {47};
  shell_.menu_answers["championshipresults"] = {51};
  race().RaceFinished();
  EXPECT_EQ(Menus(),
            (std::vector<std::string>{"singleraceresults", "championshipresults", "bonus_car"}));
  EXPECT_EQ(race().championships[0]->state, kRaceStateDone);
  // Winning a championship opens the next one together with its first round.
  EXPECT_EQ(race().championships[1]->state, kRaceStateOpen);
  EXPECT_EQ(race().championships[1]->rounds[0]->state, kRaceStateOpen);
  EXPECT_EQ(race().bonus_car, kBonusCar);
  EXPECT_NE(g_profile.GetCarUnlockMask() & kBonusUnlockBit, 0u);
  EXPECT_EQ(race().run_again, 0) << "the bonus car ends the screens";
}

TEST_F(RaceEndTest, OnlyThePodiumPlacesGetTheCutSceneAndAWonChampionshipItsMovie) {
  // The first and last cases share place 1. The last round of a won championship makes the
  // difference: its movie replaces the podium scene.
  const struct {
    uint32_t place;
    bool last_round;
    bool podium, movie;
  } cases[] = {{1, false, true, false},
               {3, false, true, false},
               {4, false, false, false},
               {1, true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    NewRace();
    shell_.log.clear();
    // StartPodium is looked up in debug_log and the other calls in shell_.log, so both are emptied
    // for each case.
    debug_log::Clear();
    if (c.last_round) ChampionshipRound(1, c.place);
    shell_.menu_answers["singleraceresults"] = {47};
    shell_.menu_answers["championshipresults"] = {52};
    shell_.on_tick = [&](int) {
      // There is no manager while the movie's mission runs, and this callback is still called
      // then.
      if (!g_game->race_manager) return;
      race().player.done = 1;
      race().player.place = c.place;
    };
    Feed("frame\nframe\nframe\n");
    g_game->GetMission()->running = 1;
    RunRaceLoop();
    bool podium = false;
    for (const std::string& l : debug_log::Lines())
      if (l.rfind("StartPodium: records\\recordrace.rep", 0) == 0) podium = true;
    EXPECT_EQ(podium, c.podium);
    EXPECT_EQ(std::count(shell_.log.begin(), shell_.log.end(), "C_recorder::Unload"),
              c.podium ? 1 : 0)
        << "the podium's end";
    EXPECT_EQ(std::count(shell_.log.begin(), shell_.log.end(), "C_game::LoadMission fmvchamp"),
              c.movie ? 1 : 0);
    EXPECT_NE(g_game->race_manager, nullptr) << "the manager comes back after the movie";
    if (c.movie) {
      // The race's clean-up ran once, on the race's mission: the movie's ended
      // without a manager.
      EXPECT_EQ(std::count(shell_.log.begin(), shell_.log.end(), "C_mission::GameDone"), 2);
      EXPECT_FALSE(g_game->GetMission()->running);
    }
    EXPECT_EQ(g_podium_running, 0);
  }
}

// Leaving the race from the pause menu while the podium plays ends the
// podium as its own end does: the HUD's word and the cars' flag come back,
// the figures go.
TEST_F(RaceEndTest, LeavingFromThePauseMenuDuringThePodiumEndsIt) {
  NewRace();
  shell_.log.clear();
  shell_.menu_answers["singleraceresults"] = {47};
  shell_.menu_answers["gamemenuracing"] = {33};
  // The recorder reports that it is still playing, so the podium has not ended by itself when ESC
  // in the second frame opens the pause menu, whose answer 33 leaves the race.
  shell_.recorder_playing = true;
  shell_.on_tick = [&](int) {
    if (!g_game->race_manager) return;
    race().player.done = 1;
    race().player.place = 2;
  };
  ASSERT_TRUE(g_hud.show_stack.empty());
  Feed("frame\nframe key=ESC\nframe\n");
  g_game->GetMission()->running = 1;
  RunRaceLoop();
  shell_.recorder_playing = false;
  // Exactly one unload: the podium's end must run on this way out, but not twice.
  EXPECT_EQ(std::count(shell_.log.begin(), shell_.log.end(), "C_recorder::Unload"), 1);
  EXPECT_EQ(g_podium_running, 0);
  EXPECT_TRUE(g_hud.show_stack.empty()) << "the podium's HUD word is given back";
  for (C_actor* a : race().podium_actors) EXPECT_EQ(a, nullptr);
}

// The podium's figures and cars on a world of their own.
class PodiumTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    SetPlainFiles(&files_);
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    g_model_cache.AddDir("models");
    // driver_model is an index into the second list. Entry 0 gets a model file below, while no
    // file is written for entry 1.
    fixtures::InstallCarTables({"none", "sedan"}, {"figures\\driver", "missing"});
    Y3D_writer car("model");
    fixtures::WriteCarParts(car.Root(), fixtures::MinimalCarParts());
    data_.Write("models/sedan00.y3d", car.Text());
    data_.Write("models/driver.y3d", fixtures::FigureModelText());
    g_game->race_manager = std::make_unique<C_race_manager>();
  }
  void TearDown() override {
    // The manager's racers are plain pointers into racers_, so it goes before their owner. The
    // plain files are unhooked at the end because files_ is a member of this fixture.
    g_game->race_manager.reset();
    racers_.clear();
    WorldTest::TearDown();
    g_model_cache.Clear();
    g_model_cache.RemoveDir("models");
    dtaResetAll();
    dtaSetDataRoot(".");
    SetPlainFiles(nullptr);
  }
  // An opponent of the race with the place and driver.
  C_racer* Racer(uint32_t place, int32_t driver_model) {
    // racers_ owns the racer. The pointer handed out stays valid when the vector grows, since just
    // the unique_ptr moves.
    auto& r = racers_.emplace_back(std::make_unique<C_racer>(1));
    r->place = place;
    r->driver_model = driver_model;
    return r.get();
  }

  std::vector<std::unique_ptr<C_racer>> racers_;
  MemoryPlainFiles files_;
  TempFolder data_{"podium"};
};

TEST_F(PodiumTest, ThePlacesOneToThreeStandOnThePodiumAndGoAgain) {
  C_race_manager& race = *g_game->race_manager;
  // Place 2 drives a driver whose model is nowhere; no one holds place 3.
  race.racers = {Racer(4, 0), Racer(2, 1), Racer(1, 0), Racer(0, 0)};
  race.racers_in_race = 4;
  // Three actors are to be added to this number: the figure and car of place 1, and the car of
  // place 2, which stands there without its driver.
  const size_t actors = g_game->GetActors().size();
  race.CreatePodium();
  for (const char* name : {"FMVZavod01", "FMVcar01", "FMVcar02"})
    EXPECT_NE(g_game->FindActorByName(name), nullptr) << name;
  for (const char* name : {"FMVZavod02", "FMVZavod03", "FMVcar03"})
    EXPECT_EQ(g_game->FindActorByName(name), nullptr) << name;
  EXPECT_EQ(g_game->GetActors().size(), actors + 3);
  EXPECT_EQ(g_game->FindActorByName("FMVZavod01")->type, kActorHuman);
  EXPECT_EQ(g_game->FindActorByName("FMVcar02")->type, kActorCar);
  race.DeletePodium();
  EXPECT_EQ(g_game->GetActors().size(), actors);
  EXPECT_EQ(g_game->FindActorByName("FMVcar01"), nullptr);
  // Slots 0 to 2 are the figures of places 1 to 3, slots 3 to 5 their cars.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(race.podium_actors[i], nullptr);
    EXPECT_EQ(race.podium_models[i], nullptr);
  }
}

TEST_F(PodiumTest, ThePodiumCutSceneTakesTheCameraAndTheHudAndGivesThemBack) {
  C_race_manager& race = *g_game->race_manager;
  S_circuit autodrom, other;
  autodrom.mission = "mise06-autodrom";
  other.mission = "race01";
  // The circuit's mission decides which change file the scene loads: the autodrom has its own,
  // other circuits share one.
  for (S_circuit* c : {&autodrom, &other}) {
    race.circuit = c;
    debug_log::Clear();
    g_hud.show_flags = 0x2;
    g_game->SetSkipFrames(0);
    StartPodium();
    EXPECT_TRUE(debug_log::Contains(c == &autodrom ? "SaveLoadDiff(difrace6.chg)"
                                                   : "SaveLoadDiff(difrace.chg)"));
    EXPECT_EQ(g_hud.show_flags, kPodiumHudFlags);
    EXPECT_EQ(g_game->GetSkipFrames(), 1);
    EXPECT_EQ(g_podium_running, 1);
    EndPodium();
    // The podium's own bits may still be set during the fade, so they are masked out and the flag
    // from before must be back.
    EXPECT_EQ(g_hud.show_flags & ~kPodiumHudFlags, 0x2u) << "the bars fade out";
    EXPECT_EQ(g_game->GetSkipFrames(), 2);
    EXPECT_EQ(g_podium_running, 0);
    EXPECT_EQ(mission->script_ended, 1) << "the mission ends with the podium";
  }
  // Both circuits are locals of this test, and the manager lives on until TearDown.
  race.circuit = nullptr;
}

// The end of a race of real racers on the test ring.
class RaceEndOnTheRingTest : public race_test::RaceWorldTest {};

TEST_F(RaceEndOnTheRingTest, TheComputerDrivesThePlayersCarOutAndTheFirstThreeStandOnThePodium) {
  StartRace(kRaceModeRace, 3);
  ASSERT_EQ(race().racers_in_race, 4u);
  ASSERT_NE(race().player.car, nullptr);
  // Nobody drives here. The places follow the grid, where the player is last, so he comes fourth
  // and the podium belongs to the three opponents.
  for (uint32_t i = 0; i < 4; ++i) {
    race().racers[i]->place = i + 1;
    race().racers[i]->done = 1;
  }
  race().RaceFinished();
  // From here the player's racer has a computer driver, like an opponent. The driver's seat is
  // empty and the player's controls are locked, so input cannot interfere with the run-out.
  ASSERT_NE(race().player.driver, nullptr) << "the run-out's driver";
  EXPECT_EQ(race().player.car->GetSeatOccupant(0), nullptr);
  ASSERT_NE(race().player.player, nullptr);
  EXPECT_EQ(race().player.player->controls_locked, 1);
  EXPECT_EQ(race().watched_racer, 0u);

  race().CreatePodium();
  for (uint32_t place = 1; place <= 3; ++place) {
    const std::string n = std::to_string(place);
    C_actor* figure = g_game->FindActorByName(("FMVZavod0" + n).c_str());
    C_actor* car = g_game->FindActorByName(("FMVcar0" + n).c_str());
    ASSERT_NE(figure, nullptr) << place;
    ASSERT_NE(car, nullptr) << place;
    EXPECT_EQ(race().podium_actors[place - 1], figure);
    // Cars come three slots after the figures: the car of place 1 is in slot 3, that of place 3 in
    // slot 5.
    EXPECT_EQ(race().podium_actors[place + 2], car);
  }
  race().DeletePodium();
  EXPECT_EQ(g_game->FindActorByName("FMVcar01"), nullptr);
  EXPECT_EQ(g_game->FindActorByName("FMVZavod03"), nullptr);
}

}  // namespace
