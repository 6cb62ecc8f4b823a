// The key-binding control and its capture screens: the display of a
// binding, drawing, the keys of the control, and whole captures run through
// the menu loop with scripted keys, mouse and devices against the profile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/framework/profile.h"
#include "game/presentation/controls.h"
#include "game/shell/frame_loop.h"
#include "game/ui/menu/menu_binding.h"
#include "platform/yjoy.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

constexpr uint32_t kVidc = MenuTag("vidc");
constexpr uint32_t kStxt = MenuTag("stxt");
constexpr int32_t kBox = 20;        // the page's binding control
constexpr int32_t kSecondBox = 21;  // a second one on the page
constexpr uint16_t kKeyI = 23, kKeyK = 37, kEsc = 1;

// Two devices: pad 0 with four axes, wheel 1 with three.
constexpr char kDevices[] =
    "device name=\"Pad\" axes=4 buttons=8 axisnames=\"X|Y|Z|Slider\"\n"
    "device name=\"Wheel\" axes=3 buttons=8 axisnames=\"Wheel|Gas|Brake\"\n";

// The fields go in the order direction, kind, code, device, which is not the order of the helpers'
// arguments. A key has no direction and no device, so both are 0.
S_binding Key(uint16_t code) { return S_binding{0, kBindKeyboard, code, 0}; }
// Codes below 256 are axes and 256 + n is button n, shown counted from one. Direction 1 is plus, 2
// is minus, and 3 is what the clutch gets for its pedal; a button has 0.
S_binding Joy(uint16_t code, uint32_t direction, uint32_t device = 0) {
  return S_binding{direction, kBindDevice, code, device};
}

class MenuBindingTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    UseSquareGlyphs(0);
    // The profile is global, so the bindings are kept here and put back in TearDown; in between
    // each test starts from an empty table.
    for (int32_t n = 0; n < kBindingCount; ++n) saved_[n] = g_profile.GetBinding(n);
    g_profile.ResetBindings(kBindingsZero);
    // The two pages the capture opens by name: one waits for the input, the other asks about a
    // taken one. Text 12 names the action on both.
    WriteMenu("waitforvid", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kStxt, 12, 0, 0, 100, 20)});
    WriteMenu("setcontroltovid",
              {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kStxt, 12, 0, 0, 100, 20),
               Rec(kItemTag, C_binding_question_screen::kYes, 0, 100, 100, 20),
               Rec(kItemTag, C_binding_question_screen::kNo, 0, 130, 100, 20)});
    // Gives tests without a script their devices too, since the display takes the axis names from
    // them.
    StartDevices("");
  }
  void TearDown() override {
    while (g_menu_top) delete g_menu_top;
    // These are the same pointers as in devices_, with no reference of their own, so they go
    // before the devices are released. The controls let go next, then the devices, and the base
    // that made them comes last.
    g_input_devices.clear();
    g_controls.ReleaseDevices();
    g_controls.ClearValues();
    for (YJoy_device* d : devices_) d->Release();
    if (base_) base_->Release();
    for (int32_t n = 0; n < kBindingCount; ++n) g_profile.Bindings()[n] = saved_[n];
    MenuTest::TearDown();
  }

  // Feeds the devices and the frames, and starts the controls on them.
  void StartDevices(const std::string& frames) {
    // SetUp has already started one set, so a second call must first let it go, from the controls
    // down to the base, before the feed is reset and describes the devices anew.
    g_controls.ReleaseDevices();
    for (YJoy_device* d : devices_) d->Release();
    devices_.clear();
    if (base_) base_->Release();
    base_ = nullptr;
    GetInputFeed().Reset();
    // A capture that misses its input ends the loop with the script instead of waiting.
    GetInputFeed().SetQuitAtScriptEnd(true);
    // The devices must stand before the frames in the script, because CreateJoyBase below already
    // needs to find them.
    Feed(kDevices + frames);
    ASSERT_TRUE(CreateJoyBase(&base_, nullptr, g_ygraph->GetHWND(), 0, 0));
    for (int i = 0; i < base_->GetNumDevices(); ++i) {
      YJoy_device* d = nullptr;
      ASSERT_TRUE(base_->CreateDevice(&d, i, 1));
      devices_.push_back(d);
    }
    ASSERT_TRUE(g_controls.Init(g_ygraph, devices_.data(), static_cast<int32_t>(devices_.size())));
    g_input_devices = devices_;  // the menu loop updates them every frame
  }

  // Makes a control through its registered factory, on no page, with the action as the last value
  // of the record. It reads the profile while being made, so a test sets the binding first. The
  // layout is updated by hand, as no screen does it here.
  static std::unique_ptr<C_menu_binding> Make(int32_t action, int32_t id = kBox) {
    std::unique_ptr<C_menu_binding> c(static_cast<C_menu_binding*>(
        FindMenuFactory(kVidc)->create(Rec(kVidc, id, 10, 10, 200, 24, kShown, action), nullptr)));
    c->UpdateLayout(0);
    return c;
  }

  S_binding saved_[kBindingCount];
  // base_ creates the devices in devices_. This class holds one reference to each and releases
  // them itself.
  YJoy_base* base_ = nullptr;
  std::vector<YJoy_device*> devices_;
};

