// The message boxes and the question box: their texts, the box that widens to
// a long message, and how each closes over a parent screen or alone.
#include "game/ui/screens/message_box_screen.h"

#include <gtest/gtest.h>

#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

// Pushes message and question boxes onto the menu stack, either over a LoggingScreen parent or
// alone in a loop of their own. The fixture writes the layouts and texts that the boxes look up.
// With a parent, the outcome is read from the parent's log, which holds the pushed value and then
// the child's result; alone, it is RunMenu's return value.
constexpr int32_t kBoxTestEsc = 1, kBoxTestEnter = 28;

class MessageBoxTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    UseSquareGlyphs(1);
    WriteMenu("parent", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 5, 0, 0, 10, 10)});
    const std::vector<S_mnu_record> box = {
        Rec(kMenuTagComp, 2, 0, 0, 800, 600), Rec(kWindTag, kBoxFrame, 200, 200, 400, 150),
        Rec(kTextTag, kBoxMessage, 10, 10, 380, 20, kShown | 1),
        Rec(kTextTag, kBoxSecondText, 10, 40, 380, 20), Rec(kItemTag, 133, 140, 80, 120, 30)};
    WriteMenu("messagebox", box);
    WriteMenu("simplemessage", box);
    WriteMenu("questionbox",
              {Rec(kMenuTagComp, 2, 0, 0, 800, 600), Rec(kTextTag, kBoxMessage, 10, 10, 380, 20),
               Rec(kTextTag, kBoxSecondText, 10, 40, 380, 20),
               Rec(kItemTag, kQuestionYes, 100, 80, 100, 30),
               Rec(kItemTag, kQuestionNo, 250, 80, 100, 30)});
    Texts({{131, "Taken."}, {132, "A second line"}});
  }
  // The parent screen writes here through a pointer, so the closing tests clear it at the start of
  // each case and then look only at the last line.
  std::vector<std::string> log_;
};

TEST_F(MessageBoxTest, TextsComeFromTheDatabaseOrThePointers) {
  C_menu_screen::PushScreen(new C_message_box_screen(MessageBoxKind::kFramed, 131, 132), 0);
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxMessage), "Taken.");
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxSecondText), "A second line");
  delete g_menu_top;
  // A missing message is a blank; a missing second text leaves the control as it was.
  C_menu_screen::PushScreen(new C_message_box_screen(MessageBoxKind::kSimple, 999, 998), 0);
  EXPECT_STREQ(g_menu_top->GetName(), "simplemessage");
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxMessage), " ");
  EXPECT_EQ(g_menu_top->GetControlText(kBoxSecondText), nullptr);
  delete g_menu_top;
  std::string text = "Kept";
  C_menu_screen::PushScreen(new C_question_box_screen(text.c_str(), "Anna"), 0);
  text = "changed";  // copied at creation
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxMessage), "Kept");
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxSecondText), "Anna");
}

TEST_F(MessageBoxTest, ALongMessageWidensTheBoxByItsOverflowHalfToEachSide) {
  const std::string fits = "Short.";
  const std::string wide(60, 'W');
  // Measured at height 20 in font 1, as the message control's own record has it, so that the
  // expected overflow agrees with the screen's.
  const float width = g_hud.MeasureText(wide.c_str(), 20.0f, 1);
  ASSERT_GT(width, 380.0f) << "the test's message must be too wide";
  for (const std::string* message : {&fits, &wide}) {
    C_menu_screen::PushScreen(
        new C_message_box_screen(MessageBoxKind::kFramed, message->c_str(), "below"), 0);
    // The case is told by address. With an overflow of 100 the frame goes from 400 to 500 wide and
    // from x 200 to 150, so its middle stays at 400; the second text moves the other way, from 10
    // to 60.
    const float overflow = message == &wide ? width - 380.0f : 0.0f;
    const C_menu_control* frame = g_menu_top->FindControl(kBoxFrame);
    EXPECT_FLOAT_EQ(frame->width, 400.0f + overflow);
    EXPECT_FLOAT_EQ(frame->rel_x, 200.0f - overflow * 0.5f);
    EXPECT_FLOAT_EQ(g_menu_top->FindControl(kBoxMessage)->width, 380.0f + overflow);
    EXPECT_FLOAT_EQ(g_menu_top->FindControl(kBoxSecondText)->rel_x, 10.0f + overflow * 0.5f);
    delete g_menu_top;
  }
}

TEST_F(MessageBoxTest, ConfirmingABoxOverAScreenClosesOnlyTheBox) {
  const int32_t keys[] = {kBoxTestEsc, kBoxTestEnter, 0};  // 0: the OK button's command
  for (int32_t key : keys) {
    SCOPED_TRACE(key);
    log_.clear();
    C_menu_screen::PushScreen(new LoggingScreen("parent", &log_), 0);
    C_menu_screen* parent = g_menu_top;
    // The 7 has no meaning to the box. It comes back as the first number of the parent's log line,
    // while the -1 after it is the same for Escape, Enter and the button.
    C_menu_screen::PushScreen(new C_message_box_screen(MessageBoxKind::kFramed, 131, 0), 7);
    if (key == 0) {
      g_menu_top->OnCommand(133);
    }
    Frame(key);
    EXPECT_EQ(g_menu_top, parent);
    EXPECT_EQ(g_menu_result, 0) << "the menu loop goes on";
    EXPECT_EQ(log_.back(), "parent: child closed 7 -1");
    delete parent;
  }
  // Run alone, the box ends its loop.
  Feed("frame key=ENTER\n");
  // The key is queued before this call because the loop runs to its end inside RunMenu, leaving no
  // moment to press anything.
  EXPECT_EQ(RunMenu(new C_message_box_screen(MessageBoxKind::kSimple, 131, 0), false), -1);
}

TEST_F(MessageBoxTest, TheQuestionAnswersItsParentOrEndsItsLoop) {
  // A parent can tell "no" (0) from Escape (-1), but a loop's caller cannot: both end with
  // kQuestionAnsweredNo.
  struct Case {
    int32_t key;      // or 0 with the command
    int32_t command;  //
    int32_t child_result;
    int32_t loop_code;
  } cases[] = {
      {kBoxTestEnter, kQuestionYes, 1, kQuestionAnsweredYes},
      {kBoxTestEnter, kQuestionNo, 0, kQuestionAnsweredNo},
      {kBoxTestEsc, 0, -1, kQuestionAnsweredNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    log_.clear();
    C_menu_screen::PushScreen(new LoggingScreen("parent", &log_), 0);
    C_menu_screen* parent = g_menu_top;
    C_menu_screen::PushScreen(new C_question_box_screen(131, 0), 105);
    // Enter presses the button in focus, so the wanted one is focused first; the Escape row has no
    // command and leaves the focus alone.
    if (c.command) g_menu_top->SetFocusExact(c.command);
    Frame(c.key);
    EXPECT_EQ(g_menu_top, parent);
    EXPECT_EQ(log_.back(), "parent: child closed 105 " + std::to_string(c.child_result));
    delete parent;

    // Alone (value 0).
    std::string keys = c.command == kQuestionNo ? "frame key=RIGHT\n" : "";
    // The box opens with the focus on "yes", so the "no" row needs a RIGHT before its Enter. The
    // focus cannot be set directly here, as the screen lives only inside RunMenu.
    keys += c.key == kBoxTestEsc ? "frame key=ESC\n" : "frame key=ENTER\n";
    Feed(keys);
    EXPECT_EQ(RunMenu(new C_question_box_screen(131, 0), false), c.loop_code);
  }
}

}  // namespace
}  // namespace ui_test
