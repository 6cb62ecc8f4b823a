// The framing and labelling kinds: texts by colour and alignment, numbers
// and times through the checked formatter, the scroll window, shapes and
// clipping, pictures, the progress bar and the wrapped text box.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <array>

#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/ui/menu/menu_item.h"
#include "game/ui/menu/menu_static.h"
#include "platform/texture_writer.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Makes the framing and labelling controls, directly or through the factory of their tag, gives
// them content, and checks their state or the calls their drawing leaves in the graphics recorder.
// Draws, TextDraws and Viewports each filter that one record into shapes, text and clipping. The
// record keeps growing, so a test that has already drawn clears it just before the Draw it wants
// to judge. Positions come from the layout step, which therefore runs before a Draw whose
// coordinates matter.
class MenuStaticTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Fonts whose glyphs are as wide as they are high, spaced by nothing: at
    // size 10 a character is 10 pixels wide.
    for (int font = 0; font < 4; ++font) {
      UseSquareGlyphs(font);
      g_hud.fonts[font].metrics.spacing_factor = 0.0f;
      g_hud.fonts[font].metrics.top_factor = 0.0f;
    }
    // Drops whatever the set-up recorded, so that a test's first Draw starts from an empty record.
    g_ygraph->ClearRecord();
  }

  static std::vector<S_ygraph_call> Draws() { return CallsOf(YGraphCall::kDrawPrimitives); }
  // Text goes out as indexed primitives and shapes as plain ones, so counting one kind leaves out
  // the other.
  static std::vector<S_ygraph_call> TextDraws() {
    return CallsOf(YGraphCall::kDrawIndexedPrimitives);
  }
  // Each entry is x, y, width and height in whole pixels.
  static std::vector<std::array<int32_t, 4>> Viewports() {
    std::vector<std::array<int32_t, 4>> out;
    for (const S_ygraph_call& c : CallsOf(YGraphCall::kSetViewport))
      out.push_back({c.i[0], c.i[1], c.i[2], c.i[3]});
    return out;
  }
};

TEST_F(MenuStaticTest, TextsTakeTheirColourAndAlignmentFromTheirOwnFlags) {
  // The two marks together give a third colour, black, and not one of the two. When right and
  // centre are both set, centre wins.
  const struct {
    uint32_t own;
    uint32_t colour, align;
  } cases[] = {
      {0, 0xFF7F7F7Fu, 0},
      {kMenuMark1, 0xFFFFFFFFu, 0},
      {kMenuMark2, 0xFFFFFF00u, 0},
      {kMenuMark1 | kMenuMark2 | kMenuTextRight, 0xFF000000u, kTextRight},
      {kMenuTextRight | kMenuTextCentre, 0xFF7F7F7Fu, kTextCentre},
  };
  const uint32_t tags[] = {MenuTag("stxt"), MenuTag("mtxt"), MenuTag("ntxt"), MenuTag("htxt")};
  for (const auto& c : cases) {
    EXPECT_EQ(MenuTextColour(c.own), c.colour);
    EXPECT_EQ(MenuTextAlign(c.own), c.align);
    for (uint32_t tag : tags) {
      SCOPED_TRACE(::testing::Message() << std::hex << c.own << " " << tag);
      std::unique_ptr<C_menu_control> t(
          FindMenuFactory(tag)->create(Rec(tag, 1, 0, 0, 200, 10, kShown | c.own), nullptr));
      // Both setters are called so that every kind has something to show: the text kinds take "ab"
      // itself, while for the number kinds SetText gives the format.
      t->SetText("ab");
      t->SetInt(7);
      t->UpdateLayout(0);
      g_ygraph->ClearRecord();
      t->Draw(kShown);
      const std::vector<S_ygraph_call> text = TextDraws();
      ASSERT_EQ(text.size(), 1u);
      EXPECT_EQ(text[0].vertices[0].color, c.colour);
    }
  }
}

TEST_F(MenuStaticTest, StaticTextBreaksLinesAtTildes) {
  C_menu_static_text t(Rec(MenuTag("stxt"), 1, 10, 20, 200, 10), nullptr);
  t.SetText("ab~cd");
  t.UpdateLayout(0);
  t.Draw(kShown);
  const std::vector<S_ygraph_call> text = TextDraws();
  // Each line is a draw of its own, so two draws mean two lines.
  ASSERT_EQ(text.size(), 2u);
  EXPECT_FLOAT_EQ(text[1].vertices[0].y - text[0].vertices[0].y, 10.0f) << "one box height lower";
}

