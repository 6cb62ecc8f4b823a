// The grid: its default table, the scroll bar only when the rows overflow,
// shading and lines by the marks, cells clipped column by column.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "game/ui/menu/menu_grid.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Builds grids of five rows by five columns, draws them through the recorder and counts what comes
// out by kind of primitive. Make gives the grid its text, then its table, then its layout; the
// tests read the scroll range, the cells and the viewports from the result. Scrolling is driven by
// keys and by clicks on the bar at the right, and the position must stay between 0 and the range.
class MenuGridTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    UseSquareGlyphs(0);
  }
  static std::unique_ptr<C_menu_grid> Make(float h, uint32_t own) {
    auto g = std::make_unique<C_menu_grid>(Rec(MenuTag("grid"), 1, 0, 0, 200, h, own), nullptr);
    g->SetText("a");
    g->SetGrid(5, 5, 20, 0xFF7FFF7Fu);
    g->UpdateLayout(0);
    return g;
  }
  struct S_counts {
    size_t quads = 0, lines = 0, strips = 0, texts = 0;
  };
  // Indexed calls are texts; the others are told apart by the primitive type in their first
  // integer argument.
  static S_counts Count() {
    S_counts n;
    for (const S_ygraph_call& c : g_ygraph->Calls()) {
      if (c.call == YGraphCall::kDrawIndexedPrimitives) ++n.texts;
      if (c.call != YGraphCall::kDrawPrimitives) continue;
      if (c.i[0] == kPrimTriangleStrip) ++n.quads;
      if (c.i[0] == kPrimLineList) ++n.lines;
      if (c.i[0] == kPrimLineStrip) ++n.strips;
    }
    return n;
  }
};

TEST_F(MenuGridTest, ATableThatFitsHasNoBarAndTheMarksShadeAndRule) {
  const struct {
    float h;
    uint32_t marks;
    float range;
    size_t quads, lines, strips, texts;
  } cases[] = {
      {100, 0, 0, 0, 0, 0, 25},           // five rows of 20 fill 100
      {100, kMenuMark1, 0, 2, 0, 0, 25},  // rows 1 and 3 shaded
      {100, kMenuMark1 | kMenuMark2, 0, 2, 8, 1, 25},
      {60, 0, 40, 1, 0, 2, 20},  // a bar (thumb, two frames); rows 0..3 (the last touches the edge)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.h << " " << std::hex << c.marks);
    auto g = Make(c.h, kShown | c.marks);
    // The range is the table's height less the box's: five rows of 20 make 100, so a box of 60
    // leaves 40 to scroll.
    EXPECT_FLOAT_EQ(g->scroll_range, c.range);
    g_ygraph->ClearRecord();
    g->Draw(kShown);
    const S_counts n = Count();
    EXPECT_EQ(n.quads, c.quads);
    EXPECT_EQ(n.lines, c.lines);
    EXPECT_EQ(n.strips, c.strips);
    EXPECT_EQ(n.texts, c.texts);
    const std::vector<S_ygraph_call> v = CallsOf(YGraphCall::kSetViewport);
    ASSERT_GE(v.size(), 2u);
    // The bar takes 20 of the 200 pixels away from the cells.
    EXPECT_EQ(v[0].i[2], c.range > 0 ? 180 : 201) << "the cells' width";
    EXPECT_EQ(v.back().i[2], 800) << "the whole screen again";
  }
}

TEST_F(MenuGridTest, TheCellsCarryTheGridsTextColourAndAlignment) {
  auto g = Make(100, kShown | kMenuTextCentre | kMenuMark1 | 0x2);
  EXPECT_EQ(g->cells.size(), 25u);
  EXPECT_STREQ(g->Cell(4, 4).text, "a");
  EXPECT_EQ(g->Cell(0, 0).flags, uint32_t{kMenuTextCentre | 0x2}) << "font and alignment only";
  // The width is shared evenly: 200 over five columns is 40.
  EXPECT_FLOAT_EQ(g->column_widths[2], 40.0f);
  std::string long_text(100, 'z');
  g->SetText(long_text.c_str());
  // SetGrid fills the cells from the current text, so SetText has to come before it.
  g->SetGrid(2, 3, 10, 0xFF0000FFu);
  EXPECT_EQ(std::string(g->Cell(1, 2).text), std::string(63, 'z'));
  EXPECT_EQ(g->Cell(1, 2).colour, 0xFF0000FFu);
  // A table shorter than its box gives a negative range: two rows of 10 less 100 is -80.
  EXPECT_FLOAT_EQ(g->scroll_range, 20.0f - 100.0f);
}

TEST_F(MenuGridTest, ScrollingByKeysAndTheThumbStaysInRange) {
  auto g = Make(60, kShown);  // range 40, bar 20: the thumb track is 0 high
  g->SetFloat(5);
  // A key moves 10 pixels, so one step up from 5 would land on -5 and is held at 0.
  g->OnKey(0, 200);
  EXPECT_EQ(g->GetFloat(), 0.0f) << "not -5";
  g->OnKey(0, 208);
  g->OnKey(0, 208);
  EXPECT_EQ(g->GetFloat(), 20.0f);
  for (int i = 0; i < 5; ++i) g->OnKey(0, 208);
  EXPECT_EQ(g->GetFloat(), 40.0f);
  g->OnClick(190, 30, 0, 0x1, 16);
  EXPECT_EQ(g->GetFloat(), 40.0f) << "no track to drag along";

  auto tall = Make(90, kShown);  // range 10, track 30
  // The track starts at y 30, so y 45 is halfway along its 30 pixels and gives half of the range
  // of 10.
  tall->OnClick(190, 30 + 15, 0, 0x1, 16);
  EXPECT_FLOAT_EQ(tall->GetFloat(), 5.0f);
  tall->OnClick(190, 0, 0, 0x1, 16);
  EXPECT_FLOAT_EQ(tall->GetFloat(), 0.0f);
  // Only the bar answers the hit test here; a point over the cells does not.
  EXPECT_TRUE(tall->HitTest(190, 50));
  EXPECT_FALSE(tall->HitTest(100, 50));
  float ox, oy;
  tall->GetOrigin(ox, oy);
  EXPECT_FLOAT_EQ(oy, 0.0f);
  C_menu_grid copy(*tall, C_menu_control::S_clone_tag{});
  EXPECT_EQ(copy.rows, 5u);
  EXPECT_EQ(copy.GetTag(), MenuTag("grid"));
}

}  // namespace
}  // namespace ui_test
