// The profile screens: the name entry that opens by itself without a
// profile, a taken name, the limits of the buttons and deleting a profile.
#include "game/ui/screens/profile_screens.h"

#include <gtest/gtest.h>

#include "game/ui/menu/menu_palette.h"
#include "game/ui/screens/message_box_screen.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

// Plays the profile selection, the name entry and the delete screen with key presses, along with
// the boxes they open on top. A child that closes uncovers the screen below, which may open its
// next child only in a later frame; that is why the tests run an extra Frame() between closing one
// screen and expecting another. Profiles are made and scanned before a selection is opened,
// because its rows and buttons are set up from the scanned list.
constexpr int32_t kProfileTestEnter = 28;

class ProfileScreensTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The file has a single row. Rows for further profiles are added by the screen, with ids
    // counting up from kProfileFirstRow.
    WriteMenu(
        "profileselect",
        {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kWindTag, kProfileFrame, 250, 180, 300, 150),
         Rec(kItemTag, kProfileCreate, 0, 10, 300, 26),
         Rec(kItemTag, kProfileDelete, 0, 40, 300, 26), Rec(kItemTag, kProfileQuit, 0, 70, 300, 26),
         Rec(kItemTag, kProfileFirstRow, 0, 110, 300, 26)});
    WriteMenu("profilecreate", {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                                Rec(MenuTag("edit"), kProfileNameEdit, 50, 10, 200, 26),
                                Rec(kItemTag, kProfileNameAccept, 20, 50, 120, 26),
                                Rec(kItemTag, kProfileNameCancel, 160, 50, 120, 26)});
    WriteMenu("profiledelete", {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                                Rec(kWindTag, kProfileFrame, 250, 200, 300, 110),
                                Rec(kItemTag, kProfileCreate, 0, 10, 300, 26),
                                Rec(kItemTag, kProfileFirstRow, 0, 50, 300, 26)});
    WriteMenu("messagebox",
              {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kTextTag, kBoxMessage, 10, 10, 380, 20),
               Rec(kItemTag, 133, 140, 80, 120, 30)});
    WriteMenu("questionbox",
              {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kTextTag, kBoxMessage, 10, 10, 380, 20),
               Rec(kTextTag, kBoxSecondText, 10, 40, 380, 20),
               Rec(kItemTag, kQuestionYes, 100, 80, 100, 30),
               Rec(kItemTag, kQuestionNo, 250, 80, 100, 30)});
    Texts({{130, "Delete?"}, {131, "Taken."}, {132, "Player"}});
  }
  // Focuses the control and presses Enter for one frame, so the command takes the same path as a
  // player's key press instead of going straight to OnCommand.
  static void Command(int32_t id) {
    g_menu_top->SetFocusExact(id);
    Frame(kProfileTestEnter);
  }
  // Names count from P0. A failed ASSERT leaves only this helper, so the calling test would go on
  // with fewer profiles.
  static void MakeProfiles(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(g_profile.CreateProfile("P" + std::to_string(i)));
  }
};

TEST_F(ProfileScreensTest, WithoutAProfileTheNameEntryOpensAndReturnsAfterACancel) {
  g_profile.ScanProfiles();
  auto* select = new C_profile_select_screen;
  C_menu_screen::PushScreen(select, 0);
  EXPECT_FALSE(select->IsControlEnabled(kProfileFirstRow));
  EXPECT_FALSE(select->IsControlEnabled(kProfileDelete));
  // Pushing the selection does not open the name entry; its first frame does.
  Frame();
  ASSERT_STREQ(g_menu_top->GetName(), "profilecreate");
  EXPECT_STREQ(g_menu_top->GetControlText(kProfileNameEdit), "Player");
  Command(kProfileNameCancel);
  // The cancel uncovers the selection for a moment, and the next frame opens the name entry once
  // more, since there is still no profile.
  EXPECT_EQ(g_menu_top, select);
  Frame(1);  // Escape reaches the selection as the name entry opens again: ignored
  EXPECT_FALSE(select->closed);
  ASSERT_STREQ(g_menu_top->GetName(), "profilecreate") << "again after a cancel";

  // A name typed and accepted makes the profile; the list shows it.
  g_menu_top->SetControlText(kProfileNameEdit, "Anna");
  Command(kProfileNameAccept);
  EXPECT_EQ(g_menu_top, select);
  ASSERT_EQ(g_profile.NumProfiles(), 1);
  EXPECT_STREQ(g_profile.GetProfiles()[0].name, "Anna");
  EXPECT_STREQ(select->GetControlText(kProfileFirstRow), "Anna");
  EXPECT_TRUE(select->IsControlEnabled(kProfileFirstRow));
  EXPECT_FALSE(select->IsControlEnabled(kProfileDelete)) << "one profile";
  Frame();
  EXPECT_EQ(g_menu_top, select) << "no more name entry";
  // The whole list is compared, so a second line from this screen would fail the test too.
  EXPECT_EQ(LogLines("C_profile_select_screen"),
            std::vector<std::string>{"C_profile_select_screen: profile \"Anna\" created"});
}

