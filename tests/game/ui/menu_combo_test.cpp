// The combo box: its value by entries, and the drop-down screen that opens
// below it, one row per entry, and reports back to the owning screen.
#include <gtest/gtest.h>

#include "game/ui/menu/menu_combo.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// The same id comes back as the drop-down's value and as the command the owner logs, so the
// expected strings below spell it out as 50.
constexpr int32_t kCombo = 50;

class MenuComboTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    WriteMenu("owner", {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                        Rec(MenuTag("comb"), kCombo, 100, 100, 200, 20)});
    // The row 1000 is the pattern for the entries' rows. It is 90 wide in a frame of 100, and this
    // difference of 10 is the margin the rows keep when the frame takes the combo's width.
    WriteMenu("combomenu",
              {Rec(kMenuTagComp, 3, 0, 0, 800, 600), Rec(MenuTag("butc"), 2, 10, 10, 20, 20),
               Upup(), Rec(MenuTag("cmbw"), 1, 0, 0, 100, 30), Rec(kItemTag, 1000, 5, 2, 90, 20)});
    C_menu_screen::PushScreen(new LoggingScreen("owner", &log_), 0);
    owner_ = g_menu_top;
    combo_ = static_cast<C_menu_combo*>(owner_->FindControl(kCombo));
    ASSERT_NE(combo_, nullptr);
    // The clicks below are given in screen pixels, so the box must have its place first: 100 to
    // 300 across and 100 to 120 down.
    owner_->root->LayoutTree(0);
    log_.clear();
  }
  // The loop ends because a deleted screen takes itself off g_menu_top. The screens have to go
  // before the base teardown, and log_ outlives them as a member.
  void TearDown() override {
    while (g_menu_top) delete g_menu_top;
    MenuTest::TearDown();
  }

  std::vector<std::string> log_;
  C_menu_screen* owner_ = nullptr;
  C_menu_combo* combo_ = nullptr;
  // The values differ from the positions, so reading 20 after choosing row 1 proves that the combo
  // gives an entry's value and not its index.
  MenuComboEntries entries_ = {{"low", 10}, {"mid", 20}, {"high", 30}};
};

TEST_F(MenuComboTest, TheValueFollowsTheEntries) {
  EXPECT_EQ(combo_->GetInt(), -1);
  EXPECT_EQ(combo_->GetText(), nullptr);
  combo_->SetItems(&entries_);
  EXPECT_STREQ(combo_->GetText(), "low");
  combo_->SetInt(30);
  EXPECT_EQ(combo_->GetInt(), 30);
  // A value between two entries is not rounded to a neighbour, and the earlier choice of 30 is
  // lost as well.
  combo_->SetInt(25);
  EXPECT_EQ(combo_->GetInt(), -1) << "no entry has it";
  EXPECT_EQ(combo_->GetText(), nullptr);
  MenuComboEntries none;
  combo_->SetItems(&none);
  EXPECT_EQ(combo_->GetInt(), -1);
}

TEST_F(MenuComboTest, TheDropDownOpensBelowWithARowPerEntryAndReportsBack) {
  combo_->SetItems(&entries_);
  // The key returns 0, so no command goes out yet; what it does shows in the new top screen.
  EXPECT_EQ(combo_->OnKey(0, 28), 0);
  C_menu_screen* drop = g_menu_top;
  ASSERT_NE(drop, owner_);
  EXPECT_STREQ(drop->GetName(), "combomenu");
  EXPECT_EQ(drop->value, kCombo);
  C_menu_control* frame = drop->FindControl(1);
  EXPECT_FLOAT_EQ(frame->rel_x, 100.0f);
  EXPECT_FLOAT_EQ(frame->rel_y, 120.0f) << "right below the box";
  EXPECT_FLOAT_EQ(frame->width, 200.0f);
  EXPECT_FLOAT_EQ(frame->height, 30.0f + 2 * 20.0f) << "grown by each further row";
  EXPECT_FLOAT_EQ(drop->FindControl(2)->width, 800.0f);
  for (int k = 0; k < 3; ++k) {
    C_menu_control* row = drop->FindControl(1000 + k);
    ASSERT_NE(row, nullptr) << k;
    EXPECT_STREQ(row->GetText(), entries_[k].text);
    EXPECT_FLOAT_EQ(row->width, 190.0f) << "the combo's width less the margins";
  }

  // Drawn with the arrow up while its drop-down is open.
  g_ygraph->ClearRecord();
  combo_->Draw(kShown);
  const std::vector<S_ygraph_call> open = CallsOf(YGraphCall::kDrawPrimitives);
  ASSERT_EQ(open.size(), 4u);
  EXPECT_LT(open[3].vertices[2].y, open[3].vertices[0].y) << "the tip above the base";

  // Row ids count from 1000, so 1001 is entry 1 with the value 20. The screen is marked closed but
  // still exists, which is why the test deletes it.
  drop->OnCommand(1001);
  EXPECT_TRUE(drop->closed);
  EXPECT_EQ(combo_->GetInt(), 20);
  EXPECT_EQ(log_, (std::vector<std::string>{"owner: child opened 50", "owner: child closed 50 -1",
                                            "owner: command 50"}));
  delete drop;

  // A click outside closes it the same way, the value kept.
  log_.clear();
  EXPECT_EQ(combo_->OnClick(150, 110, 0, 0x100, 16), 0);
  drop = g_menu_top;
  ASSERT_NE(drop, owner_);
  // The owner gets its command even though nothing was chosen, so a command does not prove that
  // the value changed.
  drop->OnCommand(2);
  EXPECT_EQ(combo_->GetInt(), 20);
  EXPECT_EQ(log_.back(), "owner: command 50");
  delete drop;

  // Off the box a release opens nothing.
  combo_->OnClick(500, 500, 0, 0x100, 16);
  EXPECT_EQ(g_menu_top, owner_);
}

TEST_F(MenuComboTest, WithoutEntriesTheRowIsHidden) {
  MenuComboEntries none;
  combo_->SetItems(&none);
  combo_->OnKey(0, 57);
  C_menu_screen* drop = g_menu_top;
  ASSERT_NE(drop, owner_);
  // The pattern row stays in the tree when there are no entries, so it can still be found and has
  // to be hidden.
  EXPECT_FALSE(drop->FindControl(1000)->flags & kMenuVisible);
  drop->OnCommand(1000);
  EXPECT_FALSE(drop->closed) << "no entry 0";
}

}  // namespace
}  // namespace ui_test
