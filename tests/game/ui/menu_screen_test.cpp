// The screen base: opening and closing on the stack and the order in which
// screens hear of it, focus by id, the accessors, removal and reloading.
#include <gtest/gtest.h>

#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Pushes small menus, written by WriteMenu, onto the global screen stack and checks the order of
// callbacks, focus by id, the accessors, removal and reloading. Tests that compare sequences give
// LoggingScreen a pointer to log_, where its callbacks leave their lines; the others pass nullptr.
// g_menu_top outlives a test, and a closed screen stays on the stack, so TearDown deletes what is
// left before the base fixture goes.
class MenuScreenTest : public MenuTest {
protected:
  // The loop ends because deleting the top screen moves g_menu_top to the one below it.
  void TearDown() override {
    // Screens a test left on the stack go the way RunMenu takes them.
    while (g_menu_top) delete g_menu_top;
    MenuTest::TearDown();
  }
  std::vector<std::string> log_;
};

TEST_F(MenuScreenTest, AChildIsOpenedAndClosedInTheOrderItsParentIsTold) {
  WriteMenu("parent", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 5, 0, 0, 10, 10)});
  WriteMenu("child", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 7, 0, 0, 10, 10)});
  C_menu_screen::PushScreen(new LoggingScreen("parent", &log_), 0);
  C_menu_screen* parent = g_menu_top;
  C_menu_screen::PushScreen(new LoggingScreen("child", &log_), 42);
  C_menu_screen* child = g_menu_top;
  EXPECT_EQ(child->parent, parent);
  EXPECT_EQ(child->value, 42);
  child->Close(3);
  // The parent hears of the child after the child's own open but before the child takes focus. On
  // closing it is told first, with the pushed value 42 and the result 3, and the child last. Focus
  // lands on items 5 and 7, passing over the root with id 1.
  EXPECT_EQ(log_, (std::vector<std::string>{"parent: open", "parent: focus 5", "child: open",
                                            "parent: child opened 42", "child: focus 7",
                                            "parent: child closed 42 3", "child: close 3"}));
  EXPECT_TRUE(child->closed);
  EXPECT_EQ(g_menu_top, child) << "removed by the next input pass";
  // Close leaves the object allocated, so child can still be read here; TearDown deletes both.
  EXPECT_EQ(C_menu_screen::LiveCount(), 2);
}

TEST_F(MenuScreenTest, CloseAllClosesEveryScreenBelowWithMinusOne) {
  for (const char* name : {"a", "b", "c"}) {
    WriteMenu(name, {Rec(kMenuTagComp, 1, 0, 0, 800, 600)});
    C_menu_screen::PushScreen(new LoggingScreen(name, &log_), 0);
  }
  log_.clear();
  // The result 9 reaches only the top screen, and 1234 goes to g_menu_result. As in a single
  // Close, a parent hears before its child does; "a" has no parent, so its close stands alone.
  g_menu_top->CloseAll(9, 1234);
  EXPECT_EQ(g_menu_result, 1234);
  EXPECT_EQ(log_, (std::vector<std::string>{"b: child closed 0 9", "c: close 9",
                                            "a: child closed 0 -1", "b: close -1", "a: close -1"}));
}

TEST_F(MenuScreenTest, FocusGoesToTheIdOrTheNextOneThatCanTakeIt) {
  // Ids compare unsigned: -1 is the greatest.
  WriteMenu("focus", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 3, 0, 0, 10, 10),
                      Rec(kItemTag, 5, 0, 0, 10, 10, kMenuVisible),  // disabled
                      Rec(kItemTag, 8, 0, 0, 10, 10), Rec(kItemTag, 8, 0, 0, 10, 10),
                      Rec(kItemTag, -1, 0, 0, 10, 10), Rec(kMenuTagComp, 20, 0, 0, 10, 10)});
  auto* screen = new LoggingScreen("focus", nullptr);
  C_menu_screen::PushScreen(screen, 0);
  // The controls keep the order of the records with the root at index 0, so index 3 is the first
  // of the two with id 8.
  const C_menu_control* first8 = screen->controls[3];
  // From 9 the search goes up past 20, which cannot take focus, to -1. Before accepts the id
  // itself, so -1 stays on -1; 5 is disabled and gives way to 3, and 2 finds nothing lower and
  // wraps to the greatest.
  const struct {
    const char* how;
    int32_t id;
    const C_menu_control* expect;
  } cases[] = {
      {"from", 3, screen->controls[1]},
      {"from", 5, first8},
      {"from", 9, screen->controls[5]},
      {"from", 20, screen->controls[5]},
      {"before", 5, screen->controls[1]},
      {"before", 2, screen->controls[5]},
      {"before", -1, screen->controls[5]},
      {"exact", 8, first8},
      {"exact", 5, nullptr},
      {"exact", 20, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.id));
    if (c.how[0] == 'f') screen->SetFocusFrom(c.id);
    if (c.how[0] == 'b') screen->SetFocusBefore(c.id);
    if (c.how[0] == 'e') screen->SetFocusExact(c.id);
    EXPECT_EQ(screen->focus, c.expect);
    int marked = 0;
    // The pointer and the flags must agree: a focus change that forgot to clear the old control
    // would count two here.
    for (const C_menu_control* ctl : screen->controls) marked += (ctl->flags & kMenuHasFocus) != 0;
    EXPECT_EQ(marked, c.expect ? 1 : 0);
  }
}

