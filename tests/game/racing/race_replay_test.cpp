/*
 * Tests the race frame recorder, first in memory and then through its file form. Frame times are
 * fed in while recording, the recorder is switched to playback, and what it hands back is compared
 * with what went in. The file tests put a set-up block in front of recorded frames, store the
 * bytes in an in-memory file system and load them into a fresh recorder, which also fills the
 * global race manager that each test creates beforehand.
 */
#include "game/racing/race_replay.h"

#include <gtest/gtest.h>

#include "game/racing/race_manager.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/plain_files.h"
#include "tests/support/global_state_fixture.h"

namespace {

// Records the frame times, then plays them back: what the race loop gets.
std::vector<int32_t> PlayBack(C_race_replay& replay, int frames) {
  replay.SetReplayMode(false, true);
  std::vector<int32_t> out;
  for (int i = 0; i < frames; ++i) {
    // The 999 matches no recorded time, so a frame that playback leaves untouched shows up in the
    // result.
    int32_t dt = 999;
    replay.ReplayFrame(dt);
    out.push_back(dt);
  }
  return out;
}

TEST(RaceReplay, ARecordedRacePlaysBackWithItsFrameTimes) {
  C_race_replay replay;
  replay.SetReplayMode(true, false);
  for (int32_t dt : {16, 200, 33, 127, 50}) replay.ReplayFrame(dt);
  // The first frame stores nothing; each later one the frame before, long
  // frames as 127 ms; the last frame's time is still pending.
  EXPECT_EQ(replay.Length(), 4u);
  // Two frames more than the four stored are asked for; both are expected to read 127, like the
  // last stored word, not 0.
  EXPECT_EQ(PlayBack(replay, 6), (std::vector<int32_t>{16, 127, 33, 127, 127, 127}));

  int32_t idle_dt = 40;
  replay.SetReplayMode(false, false);
  replay.ReplayFrame(idle_dt);
  EXPECT_EQ(idle_dt, 40);
  EXPECT_EQ(replay.Mode(), kReplayIdle);
  EXPECT_EQ(replay.mode_set, 1);
}

TEST(RaceReplay, ARecordingLongerThanTheBufferKeepsOverwritingItsLastSlot) {
  C_race_replay replay;
  replay.SetReplayMode(true, false);
  // Frame i's time goes into word i one frame later, so the last frame, kReplayWords + 9, stores
  // the time of frame kReplayWords + 8. The times stay below 100, so the 127 ms cap never alters
  // them.
  for (uint32_t i = 0; i < kReplayWords + 10; ++i) {
    int32_t dt = static_cast<int32_t>(i % 100);
    replay.ReplayFrame(dt);
  }
  EXPECT_EQ(replay.Position(), kReplayWords - 1);
  EXPECT_EQ(replay.Length(), kReplayWords - 1);
  EXPECT_EQ(replay.Word(kReplayWords - 1), (kReplayWords + 8) % 100);  // the last stored
  EXPECT_EQ(replay.Word(kReplayWords - 2), (kReplayWords - 2) % 100);
}

class RaceReplayFileTest : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    SetPlainFiles(&files_);
  }
  void TearDown() override {
    g_game->race_manager.reset();
    // The global file hook points at a member of this fixture and must not outlive it.
    SetPlainFiles(nullptr);
    GlobalStateTest::TearDown();
  }
  // A replay file with a set-up block of s bytes: laps 4, mode 3, the player
  // in car 7 with figure 60, opponents in cars 21, 22, ... with figure 57.
  std::vector<uint8_t> File(uint32_t s) {
    ByteWriter setup;
    for (uint32_t at = 0; at < s; at += 4) {
      // Two header words come first, then entries of nine words. Byte 44 is entry (44 - 8) / 36 =
      // 1, word 0, so it gets car 20 + 1 = 21.
      const uint32_t entry = at < 8 ? 0 : (at - 8) / 36, word = at < 8 ? at / 4 : (at - 8) % 36 / 4;
      uint32_t v = 0;
      if (at == 0) v = 4;
      if (at == 4) v = 3;
      if (at >= 8 && word == 0) v = entry == 0 ? 7 : 20 + entry;
      if (at >= 8 && word == 1) v = entry == 0 ? 60 : 57;
      setup.U32(v);
    }
    C_race_replay recorded;
    recorded.SetReplayMode(true, false);
    for (int32_t dt : {20, 30, 40}) recorded.ReplayFrame(dt);
    return recorded.Serialize(setup.Data());
  }
  MemoryPlainFiles files_;
};

