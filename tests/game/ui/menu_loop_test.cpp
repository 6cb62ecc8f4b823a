// RunMenu driven by the input script: key repeat, the mouse waking, clicks,
// focus movement, Escape, screens closing and being deleted, the HUD's word
// and loops run inside loops.
#include <gtest/gtest.h>

#include "game/presentation/controls.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Runs the whole menu loop on scripted input frames and checks the exit code, the number of frames
// read and the ordered log that the screens write. Each test writes its menu files, feeds a
// script, hands a new screen to RunMenu and then reads the log. The loop deletes the screens it
// ran, so a test must not touch a screen pointer afterwards; the log belongs to the fixture and
// survives them. Input state, HUD flags and the screen stack are global, so tests that run several
// loops reset what would carry over.
class MenuLoopTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    WriteMenu("one", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 5, 0, 0, 100, 100)});
  }
  // The caller gets a bare pointer and has to pass it to RunMenu or PushScreen, which lead to its
  // deletion; the fixture's TearDown fails if a screen is left alive.
  LoggingScreen* Screen(const std::string& file) { return new LoggingScreen(file, &log_); }
  // The log lines that start with the text.
  std::vector<std::string> Lines(const std::string& start) const {
    std::vector<std::string> out;
    for (const std::string& line : log_)
      if (line.rfind(start, 0) == 0) out.push_back(line);
    return out;
  }
  std::vector<std::string> log_;
};

TEST_F(MenuLoopTest, AHeldKeyComesAgainAfter400MsThenEvery100Ms) {
  std::vector<uint32_t> at;
  // Notes the clock's time at each arrival of key 208 and then lets the base screen handle the key
  // as usual. It has no log, since only the times matter.
  struct C_timed : LoggingScreen {
    C_timed(std::vector<uint32_t>* times, ManualClock* clock)
        : LoggingScreen("one", nullptr), times_(times), clock_(clock) {}
    int32_t OnKey(int32_t key, uint32_t modifiers) override {
      if (key == 208) times_->push_back(clock_->Peek());
      return LoggingScreen::OnKey(key, modifiers);
    }
    std::vector<uint32_t>* times_;
    ManualClock* clock_;
  };
  // DOWN is held for 12 frames of 50 ms after the press, 600 ms in all, which is just long enough
  // for the third repeat. ESC then ends the loop.
  Feed("default ms=50\nframe key=DOWN\nframe hold=DOWN repeat=12\nframe\nframe key=ESC\n");
  EXPECT_EQ(RunMenu(new C_timed(&at, &clock_), false), -1);
  ASSERT_EQ(at.size(), 4u);
  // Times are taken relative to the first arrival, so the clock's starting value does not matter.
  EXPECT_EQ((std::vector<uint32_t>{at[1] - at[0], at[2] - at[0], at[3] - at[0]}),
            (std::vector<uint32_t>{400, 500, 600}));
}

TEST_F(MenuLoopTest, TheMouseTakesTheFocusOnlyAfterMovingMoreThanTenPixels) {
  // Item 1 has the keyboard's focus; item 2 lies under the cursor.
  WriteMenu("two", {Rec(kMenuTagComp, 100, 0, 0, 800, 600), Rec(kItemTag, 1, 500, 500, 100, 100),
                    Rec(kItemTag, 2, 0, 0, 300, 300)});
  const struct {
    const char* move;
    bool taken;
  } cases[] = {{"10,0", false}, {"11,0", true}, {"5,5", false}, {"6,5", true}, {"0,-10", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.move);
    // The mouse state outlives a loop, so without this reset the movement of one case would count
    // in the next.
    g_menu_input = S_menu_input{};
    log_.clear();
    // The distance is the sum of both axes: 6,5 makes 11 and counts, although the straight line is
    // under 8 pixels, while 5,5 makes 10 and does not.
    Feed(std::string("frame mouse=") + c.move + "\nframe\nframe key=ESC\n");
    RunMenu(Screen("two"), false);
    // The first focus line comes from opening the screen; a second appears only if the mouse took
    // over.
    EXPECT_EQ(Lines("two: focus"), c.taken
                                       ? (std::vector<std::string>{"two: focus 1", "two: focus 2"})
                                       : (std::vector<std::string>{"two: focus 1"}));
  }
}