TEST_F(MenuStaticTest, NumbersAndTimesGoThroughACheckedFormat) {
  // A refused format falls back to the default of the kind, which shows 5 as "5."; "%%" is no
  // field and passes. Times are in milliseconds: 125042 is 2 minutes, 5 seconds and 42. A format
  // with two fields simply leaves the milliseconds out. As unsigned, -1 is 4294967295, which is
  // 71582 minutes and 47295 ms.
  const struct {
    uint32_t tag;
    const char* format;
    int32_t value;
    std::string shown;
  } cases[] = {
      {MenuTag("ntxt"), nullptr, 5, "5."},
      {MenuTag("ntxt"), "Lap %d of 3", 2, "Lap 2 of 3"},
      {MenuTag("ntxt"), "%03d%%", 7, "007%"},
      {MenuTag("ntxt"), "%s", 5, "5."},     // not an integer field
      {MenuTag("ntxt"), "%n", 5, "5."},     // never written through
      {MenuTag("ntxt"), "%d %d", 5, "5."},  // more fields than values
      {MenuTag("ntxt"), "%100d", 5, "5."},  // width beyond the buffer's reach
      {MenuTag("ntxt"), "x%", 5, "5."},     // cut short
      {MenuTag("ntxt"), "0123456789012345678901234567890123456789 %d", 1,
       "0123456789012345678901234567890"},  // cut to 31 characters
      {MenuTag("htxt"), nullptr, 2 * 60000 + 5 * 1000 + 42, "2:05:042"},
      {MenuTag("htxt"), "%d'%02d", 61000, "1'01"},
      {MenuTag("htxt"), nullptr, -1, "71582:47:295"},  // counted unsigned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format ? c.format : "(none)");
    std::unique_ptr<C_menu_control> t(
        FindMenuFactory(c.tag)->create(Rec(c.tag, 1, 0, 0, 100, 10), nullptr));
    t->SetText(c.format);
    t->SetInt(c.value);
    // The cast needs both tags to make a C_menu_number_text or a type derived from it. The text is
    // ready once the setters return, without layout or drawing.
    EXPECT_EQ(std::string(static_cast<C_menu_number_text&>(*t).formatted), c.shown);
    // A copy starts empty.
    std::unique_ptr<C_menu_control> copy(FindMenuFactory(c.tag)->clone(*t));
    EXPECT_STREQ(static_cast<C_menu_number_text&>(*copy).formatted, "");
  }
}

TEST_F(MenuStaticTest, BufferedTextKeepsAtMost255CharactersOfItsOwn) {
  C_menu_buffered_text t(Rec(MenuTag("mtxt"), 1, 0, 0, 100, 10), nullptr);
  std::string long_text(400, 'x');
  // A text that is too long is cut, not refused.
  t.SetText(long_text.c_str());
  EXPECT_EQ(std::string(t.GetText()), std::string(255, 'x'));
  long_text[0] = 'y';
  EXPECT_EQ(t.GetText()[0], 'x') << "a copy, not the caller's pointer";
  C_menu_buffered_text copy(t, C_menu_control::S_clone_tag{});
  // This compares addresses, not letters: the copy points at the source's text, so the source must
  // outlive it until the copy gets a text of its own.
  EXPECT_EQ(copy.GetText(), t.GetText()) << "shows the source's text until its own";
  // Null empties the text, and GetText then gives an empty string, not null.
  t.SetText(nullptr);
  EXPECT_STREQ(t.GetText(), "");
}

