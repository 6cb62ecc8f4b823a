// The kinds that give commands: items, buttons, the clickable container,
// check boxes, the two text selectors and the status row, drawn through the
// recorder and activated by keys and by the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/ui/menu/menu_item.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Creates each kind of control through its registered factory, then activates it with OnKey or
// OnClick or draws it and reads back the recorded colours. A returned id is a command and 0 means
// none. The texts come from a small database that SetUp loads into the global text table and
// TearDown frees, so the ids used by the tests must be among those loaded there.
class MenuItemTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    // All four fonts get the same glyphs, so whichever font a control's flags choose, its texts
    // produce recorded glyphs.
    for (int font = 0; font < 4; ++font) UseSquareGlyphs(font);
    // Ids 424 and 425 are the two states of the yes/no item and 423 its disabled text; 500 to 502
    // are consecutive because the selectors step through a range of ids.
    ASSERT_TRUE(g_text_db.Parse(BuildTextDb({{423, "-"},
                                             {424, "No"},
                                             {425, "Yes"},
                                             {500, "Low"},
                                             {501, "Mid"},
                                             {502, "High"},
                                             {704, "Name"},
                                             {705, "Car"},
                                             {706, "R"},
                                             {707, "W"}})));
    // Start each test with an empty record, so that setup calls are not counted.
    g_ygraph->ClearRecord();
  }
  void TearDown() override {
    // The text table is global, so it is emptied before the next test loads its own.
    g_text_db.Free();
    MenuTest::TearDown();
  }

  // Colour and flags of each text drawn, and the colour of every other primitive.
  struct S_seen {
    // Both lists keep the order of drawing, and only the first vertex's colour of each call is
    // noted.
    std::vector<uint32_t> text_colours;
    std::vector<uint32_t> shapes;
  };
  static S_seen Seen() {
    S_seen out;
    for (const S_ygraph_call& c : g_ygraph->Calls()) {
      if (c.call == YGraphCall::kDrawIndexedPrimitives)
        out.text_colours.push_back(c.vertices[0].color);
      if (c.call == YGraphCall::kDrawPrimitives) out.shapes.push_back(c.vertices[0].color);
    }
    return out;
  }
  // The box runs from x 10 to 210 and from y 10 to 30, which the click positions in the tests
  // depend on. The layout is computed here, before any click or drawing.
  static std::unique_ptr<C_menu_control> Make(uint32_t t, int32_t id, uint32_t flags,
                                              int32_t text = 0) {
    std::unique_ptr<C_menu_control> c(
        FindMenuFactory(t)->create(Rec(t, id, 10, 10, 200, 20, flags, text), nullptr));
    c->UpdateLayout(0);
    return c;
  }
};

TEST_F(MenuItemTest, ItemsAndButtonsTakeTheirColoursFromMarksAndTheDrawFlags) {
  const struct {
    uint32_t tag;
    uint32_t marks;
    bool enabled;
    uint32_t colour;
  } cases[] = {
      {MenuTag("item"), 0, true, 0xFF000000u},
      {MenuTag("item"), kMenuMark3, true, 0xFFFF0000u},
      {MenuTag("item"), kMenuMark3, false, 0xFF7F7F7Fu},
      {MenuTag("itmm"), kMenuMark3, true, 0xFFFF0000u},
      {MenuTag("butt"), kMenuMark1 | kMenuMark2, true, 0xFFFF0000u},
      {MenuTag("butt"), kMenuMark1 | kMenuMark2, false, 0xFF7F3F3Fu},
      {MenuTag("butt"), kMenuMark2, true, 0xFFFFFFFFu},
      {MenuTag("butt"), kMenuMark2, false, 0xFF7F7F7Fu},
      {MenuTag("butt"), kMenuMark1, false, 0xFF7F3F3Fu},
      {MenuTag("butt"), 0, true, 0xFF000000u},
      {MenuTag("butt"), 0, false, 0xFF7F7F7Fu},
      {MenuTag("bsel"), kMenuMark1, true, 0xFF000000u},
      {MenuTag("bsel"), 0, false, 0xFF7F7F7Fu},
      {MenuTag("bslb"), 0, true, 0xFF000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tag << " " << std::hex << c.marks << " " << c.enabled);
    std::unique_ptr<C_menu_control> k = Make(c.tag, 5, kShown | c.marks, 500);
    EXPECT_TRUE(k->flags & kMenuFocusable);
    g_ygraph->ClearRecord();
    // The control keeps kShown in its own flags; only the draw flags drop the enabled bit, so the
    // grey colours come from the draw flags. On a button mark 1 wins over mark 2: both together
    // give red, or 0xFF7F3F3F when disabled.
    k->Draw(c.enabled ? kShown : kMenuVisible);
    // Comparing whole vectors also checks that exactly one text was drawn.
    EXPECT_EQ(Seen().text_colours, std::vector<uint32_t>{c.colour});
  }
}

