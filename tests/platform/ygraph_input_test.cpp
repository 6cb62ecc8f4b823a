/*
 * Feeds a script of input frames to YGraph and checks the keys, mouse, time and quit state it
 * reports. ReadInput moves on to the next script frame, and the getters then answer for that
 * frame, so a test calls it before it looks. Held keys, buttons and the wheel last for one frame,
 * while caps lock and the cursor carry over. Time comes from a clock that the test moves by hand
 * or the script moves with ms.
 */
#include <gtest/gtest.h>

#include "platform/scan_codes.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

using YGraphInput = Platform2dTest;

TEST_F(YGraphInput, GetKeyKeepsItsAnswerUntilTheNextReadInput) {
  // A key can be given by name or by scan code; 0x1c is Enter.
  Feed("frame key=ESC\nframe key=0x1c\nframe\n");
  YGraph& g = Graph();
  const int expect[] = {scan::kEscape, scan::kEnter, 0, 0};  // the last frame is past the script
  for (int want : expect) {
    g.ProcessMessages();
    g.UpdateMedia();
    g.ReadInput();
    EXPECT_EQ(g.GetKey(), want);
    EXPECT_EQ(g.GetKey(), want) << "asked twice in one frame";
  }
  EXPECT_EQ(g.Counts().read_input, 4u);
}

TEST_F(YGraphInput, GetTimeDeltaClampsTheElapsedTime) {
  struct Case {
    uint32_t elapsed;
    int32_t min, max, expect;
  } cases[] = {
      {200, 16, 83, 83},   {50, 16, 83, 50},   {3, 16, 83, 16}, {0, 16, 249, 16},
      {300, 16, 249, 249}, {150, 1, 200, 150}, {0, 1, 83, 1},
  };
  YGraph& g = Graph();
  for (const auto& c : cases) {
    // Each case starts from a fresh timer, so its elapsed time does not depend on the case before.
    g.ResetTimer();
    clock_.Advance(c.elapsed);
    EXPECT_EQ(g.GetTimeDelta(c.min, c.max), c.expect)
        << c.elapsed << " ms in " << c.min << ".." << c.max;
  }
  // The timer restarts at each call, and the clock's 32-bit wrap is no jump.
  clock_.Set(0xFFFFFFF0u);
  g.ResetTimer();
  // The clock wraps to 0x20, but the unsigned difference is still 0x30 = 48 ms, which lies within
  // 16..83. The next call finds 0 ms gone and gives the minimum.
  clock_.Advance(0x30);
  EXPECT_EQ(g.GetTimeDelta(16, 83), 0x30);
  EXPECT_EQ(g.GetTimeDelta(16, 83), 16);
}

TEST_F(YGraphInput, ScriptFrameTimeDrivesTheFrameTimer) {
  Feed("default ms=20\nframe ms=200\nframe\n");
  YGraph& g = Graph();
  g.ResetTimer();
  g.ReadInput();
  EXPECT_EQ(g.GetTimeDelta(16, 83), 83);
  g.ReadInput();
  // The second frame has no ms of its own and takes the default of 20. The 117 ms cut from the
  // first frame's 200 are not carried over.
  EXPECT_EQ(g.GetTimeDelta(16, 83), 20);
}

TEST_F(YGraphInput, HeldKeysModifiersAndCharacters) {
  Feed(
      "frame key=A hold=LSHIFT,RCTRL,UP\n"
      "frame key=CAPSLOCK\n"
      "frame key=A\n"
      "frame key=2 hold=RSHIFT\n");
  YGraph& g = Graph();
  const uint8_t watched[4] = {scan::kUp, scan::kLeftShift, 0, 0x1E};
  g.SetWatchedKeys(watched, 4);

  g.ReadInput();
  EXPECT_TRUE(g.IsKeyDown(0x1E)) << "the pressed key is down in its frame";
  EXPECT_TRUE(g.IsKeyDown(scan::kUp));
  EXPECT_FALSE(g.IsKeyDown(scan::kDown));
  EXPECT_FALSE(g.IsKeyDown(0)) << "code 0 is no key";
  // Bit i stands for watched[i]: Up is bit 0, left shift bit 1 and A bit 3. Bit 2 belongs to code
  // 0 and stays clear.
  EXPECT_EQ(g.GetWatchedKeys(), 0b1011u);
  EXPECT_EQ(g.GetModifierKeys(0), 0x20u | 0x100u);
  // Left and right keys are merged here: LSHIFT and RCTRL give the plain shift and control bits.
  EXPECT_EQ(g.GetShiftState(0), kShiftStateShift | kShiftStateControl);
  EXPECT_EQ(g.GetChar(0x1E), 'A');
  EXPECT_EQ(g.GetCharForShift(0x1E, g.GetShiftState(0) & 15), 'A');

  g.ReadInput();  // caps lock toggles on
  EXPECT_EQ(g.GetShiftState(0), kShiftStateCapsLock);
  EXPECT_EQ(g.GetWatchedKeys(), 0u);
  g.ReadInput();
  EXPECT_EQ(g.GetChar(g.GetKey()), 'A') << "caps lock shifts letters";
  g.ReadInput();
  // Caps lock is still on from the second frame, so the held RSHIFT alone turns 2 into '@'.
  EXPECT_EQ(g.GetChar(g.GetKey()), '@') << "but not digits";

  struct Char {
    int code;
    uint32_t shift;
    int expect;
  } chars[] = {{scan::kEnter, 0, '\r'},
               {scan::kTab, 0, '\t'},
               {scan::kSpace, 0, ' '},
               {0x0C, 1, '_'},
               {0x47, 1, '7'},
               {scan::kUp, 0, 0},
               {0x59, 0, 0},
               {0, 0, 0},
               {300, 0, 0}};
  // A key that types nothing, code 0 and a code too large for a byte all give 0.
  for (const auto& c : chars) EXPECT_EQ(g.GetCharForShift(c.code, c.shift), c.expect) << c.code;
}