TEST_F(MenuLoopTest, AClickCountsOnTheReleaseOverTheFocusOrWhenItCapturesTheMouse) {
  const struct {
    const char* what;
    uint32_t item_flags;
    float item_x;  // the cursor stays at (0, 0)
    bool command;
  } cases[] = {{"on the item", kShown, 0, true},
               {"beside it", kShown, 50, false},
               {"beside one that captures", kShown | kMenuCapturesMouse, 50, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // item_x serves for both x and y, so at 50 the item is clear of the cursor in both directions.
    WriteMenu("click", {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                        Rec(kItemTag, 7, c.item_x, c.item_x, 100, 100, c.item_flags)});
    g_menu_input = S_menu_input{};
    log_.clear();
    // The button is down for two frames and up in the third, so the release falls there. ESC ends
    // the loop if no command did.
    Feed("frame buttons=1\nframe buttons=1\nframe\nframe key=ESC\n");
    LoggingScreen* s = Screen("click");
    // The exit code carries the item's id: 107 means that item 7 gave its command, while -1 can
    // only come from ESC.
    s->on_command = [](LoggingScreen* self, int32_t id) { self->CloseAll(-1, 100 + id); };
    EXPECT_EQ(RunMenu(s, false), c.command ? 107 : -1);
    EXPECT_EQ(Lines("click: command").size(), c.command ? 1u : 0u);
  }
}

TEST_F(MenuLoopTest, KeysMoveTheFocusInArrayOrderOrByIdAndWrap) {
  WriteMenu("keys", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 30, 0, 0, 9, 9),
                     Rec(kItemTag, 10, 0, 0, 9, 9), Rec(kItemTag, 0, 0, 0, 9, 9),
                     Rec(kItemTag, 20, 0, 0, 9, 9)});
  // The records stand in the order 30, 10, 0, 20. TAB walks that order and wraps from 20 to 30; UP
  // and DOWN go by id. The eleven keys before ESC each move the focus once.
  Feed(
      "frame key=TAB\nframe key=TAB\nframe key=TAB\nframe key=TAB hold=LSHIFT\n"
      "frame key=UP\nframe key=UP\nframe key=DOWN\nframe key=DOWN\n"
      "frame key=LEFT\nframe key=LEFT\nframe key=RIGHT\nframe key=ESC\n");
  RunMenu(Screen("keys"), false);
  std::vector<std::string> expect;
  // The first 10 is the focus on opening, not a key's result, although 30 comes first in the file.
  // UP from 10 wraps to 30 and passes over id 0, but DOWN from 30 does land on 0.
  for (int id : {10, 0, 20, 30, 20, 10, 30, 0, 10, 30, 20, 30})
    expect.push_back("keys: focus " + std::to_string(id));
  EXPECT_EQ(Lines("keys: focus"), expect);
}

TEST_F(MenuLoopTest, EscapeClosesAChildAloneAndTheBottomScreenEndsTheLoop) {
  WriteMenu("child", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 8, 0, 0, 10, 10)});
  LoggingScreen* parent = Screen("one");
  // The command's id doubles as the value given to PushScreen, and the parent gets it back when
  // the child opens and when it closes.
  parent->on_command = [this](LoggingScreen* self, int32_t id) {
    self->PushScreen(Screen("child"), id);
  };
  Feed("frame key=ENTER\nframe key=ESC\nframe key=ESC\n");
  EXPECT_EQ(RunMenu(parent, false), -1);
  // The first five lines are skipped and the rest must match exactly. The parent hears of the
  // closing before the child's own OnClose runs, and the child is deleted only after both.
  const std::vector<std::string> tail(log_.begin() + 5, log_.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"one: child opened 5", "child: focus 8", "child: key 1",
                                            "one: child closed 5 -1", "child: close -1",
                                            "child: deleted child", "one: key 1", "one: close -1",
                                            "one: deleted one"}));
  EXPECT_EQ(GetInputFeed().FramesLatched(), 3u);
}