TEST_F(MenuBindingTest, TheDisplayNamesTheInputAndTheDevicesDirection) {
  const struct {
    S_binding binding;
    const char* shown;
  } cases[] = {
      {{}, ""},
      {Key(kKeyI), "I"},
      {Joy(1, 1, 1), "Joy1 / Gas / +"},
      {Joy(0, 2, 0), "Joy0 / X / -"},
      {Joy(256 + 2, 0, 0), "Joy0 / Button 3"},
      {Joy(255, 1, 0), "Joy0 / Unknown / +"},  // a code with no name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The binding is written first, because the control formats its text when it is made and does
    // not follow later changes.
    g_profile.Bindings()[30] = c.binding;
    EXPECT_STREQ(Make(30)->GetText(), c.shown);
  }
  // A page with a damaged action number shows nothing.
  EXPECT_STREQ(Make(60)->display, "");
  EXPECT_STREQ(Make(-1)->display, "");
}

TEST_F(MenuBindingTest, ACopyShowsItsOwnDisplay) {
  g_profile.Bindings()[30] = Key(kKeyI);
  std::unique_ptr<C_menu_binding> k = Make(30);
  std::unique_ptr<C_menu_control> copy(FindMenuFactory(kVidc)->clone(*k));
  EXPECT_TRUE(copy->flags & kMenuFocusable);
  // This compares addresses, not letters: the text of the copy must lie in its own buffer. A plain
  // copy of the members would leave it pointing into the original, which may be gone before the
  // copy is.
  EXPECT_EQ(copy->GetText(), static_cast<C_menu_binding&>(*copy).display);
  EXPECT_STREQ(copy->GetText(), "I");
  // Only the copy is refreshed, so the two texts differ from here on; with a shared buffer both
  // would show the same.
  g_profile.Bindings()[30] = Key(kKeyK);
  copy->Refresh();
  EXPECT_STREQ(copy->GetText(), "K");
  EXPECT_STREQ(k->GetText(), "I") << "until it is refreshed itself";
}

TEST_F(MenuBindingTest, DrawnAsAFrameWithItsTextAndAPointerWhileFocused) {
  g_profile.Bindings()[30] = Key(kKeyI);
  std::unique_ptr<C_menu_binding> k = Make(30);
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused);
    // The flag is set by hand, since there is no page to give the focus.
    k->flags = focused ? (k->flags | kMenuHasFocus) : (k->flags & ~kMenuHasFocus);
    // Cleared for each pass, or the shapes of the unfocused drawing would be counted with the
    // focused one.
    g_ygraph->ClearRecord();
    k->Draw(kShown);
    const std::vector<S_ygraph_call> shapes = CallsOf(YGraphCall::kDrawPrimitives);
    const std::vector<S_ygraph_call> texts = CallsOf(YGraphCall::kDrawIndexedPrimitives);
    // The frame, then while focused the text's underline (two lines) and the pointer.
    ASSERT_EQ(shapes.size(), focused ? 4u : 1u);
    EXPECT_EQ(shapes[0].vertices[0].color, 0xFF000000u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].vertices[0].color, 0xFF000000u);
    EXPECT_EQ(texts[0].i[1], 2) << "one glyph";
    // Half of the height 24 is 12, so the text is due at 22; the check leaves one unit for the
    // edge of the glyph.
    EXPECT_GT(texts[0].vertices[0].x, 10.0f + 11.0f) << "indented by half the height";
    if (!focused) continue;
    EXPECT_EQ(shapes[1].vertices[0].color, 0x7FFF0000u);
    // The pointer: right, at (x + h / 8, y + h / 6), h / 3 wide and 2h / 3 high.
    const std::vector<S_drawn_vertex>& v = shapes[3].vertices;
    EXPECT_EQ(v[0].color, 0xFFBE002Cu);
    EXPECT_FLOAT_EQ(v[0].x, 13.0f);
    EXPECT_FLOAT_EQ(v[0].y, 14.0f);
    EXPECT_FLOAT_EQ(v[1].x, 21.0f);
    EXPECT_FLOAT_EQ(v[2].y, 30.0f);
  }
}