TEST_F(MenuItemTest, ActivationByKeysAndByTheRelease) {
  const struct {
    uint32_t tag;
    int32_t key;  // 0: by the mouse
    uint32_t buttons;
    float px;  // the cursor, y on the row
    int32_t command;
  } cases[] = {
      {MenuTag("itmm"), 28, 0, 0, 7},
      {MenuTag("itmm"), 57, 0, 0, 7},
      {MenuTag("itmm"), 156, 0, 0, 7},
      {MenuTag("itmm"), 1, 0, 0, 0},
      {MenuTag("butt"), 0, kPress, 50, 0},
      {MenuTag("butt"), 0, kHeld, 50, 0},
      {MenuTag("butt"), 0, kRelease, 50, 7},
      {MenuTag("rari"), 57, 0, 0, 7},
      {MenuTag("butc"), 28, 0, 0, 0},  // keys do not activate it
      {MenuTag("butc"), 0, kRelease, 50, 7},
      {MenuTag("butc"), 0, kRelease, 500, 0},  // not on it
      {MenuTag("netp"), 0, kRelease, 50, 7},
      {MenuTag("netp"), 0, kRelease, 500, 0},
      {MenuTag("netp"), 28, 0, 0, 0},
      {MenuTag("bsel"), 0, kRelease, 500, 7},  // no hit test, like an item
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tag << " " << c.key << " " << c.buttons);
    std::unique_ptr<C_menu_control> k = Make(c.tag, 7, kShown, 500);
    // Y 15 lies inside the row, so x alone decides a hit: 50 is on the control and 500 is past its
    // right edge at 210.
    const int32_t got =
        c.key ? k->OnKey(0, c.key) : k->OnClick(static_cast<int32_t>(c.px), 15, 0, c.buttons, 16);
    // The command is the control's id, 7. A press or a held button gives 0; only the release
    // activates.
    EXPECT_EQ(got, c.command);
  }
  EXPECT_FALSE(Make(MenuTag("netp"), 1, kShown)->flags & kMenuFocusable)
      << "only when its record says so";
  EXPECT_TRUE(Make(MenuTag("butc"), 1, kShown)->IsContainer());
}

TEST_F(MenuItemTest, ABufferedItemKeepsACopy) {
  std::unique_ptr<C_menu_control> k = Make(MenuTag("itmm"), 1, kShown);
  std::string s(300, 'a');
  k->SetText(s.c_str());
  // Changing the source after SetText proves that the item holds its own characters, cut to 255 of
  // the 300.
  s[0] = 'b';
  EXPECT_EQ(std::string(k->GetText()), std::string(255, 'a'));
  std::unique_ptr<C_menu_control> copy(FindMenuFactory(MenuTag("itmm"))->clone(*k));
  // This compares pointers, not characters: the clone hands out the very buffer of the original,
  // so the original has to outlive it. Here it does, as locals are destroyed in reverse order.
  EXPECT_EQ(copy->GetText(), k->GetText());
}