TEST_F(MenuLoopTest, ScreensPushedWhileTheStackChangesSitOnTheRightParent) {
  WriteMenu("child", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 8, 0, 0, 10, 10)});
  WriteMenu("next", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 9, 0, 0, 10, 10)});
  // The bottom screen pushes a child while it opens: the child gets the keys.
  LoggingScreen* bottom = Screen("one");
  // The push happens while the bottom screen is still inside its own OnOpen. Each ESC must then
  // reach one screen: the child first, the bottom one second.
  bottom->on_open = [this](LoggingScreen* self) { self->PushScreen(Screen("child"), 3); };
  Feed("frame key=ESC\nframe key=ESC\n");
  EXPECT_EQ(RunMenu(bottom, false), -1);
  EXPECT_EQ(Lines("child: key"), (std::vector<std::string>{"child: key 1"}));
  EXPECT_EQ(Lines("one: key"), (std::vector<std::string>{"one: key 1"}));

  // The parent answers its child's closing with the next screen: that one
  // sits on the parent, not on the child that goes.
  log_.clear();
  // Clears the first loop's script and frame count, so that the count at the end covers this loop
  // only.
  GetInputFeed().Reset();
  LoggingScreen* parent = Screen("one");
  parent->on_command = [this](LoggingScreen* self, int32_t) {
    self->PushScreen(Screen("child"), 1);
    // Keep this as the last statement: it destroys the function object being run, together with
    // the captured this.
    self->on_command = nullptr;
  };
  parent->on_child_closed = [this](LoggingScreen* self) {
    self->PushScreen(Screen("next"), 2);
    // Without this the closing of "next" would push another screen, and the last ESC would not end
    // the loop. It also has to stay last, as it destroys the running function.
    self->on_child_closed = nullptr;
  };
  Feed("frame key=ENTER\nframe key=ESC\nframe key=ESC\nframe key=ESC\n");
  EXPECT_EQ(RunMenu(parent, false), -1);
  EXPECT_EQ(Lines("next: key"), (std::vector<std::string>{"next: key 1"}));
  // The values 1 and 2 show that both screens were children of "one", first the child and then its
  // replacement.
  EXPECT_EQ(Lines("one: child closed"),
            (std::vector<std::string>{"one: child closed 1 -1", "one: child closed 2 -1"}));
  EXPECT_EQ(GetInputFeed().FramesLatched(), 4u);
}

TEST_F(MenuLoopTest, CloseAllFromTheThirdScreenEndsTheLoopAndDeletesEveryScreen) {
  for (const char* name : {"b", "c"})
    WriteMenu(name, {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 5, 0, 0, 10, 10)});
  uint32_t shown_inside = 0;
  LoggingScreen* a = Screen("one");
  // Each ENTER goes one level deeper: the first opens b, the second opens c and the third makes c
  // end everything.
  a->on_command = [this](LoggingScreen* self, int32_t id) {
    LoggingScreen* b = Screen("b");
    b->on_command = [this](LoggingScreen* me, int32_t v) {
      LoggingScreen* c = Screen("c");
      // The first argument is the result of the top screen and the second the exit code of the
      // loop. The screens below close with -1.
      c->on_command = [](LoggingScreen* last, int32_t) { last->CloseAll(4, 2024); };
      me->PushScreen(c, v);
    };
    self->PushScreen(b, id);
  };
  // The HUD flags have to be read while the loop is running, because they are restored before
  // RunMenu returns.
  a->on_open = [&shown_inside](LoggingScreen*) { shown_inside = g_hud.show_flags; };
  // With every bit set beforehand, both the reduced flags inside the loop and their full return
  // can be seen.
  g_hud.show_flags = 0xFFFFFFFFu;
  Feed("frame key=ENTER\nframe key=ENTER\nframe key=ENTER\nframe key=ESC\n");
  EXPECT_EQ(RunMenu(a, true), 2024);
  EXPECT_EQ(C_menu_screen::LiveCount(), 0);
  // The script still holds an ESC frame; a count of 3 proves that it was never read.
  EXPECT_EQ(GetInputFeed().FramesLatched(), 3u) << "the loop ends in the frame of the code";
  const std::vector<std::string> tail(log_.end() - 8, log_.end());
  // All three screens are closed from the top down before the first is deleted, so each parent is
  // still alive when it hears of its child.
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "b: child closed 5 4", "c: close 4", "one: child closed 5 -1", "b: close -1",
                      "one: close -1", "c: deleted c", "b: deleted b", "one: deleted one"}));
  EXPECT_EQ(shown_inside, 0x2C000u | 0x1u) << "menu mode, the bars, the fade and the scope";
  EXPECT_EQ(g_hud.show_flags, 0xFFFFFFFFu);
  EXPECT_TRUE(g_hud.show_stack.empty());
}