TEST_F(ProfileScreensTest, ATakenNameIsToldThenTheNameEntryOpensAgain) {
  MakeProfiles(1);  // "P0"
  g_profile.ScanProfiles();
  auto* select = new C_profile_select_screen;
  C_menu_screen::PushScreen(select, 0);
  Command(kProfileCreate);
  // Differs from "P0" only in case and still counts as taken.
  g_menu_top->SetControlText(kProfileNameEdit, "p0");
  Command(kProfileNameAccept);
  // The error is only noted here. The box opens in the next frame, and after it closes one more
  // frame brings the name entry back.
  EXPECT_EQ(select->state, C_profile_select_screen::kShowError);
  Frame();
  ASSERT_STREQ(g_menu_top->GetName(), "messagebox");
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxMessage), "Taken.");
  Frame(kProfileTestEnter);
  EXPECT_EQ(g_menu_top, select) << "the box closes only itself";
  Frame();
  EXPECT_STREQ(g_menu_top->GetName(), "profilecreate");
  EXPECT_EQ(g_profile.NumProfiles(), 1);
}

TEST_F(ProfileScreensTest, TheRowsGrowTheFrameAndTheButtonsFollowTheCount) {
  // The counts sit at the edges of the two limits: a single profile cannot be deleted, and with
  // twelve no more can be created. Two and eleven are the nearest counts at which both buttons
  // work.
  const struct {
    int profiles;
    bool create, remove;
  } cases[] = {{1, true, false}, {2, true, true}, {11, true, true}, {12, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profiles);
    // Each pass has to start without profiles, or those of the pass before would add to the count.
    // The files of all slots go before new profiles are made and scanned.
    dir_.Files().Delete("savegame");
    ResetProfile();
    for (int32_t n = 0; n < kMaxProfiles; ++n) dir_.Files().Delete(ProfileFileName(n));
    MakeProfiles(c.profiles);
    g_profile.ScanProfiles();
    C_menu_screen::PushScreen(new C_profile_select_screen, 0);
    C_menu_screen& s = *g_menu_top;
    EXPECT_EQ(s.IsControlEnabled(kProfileCreate), c.create);
    EXPECT_EQ(s.IsControlEnabled(kProfileDelete), c.remove);
    const int32_t last = kProfileFirstRow + c.profiles - 1;
    EXPECT_STREQ(s.GetControlText(last), ("P" + std::to_string(c.profiles - 1)).c_str());
    EXPECT_EQ(s.FindControl(last + 1), nullptr);
    // The file's frame already has room for one row, so only the others add 26 each. Twelve
    // profiles add 286: the frame becomes 436 high and moves up by 143 to 37, which keeps its
    // middle at 255.
    const float added = 26.0f * static_cast<float>(c.profiles - 1);
    EXPECT_FLOAT_EQ(s.FindControl(kProfileFrame)->height, 150.0f + added);
    EXPECT_FLOAT_EQ(s.FindControl(kProfileFrame)->rel_y, 180.0f - added * 0.5f);
    delete g_menu_top;
  }
}

TEST_F(ProfileScreensTest, DeletingTheOtherProfileLeavesOneAndDisablesDelete) {
  MakeProfiles(2);
  g_profile.ScanProfiles();
  auto* select = new C_profile_select_screen;
  C_menu_screen::PushScreen(select, 0);
  Command(kProfileDelete);
  ASSERT_STREQ(g_menu_top->GetName(), "profiledelete");
  // Rows follow the order of the profiles, so the second row is P1, as the question's second text
  // confirms.
  Command(kProfileFirstRow + 1);
  ASSERT_STREQ(g_menu_top->GetName(), "questionbox");
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxSecondText), "P1");
  Command(kQuestionNo);
  ASSERT_STREQ(g_menu_top->GetName(), "profiledelete") << "no: nothing happens";
  EXPECT_EQ(g_profile.NumProfiles(), 2);
  // After a "no" the delete screen is still open, so the same row can be chosen again without
  // going back to the selection.
  Command(kProfileFirstRow + 1);
  Command(kQuestionYes);
  Frame();  // the delete screen closed itself
  EXPECT_EQ(g_menu_top, select);
  ASSERT_EQ(g_profile.NumProfiles(), 1);
  EXPECT_STREQ(g_profile.GetProfiles()[0].name, "P0");
  EXPECT_FALSE(dir_.Exists("savegame/kavra001.sav"));
  EXPECT_FALSE(select->IsControlEnabled(kProfileDelete));
  // The selection was open all the while, so it has to drop the row of the deleted profile as well
  // as switch off the button.
  EXPECT_EQ(select->FindControl(kProfileFirstRow + 1), nullptr);

  // Choosing the profile makes it current; quitting answers 15.
  Command(kProfileFirstRow);
  // Read from the global because this test steps the frames itself; there is no RunMenu call to
  // return it.
  EXPECT_EQ(g_menu_result, kProfileScreenChosen);
  EXPECT_STREQ(g_profile.Header().name, "P0");
}

TEST_F(ProfileScreensTest, TheNameEntryAloneEndsItsLoop) {
  // The test's own buffer, handed to both screens; it holds the name that the entry starts with
  // and is checked after the accept.
  char name[32] = "Bo";
  // The focus starts on the name field, so one DOWN reaches the accept button, and two, as in the
  // second run, reach cancel.
  Feed("frame key=DOWN\nframe key=ENTER\n");
  EXPECT_EQ(RunMenu(new C_profile_create_screen(name), false), kProfileNameAccepted);
  EXPECT_STREQ(name, "Bo");
  Feed("frame key=DOWN\nframe key=DOWN\nframe key=ENTER\n");
  EXPECT_EQ(RunMenu(new C_profile_create_screen(name), false), kProfileNameCancelled);
}

}  // namespace
}  // namespace ui_test