TEST_F(MenuItemTest, AYesNoItemShowsItsStateOrTheDisabledText) {
  std::unique_ptr<C_menu_control> k = Make(MenuTag("rari"), 1, kShown | kMenuMark1, 500);
  auto& yn = static_cast<C_menu_yes_no_item&>(*k);
  EXPECT_STREQ(yn.state_text, "No");
  // SetBool only picks the text to show. GetBool still answers false, so the state cannot be read
  // back from the item.
  yn.SetBool(true);
  EXPECT_STREQ(yn.state_text, "Yes");
  EXPECT_FALSE(yn.GetBool()) << "the screen keeps the state";
  g_ygraph->ClearRecord();
  yn.Draw(kShown);
  // The label and the state are two texts, and both take the colour of mark 1.
  EXPECT_EQ(Seen().text_colours, (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u}));
  // Right-aligned: the state's last glyph ends at the box's right edge.
  const std::vector<S_ygraph_call> t = CallsOf(YGraphCall::kDrawIndexedPrimitives);
  // Each glyph has six recorded vertices, so index 13 is the second vertex of the third glyph, the
  // "s" of "Yes". The box ends at 10 + 200 = 210.
  EXPECT_FLOAT_EQ(t[1].vertices[6 * 2 + 1].x, 210.0f);
  g_ygraph->ClearRecord();
  yn.Draw(kMenuVisible);
  EXPECT_EQ(Seen().text_colours, (std::vector<uint32_t>{0xFF7F7F7Fu, 0xFF7F7F7Fu}));
  // Two triangles make one glyph, which shows that "-" has replaced the three letters of "Yes".
  EXPECT_EQ(CallsOf(YGraphCall::kDrawIndexedPrimitives)[1].i[1], 2)
      << "\"-\": one glyph, underline none";
}

TEST_F(MenuItemTest, ACheckBoxFlipsOnEveryActivation) {
  std::unique_ptr<C_menu_control> k = Make(MenuTag("chck"), 9, kShown, 500);
  EXPECT_EQ(k->OnKey(0, 57), 9);
  EXPECT_TRUE(k->GetBool());
  // The miss must leave the tick alone: the key set it, so the next hit clears it, which the check
  // below relies on.
  EXPECT_EQ(k->OnClick(500, 15, 0, kRelease, 16), 0) << "off the box";
  EXPECT_EQ(k->OnClick(50, 15, 0, kRelease, 16), 9);
  EXPECT_FALSE(k->GetBool());
  k->SetBool(true);
  std::unique_ptr<C_menu_control> copy(FindMenuFactory(MenuTag("chck"))->clone(*k));
  EXPECT_TRUE(copy->GetBool()) << "the copy keeps the tick";

  const struct {
    uint32_t own;
    bool ticked;
    size_t texts;
    uint32_t colour;
  } cases[] = {{kShown, true, 2, 0xFF000000u},
               {kShown, false, 1, 0xFF000000u},
               {kMenuVisible, true, 2, 0xFF707070u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.own << " " << c.ticked);
    // The flags are overwritten on the same control, so the last row tests a control that is
    // disabled by its own flags while the draw flags say enabled.
    k->flags = c.own;
    k->SetBool(c.ticked);
    g_ygraph->ClearRecord();
    k->Draw(kShown);  // by its own flag, not the draw flags
    const S_seen seen = Seen();
    EXPECT_EQ(seen.shapes, std::vector<uint32_t>{c.colour});
    // Parentheses build a vector of c.texts equal colours: the label alone, or the label and the
    // tick.
    EXPECT_EQ(seen.text_colours, std::vector<uint32_t>(c.texts, c.colour));
  }
}