TEST_F(MenuLoopTest, TheEscapeActionWorksOnlyForScreensThatAskForIt) {
  ASSERT_TRUE(g_controls.Init(GetYGraph(), nullptr, 0));
  const S_binding key_i{0, kBindKeyboard, 23, 0};
  ASSERT_TRUE(g_controls.Bind(&key_i, 24));
  for (bool asks : {true, false}) {
    SCOPED_TRACE(asks);
    GetInputFeed().Reset();
    Feed("frame key=I\nframe key=ESC\n");
    LoggingScreen* s = Screen("one");
    // The flag is set before the loop starts, as the very first frame already presses I.
    if (asks) s->flags |= kScreenEscapeAction;
    EXPECT_EQ(RunMenu(s, false), -1);
    // Both runs return -1, so only the frame count tells them apart: the action ends the loop in
    // frame 1, and otherwise ESC does in frame 2.
    EXPECT_EQ(GetInputFeed().FramesLatched(), asks ? 1u : 2u);
  }
  // The controls are global, so their values are cleared for the tests that follow.
  g_controls.ClearValues();
}

TEST_F(MenuLoopTest, ALoopInsideALoopGivesTheOuterOneItsStackBack) {
  LoggingScreen* outer = Screen("one");
  int32_t inner_code = 0;
  // Capturing by reference is sound because RunMenu returns, and the screen is deleted, before
  // these locals go.
  outer->on_command = [&](LoggingScreen* self, int32_t) {
    inner_code = RunMenu(Screen("one"), false);
    EXPECT_EQ(g_menu_top, self);
    // The inner loop ended with -1; if that code stayed in the global result, the outer loop would
    // end too.
    EXPECT_EQ(g_menu_result, 0);
  };
  Feed("frame key=ENTER\nframe key=ESC\nframe\nframe key=ESC\n");
  EXPECT_EQ(RunMenu(outer, false), -1);
  EXPECT_EQ(inner_code, -1);
  // Both loops read the same script: ENTER by the outer, ESC by the inner, and the empty frame and
  // last ESC by the outer again.
  EXPECT_EQ(GetInputFeed().FramesLatched(), 4u);
  EXPECT_EQ(g_menu_top, nullptr);
}

// A kind of the test that notes the flags each of its controls drew with.
std::vector<std::pair<int32_t, uint32_t>>* g_noted = nullptr;
// Draws nothing itself, so the plain primitives recorded in the test below come from the screens.
// Controls are made by a factory from file records, which leaves no way to hand them a log; hence
// the global pointer, where null means that nothing is noted.
class C_noting : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return MenuTag("tnot"); }
  void Draw(uint32_t draw_flags) override {
    if (g_noted) g_noted->emplace_back(id, draw_flags);
  }
};