TEST_F(MenuStaticTest, GroupsAndContainersPlaceTheirChildren) {
  g_menu_scale = {2.0f, 2.0f};
  C_menu_control root(Rec(kMenuTagComp, 1, 10, 10, 400, 300), nullptr);
  // A child joins the tree through the parent given to its constructor. Each is declared after its
  // parent and so is destroyed before it.
  C_menu_group group(Rec(MenuTag("xxxx"), 2, 50, 50, 100, 100), &root);
  C_menu_control in_group(Rec(kMenuTagComp, 3, 5, 5, 10, 10), &group);
  C_menu_container box(Rec(MenuTag("winc"), 4, 50, 50, 100, 100), &root);
  C_menu_control in_box(Rec(kMenuTagComp, 5, 5, 5, 10, 10), &box);
  // One call on the root places the whole tree. The group's own offset is left out for its child,
  // (10 + 5) * 2 = 30, while the container's counts, (10 + 50 + 5) * 2 = 130.
  root.LayoutTree(0);
  EXPECT_TRUE(group.IsContainer() && box.IsContainer());
  EXPECT_FLOAT_EQ(in_group.x, 30.0f) << "as if a child of the root";
  EXPECT_FLOAT_EQ(in_box.x, 130.0f);
  float ox, oy;
  // Without a parent to pass on, a group's origin is its own scaled position, 7 * 2 and 8 * 2.
  C_menu_group alone(Rec(MenuTag("xxxx"), 6, 7, 8, 1, 1), nullptr);
  alone.UpdateLayout(0);
  alone.GetOrigin(ox, oy);
  EXPECT_FLOAT_EQ(ox, 14.0f);
  EXPECT_FLOAT_EQ(oy, 16.0f);

  g_ygraph->ClearRecord();
  group.Draw(kShown);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].vertices[0].color, 0x7F00FF7Fu);
}

TEST_F(MenuStaticTest, ShapesClipsAndBarsDrawByTheirMarks) {
  Write("pic.tga", WriteTga32(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)));
  // "orez" sets the viewport to its own box, with the halves of 10.5 and 20.5 cut off, and "upup"
  // sets it back to the whole screen. The bar draws both its parts even at the value 0. A picture
  // draws nothing until it has a texture.
  const struct {
    uint32_t tag;
    uint32_t marks;
    std::vector<uint32_t> colours;  // of the drawn primitives, in order
    std::vector<std::array<int32_t, 4>> viewports;
  } cases[] = {
      {MenuTag("line"), 0, {0xFF000000u}, {}},
      {MenuTag("line"), kMenuMark1, {0xFFFF0000u}, {}},
      {MenuTag("rect"), 0, {0xFF000000u}, {}},
      {MenuTag("rect"), kMenuMark1, {0x7F000000u}, {}},
      {MenuTag("rect"), kMenuMark2, {0xFF000000u}, {}},
      {MenuTag("rect"), kMenuMark1 | kMenuMark2, {0xFFFFFFFFu}, {}},
      {MenuTag("orez"), 0, {}, {{10, 20, 30, 40}}},
      {MenuTag("upup"), 0, {}, {{0, 0, 800, 600}}},
      {MenuTag("pbar"), 0, {0x5F7F7F7Fu, 0xFFFF0000u}, {}},
      {MenuTag("rctt"), 0, {}, {}},  // no picture loaded
      {MenuTag("rctt"), kMenuMark1, {0xFFFFFFFFu}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.tag << " " << c.marks);
    const uint32_t tag = c.tag;
    std::unique_ptr<C_menu_control> k(
        FindMenuFactory(tag)->create(Rec(tag, 1, 10.5f, 20.5f, 30, 40, kShown | c.marks), nullptr));
    EXPECT_EQ(k->GetTag(), tag);
    // For the picture the mark only picks the row that gets an image.
    if (c.tag == MenuTag("rctt") && c.marks) k->SetImage("pic.tga");
    k->UpdateLayout(0);
    // Cleared after the image is loaded and the layout done, so only Draw is judged.
    g_ygraph->ClearRecord();
    k->Draw(kShown);
    std::vector<uint32_t> colours;
    for (const S_ygraph_call& d : Draws()) colours.push_back(d.vertices[0].color);
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(Viewports(), c.viewports);
  }
}

TEST_F(MenuStaticTest, APictureReleasesWhatItLoadedAndSurvivesAMissingFile) {
  Write("pic.tga", WriteTga32(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)));
  {
    C_menu_picture p(Rec(MenuTag("rctt"), 1, 0, 0, 10, 10), nullptr);
    p.SetImage("pic.tga");
    ASSERT_NE(p.texture, nullptr);
    // Setting an image again, even the same one, must release the texture already held, or the
    // count would reach 2.
    p.SetImage("pic.tga");
    EXPECT_EQ(Y3D_texture::LiveCount(), 1) << "the first one went";
    // The copy starts without a texture. Each picture releases its own on destruction, so a shared
    // pointer would be released twice.
    C_menu_picture copy(p, C_menu_control::S_clone_tag{});
    EXPECT_EQ(copy.texture, nullptr);
    // A failed load still gives up the old texture, and Draw has to cope with null.
    p.SetImage("missing.tga");
    EXPECT_EQ(p.texture, nullptr);
    g_ygraph->ClearRecord();
    p.Draw(kShown);
    EXPECT_TRUE(Draws().empty());
    // Loaded again so that the destructor has something to release; without this a count of 0
    // after the block would prove nothing.
    p.SetImage("pic.tga");
  }
  EXPECT_EQ(Y3D_texture::LiveCount(), 0) << "released with the control";
}

