// The control base: placement from records, the tree's layout, drawing with
// narrowed flags, finding the control under the cursor, copies, and the
// factory of kinds.
#include <gtest/gtest.h>

#include <memory>

#include "game/ui/menu/menu_item.h"
#include "game/ui/menu/menu_window.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// A container kind of the tests that keeps the draw flags it was given.
class C_test_box : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return MenuTag("tbox"); }
  bool IsContainer() const override { return true; }
  // Nothing is drawn; the flags are kept so that a test can see what DrawTree passed down, and an
  // empty list means Draw was not called.
  void Draw(uint32_t draw_flags) override { drawn.push_back(draw_flags); }
  std::vector<uint32_t> drawn;
};

using MenuControlTest = MenuTest;

TEST_F(MenuControlTest, RecordsArePlacedInPixelsRelativeToTheirParent) {
  g_menu_scale = {2.0f, 1.5f};
  C_test_box box(Rec(MenuTag("tbox"), 1, 100, 50, 300, 200), nullptr);
  C_menu_control child(Rec(kMenuTagComp, 2, 10, 10, 20, 8), &box);
  // The constructor enters the child in its parent's list. The size is in pixels from then on, 20
  // * 2 = 40 and 8 * 1.5 = 12, while the position waits for LayoutTree.
  ASSERT_EQ(box.children, (std::vector<C_menu_control*>{&child}));
  EXPECT_FLOAT_EQ(child.width, 40.0f);
  EXPECT_FLOAT_EQ(child.height, 12.0f);
  box.LayoutTree(0);
  EXPECT_FLOAT_EQ(child.x, 110.0f * 2.0f);
  EXPECT_FLOAT_EQ(child.y, 60.0f * 1.5f);
  // Moving the container moves its subtree at the next layout.
  box.rel_x += 5;
  // rel_x is already in pixels: (200 + 5) + 20 = 225. Were it in menu units, the 5 would be scaled
  // too and give 230.
  box.LayoutTree(0);
  EXPECT_FLOAT_EQ(child.x, 225.0f);
}

TEST_F(MenuControlTest, TheBoxHoldsItsEdges) {
  C_menu_control c(Rec(kMenuTagComp, 1, 10, 20, 30, 40), nullptr);
  c.UpdateLayout(0);
  // Both far edges belong to the box: 10 + 30 = 40 and 20 + 40 = 60 are inside, and a hundredth
  // beyond is outside.
  const struct {
    float x, y;
    bool inside;
  } points[] = {{10, 20, true},     {40, 60, true},      {40.01f, 60, false},
                {9.99f, 30, false}, {25, 60.01f, false}, {25, 19.9f, false}};
  for (const auto& p : points) EXPECT_EQ(c.Contains(p.x, p.y), p.inside) << p.x << "," << p.y;
}

TEST_F(MenuControlTest, DrawingNarrowsTheFlagsAndHidingHidesTheSubtree) {
  C_test_box outer(Rec(MenuTag("tbox"), 1, 0, 0, 100, 100, kShown | 0x3), nullptr);
  C_test_box inner(Rec(MenuTag("tbox"), 2, 0, 0, 50, 50, kShown | kMenuMark1), &outer);
  outer.DrawTree(0xFFFFFFFFu);
  ASSERT_EQ(inner.drawn.size(), 1u);
  // The high byte of the caller's flags passes through whole, while the low bits are cut to those
  // the control itself carries. The inner box loses 0x3 because it lacks those bits, and
  // kMenuMark1 because its parent lacks it.
  EXPECT_EQ(outer.drawn[0], 0xFF000000u | kShown | 0x3);
  EXPECT_EQ(inner.drawn[0], 0xFF000000u | kShown) << "only the bits both carry";

  // A disabled container draws its subtree disabled; the child keeps its bit.
  outer.flags &= ~kMenuEnabled;
  inner.drawn.clear();
  outer.DrawTree(0xFFFFFFFFu);
  // The narrowing touches the flags handed to Draw, not the child's own field, so enabling the
  // container again brings the child back as it was.
  EXPECT_FALSE(inner.drawn[0] & kMenuEnabled);
  EXPECT_TRUE(inner.flags & kMenuEnabled);

  outer.flags &= ~kMenuVisible;
  // The earlier entries must go first, or the empty list could not show that the hidden parent
  // kept Draw from being called.
  inner.drawn.clear();
  outer.DrawTree(0xFFFFFFFFu);
  EXPECT_TRUE(inner.drawn.empty());
  // Flags 0: created and laid out, never drawn or found.
  C_test_box none(Rec(MenuTag("tbox"), 3, 0, 0, 10, 10, 0), nullptr);
  none.LayoutTree(0);
  none.DrawTree(0xFFFFFFFFu);
  EXPECT_TRUE(none.drawn.empty());
  // The point lies inside the 10 by 10 box, so the missing flags alone make the search fail.
  EXPECT_EQ(none.FindAt(5, 5), nullptr);
}

