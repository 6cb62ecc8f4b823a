// The enemy's voice channels: asking again keeps a channel calling, one not
// asked says one more line, a group never says the same line twice in a row,
// and a full set of channels gives way by the voice table's priorities.
#include "game/ai/ai_voice.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/framework/item_tables.h"
#include "game/human/human.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "tests/support/world_fixture.h"

namespace {

class AiVoiceTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    voice.Init(&speaker);
    mission->time_ms = 1000;
  }
  void TearDown() override {
    g_voice_table.Free();
    WorldTest::TearDown();
  }
  // One frame at the clock: asked (or not) in between, then the update.
  void Frame(uint32_t t) {
    mission->time_ms = t;
    voice.Update();
    voice.BeginFrame();
  }
  // Voice table rows whose first words are the priorities, row 0 first.
  static void Priorities(const std::vector<int32_t>& priorities) {
    std::vector<uint8_t> bytes(priorities.size() * kVoiceRecordSize, 0);
    for (size_t i = 0; i < priorities.size(); ++i)
      for (int b = 0; b < 4; ++b)
        bytes[i * kVoiceRecordSize + b] = static_cast<uint8_t>(priorities[i] >> (8 * b));
    g_voice_table.Parse(bytes);
  }

  C_human speaker;
  C_ai_voice voice;
};

// A channel asked again every frame keeps calling; left alone, it says one
// more line and falls silent.
TEST_F(AiVoiceTest, AChannelNotAskedAgainSaysOneMoreLineAndStops) {
  ASSERT_EQ(voice.Say(7, 100, 0, 0, 0, 100, 0), 0);
  int32_t lines = 0;
  uint32_t t = 1000;
  for (int i = 0; i < 10; ++i) {
    voice.Say(7, 100, 0, 0, 0, 100, 0);
    const uint32_t before = voice.channels[0].last_time;
    Frame(t += 101);
    lines += voice.channels[0].last_time != before;
  }
  EXPECT_EQ(lines, 10);
  EXPECT_EQ(voice.channels[0].flags & kVoiceActive, kVoiceActive);
  Frame(t += 101);  // not asked: expiring, and this line is its last
  EXPECT_EQ(voice.channels[0].flags & (kVoiceExpiring | kVoiceOneLine),
            kVoiceExpiring | kVoiceOneLine);
  EXPECT_EQ(voice.channels[0].flags & kVoiceActive, 0u);
  const uint32_t last = voice.channels[0].last_time;
  Frame(t += 500);
  EXPECT_EQ(voice.channels[0].last_time, last);
}

// Flags 0x46 (one line, spread delay, refill when stopped): while the group
// plays it is only marked asked-again; once stopped the same call refills it.
TEST_F(AiVoiceTest, ARefillWhenStoppedWaitsForTheChannelToStop) {
  ASSERT_EQ(voice.Say(3, 0, 0, 200, 0, 100, 0x46), 0);
  const uint32_t due = voice.channels[0].next_time;
  EXPECT_EQ(due, 1200u);
  mission->time_ms = 1100;
  voice.BeginFrame();
  voice.Say(3, 0, 0, 0, 0, 100, 0x46);
  EXPECT_EQ(voice.channels[0].next_time, due) << "still playing: only marked";
  EXPECT_TRUE(voice.channels[0].flags & kVoiceAskedAgain);
  Frame(1300);  // says its line and stops
  ASSERT_EQ(voice.channels[0].flags & kVoiceActive, 0u);
  voice.Say(3, 0, 0, 0, 0, 100, 0x46);
  EXPECT_EQ(voice.channels[0].flags & kVoiceActive, kVoiceActive);
  EXPECT_EQ(voice.channels[0].next_time, 1300u);
  EXPECT_EQ(voice.channels[1].flags & kVoiceActive, 0u) << "no second channel for the group";
}

// A fresh voice's channels hold no group yet: the first call of group 0 (the
// armed call-out) is taken, not mistaken for a channel already playing it.
TEST_F(AiVoiceTest, TheFirstCallOfGroupZeroIsTaken) {
  EXPECT_EQ(voice.Say(0, 5000, 2000, 0, 0, 20, 2), 0);
  EXPECT_EQ(voice.channels[0].flags, kVoiceActive | kVoiceAskedAgain | kVoiceOneLine);
}

// Group 7 holds lines 2 to 5: after 5, a draw of 5 gives 2.
TEST_F(AiVoiceTest, AGroupNeverRepeatsTheLineItJustSaid) {
  unsigned seed = 1;
  for (;; ++seed) {
    GameSrand(seed);
    if (GameRand() % 4 == 3) break;
  }
  voice.Say(7, 0, 0, 0, 0, 100, 2);
  voice.channels[0].line = 5;
  GameSrand(seed);
  Frame(1001);
  EXPECT_EQ(voice.channels[0].line, 2);
}

// All four channels run; a new group takes the lowest priority's channel only
// when its table priority (row group - 2) reaches it. Groups 0 and 1 have no
// row and never take one over.
TEST_F(AiVoiceTest, ANewGroupTakesOverTheLowestPriorityByTheTable) {
  Priorities({0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 10, 36});  // groups 11, 12, 13: 40, 10, 36
  const uint32_t priorities[4] = {50, 20, 35, 700};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(voice.Say(2 + i, 0, 0, 0, 0, 100, priorities[i]), i);
  struct Case {
    int32_t group;
    int32_t channel;
  } cases[] = {{12, -1}, {0, -1}, {1, -1}, {11, 1}, {13, 2}, {14, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(voice.Say(c.group, 0, 0, 0, 0, 100, 0), c.channel) << c.group;
    if (c.channel >= 0) EXPECT_EQ(voice.channels[c.channel].group, c.group);
  }
  EXPECT_EQ(voice.channels[1].priority, 40);
  EXPECT_EQ(voice.channels[2].priority, 36);
  EXPECT_EQ(voice.channels[3].group, 5) << "666 and above are never taken";
}

}  // namespace
