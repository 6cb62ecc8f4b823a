/*
 * Checks the race manager from loading its tables and record files up to the results and screens a
 * race leads to. The fixture writes two circuits and two championships as data files and sends
 * plain file access to memory, so a manager built after SetUp reads known tables and starts
 * without saved records. Saved progress passes from one manager to the next through that memory
 * store. Tests that work through the game's shared manager put it in g_game and reset it before
 * they end.
 */
#include "game/racing/race_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/racing/race_records.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/plain_files.h"
#include "tests/support/archive_dir.h"

namespace {

// Tables as loose data files and the record files in memory.
class RaceManagerTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    // Must come before a manager is built, since its constructor already reads and writes the
    // record files.
    SetPlainFiles(&files_);
    ByteWriter circuits;
    for (const char* m : {"race01", "race02"}) {
      S_circuit c;
      c.name = std::string("Circuit ") + m;
      c.mission = m;
      // CreateOpponents(-1) falls back to this number.
      c.default_opponents = 4;
      SerializeCircuit(c, circuits);
    }
    Write(kCircuitTableFile, circuits.Data());
    ByteWriter ch;
    for (uint32_t rounds : {2u, 1u}) {
      // A championship is one record of 46 words, 184 bytes. Word 1 gives the opponents, word 2
      // the difficulty and word 5 the rounds. Four runs of ten slots follow, from words 6, 16, 26
      // and 36: each round's circuit index and laps, then each opponent's car and profile. So
      // round 0 runs on circuit 1 for 5 laps, and round 1 on circuit 0 (word 7 stays zero) for 4.
      uint32_t w[46] = {};
      w[1] = 2;
      w[2] = 3;
      w[5] = rounds;
      w[6] = 1;
      w[16] = 5;
      w[17] = 4;
      w[26] = 11;
      w[27] = 12;
      w[36] = 0;
      w[37] = 1;
      for (uint32_t v : w) ch.U32(v);
    }
    Write(kChampionshipTableFile, ch.Data());
  }
  void TearDown() override {
    // The store is a member of the fixture, so the global pointer to it is dropped while it still
    // exists.
    SetPlainFiles(nullptr);
    DataRootTest::TearDown();
  }
  MemoryPlainFiles files_;
};

TEST_F(RaceManagerTest, AFreshMachineGetsItsRecordFilesAndTheFirstRoundOpen) {
  {
    C_race_manager race;
    ASSERT_EQ(race.circuits.size(), 2u);
    ASSERT_EQ(race.championships.size(), 2u);
    EXPECT_EQ(race.championships[0]->state, kRaceStateOpen);
    EXPECT_EQ(race.championships[0]->rounds[0]->state, kRaceStateOpen);
    EXPECT_EQ(race.championships[0]->rounds[1]->state, kRaceStateLocked);
    EXPECT_EQ(race.championships[1]->state, kRaceStateLocked);
    EXPECT_EQ(race.GetCircuit(), race.circuits[1].get());  // the first round's circuit
    EXPECT_EQ(race.circuits[1]->state, kRaceStateOpen);
    // Still the manager's own defaults: the championship's 5 laps and difficulty 3 come in only
    // when it and its round are selected.
    EXPECT_EQ(race.laps, 3u);
    EXPECT_EQ(race.difficulty, 2u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files_.ReadAll(kLapTimesFile, bytes));
    EXPECT_EQ(bytes.size(), 8u);  // two empty lists
    ASSERT_TRUE(files_.ReadAll(kRoundTimesFile, bytes));
    // Four bytes for each of the three rounds, two in the first championship and one in the
    // second.
    EXPECT_EQ(bytes.size(), 12u);

    // The round is won: the progress and a lap record go to the files.
    race.championships[0]->rounds[0]->state = kRaceStateDone;
    // One place per racer, the opponents in order and the player last: here the player won, and
    // the opponents came second and third.
    race.championships[0]->rounds[0]->places = {2, 3, 1};
    race.championships[0]->rounds[1]->state = kRaceStateOpen;
    race.circuits[0]->best_laps.push_back(std::make_shared<S_time_record>());
    ASSERT_TRUE(race.SaveProgress());
    ASSERT_TRUE(race.SaveTimes());
  }
  // Built after the first manager is gone, so what it knows of the win was read back from the
  // files.
  C_race_manager again;
  EXPECT_EQ(again.championships[0]->rounds[0]->state, kRaceStateDone);
  EXPECT_EQ(again.championships[0]->rounds[0]->places[2], 1u);
  EXPECT_EQ(again.championships[0]->rounds[1]->state, kRaceStateOpen);
  ASSERT_EQ(again.circuits[0]->best_laps.size(), 1u);
  // The record was stored without setting a name, so this is the one a new record starts with.
  EXPECT_EQ(again.circuits[0]->best_laps[0]->name, "kavra test driver");

  // A short progress file is written anew from the opening states.
  files_.Put(ProgressFileName(0), {1, 0, 0});
  C_race_manager damaged;
  EXPECT_EQ(damaged.championships[0]->rounds[0]->state, kRaceStateOpen);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(files_.ReadAll(ProgressFileName(0), bytes));
  EXPECT_EQ(bytes, SerializeProgress(damaged.championships));
}

