// The number kinds: sliders by key and by mouse, the integer slider's
// wrapping keys and rounding track, the counter's steps, wheel and format,
// and their looks through the recorder.
#include <gtest/gtest.h>

#include <memory>

#include "game/ui/menu/menu_slider.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Every kind in a box at (0, 0), 120 x 10: the track runs from 10 to 110.
class MenuSliderTest : public MenuTest {
protected:
  // Builds one control without a parent and lays it out once, since clicks and drawing work on the
  // laid-out position. The tag is 0 because T already picks the kind; the id 7 is what the
  // handlers return as their command.
  template <class T>
  static std::unique_ptr<T> Make(uint32_t own = kShown) {
    auto c = std::make_unique<T>(Rec(0, 7, 0, 0, 120, 10, own), nullptr);
    c->UpdateLayout(0);
    return c;
  }
  // The colour of its first vertex stands for each draw. A draw without vertices gives 0 instead
  // of being dropped, so the count of calls stays right.
  static std::vector<uint32_t> Colours() {
    std::vector<uint32_t> out;
    for (const S_ygraph_call& c : CallsOf(YGraphCall::kDrawPrimitives))
      out.push_back(c.vertices.empty() ? 0 : c.vertices[0].color);
    return out;
  }
};

TEST_F(MenuSliderTest, ASliderMovesByKeysAndByTheMouseWithinZeroToOne) {
  // On the track the value is (px - 10) / 100, so 35 gives 0.25. An arrow held for 100 ms moves it
  // by 0.2, and 0.1 then stops at 0. The command says that the input was taken, not that the value
  // changed: a click at 60 leaves 0.5 as it was and still returns 7.
  const struct {
    float start;
    int32_t key;  // 0: a click
    int32_t px;
    uint32_t buttons;
    int32_t ms;
    float expected;
    int32_t command;
  } cases[] = {
      {0.95f, 205, 0, 0, 0, 1.0f, 7},       {0.05f, 203, 0, 0, 0, 0.0f, 7},
      {0.5f, 28, 0, 0, 0, 0.5f, 0},         {0.5f, 0, 60, kHeld, 16, 0.5f, 7},
      {0.1f, 0, 35, kPress, 16, 0.25f, 7},  // on the track: where it is
      {0.5f, 0, 5, kHeld, 100, 0.3f, 7},    // left arrow: 0.002 a millisecond
      {0.1f, 0, 5, kHeld, 100, 0.0f, 7},    {0.9f, 0, 115, kHeld, 100, 1.0f, 7},
      {0.5f, 0, 60, kRelease, 16, 0.5f, 0},  // not held
      {0.5f, 0, 200, kHeld, 16, 0.5f, 0},    // off the control
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " " << c.key << " " << c.px);
    auto s = Make<C_menu_slider>();
    EXPECT_TRUE(s->flags & kMenuFocusable);
    s->SetFloat(c.start);
    const int32_t got = c.key ? s->OnKey(0, c.key) : s->OnClick(c.px, 5, 0, c.buttons, c.ms);
    EXPECT_FLOAT_EQ(s->GetFloat(), c.expected);
    EXPECT_EQ(got, c.command);
  }
  // SetFloat is not called here, so 0.5 is the value a new slider starts with.
  auto fresh = Make<C_menu_slider>();
  EXPECT_EQ(fresh->GetFloat(), 0.5f);
}

TEST_F(MenuSliderTest, AnIntegerSliderWrapsByKeysAndRoundsOnItsTrack) {
  // The range is 0 to 10 without being set. Keys wrap, so 10 goes up to 0 and 0 goes down to 10,
  // while the arrows stop at the ends. At 15 the track gives 0.05 * 10 = 0.5, which becomes 1.
  const struct {
    int32_t start;
    int32_t key;
    int32_t px;
    uint32_t buttons;
    int32_t expected;
  } cases[] = {
      {10, 205, 0, 0, 0},   {10, 203, 0, 0, 9},
      {0, 203, 0, 0, 10},   {3, 0, 60, kHeld, 5},  // the middle of 0..10
      {3, 0, 15, kHeld, 1},                        // 0.5 rounds away from zero
      {3, 0, 5, kPress, 2}, {3, 0, 5, kHeld, 3},   // arrows only on the press
      {0, 0, 5, kPress, 0}, {10, 0, 115, kPress, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " " << c.key << " " << c.px);
    auto s = Make<C_menu_int_slider>();
    s->SetInt(c.start);
    const int32_t got = c.key ? s->OnKey(0, c.key) : s->OnClick(c.px, 5, 0, c.buttons, 16);
    EXPECT_EQ(s->GetInt(), c.expected);
    // Even a held arrow that changes nothing returns the command.
    EXPECT_EQ(got, 7);
  }
  auto flat = Make<C_menu_int_slider>();
  flat->SetIntRange(4, 4);
  flat->SetInt(4);
  g_ygraph->ClearRecord();
  flat->Draw(kShown);  // a range of one value: no fill, no division by nothing
  EXPECT_EQ(Colours().size(), 5u);
}

