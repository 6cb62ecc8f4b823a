// The load game screen: the saves newest first, paging, the preview that
// waits for the focus to rest, and the choice that makes a slot current.
#include "game/ui/screens/load_game_screen.h"

#include <gtest/gtest.h>

#include "game/framework/save_stream.h"
#include "game/ui/menu/menu_palette.h"
#include "platform/bytes.h"
#include "platform/ygraph.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

constexpr int32_t kLoadTestPageUp = 201, kLoadTestPageDown = 209;

class LoadGameTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    WriteMenu("loadgame",
              {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kTextTag, kLoadGameTitle, 10, 5, 500, 20),
               Rec(MenuTag("wins"), kLoadGameScroll, 10, 35, 300, 310),
               Rec(kItemTag, kLoadGameFirstRow, 0, 0, 280, 26), Upup(),
               Rec(MenuTag("rctt"), kLoadGamePicture, 420, 135, 240, 180),
               Rec(kTextTag, kLoadGameDescription, 420, 325, 240, 20)});
    // The number has to be the 3 that WriteSlots puts into its file names, or the saves written
    // there would belong to another profile.
    g_profile.Header().number = 3;
  }
  // Slots 0 .. count - 1 of profile 3, each with its checkpoint text.
  void WriteSlots(int32_t count) {
    // Text 172 takes the count. Text 175 takes nine numbers: health, day, month, year, hour,
    // minute, then the hours, minutes and seconds played.
    std::vector<std::pair<uint32_t, std::string>> texts = {
        {172, "%d saved games"}, {175, "%d%% %d.%d.%d %d:%02d played %d:%02d:%02d"}};
    for (int32_t slot = 0; slot < count; ++slot) {
      texts.emplace_back(kCheckpointTextBase + static_cast<uint32_t>(slot),
                         "Checkpoint " + std::to_string(slot));
      // The clock is packed a byte each, 0x0C, 0x1E, 0x05 for 12, 30, 5. The date holds 0x07E8 =
      // 2024 above 0x0B = 11 and 0x11 = 17. The time played is in milliseconds: 3723 s is 3600 +
      // 120 + 3. Every slot gets the same values, so the order of the list cannot come from them.
      ByteWriter out;
      S_slot_header{kSlotMagic, kSlotVersion, 0, 0, 0, kCheckpointTextBase + uint32_t(slot)}.Write(
          out);
      // 12:30:05 on 17.11.2024, 64 % health, 1 h 2 min 3 s played.
      S_slot_info{static_cast<uint32_t>(slot), 0, 0x0C1E05, 0x07E80B11, 64, 3723000, 0, 0}.Write(
          out);
      C_save_stream s;
      s.SetFormat(kSaveGameStreamMagic);
      // A failed ASSERT returns from this helper only: the texts are then not set, and the calling
      // test still runs on.
      ASSERT_TRUE(s.OpenWrite(SaveSlotFileName(3, slot)));
      s.Write(out.Data());
      ASSERT_TRUE(s.Close());
    }
    Texts(std::move(texts));
  }
  // The record keeps growing until ClearRecord, so a test clears it first to tell its own loads
  // from earlier ones.
  static bool LoadedTexture(const std::string& name) {
    for (const S_ygraph_call& c : g_ygraph->Calls())
      if (c.call == YGraphCall::kLoadTexture && c.text == name) return true;
    return false;
  }
};

