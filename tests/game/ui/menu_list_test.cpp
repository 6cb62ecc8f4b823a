// The list kinds: the list's range, selection and thumb, the choice list's
// smooth scroll, clicks and wheel, and the drag area's speeds.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "game/ui/menu/menu_list.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Feeds lists, choice lists and a drag area with clicks, keys, wheel turns and elapsed time, and
// checks positions, selection and returned commands. The tests keep the rows and entries in local
// vectors and pass their addresses, so the vectors must live as long as the control uses them. A
// list flips the selected flag directly in those rows, while a choice list keeps its chosen entry
// itself and scrolls towards it in Tick.
class MenuListTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    UseSquareGlyphs(0);
  }
};

TEST_F(MenuListTest, AListScrollsOverItsRowsAndFlipsTheOneClicked) {
  C_menu_list list(Rec(MenuTag("list"), 3, 0, 0, 200, 100), nullptr);
  list.UpdateLayout(0);
  EXPECT_TRUE(list.flags & kMenuFocusable);
  MenuListRows rows(10, S_menu_list_row{"r", 0, false});
  list.SetItems(&rows);
  // Ten rows of 15 pixels make 150, and the box shows 100 of them.
  EXPECT_FLOAT_EQ(list.scroll_range, 50.0f);
  EXPECT_EQ(list.GetItems(), &rows);

  // Y 20 falls in row 20 / 15 = 1. Selecting a row is not a command, hence 0.
  EXPECT_EQ(list.OnClick(50, 20, 0, kPress, 16), 0);
  EXPECT_TRUE(rows[1].selected);
  list.OnClick(50, 20, 0, kPress, 16);
  EXPECT_FALSE(rows[1].selected) << "twice: unselected";
  list.OnKey(0, 208);
  list.OnKey(0, 208);
  list.OnClick(50, 0, 0, kPress, 16);
  EXPECT_TRUE(rows[1].selected) << "the scroll counts: 20 pixels down";
  // The two keys scrolled 20 pixels, so y 99 means 119 in the table, which is row 7.
  list.OnClick(50, 99, 0, kPress, 16);
  EXPECT_TRUE(rows[7].selected);

  // On the bar the list keeps the mouse and the position follows it.
  list.OnClick(190, 30, 0, kPress, 16);
  EXPECT_TRUE(list.flags & kMenuCapturesMouse);
  EXPECT_FLOAT_EQ(list.scroll_position, 0.0f);
  // The mouse has left the bar, but the list holds the capture and follows y alone. The track runs
  // 40 pixels from y 30, so y 50 is half of it and gives 25 of 50.
  list.OnClick(10, 50, 0, kHeld, 16);
  EXPECT_FLOAT_EQ(list.scroll_position, 25.0f);
  list.OnClick(10, 500, 0, kHeld, 16);
  EXPECT_FLOAT_EQ(list.scroll_position, 50.0f);
  list.OnClick(10, 500, 0, kRelease, 16);
  EXPECT_FALSE(list.flags & kMenuCapturesMouse);
  for (int i = 0; i < 3; ++i) list.OnKey(0, 208);
  EXPECT_FLOAT_EQ(list.scroll_position, 50.0f);

  MenuListRows few(2);
  // Two rows take only 30 pixels; the range becomes 0 rather than negative, and the old position
  // of 50 has to go with it.
  list.SetItems(&few);
  EXPECT_EQ(list.scroll_range, 0.0f);
  EXPECT_EQ(list.scroll_position, 0.0f) << "cut to the new range";
  list.OnClick(50, 80, 0, kPress, 16);  // below the last row: nothing
  EXPECT_FALSE(few[0].selected || few[1].selected);
}

TEST_F(MenuListTest, AListDrawsItsSelectedRowsBehindTheirTexts) {
  C_menu_list list(Rec(MenuTag("list"), 3, 0, 0, 200, 100), nullptr);
  list.UpdateLayout(0);
  MenuListRows rows = {{"a", 0, false}, {"b", 0, true}};
  list.SetItems(&rows);
  list.flags |= kMenuHasFocus;
  g_ygraph->ClearRecord();
  list.Draw(kShown);
  const std::vector<S_ygraph_call> d = CallsOf(YGraphCall::kDrawPrimitives);
  ASSERT_EQ(d.size(), 5u);  // thumb, three frames, one selected row
  EXPECT_EQ(d[0].vertices[0].color, 0xFFFF0000u);
  EXPECT_EQ(d[4].vertices[0].color, 0x7F0000FFu);
  // The selected row is the second, so its quad starts one row height down.
  EXPECT_FLOAT_EQ(d[4].vertices[0].y, 15.0f);
  EXPECT_EQ(CallsOf(YGraphCall::kDrawIndexedPrimitives).size(), 2u);
  const std::vector<S_ygraph_call> v = CallsOf(YGraphCall::kSetViewport);
  ASSERT_EQ(v.size(), 2u);
  // The first viewport keeps the rows inside the frame and left of the bar; the second call ends
  // the clipping.
  EXPECT_EQ((std::array<int32_t, 4>{v[0].i[0], v[0].i[1], v[0].i[2], v[0].i[3]}),
            (std::array<int32_t, 4>{1, 1, 179, 99}));
}