TEST_F(MenuScreenTest, AccessorsWorkOnTheFirstControlOfAnIdAndIgnoreOthers) {
  WriteMenu("acc", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 4, 0, 0, 10, 10),
                    Rec(kItemTag, 4, 0, 0, 10, 10), Rec(kMenuTagComp, 6, 0, 0, 100, 40)});
  auto* screen = new LoggingScreen("acc", nullptr);
  C_menu_screen::PushScreen(screen, 0);
  EXPECT_EQ(screen->EnableControl(4, false), screen->controls[1]);
  EXPECT_FALSE(screen->IsControlEnabled(4));
  // The second control with id 4 keeps its flag, because the setters stop at the first match.
  EXPECT_TRUE(screen->controls[2]->flags & kMenuEnabled);
  screen->ShowControl(4, false);
  screen->SetControlMark1(4, true);
  screen->SetControlMark2(4, true);
  // Enabled and visible are gone and both marks are set. The focus bit is masked out because the
  // screen may have given this control the focus on opening.
  EXPECT_EQ(screen->controls[1]->flags & ~kMenuHasFocus, kMenuFocusable | kMenuMark1 | kMenuMark2);
  EXPECT_EQ(screen->EnableControl(99, true), nullptr);
  EXPECT_FALSE(screen->IsControlEnabled(99));
  screen->SetControlText(6, "six");
  EXPECT_STREQ(screen->GetControlText(6), "six");
  EXPECT_EQ(screen->GetControlText(99), nullptr);
  EXPECT_EQ(screen->GetControlInt(6), 0);
  EXPECT_EQ(screen->GetControlTextId(99), 0);
  float a = 1, b = 2;
  screen->GetControlPair(6, a, b);
  EXPECT_EQ(a + b, 3.0f) << "the base kind reports nothing";
  screen->CenterControl(6);
  // The root is 600 high and the control 40, which gives 280.
  EXPECT_FLOAT_EQ(screen->FindControl(6)->rel_y, (600.0f - 40.0f) * 0.5f);
}

TEST_F(MenuScreenTest, RemovingAContainerTakesEveryDescendant) {
  // Static because registration takes its address. The local class exists to answer true from
  // IsContainer, so that records after it can nest.
  static S_menu_factory box{[](const S_mnu_record& r, C_menu_control* p) -> C_menu_control* {
                              struct C_box : C_menu_control {
                                using C_menu_control::C_menu_control;
                                uint32_t GetTag() const override { return MenuTag("tbox"); }
                                bool IsContainer() const override { return true; }
                              };
                              return new C_box(r, p);
                            },
                            nullptr, nullptr, MenuTag("tbox")};
  RegisterMenuFactory(&box);
  std::vector<S_mnu_record> records = {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                                       Rec(MenuTag("tbox"), 2, 0, 0, 100, 100)};
  for (int32_t i = 0; i < 50; ++i) records.push_back(Rec(MenuTag("tbox"), 100 + i, 0, 0, 9, 9));
  records.push_back(Upup());
  records.push_back(Rec(kItemTag, 3, 0, 0, 10, 10));
  WriteMenu("nest", records);
  auto* screen = new LoggingScreen("nest", nullptr);
  C_menu_screen::PushScreen(screen, 0);
  // The factory is needed only while records become controls; taking it out now keeps it from
  // later tests.
  UnregisterMenuFactory(&box);
  // The root, box 2, the fifty boxes and item 3 make 53; the Upup record adds no control.
  ASSERT_EQ(screen->controls.size(), 53u);
  screen->SetFocusExact(3);
  screen->RemoveControl(2);
  EXPECT_EQ(screen->controls.size(), 2u);
  EXPECT_EQ(screen->FindControl(149), nullptr);
  EXPECT_EQ(screen->root->children.size(), 1u);
  // Box 2 and item 3 both covered (5, 5), so the hit test must no longer reach the removed box.
  EXPECT_EQ(screen->root->FindAt(5, 5), screen->FindControl(3));
  screen->RemoveControl(3);
  // Removing the focused control clears the pointer, which would otherwise dangle.
  EXPECT_EQ(screen->focus, nullptr);
}

TEST_F(MenuScreenTest, ReloadKeepsTheFocusedIdWhenItCanStillTakeIt) {
  WriteMenu("r", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 10, 0, 0, 10, 10),
                  Rec(kItemTag, 20, 0, 0, 10, 10), Rec(kItemTag, 30, 0, 0, 10, 10)});
  auto* screen = new LoggingScreen("r", &log_);
  C_menu_screen::PushScreen(screen, 0);
  screen->SetFocusExact(20);
  log_.clear();
  screen->Reload();
  EXPECT_EQ(screen->focus->id, 20);
  EXPECT_EQ(log_, (std::vector<std::string>{"r: reload", "r: focus 20"}));
  // The same name without id 20 shows that Reload reads the menu again and carries the focus over
  // by id.
  WriteMenu("r", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 10, 0, 0, 10, 10),
                  Rec(kItemTag, 30, 0, 0, 10, 10)});
  screen->Reload();
  EXPECT_EQ(screen->focus->id, 30) << "the next id up";
}

}  // namespace
}  // namespace ui_test