TEST_F(MenuStaticTest, AProgressBarFillsToItsFraction) {
  C_menu_progress_bar bar(Rec(MenuTag("pbar"), 1, 0, 0, 200, 10), nullptr);
  bar.SetFloat(0.25f);
  bar.UpdateLayout(0);
  bar.Draw(kShown);
  const std::vector<S_ygraph_call> d = Draws();
  ASSERT_EQ(d.size(), 2u);
  // The second draw is the fill. The bar starts at 0 and is 200 wide, so a quarter ends at 50.
  float right = 0;
  for (const S_drawn_vertex& v : d[1].vertices) right = std::max(right, v.x);
  EXPECT_FLOAT_EQ(right, 50.0f);
  // The value is not carried over to a copy.
  C_menu_progress_bar copy(bar, C_menu_control::S_clone_tag{});
  EXPECT_EQ(copy.GetFloat(), 0.0f);
}

// A scroll window 100 high with a bar 20 wide, scale 1.
class ScrollWindowTest : public MenuStaticTest {
protected:
  // The window spans x 100 to 300 and y 100 to 200, so the bar takes x 280 to 300. At its ends sit
  // the arrows, each 20 high.
  C_menu_scroll_window win{Rec(MenuTag("wins"), 1, 100, 100, 200, 100), nullptr};
};

TEST_F(ScrollWindowTest, ChildrenScrollAndOnlyTheBarIsHit) {
  C_menu_item child(Rec(kItemTag, 2, 0, 30, 50, 10), &win);
  EXPECT_EQ(win.flags & (kMenuCapturesMouse | kMenuFocusable), kMenuCapturesMouse | kMenuFocusable);
  EXPECT_FLOAT_EQ(win.bar_width, 20.0f);
  win.SetFloatRange(0, 60);
  win.SetFloat(25);
  win.LayoutTree(0);
  EXPECT_FLOAT_EQ(win.current, 0.0f) << "SetFloat moves only the target";
  // Ten milliseconds move current by 10 towards the target 25. The second layout is needed because
  // the child's position is worked out there from current.
  win.Tick(10);
  win.LayoutTree(0);
  EXPECT_FLOAT_EQ(child.y, 100.0f + 30.0f - 10.0f);
  // The time would allow 100 pixels, but only 15 are left to go.
  win.Tick(100);
  EXPECT_FLOAT_EQ(win.current, 25.0f) << "stops on the target";
  win.SetFloat(500);
  EXPECT_FLOAT_EQ(win.GetFloat(), 60.0f);
  float a, b;
  win.GetPair(a, b);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 60.0f);
  // An end below the start leaves nothing to scroll, so target and current both drop to 0 without
  // gliding.
  win.SetFloatRange(0, -5);
  EXPECT_EQ(win.GetFloat(), 0.0f);
  EXPECT_EQ(win.current, 0.0f) << "at once";

  // 290 lies on the bar and 250 does not. Leaving the view out of HitTest lets the controls inside
  // it be hit, while Contains still answers for the whole window.
  EXPECT_TRUE(win.HitTest(290, 150));
  EXPECT_FALSE(win.HitTest(250, 150));
  EXPECT_TRUE(win.Contains(250, 150));
}