TEST_F(MenuBindingTest, BackspaceClearsAndTheActivationOpensTheCapture) {
  WriteMenu("page", {Rec(kMenuTagComp, 1, 0, 0, 800, 600)});
  // The page gives the capture something to open over, and an unchanged g_menu_top is how the
  // cases below see that nothing opened.
  C_menu_screen::PushScreen(new LoggingScreen("page", nullptr), 0);
  C_menu_screen* page = g_menu_top;
  g_profile.Bindings()[30] = Key(kKeyI);
  std::unique_ptr<C_menu_binding> k = Make(30);

  // Clearing needs no Refresh call: the key empties the binding in the profile and the control's
  // own text together.
  EXPECT_EQ(k->OnKey(0, 14), 0);
  EXPECT_EQ(g_profile.GetBinding(30), S_binding{});
  EXPECT_STREQ(k->GetText(), "");

  // A key of 0 marks a mouse case. Only letting the button go activates the control; pressing or
  // holding it does nothing, so one click opens one capture.
  const struct {
    int32_t key;
    uint32_t buttons;
    bool opens;
  } cases[] = {{28, 0, true},       {57, 0, true},      {156, 0, true},   {30, 0, false},
               {0, kRelease, true}, {0, kPress, false}, {0, kHeld, false}};
  for (const auto& c : cases) {
    // Key and buttons are folded into one number, so that a failing case can be told from the
    // trace.
    SCOPED_TRACE(c.key * 1000 + static_cast<int32_t>(c.buttons));
    const int32_t got = c.key ? k->OnKey(0, c.key) : k->OnClick(500, 500, 0, c.buttons, 16);
    EXPECT_EQ(got, 0) << "never a command";
    ASSERT_EQ(g_menu_top != page, c.opens);
    if (!c.opens) continue;
    auto* wait = dynamic_cast<C_binding_wait_screen*>(g_menu_top);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->action, 30);
    // The screen is opened with the id of the control as its value, which the page gets back when
    // the capture closes.
    EXPECT_EQ(wait->value, kBox);
    // Action 30 has text 325 and the question test below expects 320 for action 25: both fit 295 +
    // action.
    EXPECT_EQ(wait->GetControlTextId(12), 325) << "the action's name";
    // Deleting the screen makes the page the top one again, which the next case compares with.
    delete wait;
  }

  // An action number outside the table opens nothing.
  for (int32_t bad : {60, -1}) {
    Make(bad)->OnKey(0, 28);
    EXPECT_EQ(g_menu_top, page) << bad;
  }
  delete page;
}

// A page of binding controls for the actions, that notes what they show
// when Escape closes it (after the capture screens have gone).
class C_page : public LoggingScreen {
public:
  C_page(std::vector<std::string>* log, std::vector<std::string>* shown)
      : LoggingScreen("page", log), shown_(shown) {}
  // The texts are noted before the base class handles the key, because Escape closes the page and
  // its controls go with it. They are copied into strings for the same reason.
  int32_t OnKey(int32_t key, uint32_t modifiers) override {
    if (key == 1)
      for (int32_t id : {kBox, kSecondBox})
        if (const C_menu_control* c = FindControl(id)) shown_->push_back(c->GetText());
    return LoggingScreen::OnKey(key, modifiers);
  }

private:
  // Belongs to the test, which must keep it alive until the menu loop has returned.
  std::vector<std::string>* shown_;
};

