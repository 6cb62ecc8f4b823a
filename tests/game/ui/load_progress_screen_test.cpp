// The loading screen: the bar's two phases, the mission's record of
// tables\load.def, and the screen scaled outside the menu loop.
#include "game/ui/load_progress_screen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/framework/table_writer.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

// Builds the bytes of a table file: each record is laid out by field offset in a block of kSize
// bytes, and the blocks are joined without gaps.
std::vector<uint8_t> LoadDef(std::initializer_list<S_load_def_record> records) {
  std::vector<C_record_builder> out;
  for (const S_load_def_record& r : records) {
    C_record_builder b(static_cast<uint32_t>(S_load_def_record::kSize));
    b.Text(load_def_field::kMission, load_def_field::kNameWidth, r.mission);
    b.Text(load_def_field::kPicture, load_def_field::kNameWidth, r.picture);
    b.S32(load_def_field::kTextId, r.text_id);
    out.push_back(b);
  }
  return JoinRecords(out);
}

// strncpy pads a short name with zeros up to 31 characters, so the names used here end properly.
S_load_def_record Record(const char* mission, const char* picture, int32_t text) {
  S_load_def_record r;
  std::strncpy(r.mission, mission, 31);
  std::strncpy(r.picture, picture, 31);
  r.text_id = text;
  return r;
}

TEST(LoadDef, TheFirstRecordOfTheMissionCountsWithinTheFirst8000Bytes) {
  const std::vector<uint8_t> file = LoadDef(
      {Record("mise01", "a.bmp", 7), Record("MISE01", "b.bmp", 8), Record("freeride", "c.bmp", 0)});
  S_load_def_record found;
  // The case of the name does not matter, so both of the first two records match; text 7 rather
  // than 8 shows that the earlier one wins.
  ASSERT_TRUE(FindLoadDefRecord(file, "Mise01", found));
  EXPECT_STREQ(found.picture, "a.bmp");
  EXPECT_EQ(found.text_id, 7);
  EXPECT_FALSE(FindLoadDefRecord(file, "tutorial", found));
  // A null mission name is simply not found, which the loading screen relies on when it is made
  // without a mission.
  EXPECT_FALSE(FindLoadDefRecord(file, nullptr, found));
  // A cut last record and records past 8000 bytes (117 whole ones) are not read.
  std::vector<uint8_t> cut(file.begin(), file.end() - 1);
  EXPECT_FALSE(FindLoadDefRecord(cut, "freeride", found));
  std::vector<uint8_t> big;
  // A record is two 32-byte names and a 4-byte text id, 68 bytes. 117 of them take 7956 bytes, so
  // the next one would end at 8024, past the limit, although it starts before it.
  for (int i = 0; i < 117; ++i) {
    const std::vector<uint8_t> r = LoadDef({Record("filler", "x", 0)});
    big.insert(big.end(), r.begin(), r.end());
  }
  const std::vector<uint8_t> last = LoadDef({Record("late", "y", 1)});
  big.insert(big.end(), last.begin(), last.end());
  EXPECT_FALSE(FindLoadDefRecord(big, "late", found));
  // Names that fill their field are cut at 31 characters, never read past.
  std::vector<uint8_t> full = LoadDef({Record("m", "p", 0)});
  // The 64 bytes are both name fields with their terminators, so neither name has an end of its
  // own. The search for 31 letters matches only if the mission is cut there, and the picture must
  // come out equally long.
  std::fill(full.begin(), full.begin() + 64, static_cast<uint8_t>('z'));
  ASSERT_TRUE(FindLoadDefRecord(full, std::string(31, 'z').c_str(), found));
  EXPECT_EQ(std::strlen(found.picture), 31u);
}

class LoadProgressTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The three components 1000, 2000 and 3000 are on the page only so that a test can check that
    // opening the screen hides them.
    WriteMenu(
        "loadprogress",
        {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(MenuTag("rctt"), kLoadBook, 0, 0, 800, 600),
         Rec(MenuTag("rctt"), kLoadMissionPicture, 100, 120, 280, 280),
         Rec(MenuTag("rctt"), kLoadLogo, 300, 20, 200, 60),
         Rec(kTextTag, kLoadMissionText, 420, 120, 280, 20, kShown, 0),
         Rec(MenuTag("pbar"), kLoadBar, 100, 500, 600, 20),
         Rec(kTextTag, kLoadExtraText, 100, 440, 600, 24),
         Rec(kTextTag, kLoadExtraNote, 100, 470, 600, 20), Rec(kMenuTagComp, 1000, 0, 0, 10, 10),
         Rec(kMenuTagComp, 2000, 0, 0, 10, 10), Rec(kMenuTagComp, 3000, 0, 0, 10, 10)});
    // Text 50 is named by the docks record, 90 is handed to the constructor by a test, and 718 is
    // the note the screen adds beside such a text.
    Texts({{50, "The docks"}, {718, "Loading"}, {90, "Remember"}});
    // The second record has text id 0, which stands for a picture without a mission text.
    Write(kLoadDefFile,
          LoadDef({Record("docks", "docks.bmp", 50), Record("plain", "plain.bmp", 0)}));
  }
  static bool LoadedTexture(const std::string& name) {
    for (const S_ygraph_call& c : g_ygraph->Calls())
      if (c.call == YGraphCall::kLoadTexture && c.text == name) return true;
    return false;
  }
};