TEST_F(ScrollWindowTest, AFocusedChildBelowTheViewIsScrolledIn) {
  C_menu_item above(Rec(kItemTag, 2, 0, 10, 50, 10), &win);
  C_menu_item below(Rec(kItemTag, 3, 0, 150, 50, 20), &win);
  win.SetFloatRange(0, 200);
  // No screen is involved here, so the focus flag is set by hand; Tick looks for the child that
  // carries it.
  below.flags |= kMenuHasFocus;
  // A tick of 0 ms sets the target without moving. The child ends at 150 + 20 = 170, and less the
  // window's 100 that makes 70.
  win.Tick(0);
  EXPECT_FLOAT_EQ(win.GetFloat(), 70.0f) << "its bottom on the window's bottom";
  win.Tick(30);
  EXPECT_FLOAT_EQ(win.current, 30.0f) << "one pixel per millisecond";
  below.flags &= ~kMenuHasFocus;
  above.flags |= kMenuHasFocus;
  // This child starts at 10, above the view, so the target becomes its top edge instead of its
  // bottom.
  win.Tick(0);
  EXPECT_FLOAT_EQ(win.GetFloat(), 10.0f);
}

TEST_F(ScrollWindowTest, ArrowsThumbAndKeysMoveTheScroll) {
  win.SetFloatRange(0, 100);
  win.UpdateLayout(0);
  // Between the arrows lie 60 pixels, and the thumb takes 20 of them, which leaves 40 to travel.
  // In the formula d is the distance from the window's top, and 30 is the arrow plus half the
  // thumb. A click at 150 gives (50 - 30) / 40 * 100 = 50.
  const struct {
    int32_t py;
    uint32_t buttons;
    int32_t ms;
    float start, expected;
  } clicks[] = {
      {195, 0x1, 16, 0, 16},                  // down arrow, held: by the frame time
      {195, 0x1, 16, 95, 100},                // up to the range
      {195, 0x100, 16, 40, 40},               // released: nothing
      {105, 0x1, 16, 10, 0},                  // up arrow, not below 0
      {100 + 20 + 10 + 40, 0x1, 16, 0, 100},  // thumb: (d - 30) / 40 * range, clamped
      {100 + 30 + 20, 0x1, 16, 0, 50},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.py);
    win.SetFloatRange(0, 100);
    win.SetFloat(c.start);
    // SetFloat moves only the target, so current is set by hand to start both at the same place.
    win.current = c.start;
    // Scrolling is handled within the window and returns no command.
    EXPECT_EQ(win.OnClick(290, c.py, 0, c.buttons, c.ms), 0);
    EXPECT_FLOAT_EQ(win.GetFloat(), c.expected);
    // Clicks move target and current together, so the view follows at once instead of gliding.
    EXPECT_FLOAT_EQ(win.current, c.expected);
  }
  win.SetFloat(10);
  // Current still stands at 50 from the last click. Reaching 0 shows that the key steps from the
  // target, 10 - 20 clamped to 0, and takes current along.
  win.OnKey(0, 200);
  EXPECT_FLOAT_EQ(win.current, 0.0f);
  win.OnKey(0, 208);
  EXPECT_FLOAT_EQ(win.current, 20.0f) << "one bar width";
}

TEST_F(ScrollWindowTest, TheThumbStaysAtTheTopWithoutARangeAndChildrenAreClipped) {
  win.UpdateLayout(0);
  for (float range : {0.0f, 100.0f}) {
    SCOPED_TRACE(range);
    win.SetFloatRange(0, range);
    // With a range of 0 this is clamped to 0, and the thumb must stay at 120 without a division by
    // the range. With 100 it is half way, 20 of the 40 pixels of travel.
    win.SetFloat(50);
    win.current = win.GetFloat();
    win.flags |= kMenuHasFocus;
    g_ygraph->ClearRecord();
    win.Draw(kShown);
    const std::vector<S_ygraph_call> d = Draws();
    ASSERT_EQ(d.size(), 5u);  // thumb, two frames, two arrows
    EXPECT_FLOAT_EQ(d[0].vertices[0].y, range ? 120.0f + 20.0f : 120.0f);
    EXPECT_EQ(d[3].vertices[0].color, 0xFFFF0000u);
    // The view is inset by one pixel on each side and leaves out the bar: 200 - 20 - 2 = 178 wide
    // and 100 - 2 = 98 high.
    EXPECT_EQ(Viewports(), (std::vector<std::array<int32_t, 4>>{{101, 101, 178, 98}}));
  }
  // The copy keeps the range from the last round of the loop but starts unscrolled.
  C_menu_scroll_window copy(win, C_menu_control::S_clone_tag{});
  EXPECT_EQ(copy.range, 100.0f);
  EXPECT_EQ(copy.current, 0.0f);
}