TEST_F(RaceReplayFileTest, TheSetUpBlockMakesTheRaceAndTheFramesPlayBack) {
  struct Case {
    uint32_t s;
    uint32_t opponents;
    uint32_t player_car;
  } cases[] = {{8, 0, kNoCar}, {44, 0, 7}, {80, 1, 7}, {8 + 36 * 4, 3, 7}};
  for (const Case& c : cases) {
    g_game->race_manager = std::make_unique<C_race_manager>();
    C_race_manager& race = *g_game->race_manager;
    race.player.car_id = kNoCar;
    // A leftover opponent that the load has to clear: the 8-byte case expects none.
    race.AddOpponent(99, 0);
    files_.Put(ReplayFileName(2, 1), File(c.s));
    C_race_replay replay;
    ASSERT_TRUE(replay.LoadReplay(2, 1)) << c.s;
    EXPECT_EQ(race.laps, 4u);
    EXPECT_EQ(race.mode, kRaceModeRace);
    EXPECT_EQ(race.player.car_id, c.player_car) << c.s;
    ASSERT_EQ(race.GetOpponentCount(), c.opponents) << c.s;
    for (uint32_t i = 0; i < c.opponents; ++i) {
      EXPECT_EQ(race.opponents[i]->car_id, 21 + i);
      EXPECT_EQ(race.opponents[i]->driver_model, 57);
    }
    EXPECT_EQ(PlayBack(replay, 3), (std::vector<int32_t>{20, 30, 0}));
  }
}

TEST_F(RaceReplayFileTest, DamagedFilesAreRefusedAndChangeNothing) {
  g_game->race_manager = std::make_unique<C_race_manager>();
  g_game->race_manager->laps = 9;
  std::vector<uint8_t> too_big = File(80);
  // The file starts with the set-up size, low byte first: 80 is 0x50, and this makes it 0x1050.
  too_big[1] = 0x10;  // 4176 bytes of set-up
  std::vector<uint8_t> three = File(8);
  three[0] = 3;
  std::vector<uint8_t> beyond = File(80);
  // The size still says 80, but the whole file now has 60 bytes.
  beyond.resize(60);
  for (const auto& bytes : {too_big, three, beyond, std::vector<uint8_t>{1, 0}}) {
    files_.Put(ReplayFileName(0, 0), bytes);
    C_race_replay replay;
    EXPECT_FALSE(replay.LoadReplay(0, 0));
  }
  EXPECT_EQ(g_game->race_manager->laps, 9u);
  C_race_replay replay;
  EXPECT_FALSE(replay.LoadReplay(0, 5));  // no file

  // A file cut inside the frames plays what it has.
  std::vector<uint8_t> cut = File(0);
  cut.resize(4 + 4 * 2);
  files_.Put(ReplayFileName(0, 0), cut);
  ASSERT_TRUE(replay.LoadReplay(0, 0));
  // A loaded replay counts as the full buffer however few frames the file held, so playback runs
  // on into zeros.
  EXPECT_EQ(replay.Length(), kReplayWords);
  EXPECT_EQ(PlayBack(replay, 3), (std::vector<int32_t>{20, 30, 0}));
  EXPECT_EQ(ReplayFileName(3, 12), "savegame\\reply003.r12");
}

}  // namespace