TEST_F(MenuItemTest, SelectorsStepThroughTheirTexts) {
  std::unique_ptr<C_menu_control> sel = Make(MenuTag("bsel"), 3, kShown, 502);
  // Without a range an activation still gives the command, but the text stays.
  EXPECT_EQ(sel->OnKey(0, 28), 3);
  EXPECT_STREQ(sel->GetText(), "High") << "no range yet: stays on its own text";
  // The range is inclusive and the control stands on its last id, 502, so the first step wraps to
  // 500 and the fourth wraps again.
  sel->SetIntRange(500, 502);
  const char* shown[] = {"Low", "Mid", "High", "Low"};
  for (const char* s : shown) {
    EXPECT_EQ(sel->OnClick(0, 0, 0, kRelease, 16), 3);
    EXPECT_STREQ(sel->GetText(), s);
  }

  std::unique_ptr<C_menu_control> tog = Make(MenuTag("bslb"), 4, kShown, 0);
  // Setting the range puts the toggle on the low end. It then knows only the two ends: one
  // activation goes from 500 to 502 and passes over "Mid".
  tog->SetIntRange(500, 502);
  EXPECT_STREQ(tog->GetText(), "Low");
  EXPECT_EQ(tog->OnKey(0, 57), 4);
  EXPECT_STREQ(tog->GetText(), "High");
  EXPECT_TRUE(tog->GetBool());
  // SetBool moves the text as well: false is the low end, true the high one.
  tog->SetBool(false);
  EXPECT_STREQ(tog->GetText(), "Low");
  EXPECT_EQ(tog->GetTextId(), 500);
}

TEST_F(MenuItemTest, AStatusRowShadesOddRowsAndShowsItsMarks) {
  // An odd id puts a translucent quad before the other shapes. Mark 3 or mark 5 puts a coloured
  // text first, but with mark 2 also set the green text of mark 3 is absent and a single grey
  // shape replaces the usual two.
  const struct {
    int32_t id;
    uint32_t own;
    std::vector<uint32_t> shapes;  // quads and frames; the bevel adds eight lines
    std::vector<uint32_t> texts;
  } cases[] = {
      {2, kShown, {0xFF707070u, 0xFF707070u}, {0xFF000000u, 0xFF000000u}},
      {3,
       kShown | kMenuMark3,
       {0x7F7F7F7Fu, 0xFF707070u, 0xFF707070u},
       {0xFF00FF00u, 0xFF000000u, 0xFF000000u}},
      {2, kShown | kMenuMark5, {0xFF707070u, 0xFF707070u}, {0xFF1F1FFFu, 0xFF000000u, 0xFF000000u}},
      {2, kShown | kMenuMark2 | kMenuMark3, {0xFF7F7F7Fu}, {0xFF000000u, 0xFF000000u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " " << std::hex << c.own);
    std::unique_ptr<C_menu_control> row = Make(MenuTag("netp"), c.id, c.own);
    g_ygraph->ClearRecord();
    row->Draw(kShown);
    EXPECT_EQ(Seen().shapes, c.shapes);
    EXPECT_EQ(Seen().text_colours, c.texts);
  }
  // Mark 4 is checked by counts alone: more shapes than the plain row's two, and one text more
  // than its two.
  std::unique_ptr<C_menu_control> row = Make(MenuTag("netp"), 2, kShown | kMenuMark4);
  g_ygraph->ClearRecord();
  row->Draw(kShown);
  EXPECT_GT(Seen().shapes.size(), 2u) << "the close box's bevel";
  EXPECT_EQ(Seen().text_colours.size(), 3u) << "the close box's X";

  // The number stands in for a pointer and is never dereferenced here; the row only has to hand
  // the same value back.
  row->SetItems(reinterpret_cast<const void*>(intptr_t{42}));
  EXPECT_EQ(row->GetItems(), reinterpret_cast<const void*>(intptr_t{42}));
  std::unique_ptr<C_menu_control> copy(FindMenuFactory(MenuTag("netp"))->clone(*row));
  EXPECT_EQ(copy->GetItems(), nullptr) << "the copy starts afresh";
}

}  // namespace
}  // namespace ui_test