TEST_F(MenuStaticTest, ATextBoxWrapsToItsWidth) {
  // 10 pixels a character, a box 50 wide: five to a line.
  const struct {
    const char* text;
    // Every line ends in a '~', the last one too, so the count of tildes is the count of lines. A
    // blank where a line breaks is replaced by the '~'.
    const char* wrapped;
    int32_t lines;
  } cases[] = {
      {"aaa bbb ccc", "aaa~bbb~ccc~", 3},
      {"ab~cd", "ab~cd~", 2},         // a '~' breaks a line that is not full
      {"abcdefgh", "abcde~fgh~", 2},  // no blank: cut at the width
      {"", "~", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    C_menu_text_box box(Rec(MenuTag("stxb"), 1, 0, 0, 50, 10), nullptr);
    box.SetText(c.text);
    EXPECT_STREQ(box.wrapped, c.wrapped);
    EXPECT_EQ(box.line_count, c.lines);
    // The value read back is the height of the whole text, one box height for each line.
    EXPECT_FLOAT_EQ(box.GetFloat(), 10.0f * static_cast<float>(c.lines));
    C_menu_text_box copy(box, C_menu_control::S_clone_tag{});
    EXPECT_STREQ(copy.wrapped, c.wrapped) << "wrapped again from the copied text";
  }
  C_menu_text_box none(Rec(MenuTag("stxb"), 1, 0, 0, 50, 10), nullptr);
  // A box never given a text has no lines, while the empty text above makes one.
  EXPECT_EQ(none.line_count, 0);
  // A text id is wrapped the same way; an id without a text changes nothing.
  ASSERT_TRUE(g_text_db.Parse(BuildTextDb({{12, "aaa bbb"}})));
  none.SetTextId(12);
  EXPECT_STREQ(none.wrapped, "aaa~bbb~");
  none.SetTextId(13);
  EXPECT_STREQ(none.wrapped, "aaa~bbb~");
  EXPECT_EQ(none.line_count, 2);
  // The text database is global, so it is emptied before it can reach other tests.
  g_text_db.Free();

  // Longer than the buffer: only whole lines within 3000 bytes.
  C_menu_text_box big(Rec(MenuTag("stxb"), 1, 0, 0, 50, 10), nullptr);
  std::string words;
  // This makes 10000 characters. Each wrapped line "abcd~" takes 5 bytes, so 600 whole lines fill
  // the 3000 exactly.
  for (int i = 0; i < 2000; ++i) words += "abcd ";
  big.SetText(words.c_str());
  EXPECT_EQ(std::string(big.wrapped).size(), 3000u);
  // Narrower than one character: one per line, no endless loop.
  C_menu_text_box narrow(Rec(MenuTag("stxb"), 1, 0, 0, 1, 10), nullptr);
  narrow.SetText("abc");
  EXPECT_STREQ(narrow.wrapped, "a~b~c~");

  g_ygraph->ClearRecord();
  big.flags |= kMenuMark2;
  narrow.Draw(kShown);
  ASSERT_FALSE(TextDraws().empty());
  EXPECT_EQ(TextDraws()[0].vertices[0].color, 0xFFFFFFFFu);
}

TEST_F(MenuStaticTest, EveryKindIsMadeAndCopiedByItsTag) {
  const uint32_t tags[] = {MenuTag("xxxx"), MenuTag("upup"), MenuTag("winc"), MenuTag("wins"),
                           MenuTag("stxt"), MenuTag("mtxt"), MenuTag("ntxt"), MenuTag("htxt"),
                           MenuTag("line"), MenuTag("rect"), MenuTag("orez"), MenuTag("rctt"),
                           MenuTag("pbar"), MenuTag("stxb")};
  for (uint32_t tag : tags) {
    SCOPED_TRACE(tag);
    const S_menu_factory* f = FindMenuFactory(tag);
    ASSERT_NE(f, nullptr);
    std::unique_ptr<C_menu_control> c(f->create(Rec(tag, 4, 0, 0, 10, 10), nullptr));
    std::unique_ptr<C_menu_control> copy(f->clone(*c));
    EXPECT_EQ(copy->GetTag(), tag);
    // A clone takes the id after its source's, here 4 + 1.
    EXPECT_EQ(copy->id, 5);
  }
}

}  // namespace
}  // namespace ui_test