TEST_F(RaceManagerTest, WithoutTablesTheModeRunsEmpty) {
  Remove(kCircuitTableFile);
  // One byte more than a whole 184-byte record, so the size check turns the table down and no
  // championship is made.
  Write(kChampionshipTableFile, std::vector<uint8_t>(185, 0));
  C_race_manager race;
  EXPECT_TRUE(race.circuits.empty());
  EXPECT_TRUE(race.championships.empty());
  EXPECT_EQ(race.GetCircuit(), nullptr);
  EXPECT_EQ(race.GetCircuitIndex(), -1);
  EXPECT_FALSE(race.IsReadyToRace());
}

TEST_F(RaceManagerTest, AChampionshipBringsItsOpponentsAndItsStandingsCountTheRounds) {
  C_race_manager race;
  race.kind = kRaceKindChampionship;
  race.SelectChampionship(race.championships[0].get());
  ASSERT_EQ(race.GetOpponentCount(), 2u);
  EXPECT_EQ(race.opponents[0]->car_id, 11u);
  EXPECT_EQ(race.opponents[1]->name, kOpponentProfiles[1].name);
  EXPECT_EQ(race.difficulty, 3u);
  // Readiness needs both the car and the round; it turns true below once the two are set.
  EXPECT_FALSE(race.IsReadyToRace());  // no car, no round yet
  S_round& first = *race.championships[0]->rounds[0];
  S_round& second = *race.championships[0]->rounds[1];
  race.SelectRound(&first);
  EXPECT_EQ(race.laps, 5u);
  race.player.car_id = 1;
  EXPECT_TRUE(race.IsReadyToRace());

  // Round 1: the player second, opponent 0 first, opponent 1 never finished.
  race.player.place = 2;
  race.player.done = 1;
  race.opponents[0]->place = 1;
  race.opponents[0]->done = 1;
  race.AssignRoundPlaces(first);
  EXPECT_EQ(first.places[0], 1u);
  // Opponent 1 neither finished nor retired, so it is ranked behind the places already taken, 1
  // and 2, and still earns points.
  EXPECT_EQ(first.places[1], 3u);  // the next free place
  EXPECT_EQ(first.places[2], 2u);
  // Round 2: the player wins, opponent 1 retires.
  race.SelectRound(&second);
  EXPECT_TRUE(race.IsLastRound());
  race.player.place = 1;
  race.opponents[0]->place = 2;
  race.opponents[1]->Retire(1);
  race.AssignRoundPlaces(second);
  // A retired racer gets place 0, which scores nothing, unlike the unfinished one in round 1.
  EXPECT_EQ(second.places[1], 0u);
  race.UpdateStandings();
  const auto& standings = race.championships[0]->standings;
  EXPECT_EQ(GetStandingPoints(standings, &race.player), 18u);       // 8 + 10
  EXPECT_EQ(GetStandingPoints(standings, race.opponents[0]), 18u);  // 10 + 8
  // The player and opponent 0 tie at 18, so the second row of the sorted standings holds 18 as
  // well and opponent 1 comes third.
  EXPECT_EQ(standings[1].points, 18u);
  EXPECT_EQ(GetStandingPlace(standings, race.opponents[1]), 3u);
  // 7 points for third place in round 1 and none for the retirement in round 2.
  EXPECT_EQ(GetStandingPoints(standings, race.opponents[1]), 7u);
}