TEST_F(LoadProgressTest, TheBarFillsItsShareThenTheRest) {
  // The share of 0.7 belongs to the first phase, the other 0.3 to the final one. Half of the first
  // gives 0.5 * 0.7 = 0.35, half of the second 0.7 + 0.5 * 0.3 = 0.85. Each call takes the
  // progress of its own phase, not of the whole bar.
  C_load_progress_screen screen(0, 0.7f, "plain");
  screen.Open();
  screen.SetPhaseProgress(0.5f);
  EXPECT_FLOAT_EQ(screen.GetControlFloat(kLoadBar), 0.35f);
  screen.SetFinalProgress(0.5f);
  EXPECT_FLOAT_EQ(screen.GetControlFloat(kLoadBar), 0.85f);
  screen.SetFinalProgress(1.0f);
  EXPECT_FLOAT_EQ(screen.progress, 1.0f);
  // Drawn outside any menu loop: a cleared frame with the controls, flipped.
  g_ygraph->ClearRecord();
  screen.DrawFrame();
  // The drawing, texture and viewport calls depend on the controls of the page, so they are left
  // out. What remains is the fixed frame around them, whose order is compared exactly.
  std::vector<YGraphCall> calls;
  for (const S_ygraph_call& c : g_ygraph->Calls())
    if (c.call != YGraphCall::kDrawIndexedPrimitives && c.call != YGraphCall::kDrawPrimitives &&
        c.call != YGraphCall::kSetTexture && c.call != YGraphCall::kSetViewport)
      calls.push_back(c.call);
  EXPECT_EQ(calls, (std::vector<YGraphCall>{YGraphCall::kSetFullScreen2D, YGraphCall::kClear,
                                            YGraphCall::kBegin2D, YGraphCall::kSetRenderMode,
                                            YGraphCall::kEnd2D, YGraphCall::kFlip}));
}

TEST_F(LoadProgressTest, TheMissionGivesItsPictureAndTextAndTheOptionalTextShows) {
  g_ygraph->ClearRecord();
  // The name is in capitals while the table has it in small letters, so the picture below also
  // proves that the screen looks it up regardless of case.
  C_load_progress_screen docks(90, 1.0f, "DOCKS");
  docks.Open();
  EXPECT_TRUE(LoadedTexture("loadbok.tga"));
  EXPECT_TRUE(LoadedTexture("kavra.tga"));
  EXPECT_TRUE(LoadedTexture("docks.bmp"));
  EXPECT_STREQ(docks.GetControlText(kLoadMissionText), "The docks");
  EXPECT_STREQ(docks.GetControlText(kLoadExtraText), "Remember");
  EXPECT_STREQ(docks.GetControlText(kLoadExtraNote), "Loading");
  for (int32_t id : {1000, 2000, 3000}) EXPECT_FALSE(docks.FindControl(id)->flags & kMenuVisible);

  // No text, a record without a text id, a mission without a record.
  C_load_progress_screen plain(0, 0.7f, "plain");
  plain.Open();
  EXPECT_EQ(plain.GetControlText(kLoadMissionText), nullptr);
  EXPECT_EQ(plain.GetControlText(kLoadExtraText), nullptr);
  // Both pictures may be in the record from the screens opened above; without clearing it the two
  // checks for a missing load would mean nothing.
  g_ygraph->ClearRecord();
  C_load_progress_screen other(0, 0.7f, "elsewhere");
  other.Open();
  EXPECT_FALSE(LoadedTexture("docks.bmp"));
  EXPECT_FALSE(LoadedTexture("plain.bmp"));
}

TEST_F(LoadProgressTest, OutsideTheMenuLoopTheScreenStillFitsTheScreen) {
  // The fixture's screen is 800 x 600; the wide modes spread across two or three.
  const struct {
    int32_t mode;
    float x;
  } cases[] = {{0, 1.0f}, {1, 0.5f}, {2, 800.0f / 2400.0f}};
  for (const auto& c : cases) {
    g_screen_mode = c.mode;
    // The 7 is a value no mode gives, so a scale left over from before cannot pass. The
    // constructor alone has to set it, since Open is not called here.
    g_menu_scale = S_menu_scale{7.0f, 7.0f};
    C_load_progress_screen screen(0, 0.7f, nullptr);
    // The width is shared by the screens of the mode: 800 / 1600 = 0.5 for two, 800 / 2400 for
    // three. The height stays at 600, so y is 1 in each mode.
    EXPECT_FLOAT_EQ(g_menu_scale.x, c.x) << c.mode;
    EXPECT_FLOAT_EQ(g_menu_scale.y, 1.0f);
  }
  // Both are globals, so they are put back before the menu loop below uses them.
  g_screen_mode = 0;
  g_menu_scale = S_menu_scale{};
  // Escape inside a menu loop ends it with 58.
  Feed("frame key=ESC\n");
  EXPECT_EQ(RunMenu(new C_load_progress_screen(0, 0.7f, "plain"), false), kLoadScreenEscape);
}

}  // namespace
}  // namespace ui_test