TEST_F(YGraphInput, KeyNamesAreNeverNull) {
  YGraph& g = Graph();
  EXPECT_STREQ(g.GetKeyName(scan::kEscape), L"Esc");
  EXPECT_STREQ(g.GetKeyName(0x1E), L"A");
  EXPECT_STREQ(g.GetKeyName(scan::kNumpadEnter), L"Num Enter");
  EXPECT_STREQ(g.GetKeyName(0x59), L"");
  EXPECT_STREQ(g.GetKeyName(-1), L"");
  EXPECT_STREQ(g.GetKeyName(1000), L"");
}

TEST_F(YGraphInput, MouseMovementButtonsWheelAndCursor) {
  ASSERT_EQ(InitScreen(), 0);
  Feed(
      "frame mouse=30,-20 wheel=-1 buttons=0x5\n"
      "frame mouse=-5000,0\n"
      "frame pos=100,50\n");
  YGraph& g = Graph();
  // The cursor starts at 400, 300, half way across the 800 wide screen, so a movement of 30, -20
  // takes it to 430, 280.
  EXPECT_EQ(g.GetCursorX(), 400);
  g.ReadInput();
  EXPECT_EQ(g.GetMouseDX(), 30);
  EXPECT_EQ(g.GetMouseX(), 30);
  EXPECT_EQ(g.GetMouseDY(), -20);
  EXPECT_EQ(g.GetMouseWheel(), -1);
  EXPECT_EQ(g.GetMouseButtons(), 5u);
  EXPECT_EQ(g.GetCursorX(), 430);
  EXPECT_EQ(g.GetCursorY(), 280);
  g.ReadInput();
  EXPECT_EQ(g.GetCursorX(), 0) << "kept on the screen";
  EXPECT_EQ(g.GetMouseButtons(), 0u) << "buttons are per frame";
  EXPECT_EQ(g.GetMouseWheel(), 0);
  // A pos entry places the cursor outright, whatever the movements before it added up to.
  g.ReadInput();
  EXPECT_EQ(g.GetCursorX(), 100);
  EXPECT_EQ(g.GetCursorY(), 50);
}

TEST_F(YGraphInput, FrameLimitClosesTheWindowWithEscape) {
  Feed("frame key=SPACE repeat=2\nframe key=ENTER\n");
  // The repeated SPACE frame uses up both frames of the limit, so the script's ENTER is not
  // reached.
  GetInputFeed().SetFrameLimit(2);
  YGraph& g = Graph();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(g.ProcessMessages());
    g.ReadInput();
    EXPECT_EQ(g.GetKey(), scan::kSpace);
  }
  g.ReadInput();
  EXPECT_TRUE(g.QuitRequested());
  EXPECT_FALSE(g.ProcessMessages());
  EXPECT_EQ(g.GetKey(), scan::kEscape) << "the third frame is past the limit";
  g.ReadInput();
  EXPECT_EQ(g.GetKey(), scan::kEscape) << "and every frame after it";
}

TEST_F(YGraphInput, ScriptEndOrQuitLineClosesTheWindowWhenAsked) {
  YGraph& g = Graph();
  Feed("frame key=A\nquit\nframe key=B\n");
  g.ReadInput();
  EXPECT_FALSE(g.QuitRequested());
  g.ReadInput();
  EXPECT_TRUE(g.QuitRequested());
  EXPECT_EQ(g.GetKey(), scan::kEscape);

  // Reset clears the quit and the rest of the first script; otherwise the second half would start
  // in a window already asked to close.
  GetInputFeed().Reset();
  // Without this, reading past the end of a script just gives frames without a key.
  GetInputFeed().SetQuitAtScriptEnd(true);
  Feed("frame key=A\n");
  g.ReadInput();
  EXPECT_EQ(g.GetKey(), 0x1E);
  EXPECT_FALSE(g.QuitRequested());
  g.ReadInput();
  EXPECT_TRUE(g.QuitRequested());
}

}  // namespace
