// The edit field: typing up to the maximum length, Backspace, cutting, the
// caret after the centred text; and the text input's look.
#include <gtest/gtest.h>

#include <string>

#include "game/ui/menu/menu_edit.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Builds edit and text-input controls straight from records and checks the text they hold and the
// primitives they draw. Text goes in through SetText and OnKey, a limit through SetInt, and
// GetText reads the result back. The drawing checks need UpdateLayout first, then read the
// recorded calls, where indexed primitives are texts and plain ones are shapes.
constexpr int32_t kKeyA = 0x1E, kKeyBackspace = 14, kKeyEnter = 28, kKeyTab = 15;

class MenuEditTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    UseSquareGlyphs(0);
  }
};

TEST_F(MenuEditTest, KeysTypeUpToTheMaximumLength) {
  const struct {
    const char* start;
    int32_t max;  // SetInt; -1 none
    int32_t key;
    std::string expected;
  } cases[] = {
      {"ab", -1, kKeyA, "aba"},      {"ab", 2, kKeyA, "ab"},  // full: nothing typed
      {"ab", 2, kKeyBackspace, "a"}, {"", -1, kKeyBackspace, ""},
      {"ab", -1, kKeyEnter, "ab"},  // control characters are not typed
      {"ab", -1, kKeyTab, "ab"},     {"abcdefghijkl", 8, 0, "abcdefgh"},  // SetInt cuts
      {"abc", 100, 0, "abc"},                                             // 63 at most
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " " << c.max << " " << c.key);
    C_menu_edit edit(Rec(MenuTag("edit"), 1, 0, 0, 200, 20), nullptr);
    EXPECT_TRUE(edit.flags & kMenuFocusable);
    edit.SetText(c.start);
    // The limit comes after the text, so the last rows show that SetInt cuts what is already
    // there: 12 letters with limit 8 leave "abcdefgh".
    if (c.max >= 0) edit.SetInt(c.max);
    // Key 0 marks the rows that press nothing and only test the limit.
    if (c.key) {
      EXPECT_EQ(edit.OnKey(0, c.key), 0) << "never a command";
    }
    EXPECT_EQ(std::string(edit.GetText()), c.expected);
  }
  C_menu_edit edit(Rec(MenuTag("edit"), 1, 0, 0, 200, 20), nullptr);
  edit.SetInt(100);
  EXPECT_EQ(edit.max_length, 63u);
  const std::string long_text(100, 'x');
  edit.SetText(long_text.c_str());
  EXPECT_EQ(std::string(edit.GetText()), std::string(63, 'x'));
  edit.SetText(nullptr);
  EXPECT_STREQ(edit.GetText(), "");
}

TEST_F(MenuEditTest, ACopyStartsFromTheCreatedTextAndTheCaretFollowsTheText) {
  C_menu_edit edit(Rec(MenuTag("edit"), 1, 0, 0, 200, 20), nullptr);
  // The qualified call sets the base class's text, which the clone starts from; the edit's own
  // SetText changes only what is being typed.
  edit.C_menu_control::SetText("base");  // the text it was made with
  edit.SetText("typed");
  C_menu_edit copy(edit, C_menu_control::S_clone_tag{});
  EXPECT_STREQ(copy.GetText(), "base");
  EXPECT_EQ(copy.max_length, 63u);

  edit.UpdateLayout(0);
  edit.SetText("ab");
  edit.flags |= kMenuHasFocus;
  const struct {
    uint32_t draw_flags;
    size_t texts;
  } phases[] = {{kShown | kMenuDrawCaret, 2}, {kShown, 1}};
  // Focus is on in both phases, so the draw flag alone decides whether the caret follows as a
  // second text.
  for (const auto& p : phases) {
    g_ygraph->ClearRecord();
    edit.Draw(p.draw_flags);
    const std::vector<S_ygraph_call> t = CallsOf(YGraphCall::kDrawIndexedPrimitives);
    ASSERT_EQ(t.size(), p.texts);
    if (p.texts == 2) {
      // "ab" centred in 200 at size 20: 40 wide from 80; the caret at 120.
      EXPECT_FLOAT_EQ(t[0].vertices[0].x, 80.0f);
      EXPECT_FLOAT_EQ(t[1].vertices[0].x, 120.0f);
    }
  }
}

TEST_F(MenuEditTest, ATextInputIsAGreenFramedText) {
  C_menu_text_input input(Rec(MenuTag("tinp"), 1, 0, 0, 200, 20), nullptr);
  input.SetText("hi");
  input.UpdateLayout(0);
  input.Draw(kShown);
  // Frame and text share one green; the frame has alpha 0x7F, the text 0xFF.
  EXPECT_EQ(CallsOf(YGraphCall::kDrawPrimitives)[0].vertices[0].color, 0x7F00FF7Fu);
  EXPECT_EQ(CallsOf(YGraphCall::kDrawIndexedPrimitives)[0].vertices[0].color, 0xFF00FF7Fu);
}

}  // namespace
}  // namespace ui_test