TEST_F(MenuControlTest, FindAtGivesTheDeepestLastFocusableControl) {
  C_test_box root(Rec(MenuTag("tbox"), 1, 0, 0, 200, 200), nullptr);
  C_menu_item first(Rec(kItemTag, 2, 0, 0, 100, 100), &root);
  C_menu_item second(Rec(kItemTag, 3, 50, 50, 100, 100), &root);  // drawn over the first
  C_menu_control plain(Rec(kMenuTagComp, 4, 150, 150, 40, 40), &root);
  root.LayoutTree(0);
  EXPECT_EQ(root.FindAt(10, 10), &first);
  // The point (60, 60) lies in both items. The later child wins, which matches the drawing order,
  // so the cursor finds what is seen on top.
  EXPECT_EQ(root.FindAt(60, 60), &second);
  // The point is inside both the plain control and the root, yet neither is given: a hit needs a
  // focusable control, and the search does not fall back to the container.
  EXPECT_EQ(root.FindAt(160, 160), nullptr) << "not focusable";
  EXPECT_EQ(root.FindAt(300, 10), nullptr);
  second.flags &= ~kMenuEnabled;
  // A disabled item does not block the cursor; the search goes on to the enabled one beneath it.
  EXPECT_EQ(root.FindAt(60, 60), &first);
  root.flags &= ~kMenuVisible;
  EXPECT_EQ(root.FindAt(10, 10), nullptr);
}

TEST_F(MenuControlTest, ACopyFollowsItsSourceWithoutTheFocus) {
  C_test_box root(Rec(MenuTag("tbox"), 1, 0, 0, 200, 200), nullptr);
  C_menu_item a(Rec(kItemTag, 10, 0, 0, 100, 20, kShown, 0), &root);
  C_menu_item b(Rec(kItemTag, 20, 0, 20, 100, 20), &root);
  a.flags |= kMenuHasFocus;
  // The copy is owned here although the root lists it too. Being declared last, it is destroyed
  // before its siblings and the root.
  std::unique_ptr<C_menu_control> copy(CloneMenuKind<C_menu_item>(a));
  EXPECT_EQ(copy->id, 11);
  // The record of the source gave just kShown; kMenuFocusable is added by the item kind, and
  // kMenuHasFocus is dropped so that two controls do not both hold the focus.
  EXPECT_EQ(copy->flags, kShown | kMenuFocusable);
  EXPECT_EQ(copy->GetTag(), kItemTag);
  // The copy goes in right behind its source, not at the end, so it comes before b in the child
  // order.
  EXPECT_EQ(root.children, (std::vector<C_menu_control*>{&a, copy.get(), &b}));
}

TEST_F(MenuControlTest, AnItemGivesItsIdOnEnterSpaceAndTheRelease) {
  C_menu_item item(Rec(kItemTag, 77, 0, 0, 10, 10), nullptr);
  EXPECT_TRUE(item.flags & kMenuFocusable);
  for (int32_t key : {28, 57, 156}) EXPECT_EQ(item.OnKey(0, key), 77) << key;
  // A result of 0 means that no command was given, so an item with the id 0 could not be told from
  // one that ignored the key.
  EXPECT_EQ(item.OnKey(0, 1), 0);
  EXPECT_EQ(item.OnClick(0, 0, 0, 0x11, 16), 0) << "a press is not a click";
  EXPECT_EQ(item.OnClick(0, 0, 0, 0x100, 16), 77);
}