TEST_F(MenuListTest, AChoiceListScrollsToTheChosenEntry) {
  C_menu_choice_list choice(Rec(MenuTag("lstc"), 6, 100, 0, 200, 100), nullptr);
  choice.UpdateLayout(0);
  MenuChoiceEntries entries = {"a", "b", "c", "d", "e", "f", "g"};
  choice.SetItems(&entries);
  choice.SetInt(5);
  EXPECT_EQ(choice.GetInt(), 5) << "at once";
  // Entry 5 lies 5 * 20 = 100 pixels down and the scroll runs evenly, so half the time covers 50.
  choice.Tick(250);
  EXPECT_FLOAT_EQ(choice.scroll_offset, 50.0f);
  choice.Tick(250);
  EXPECT_FLOAT_EQ(choice.scroll_offset, 100.0f) << "five rows in half a second";

  // A press on the fourth row from the top: the entry two below the shown one.
  EXPECT_EQ(choice.OnClick(150, 3 * 20 + 5, 0, kPress, 16), 0);
  // A click moves only the choice. GetInt keeps the old entry until the scroll has covered the row
  // of 20 pixels, which takes 100 ms.
  EXPECT_EQ(choice.chosen, 6);
  EXPECT_EQ(choice.GetInt(), 5) << "until the scroll arrives";
  choice.Tick(100);
  EXPECT_EQ(choice.GetInt(), 6);
  choice.OnClick(150, 1000, 0, kPress, 16);
  EXPECT_EQ(choice.chosen, 6) << "clamped to the last";

  choice.SetInt(1);
  // One notch is 120, so 240 asks for entry 1 - 2 = -1 and is held at 0. The wheel returns the id
  // at once, unlike a press.
  EXPECT_EQ(choice.OnClick(0, 0, 240, 0, 16), 6);
  EXPECT_EQ(choice.chosen, 0) << "two notches up stop at the first";
  EXPECT_EQ(choice.OnClick(0, 0, -120, 0, 16), 6);
  EXPECT_EQ(choice.chosen, 1);

  choice.flags |= kMenuHasFocus;
  g_ygraph->ClearRecord();
  choice.Draw(kShown);
  const std::vector<S_ygraph_call> t = CallsOf(YGraphCall::kDrawIndexedPrimitives);
  // Every entry is drawn, even though the box has room for only five rows of 20.
  ASSERT_EQ(t.size(), entries.size());
  EXPECT_EQ(t[0].vertices[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(t[1].vertices[0].color, 0xFFBE002Cu) << "the shown entry, focused";
  EXPECT_EQ(CallsOf(YGraphCall::kDrawPrimitives).size(), 1u) << "the pointer";

  C_menu_choice_list empty(Rec(MenuTag("lstc"), 7, 0, 0, 100, 100), nullptr);
  // Without entries there is nothing to choose, so both a click with a wheel turn and the drawing
  // must do nothing.
  EXPECT_EQ(empty.OnClick(0, 0, 120, kPress, 16), 0);
  g_ygraph->ClearRecord();
  empty.Draw(kShown);
  EXPECT_TRUE(g_ygraph->Calls().empty());
}

TEST_F(MenuListTest, ADragAreaReportsItsSpeedWhileHeld) {
  C_menu_drag_area area(Rec(MenuTag("vscr"), 9, 0, 0, 100, 100), nullptr);
  EXPECT_FALSE(area.flags & kMenuFocusable);
  // Both start at 1, so the zero read back must have been written by GetPair.
  float sx = 1, sy = 1;
  EXPECT_EQ(area.OnClick(40, 40, 0, kHeld, 16), 9);
  area.GetPair(sx, sy);
  EXPECT_EQ(sx, 0.0f) << "no press yet";
  EXPECT_EQ(area.OnClick(10, 20, 0, kPress, 16), 9);
  EXPECT_EQ(area.OnClick(42, 12, 0, kHeld, 16), 9);
  area.GetPair(sx, sy);
  // The mouse went 32 pixels right and 8 up in 16 ms, which gives 2 and -0.5 pixels per
  // millisecond.
  EXPECT_FLOAT_EQ(sx, 2.0f);
  EXPECT_FLOAT_EQ(sy, -0.5f);
  // With no time passed there is no speed to compute; the result is 0, and the area still gives
  // its command.
  EXPECT_EQ(area.OnClick(42, 12, 0, kHeld, 0), 9);  // a frame of no time
  area.GetPair(sx, sy);
  EXPECT_EQ(sx, 0.0f);
  EXPECT_EQ(area.OnClick(42, 12, 0, kRelease, 16), 0);
}

}  // namespace
}  // namespace ui_test