TEST_F(MenuSliderTest, SlidersLookByTheirOwnEnabledFlagAndTheFocus) {
  // Colours are listed in drawing order, the filled part first. Focus changes only the last two
  // draws, while a disabled slider is grey throughout. Draw gets kShown each time, so the
  // difference comes from the control's own flags.
  const struct {
    uint32_t own;
    std::vector<uint32_t> colours;
  } cases[] = {
      {kShown, {0xFFBE002Cu, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u}},
      {kShown | kMenuHasFocus, {0xFFBE002Cu, 0xFF000000u, 0xFF000000u, 0xFFBE002Cu, 0xFFBE002Cu}},
      {kMenuVisible, {0xFF707070u, 0xFF707070u, 0x7F707070u, 0xFF707070u, 0xFF707070u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.own);
    auto s = Make<C_menu_slider>(c.own);
    s->SetFloat(0.25f);
    g_ygraph->ClearRecord();
    s->Draw(kShown);
    EXPECT_EQ(Colours(), c.colours);
  }
  auto s = Make<C_menu_slider>();
  s->SetFloat(0.25f);
  g_ygraph->ClearRecord();
  s->Draw(kShown);
  const std::vector<S_ygraph_call> drawn = CallsOf(YGraphCall::kDrawPrimitives);
  // The greatest x of the first draw is where the fill ends.
  float right = 0;
  for (const S_drawn_vertex& v : drawn[0].vertices) right = std::max(right, v.x);
  EXPECT_FLOAT_EQ(right, 10.0f + 25.0f) << "a quarter of the track filled";
}

TEST_F(MenuSliderTest, CountersStepWithinTheirRangeAndShowTheirFormat) {
  // One notch is 120, so -240 takes two steps. The value is unsigned, and 1 - 2 must stop at 0
  // instead of wrapping to a huge number; likewise 98 + 3 stops at 99. Clicks count on release,
  // and the box splits at 60: right of it adds one, left of it takes one away.
  const struct {
    uint32_t start;
    int32_t key;
    int32_t px, wheel;
    uint32_t buttons;
    uint32_t expected;
    int32_t command;
  } cases[] = {
      {1, 0, 0, -240, 0, 0, 7},  // two notches down stop at the minimum
      {1, 0, 0, 360, 0, 4, 7},       {98, 0, 0, 360, 0, 99, 7},
      {99, 28, 0, 0, 0, 99, 7},  // at the maximum: unchanged, still a command
      {5, 12, 0, 0, 0, 4, 7},        {5, 74, 0, 0, 0, 4, 7},
      {5, 78, 0, 0, 0, 6, 7},        {0, 12, 0, 0, 0, 0, 7},
      {5, 30, 0, 0, 0, 5, 0},        {5, 0, 100, 0, kRelease, 6, 7},  // right half
      {5, 0, 20, 0, kRelease, 4, 7}, {5, 0, 20, 0, kPress, 5, 0},
  };
  // Both kinds are made through their factories, so one table holds them to the same steps.
  for (uint32_t tag : {MenuTag("iten"), MenuTag("edin")}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << tag << " " << c.start << " " << c.key << " " << c.wheel);
      std::unique_ptr<C_menu_control> k(
          FindMenuFactory(tag)->create(Rec(tag, 7, 0, 0, 120, 10), nullptr));
      k->UpdateLayout(0);
      k->SetInt(static_cast<int32_t>(c.start));
      const int32_t got = c.key ? k->OnKey(0, c.key) : k->OnClick(c.px, 5, c.wheel, c.buttons, 16);
      EXPECT_EQ(k->GetInt(), static_cast<int32_t>(c.expected));
      EXPECT_EQ(got, c.command);
    }
  }

  auto counter = Make<C_menu_counter>();
  counter->SetText("%d laps");
  counter->SetIntRange(2, 5);
  EXPECT_STREQ(counter->shown, "2 laps") << "clamped into the new range";
  // As unsigned this lies above the range, so it is clamped to 5 and not to 2.
  counter->SetInt(-1);  // huge as unsigned
  EXPECT_STREQ(counter->shown, "5 laps");
  // The key steps 5 to 4, and the refused format leaves the bare number. With no format at all the
  // next step shows an empty text.
  counter->SetText("%s");
  counter->OnKey(0, 12);
  EXPECT_STREQ(counter->shown, "4") << "a format that is not safe is not used";
  counter->SetText(nullptr);
  counter->OnKey(0, 12);
  EXPECT_STREQ(counter->shown, "");

  // This kind ignores the format and shows the bare number.
  auto field = Make<C_menu_int_edit>();
  field->SetText("%d laps");
  field->SetInt(42);
  EXPECT_STREQ(field->shown, "42");
  g_ygraph->ClearRecord();
  field->Draw(kShown);
  const std::vector<S_ygraph_call> d = CallsOf(YGraphCall::kDrawPrimitives);
  ASSERT_EQ(d.size(), 2u);  // the frame and the black bar
  EXPECT_FLOAT_EQ(d[1].vertices[0].x, 110.0f);
  // The copy takes over the maximum but not the value 42.
  C_menu_int_edit copy(*field, C_menu_control::S_clone_tag{});
  EXPECT_EQ(copy.GetInt(), 0);
  EXPECT_EQ(copy.maximum, 99u);
}

TEST_F(MenuSliderTest, EveryNumberKindIsMadeByItsTag) {
  for (uint32_t tag : {MenuTag("slid"), MenuTag("sldi"), MenuTag("iten"), MenuTag("edin")}) {
    const S_menu_factory* f = FindMenuFactory(tag);
    ASSERT_NE(f, nullptr) << tag;
    // create and clone both return objects the caller owns, so each goes into a unique_ptr.
    // Checking the copy's tag would catch a clone that made another kind.
    std::unique_ptr<C_menu_control> c(f->create(Rec(tag, 4, 0, 0, 10, 10), nullptr));
    std::unique_ptr<C_menu_control> copy(f->clone(*c));
    EXPECT_EQ(copy->GetTag(), tag);
  }
}

}  // namespace
}  // namespace ui_test