TEST_F(MenuControlTest, AWindowHoldsItsChildrenBelowTheTitleBarAndGreysWhenNotActive) {
  g_menu_scale = {2.0f, 1.5f};
  C_menu_window window(Rec(MenuTag("wind"), 1, 100, 50, 300, 200), nullptr);
  C_menu_control child(Rec(kMenuTagComp, 2, 0, 0, 10, 10), &window);
  EXPECT_TRUE(window.IsContainer());
  window.LayoutTree(0);
  EXPECT_FLOAT_EQ(child.x, 200.0f);
  // The bar is scaled like the rest: the window starts at 50 * 1.5 = 75 and the child at 75 + 60 =
  // 135, although its record says 0.
  EXPECT_FLOAT_EQ(child.y, 75.0f + 40.0f * 1.5f) << "40 units of title bar";

  // A window counts as active when both bits reach its Draw. The cases take away one at a time,
  // and either loss turns it grey.
  constexpr uint32_t kActive = uint32_t{kMenuEnabled} | kMenuDrawTop;
  const struct {
    bool translucent;
    uint32_t draw_flags;
    uint32_t body, bar;
  } cases[] = {
      {false, kActive, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {false, kMenuEnabled, 0xFF7F7F7Fu, 0xFF7F7F7Fu},
      {false, kMenuDrawTop, 0xFF7F7F7Fu, 0xFF7F7F7Fu},
      {true, kActive, 0x7F000000u, 0x7FFFFFFFu},
      {true, kMenuDrawTop, 0x7F7F7F7Fu, 0x7F7F7F7Fu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.translucent << " " << std::hex << c.draw_flags);
    // Translucency is read from the window's own flags, activity from the flags given to Draw.
    // Draw is called directly, so DrawTree does not narrow the second set.
    window.flags = kShown | (c.translucent ? kMenuMark1 : 0u);
    g_ygraph->ClearRecord();
    window.Draw(c.draw_flags);
    const std::vector<S_ygraph_call> quads = CallsOf(YGraphCall::kDrawPrimitives);
    ASSERT_EQ(quads.size(), 2u) << "no title text without a text";
    // The body from just above the bar's bottom edge, then the bar over it.
    EXPECT_EQ(quads[0].vertices[0].color, c.body);
    // The body starts at 135 - 1 = 134 and so runs one pixel under the bar, which leaves no gap
    // between them; the bar covers it because it is drawn second.
    EXPECT_FLOAT_EQ(quads[0].vertices[0].y, 75.0f + 60.0f - 1.0f);
    EXPECT_EQ(quads[1].vertices[0].color, c.bar);
    EXPECT_FLOAT_EQ(quads[1].vertices[0].y, 75.0f);
  }
}

TEST_F(MenuControlTest, TheFactoryFindsKindsByTag) {
  const uint8_t comp_bytes[4] = {0x70, 0x6D, 0x6F, 0x63};  // as a file holds it
  // The bytes are put together lowest first, giving 0x636F6D70 whatever the byte order of the
  // machine. The cast on the last byte keeps the shift by 24 out of the sign bit of an int.
  const uint32_t comp = static_cast<uint32_t>(comp_bytes[0]) | comp_bytes[1] << 8 |
                        comp_bytes[2] << 16 | static_cast<uint32_t>(comp_bytes[3]) << 24;
  ASSERT_NE(FindMenuFactory(comp), nullptr);
  std::unique_ptr<C_menu_control> c(
      FindMenuFactory(comp)->create(Rec(comp, 5, 0, 0, 1, 1), nullptr));
  EXPECT_EQ(c->GetTag(), kMenuTagComp);
  EXPECT_FALSE(c->IsContainer());
  EXPECT_NE(FindMenuFactory(kItemTag), nullptr);
  EXPECT_EQ(FindMenuFactory(MenuTag("zzzz")), nullptr);
  EXPECT_NE(FindMenuFactory(kMenuTagUpup), nullptr) << "the clip reset, made only by code";

  // A kind pushed later is found first.
  S_menu_factory mine{CreateMenuKind<C_test_box>, CloneMenuKind<C_test_box>, nullptr, kMenuTagComp};
  RegisterMenuFactory(&mine);
  EXPECT_EQ(FindMenuFactory(kMenuTagComp), &mine);
  // The registry hands back the address of this local object, so it must be taken out before the
  // test returns, or later lookups would reach a dead object. The kind it hid is then found again.
  UnregisterMenuFactory(&mine);
  EXPECT_NE(FindMenuFactory(kMenuTagComp), &mine);
}

}  // namespace
}  // namespace ui_test