TEST_F(RaceManagerTest, OpponentsForTheCarTakeEveryProfileOnceBeforeAnyRepeats) {
  C_race_manager race;
  race.player.car_id = 1;
  race.CreateOpponents(-1);  // the circuit's default of 4
  EXPECT_EQ(race.GetOpponentCount(), 4u);
  race.CreateOpponents(16);
  ASSERT_EQ(race.GetOpponentCount(), 16u);
  std::set<std::string> names;
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(race.opponents[i]->car_id, 1u);  // a car without a racing class races itself
    // Names are checked only up to the number of profiles; past that, repeats are expected.
    if (i < kOpponentProfileCount) EXPECT_TRUE(names.insert(race.opponents[i]->name).second) << i;
  }
  EXPECT_EQ(names.size(), kOpponentProfileCount);
  race.CreateOpponents(99);
  // A request above the limit is cut to it, not refused.
  EXPECT_EQ(race.GetOpponentCount(), kMaxOpponents);

  race.player.car_id = kNoCar;
  race.CreateOpponents(3);
  // The count of 3 isn't taken: without a car the call returns early and leaves the previous
  // opponents standing.
  EXPECT_EQ(race.GetOpponentCount(), kMaxOpponents);  // no car: nothing changes
}

TEST_F(RaceManagerTest, AScriptRaceIsMadeOnceAndGoesWithItsFirstOpponentInCar43) {
  // Asks for 2 laps against 3 opponents, and the manager is created in g_game by the call itself.
  C_race_manager::StartScriptRace(2, 3, 1, 1);
  ASSERT_TRUE(g_game->race_manager);
  C_race_manager& race = *g_game->race_manager;
  EXPECT_EQ(race.script_race, 1);
  EXPECT_EQ(race.player.name, kScriptRacePlayerName);
  EXPECT_EQ(race.GetCircuitIndex(), 1);
  EXPECT_EQ(race.laps, 2u);
  EXPECT_EQ(race.kind, kRaceKindSingle);
  EXPECT_EQ(race.mode, kRaceModeRace);
  EXPECT_EQ(race.difficulty, 1u);
  ASSERT_EQ(race.GetOpponentCount(), 3u);
  EXPECT_EQ(race.opponents[0]->car_id, kScriptRaceFirstOpponentCar);
  EXPECT_EQ(race.opponents[0]->name, kOpponentProfiles[0].name);
  EXPECT_EQ(race.opponents[1]->car_id, 1u);
  C_race_manager::StartScriptRace(5, 1, 0, 1);
  // The second call asked for 5 laps, so finding 2 shows that an existing manager is neither
  // replaced nor changed.
  EXPECT_EQ(g_game->race_manager->laps, 2u);  // the first stays

  // The race's result by the player's place; none without a script race.
  struct Case {
    // First place gives 1, no place (0) gives 2, and a finish behind the winner gives 0.
    uint32_t place;
    int32_t result;
  } cases[] = {{1, 1}, {0, 2}, {2, 0}, {5, 0}};
  for (const Case& c : cases) {
    g_game->race_manager->player.place = c.place;
    EXPECT_EQ(RunScriptRace(), c.result) << c.place;
  }
  // Result 3 means there was no script race, whether the manager is there without the flag or, as
  // below, there is no manager at all.
  g_game->race_manager->script_race = 0;
  EXPECT_EQ(RunScriptRace(), 3);
  g_game->race_manager.reset();
  EXPECT_EQ(RunScriptRace(), 3);
}