TEST_F(MenuLoopTest, TheParentsShowUnderneathWithoutTheTopBitAndTheCaretBlinks) {
  S_menu_factory kind{CreateMenuKind<C_noting>, nullptr, nullptr, MenuTag("tnot")};
  // The kind is registered by address and is a local of this test, so it has to be unregistered
  // before the test returns.
  RegisterMenuFactory(&kind);
  std::vector<std::pair<int32_t, uint32_t>> noted;
  g_noted = &noted;
  WriteMenu("under", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(MenuTag("tnot"), 10, 0, 0, 9, 9)});
  WriteMenu("over", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(MenuTag("tnot"), 20, 0, 0, 9, 9)});
  // The screens are pushed without a loop, so the drawing can be called directly, and the test has
  // to delete them itself.
  C_menu_screen::PushScreen(new LoggingScreen("under", nullptr), 0);
  C_menu_screen::PushScreen(new LoggingScreen("over", nullptr), 0);
  // Every bit handed in; the controls' own flags keep the top byte and 0x30.
  constexpr uint32_t kAll = 0xFF000000u | kShown;
  const struct {
    const char* what;
    uint32_t blink;
    bool parent_shows;
    std::vector<std::pair<int32_t, uint32_t>> expect;
  } cases[] = {
      {"caret on", 700, true, {{10, kAll & ~kMenuDrawTop}, {20, kAll}}},
      {"caret off",
       701,
       true,
       {{10, kAll & ~kMenuDrawTop & ~kMenuDrawCaret}, {20, kAll & ~kMenuDrawCaret}}},
      {"parent hidden", 0, false, {{20, kAll}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    noted.clear();
    g_ygraph->ClearRecord();
    g_menu_input = S_menu_input{};
    g_menu_input.blink = c.blink;
    g_menu_input.cursor_x = 300;
    // The last counted position differs from the cursor's x of 300, so the check at the end shows
    // which of the two places the pointer.
    g_menu_input.last_x = 33;
    g_menu_input.last_y = 44;
    // The flags belong to the top screen, which alone decides whether its parent is drawn
    // underneath.
    g_menu_top->flags = c.parent_shows ? kScreenDrawParent : 0u;
    g_menu_top->DrawControls(0xFFFFFFFFu);
    // Order counts too: the parent's control 10 comes before the top screen's 20, so the top
    // screen covers it.
    EXPECT_EQ(noted, c.expect);
    // The pointer once, for the top screen, where the mouse last counted.
    const std::vector<S_ygraph_call> draws = CallsOf(YGraphCall::kDrawPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_FALSE(draws[0].vertices.empty());
    EXPECT_FLOAT_EQ(draws[0].vertices[0].x, 33.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].y, 44.0f);
  }
  while (g_menu_top) delete g_menu_top;
  // The list is a local, so the global pointer must not outlive this test.
  g_noted = nullptr;
  // This comes after the screens are deleted, while no control made by this kind is left.
  UnregisterMenuFactory(&kind);
}

TEST_F(MenuLoopTest, ScreensThatCannotRunEndAtOnce) {
  EXPECT_EQ(RunMenu(nullptr, false), 0);
  // No menu file: closed in the first frame.
  Feed("frame\nframe\n");
  // The screen cannot load its file and closes with -1; the second frame of the script stays
  // unread.
  EXPECT_EQ(RunMenu(Screen("missing"), false), -1);
  EXPECT_EQ(GetInputFeed().FramesLatched(), 1u);
  // Ending the loop while opening: no frame is read.
  GetInputFeed().Reset();
  LoggingScreen* quick = Screen("one");
  // The code 5 is already set when OnOpen returns, and the loop must notice it before it reads
  // input.
  quick->on_open = [](LoggingScreen* self) { self->CloseAll(-1, 5); };
  EXPECT_EQ(RunMenu(quick, false), 5);
  EXPECT_EQ(GetInputFeed().FramesLatched(), 0u);
  // The window closed: the screen's own code.
  struct C_leaving : LoggingScreen {
    using LoggingScreen::LoggingScreen;
    // Gives a code that no other path here returns, so 24 proves that the loop ended because the
    // window closed.
    int32_t WindowClosedCode() const override { return 24; }
  };
  GetInputFeed().RequestQuit();
  EXPECT_EQ(RunMenu(new C_leaving("one", nullptr), false), 24);
  // Closed when the script runs out: that frame presses Escape, which must
  // not count as the player's answer on the screen on top.
  GetInputFeed().Reset();
  Feed("frame\n");
  GetInputFeed().SetQuitAtScriptEnd(true);
  LoggingScreen* log_keys = new C_leaving("one", &log_);
  // Only lines written during the run may be searched for keys below.
  log_.clear();
  EXPECT_EQ(RunMenu(log_keys, false), 24);
  // The screen still ends with its own code, but the Escape of that last frame must never reach
  // its OnKey.
  EXPECT_TRUE(Lines("one: key").empty());
}

}  // namespace
}  // namespace ui_test
