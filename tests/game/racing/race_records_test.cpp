/*
 * Checks that lists of times stay sorted and within their limit, and that lap times, round times
 * and championship progress come back from their bytes unchanged. Parsing fills tables that
 * already exist, so a test writes from one Tables and reads into a fresh one of the same shape.
 * Damaged bytes show the difference between the formats: lap times keep the entries read before
 * the damage, while progress is taken whole or not at all.
 */
#include "game/racing/race_records.h"

#include <gtest/gtest.h>

#include "platform/bytes.h"

namespace {

TimeRecordPtr Time(const char* name, uint32_t ms, uint32_t car = 1) {
  auto r = std::make_shared<S_time_record>();
  r->name = name;
  r->time_ms = ms;
  r->car_id = car;
  return r;
}

// Two circuits and one championship of two rounds with two opponents.
struct Tables {
  // The rounds point into this table without owning it, so it is declared first and destroyed
  // last.
  CircuitTable circuits;
  ChampionshipTable championships;
  Tables() {
    for (int i = 0; i < 2; ++i) circuits.push_back(std::make_unique<S_circuit>());
    auto ch = std::make_unique<S_championship>();
    ch->opponent_count = 2;
    for (int i = 0; i < 2; ++i) {
      ch->rounds.push_back(std::make_unique<S_round>());
      ch->rounds.back()->circuit = circuits[static_cast<size_t>(i)].get();
    }
    championships.push_back(std::move(ch));
  }
};

TEST(RaceRecords, TimesAndProgressReadBackAsWritten) {
  Tables a;
  // The second name has 31 characters and must come back uncut.
  a.circuits[0]->best_laps = {Time("Nilo", 61000, 7),
                              Time("a name of exactly thirty-one ch", 62000)};
  a.circuits[1]->best_laps = {Time("Ivo", 50000)};
  a.championships[0]->rounds[1]->results = {Time("Otto", 180000, 3)};
  a.championships[0]->state = kRaceStateOpen;
  a.championships[0]->rounds[0]->state = kRaceStateDone;
  a.championships[0]->rounds[0]->places = {2, 3, 1};
  a.championships[0]->rounds[1]->state = kRaceStateOpen;

  const std::vector<uint8_t> laps = SerializeLapTimes(a.circuits);
  // Each circuit writes a 4-byte count and then its entries: two for the first, one for the
  // second.
  EXPECT_EQ(laps.size(), 4 + 2 * kTimeEntrySize + 4 + kTimeEntrySize);
  const std::vector<uint8_t> progress = SerializeProgress(a.championships);
  // 4 bytes for the championship's state, then for each round 4 for its state and 12 for three
  // places, the player's and two opponents': 36 in all. The second round's places were not set and
  // still take their 12.
  EXPECT_EQ(progress.size(), 4u + (4 + 12) + (4 + 12));

  Tables b;
  ASSERT_TRUE(ParseLapTimes(laps, b.circuits));
  ASSERT_TRUE(ParseRoundTimes(SerializeRoundTimes(a.championships), b.championships));
  ASSERT_TRUE(ParseProgress(progress, b.championships));
  ASSERT_EQ(b.circuits[0]->best_laps.size(), 2u);
  EXPECT_EQ(b.circuits[0]->best_laps[0]->name, "Nilo");
  EXPECT_EQ(b.circuits[0]->best_laps[0]->car_id, 7u);
  EXPECT_EQ(b.circuits[0]->best_laps[1]->name, "a name of exactly thirty-one ch");
  EXPECT_EQ(b.championships[0]->rounds[1]->results[0]->time_ms, 180000u);
  // Writing the tables again compares every stored field at once, including those not checked one
  // by one.
  EXPECT_EQ(SerializeLapTimes(b.circuits), laps);
  EXPECT_EQ(SerializeProgress(b.championships), progress);
  EXPECT_EQ(b.circuits[0]->state, kRaceStateDone);  // the rounds' states reach their circuits
  EXPECT_EQ(b.circuits[1]->state, kRaceStateOpen);
}

TEST(RaceRecords, DamagedFilesFailWithoutReadingPastTheirEnd) {
  Tables a;
  a.circuits[0]->best_laps = {Time("Nilo", 61000), Time("Ivo", 62000)};
  std::vector<uint8_t> laps = SerializeLapTimes(a.circuits);
  // Cut inside the second entry: the first stays read.
  Tables cut;
  EXPECT_FALSE(ParseLapTimes(std::span(laps).first(4 + kTimeEntrySize + 10), cut.circuits));
  EXPECT_EQ(cut.circuits[0]->best_laps.size(), 1u);
  // A count that lies about the bytes after it.
  laps[0] = 0xff;
  // With the low byte first the count becomes 0x7f0000ff, over two thousand million. Multiplied by
  // the entry size it would overflow 32 bits, so a size check has to allow for that.
  laps[3] = 0x7f;
  Tables lying;
  EXPECT_FALSE(ParseLapTimes(laps, lying.circuits));
  EXPECT_LE(lying.circuits[0]->best_laps.size(), 2u);

  a.championships[0]->rounds[0]->state = kRaceStateOpen;
  a.championships[0]->rounds[0]->places = {1, 2, 3};
  const std::vector<uint8_t> progress = SerializeProgress(a.championships);
  std::vector<uint8_t> bad_state = progress;
  // Byte 4 is the first of the first round's state, just after the championship's own; 7 is not a
  // state.
  bad_state[4] = 7;
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>(progress.begin(), progress.end() - 1), bad_state}) {
    Tables b;
    // Nines differ from the places written, so a round filled in before the failure would show.
    // The input one byte short fails only at its very end.
    b.championships[0]->rounds[0]->places = {9, 9, 9};
    EXPECT_FALSE(ParseProgress(bytes, b.championships));
    EXPECT_EQ(b.championships[0]->state, kRaceStateLocked);  // nothing half-read
    EXPECT_EQ(b.championships[0]->rounds[0]->state, kRaceStateLocked);
    EXPECT_EQ(b.championships[0]->rounds[0]->places[0], 9u);
  }
}

TEST(RaceRecords, ListsKeepTheFastestWithEqualTimesAfter) {
  std::vector<TimeRecordPtr> list;
  for (uint32_t i = 0; i < kMaxBestLaps; ++i)
    ASSERT_TRUE(InsertTime(list, Time("x", 1000 + 10 * i), kMaxBestLaps));
  size_t at = 99;
  EXPECT_FALSE(InsertTime(list, Time("slow", 5000), kMaxBestLaps, &at));
  EXPECT_EQ(list.size(), kMaxBestLaps);
  EXPECT_EQ(at, 99u);
  EXPECT_TRUE(InsertTime(list, Time("tie", 1000), kMaxBestLaps, &at));
  EXPECT_EQ(at, 1u);  // after the equal one
  EXPECT_EQ(list.size(), kMaxBestLaps);
  // The times ran from 1000 to 1110 in steps of 10; the tie pushed 1110 out.
  EXPECT_EQ(list.back()->time_ms, 1100u);  // the slowest went
  EXPECT_TRUE(InsertTime(list, Time("fast", 900), kMaxBestLaps, &at));
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(ProgressFileName(7), "savegame\\mr007.sav");
}

}  // namespace