TEST_F(RaceManagerTest, LapTimesAreToldAndKeptAsRecordsOfTheCircuit) {
  // The message words are looked up by number, so the test supplies the texts it expects to see.
  g_text_db.Parse(BuildTextDb({{800, "Last lap"}, {802, "Record"}, {803, "Lap"}}));
  g_game->race_manager = std::make_unique<C_race_manager>();
  C_race_manager& race = *g_game->race_manager;
  race.laps = 3;
  race.player.is_player = 1;
  race.player.name = "Player";
  struct Case {
    // Time since the start of the race; the lap itself is this less lap_start. The third row gives
    // 175500 - 120000 = 55500 ms, shown as 0:55:500. "Last lap" is put in front when the laps done
    // are one short of the race's 3.
    uint32_t race_time;
    uint32_t laps_done;
    bool stored;
    const char* message;
  } cases[] = {
      {60000, 0, true, "Record 1:00:000"},
      {120000, 1, true, "Lap 1:00:000"},  // equal to the record: not a record
      {175500, 2, true, "Last lap~Record 0:55:500"},
  };
  for (const Case& c : cases) {
    race.player.laps = c.laps_done;
    EXPECT_EQ(race.RecordLapTime(race.player, c.race_time), c.stored);
    EXPECT_STREQ(g_hud.hud_texts.centre, c.message);
    // The next lap is measured from here; the test moves the start on itself between calls.
    race.player.lap_start = c.race_time;
  }
  EXPECT_EQ(race.player.best_lap, 55500u);
  EXPECT_EQ(race.player.best_lap_record->time_ms, 55500u);
  // A reference to the live list, so the later checks and the filling loop see it change.
  const auto& laps = race.circuit->best_laps;
  ASSERT_EQ(laps.size(), 3u);
  // Kept fastest first: the last lap driven moved ahead of the two of 60000.
  EXPECT_EQ(laps[0]->time_ms, 55500u);

  // A full list keeps out a slower lap; after the finish nothing is told.
  while (laps.size() < kMaxBestLaps) race.circuit->best_laps.push_back(laps.back());
  race.player.laps = 0;
  race.player.done = 1;
  // Cleared beforehand, so that any message told after the finish would show up.
  g_hud.hud_texts.centre[0] = 0;
  EXPECT_FALSE(race.RecordLapTime(race.player, race.player.lap_start + 70000));
  EXPECT_TRUE(race.RecordLapTime(race.player, race.player.lap_start + 50000));
  EXPECT_STREQ(g_hud.hud_texts.centre, "");
  EXPECT_EQ(laps.size(), kMaxBestLaps);
  EXPECT_EQ(laps[0]->time_ms, 50000u);
  g_game->race_manager.reset();
  g_text_db.Free();
}

TEST_F(RaceManagerTest, ARaceHandsTheMenuItsNextScreen) {
  C_race_manager race;
  auto ch = std::make_unique<S_championship>();
  ch->rounds.push_back(std::make_unique<S_round>());
  ch->rounds.push_back(std::make_unique<S_round>());
  race.championship = ch.get();
  struct Case {
    int32_t mode;
    uint32_t kind;
    // Index into the two rounds, so 1 is the last round.
    int round;
    // The championship's state, not the round's. It leads to the championship screen only together
    // with the last round: done after round 0 still goes to the round selection.
    uint32_t state;
    E_race_screen next;
  } cases[] = {
      {kRaceModeNone, kRaceKindSingle, 0, 1, E_race_screen::kNone},
      {kRaceModePractice, kRaceKindChampionship, 0, 1, E_race_screen::kChampionshipRace},
      {kRaceModeQualification, kRaceKindSingle, 0, 1, E_race_screen::kSingleRaceSecond},
      {kRaceModeRace, kRaceKindChampionship, 1, kRaceStateDone, E_race_screen::kChampionship},
      {kRaceModeRace, kRaceKindChampionship, 1, kRaceStateOpen, E_race_screen::kSelectInRound},
      {kRaceModeRace, kRaceKindChampionship, 0, kRaceStateDone, E_race_screen::kSelectInRound},
      {kRaceModeRace, kRaceKindSingle, 0, 1, E_race_screen::kSingleRace},
      {kRaceModeRace, kRaceKindReplay, 0, 1, E_race_screen::kSingleRaceSecond},
  };
  for (const Case& c : cases) {
    race.round = ch->rounds[static_cast<size_t>(c.round)].get();
    ch->state = c.state;
    EXPECT_EQ(NextRaceScreen(c.mode, c.kind, race), c.next) << c.mode << " " << c.kind;
  }
  // The championship is declared after the manager and so destroyed before it; clearing both
  // pointers keeps the manager's destructor from meeting freed objects.
  race.championship = nullptr;
  race.round = nullptr;
}

}  // namespace