TEST_F(MenuBindingTest, ACaptureBindsTheNextInputAndAsksWhenItIsTaken) {
  using Bindings = std::vector<std::pair<int32_t, S_binding>>;
  const S_binding esc = Key(kEsc), k = Key(kKeyK), i = Key(kKeyI);
  const S_binding mouse_x{0, kBindMouse, kMouseX, 0};
  // The capture frames come between Enter on the control and Escape on the
  // page. A capture that acts drops the frame after it; a question that
  // closes leaves the wait screen to go in the next frame.
  const char* const kYes = "frame key=K\nframe\nframe key=ENTER\nframe\n";
  // An input counts as taken only if device, code and direction all agree and the other action can
  // clash with this one. So 45 stands in the way of 24 but not of 10, and 34 on pad 0 does not
  // stop 38 on the wheel. An axis action also fills its partner, 5 with 7 and 38 with 40: pushing
  // to -0.9 gives 5 direction 2 and 7 direction 1. The clutch gets direction 3 even when pushed to
  // minus.
  const struct {
    const char* what;
    int32_t action;
    Bindings before;
    const char* frames;
    // Must list each action that may end up bound, also those merely left as they were, since the
    // rest is checked to be empty. An entry with {} says that the action lost its binding.
    Bindings after;
  } cases[] = {
      {"a free key", 24, {}, "frame key=K\nframe\n", {{24, k}}},
      {"Escape cancels", 24, {{24, i}}, "frame key=ESC\nframe\n", {{24, i}}},
      {"taken: yes moves it", 24, {{25, k}}, kYes, {{24, k}, {25, {}}}},
      {"taken: no keeps both",
       24,
       {{24, i}, {25, k}},
       "frame key=K\nframe\nframe key=DOWN\nframe key=ENTER\nframe\n",
       {{24, i}, {25, k}}},
      {"taken: Escape keeps both",
       24,
       {{24, i}, {25, k}},
       "frame key=K\nframe\nframe key=ESC\nframe\n",
       {{24, i}, {25, k}}},
      {"taken by a driving action an on-foot action shares keys with",
       24,
       {{45, k}},
       kYes,
       {{24, k}, {45, {}}}},
      {"the other half is not searched", 10, {{45, k}}, "frame key=K\nframe\n", {{10, k}, {45, k}}},
      {"an axis on foot gives its partner the other direction",
       5,
       {},
       "frame joy0.axis0=-0.9\nframe joy0.axis0=0\n",
       {{5, Joy(0, 2)}, {7, Joy(0, 1)}}},
      {"an axis for driving, on the second device",
       38,
       {{34, Joy(2, 1, 0)}},
       "frame joy1.axis2=0.8\nframe joy1.axis2=0\n",
       {{38, Joy(2, 1, 1)}, {40, Joy(2, 2, 1)}, {34, Joy(2, 1, 0)}}},
      {"the axis taken in the other direction: yes moves it",
       38,
       {{36, Joy(0, 2)}},
       "frame joy0.axis0=0.9\nframe joy0.axis0=0\nframe key=ENTER\nframe\n",
       {{38, Joy(0, 1)}, {40, Joy(0, 2)}, {36, {}}}},
      {"mouse look takes the whole axis", 18, {}, "frame mouse=20,0\nframe\n", {{18, mouse_x}}},
      {"other actions let the mouse move",
       24,
       {},
       "frame mouse=20,0\nframe key=K\nframe\n",
       {{24, k}}},
      {"the clutch takes its pedal from every driving action",
       56,
       {{45, Joy(3, 1)}, {10, Joy(3, 1)}},
       "frame joy0.axis3=-0.9\nframe joy0.axis3=0\nframe key=ENTER\nframe\n",
       {{56, Joy(3, 3)}, {45, {}}, {10, Joy(3, 1)}}},
      {"Escape cancels the clutch keeping its own",
       56,
       {{56, esc}},
       "frame key=ESC\nframe\n",
       {{56, esc}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_profile.ResetBindings(kBindingsZero);
    for (const auto& [n, b] : c.before) g_profile.Bindings()[n] = b;
    // The page is written anew for each case, because the action of the control comes from its
    // record.
    WriteMenu("page", {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                       Rec(kVidc, kBox, 100, 100, 200, 24, kShown, c.action)});
    // Enter opens the capture and the last Escape is meant for the page. A case that used one
    // frame too many or too few would send that Escape elsewhere, and the log below would show it.
    StartDevices(std::string("frame key=ENTER\n") + c.frames + "frame key=ESC\n");
    // This state is global too, so what the case before left of keys and mouse is dropped.
    g_menu_input = S_menu_input{};
    std::vector<std::string> log, shown;
    EXPECT_EQ(RunMenu(new C_page(&log, &shown), false), -1);
    // The log is the same with or without a question: the page sees one child open and close, with
    // the id 20 of its control, because the question opens over the wait screen and not over the
    // page.
    EXPECT_EQ(log,
              (std::vector<std::string>{"page: open", "page: focus 20", "page: key 28",
                                        "page: child opened 20", "page: child closed 20 -1",
                                        "page: key 1", "page: close -1", "page: deleted page"}));
    EXPECT_EQ(g_menu_top, nullptr);
    for (const auto& [n, b] : c.after) EXPECT_EQ(g_profile.GetBinding(n), b) << "action " << n;
    // Nothing else changed.
    int32_t others = 0;
    // Counts the bindings outside the list that are not empty, which catches a capture that also
    // writes to or fills a wrong partner.
    for (int32_t n = 0; n < kBindingCount; ++n) {
      bool listed = false;
      for (const auto& [m, b] : c.after) listed = listed || m == n;
      if (!listed && g_profile.GetBinding(n) != S_binding{}) ++others;
    }
    EXPECT_EQ(others, 0);
    // The page shows the binding as it is now.
    char expected[C_menu_binding::kDisplaySize];
    // The expected text comes from the same formatter, so this checks that the control was
    // refreshed after the capture, not how a binding is worded.
    FormatBindingDisplay(g_profile.GetBinding(c.action), expected, sizeof expected);
    EXPECT_EQ(shown, (std::vector<std::string>{expected}));
  }
}

TEST_F(MenuBindingTest, TheQuestionNamesTheOtherActionAndAnswersOnlyItsTwoCommands) {
  WriteMenu("page", {Rec(kMenuTagComp, 1, 0, 0, 800, 600)});
  C_menu_screen::PushScreen(new LoggingScreen("page", nullptr), 0);
  C_menu_screen* page = g_menu_top;
  g_profile.Bindings()[25] = Key(kKeyK);
  // With -1 there is no other action to name, and the question leaves its text id at 0.
  for (int32_t other : {25, -1}) {
    C_menu_screen::PushScreen(new C_binding_question_screen(24, other, Key(kKeyK)), kBox);
    C_menu_screen* question = g_menu_top;
    EXPECT_EQ(question->GetControlTextId(12), other < 0 ? 0 : 320) << other;
    // A command that is neither of the two answers must leave the question open.
    question->OnCommand(7);
    EXPECT_FALSE(question->closed);
    question->OnCommand(C_binding_question_screen::kNo);
    // The answer only marks the screen as closed. No menu loop runs here to remove it, so the test
    // deletes it.
    EXPECT_TRUE(question->closed);
    delete question;
  }
  // After No in both rounds neither side has changed: 24 is not bound and 25 keeps its key.
  EXPECT_EQ(g_profile.GetBinding(24), S_binding{});
  EXPECT_EQ(g_profile.GetBinding(25), Key(kKeyK));
  delete page;
}

TEST_F(MenuBindingTest, EveryBindingOfThePageIsShownAgainAfterTheScreensClose) {
  g_profile.Bindings()[25] = Key(kKeyK);
  WriteMenu("page",
            {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kVidc, kBox, 100, 100, 200, 24, kShown, 24),
             Rec(kVidc, kSecondBox, 100, 130, 200, 24, kShown, 25)});
  std::vector<std::string> log, shown;
  // Enter opens the capture for 24, K is found at 25, the empty frame is dropped, Enter says yes,
  // the wait screen goes in the next frame, and Escape closes the page.
  StartDevices("frame key=ENTER\nframe key=K\nframe\nframe key=ENTER\nframe\nframe key=ESC\n");
  EXPECT_EQ(RunMenu(new C_page(&log, &shown), false), -1);
  // The second control was never activated, yet it must lose its K: all bindings of the page are
  // read again, not just the one that opened the capture.
  EXPECT_EQ(shown, (std::vector<std::string>{"K", ""}));
}

}  // namespace
}  // namespace ui_test