TEST_F(LoadGameTest, SavesAreListedNewestFirstAndPagedByEighteen) {
  WriteSlots(40);
  C_menu_screen::PushScreen(new C_load_game_screen, 0);
  C_menu_screen& s = *g_menu_top;
  EXPECT_STREQ(s.GetControlText(kLoadGameTitle), "40 saved games");
  // Rows count up from id 100 while slots count down: with 40 saves slot n is row 100 + 39 - n, so
  // slot 0 ends at 139 and 140 must not exist.
  EXPECT_STREQ(s.GetControlText(100), "Checkpoint 39");
  EXPECT_STREQ(s.GetControlText(139), "Checkpoint 0");
  EXPECT_EQ(s.FindControl(140), nullptr);
  EXPECT_EQ(FocusId(), 100);
  // The window scrolls down to the last row and 4 units more.
  float low = -1, high = -1;
  s.GetControlPair(kLoadGameScroll, low, high);
  const C_menu_control* last = s.FindControl(139);
  EXPECT_FLOAT_EQ(high, last->rel_y + last->height - 310.0f + 4.0f);

  // A page is 18 rows, stopped at both ends: 136 + 18 = 154 becomes 139, and 103 - 18 = 85 becomes
  // 100.
  const struct {
    int32_t key, to;
  } steps[] = {{kLoadTestPageDown, 118}, {kLoadTestPageDown, 136}, {kLoadTestPageDown, 139},
               {kLoadTestPageDown, 139}, {kLoadTestPageUp, 121},   {kLoadTestPageUp, 103},
               {kLoadTestPageUp, 100}};
  for (const auto& step : steps) {
    // Set again before each key, so that finding it false afterwards proves this very key press
    // took the focus from the mouse.
    g_menu_input.mouse_active = true;
    Frame(step.key);
    EXPECT_EQ(FocusId(), step.to) << step.key;
    EXPECT_FALSE(g_menu_input.mouse_active);
  }
}

TEST_F(LoadGameTest, ThePreviewWaitsFourFramesAfterEachFocusChange) {
  WriteSlots(3);
  g_ygraph->ClearRecord();
  C_menu_screen::PushScreen(new C_load_game_screen, 0);
  EXPECT_TRUE(LoadedTexture("shot999.bmp"));
  auto* s = static_cast<C_load_game_screen*>(g_menu_top);
  for (int i = 0; i < 2; ++i) Frame();
  Frame(menu_palette::kKeyDown);  // moves on in the third frame: no read for row 100
  // The key restarted the wait for row 101, so three quiet frames are still one too few, although
  // six have passed since the screen opened.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(s->GetControlText(kLoadGameDescription), nullptr);
  EXPECT_FALSE(LoadedTexture("shot002.bmp"));
  Frame();
  EXPECT_TRUE(LoadedTexture("shot001.bmp")) << "row 101: the second newest";
  EXPECT_FALSE(LoadedTexture("shot002.bmp"));
  EXPECT_STREQ(s->GetControlText(kLoadGameDescription), "64% 17.11.2024 12:30 played 1:02:03");
  EXPECT_EQ(s->info.slot, 1u);
}

TEST_F(LoadGameTest, ChoosingARowMakesItsSlotCurrentAndEndsTheLoop) {
  WriteSlots(3);
  // Two steps down from row 100 reach row 102, which with three saves is slot 0.
  Feed("frame key=DOWN\nframe key=DOWN\nframe key=ENTER\n");
  EXPECT_EQ(RunMenu(new C_load_game_screen, false), kLoadGameChosen);
  EXPECT_EQ(g_profile.GetSaveSlot(), 0) << "the third row is the oldest";
  EXPECT_EQ(LogLines("RunMenu(loadgame)"),
            std::vector<std::string>{"RunMenu(loadgame): answer 19 (load a game)"});
}

TEST_F(LoadGameTest, WithoutSavesNothingIsListed) {
  Texts({{172, "%d saved games"}});
  g_ygraph->ClearRecord();
  C_menu_screen::PushScreen(new C_load_game_screen, 0);
  EXPECT_STREQ(g_menu_top->GetControlText(kLoadGameTitle), "0 saved games");
  // The row from the menu file still exists without saves; it is only hidden, so code that looks
  // it up must test the flag.
  EXPECT_FALSE(g_menu_top->FindControl(100)->flags & kMenuVisible);
  EXPECT_TRUE(LoadedTexture("shot999.bmp"));
  // One frame more than a resting focus needs, so a preview would have come by now.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(g_menu_top->GetControlText(kLoadGameDescription), nullptr);
  Frame(1);  // Escape
  EXPECT_EQ(g_menu_result, -1);
}

}  // namespace
}  // namespace ui_test
