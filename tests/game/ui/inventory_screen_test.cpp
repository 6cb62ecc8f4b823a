// The inventory, pickup and gun-shop screens on a small item table.
#include "game/ui/screens/inventory_screen.h"

#include <gtest/gtest.h>

#include "game/ui/screens/message_box_screen.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/ui/inventory_fixture.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace inventory_screens_test {

using namespace inv_items;

// Builds a slot value from an id and its two round counts; the other fields keep the defaults of
// S_inventory_item. For kSpecial the ammo argument is no round count: Item(kSpecial, 42) is listed
// under text 42, "Lever".
S_inventory_item Item(uint16_t id, uint32_t ammo = 0, uint32_t spare = 0) {
  S_inventory_item s;
  s.item = id;
  s.ammo = ammo;
  s.spare = spare;
  return s;
}

// Fixture for the screens that show and change a C_inventory. The menus, texts and item table must
// stand before a screen is pushed, since the tests read button captions straight after the push.
// Tests find controls by id and compare the captions with the names written here.
class InventoryScreenTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    BuildTestItemTable();
    std::vector<S_mnu_record> slots = {Rec(kMenuTagComp, 1, 0, 0, 800, 600)};
    // Ids stand for slots: 256 the hand, 258 to 262 the belt, 263 the coat, 264 the spare slot and
    // 512 the first pocket. The vertical place is 10 + (id % 64) * 8, so 258 lies at 26 while 256
    // and 512 share 10. That overlap does no harm because the tests address buttons by id or
    // focus.
    for (int32_t id : {256, 258, 259, 260, 261, 262, 263, 264, 512})
      slots.push_back(Rec(kItemTag, id, 10, 10.0f + static_cast<float>(id % 64) * 8.0f, 200, 8));
    WriteMenu("inventory", slots);
    WriteMenu("inventorycar", slots);
    // One row button is enough: the pickup screen adds rows 257, 258 and so on for further
    // entries, and the tests expect them although this menu lacks them.
    WriteMenu("itempickup",
              {Rec(kMenuTagComp, 1, 0, 0, 800, 300), Rec(kItemTag, 256, 10, 10, 200, 4)});
    // The shop's 1000 is the first offer and later offers count up from it. Unlike the inventory
    // menus, this one lists four pocket buttons, 512 to 515, so an unused pocket still has a
    // control that can be found disabled.
    std::vector<S_mnu_record> shop = {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                                      Rec(kItemTag, 1000, 300, 10, 200, 4),
                                      Rec(kItemTag, kShopClose, 600, 500, 100, 20)};
    for (int32_t id : {256, 258, 259, 260, 261, 262, 263, 512, 513, 514, 515})
      shop.push_back(Rec(kItemTag, id, 10, 10.0f + static_cast<float>(id % 64) * 8.0f, 200, 8));
    WriteMenu("gunshop", shop);
    WriteMenu("simplemessage",
              {Rec(kMenuTagComp, 2, 0, 0, 800, 600), Rec(kTextTag, kBoxMessage, 10, 10, 380, 20),
               Rec(kTextTag, kBoxSecondText, 10, 40, 380, 20)});
    std::vector<std::pair<uint32_t, std::string>> texts = {
        {153, "empty"},           {158, "Cancel"},     {1320, "No room"},
        {1321, "Drop something"}, {1323, "Ammo full"}, {42, "Lever"}};
    const char* names[] = {"",    "special", "Pistol", "Knife", "Rifle",    "Shotgun", "Flare",
                           "Key", "Bottle",  "Crate",  "Smg",   "Revolver", "Uzi",     "Secret"};
    // Item names sit at text 3500 + id, so the pistol, id 2, is text 3502. The order of names must
    // follow the ids in inv_items, or captions would name the wrong item.
    for (uint32_t i = 1; i < kCount; ++i) texts.push_back({3500 + i, names[i]});
    Texts(texts);
  }
  static bool Enabled(int32_t id) { return g_menu_top->IsControlEnabled(id); }
  // A control without text gives an empty string, because building a std::string from a null
  // pointer is undefined.
  static std::string Text(int32_t id) {
    const char* t = g_menu_top->GetControlText(id);
    return t ? t : "";
  }

  // The screens work on these through pointers, so a test sees the effect of a key or command here
  // directly.
  C_inventory inv;
  S_drop_list dropped;
};

// Captions are the item's name plus "(loaded/spare)" for firearms. Empty slots show text 153 and
// are disabled.
TEST_F(InventoryScreenTest, SlotButtonsShowTheInventory) {
  inv.hand = Item(kPistol, 5, 12);
  inv.belt[0] = Item(kKnife);
  inv.coat = Item(kRifle, 3, 4);
  inv.pockets[0] = Item(kBottle);
  inv.pockets[1] = Item(kKey);
  inv.pockets[2] = Item(kBottle);
  inv.pocket_count = 3;
  // The table ends at id 13, so 99 has no record. The slot is then shown as empty and disabled,
  // which is what the checks on 259 expect.
  inv.belt[1] = Item(99);  // outside the table
  C_menu_screen::PushScreen(new C_inventory_screen(&inv, &dropped), 0);
  EXPECT_STREQ(g_menu_top->GetName(), "inventory");
  EXPECT_NE(g_menu_top->flags & kScreenEscapeAction, 0u);
  EXPECT_EQ(Text(256), "Pistol (5/12)");
  EXPECT_EQ(Text(258), "Knife");  // a single weapon shows no rounds
  EXPECT_EQ(Text(259), "empty");
  EXPECT_FALSE(Enabled(259));
  EXPECT_EQ(Text(263), "Rifle (3/4)");
  EXPECT_EQ(Text(262), "empty");
  EXPECT_FALSE(Enabled(264));
  EXPECT_EQ(Text(512), "Bottle");
  EXPECT_EQ(Text(513), "Key");
  EXPECT_FALSE(Enabled(513));  // a pocket item cannot be taken into the hand
  EXPECT_EQ(Text(514), "Bottle");
  EXPECT_TRUE(Enabled(514));
  // Pocket buttons follow pocket_count: three pockets in use give 512 to 514, and no fourth button
  // is made although the inventory could hold one.
  EXPECT_EQ(g_menu_top->FindControl(515), nullptr);
  delete g_menu_top;

  // Being in a car selects the other menu by name. Its pocket button comes from the menu itself,
  // so with no pocket item it stays in place but is disabled.
  C_inventory car;
  car.SetInCar(true, nullptr);
  C_menu_screen::PushScreen(new C_inventory_screen(&car, &dropped), 0);
  EXPECT_STREQ(g_menu_top->GetName(), "inventorycar");
  EXPECT_FALSE(Enabled(512));  // no pockets
}

// The key numbers are keyboard scan codes, as named in the cases. Whichever action a key triggers
// here, the screen also closes with result -1.
TEST_F(InventoryScreenTest, KeysChooseDropOrClose) {
  struct Case {
    const char* name;
    int32_t focus, key;
    uint16_t want_hand, want_dropped;
  };
  const Case cases[] = {
      {"A takes the focused belt weapon", 259, 30, kSmg, 0},
      {"S takes a pocket item", 512, 31, kBottle, 0},
      {"X drops the focused slot", 259, 45, kPistol, kSmg},
      {"Backspace drops the spare slot's item", 264, 14, kPistol, kUzi},
      {"I closes", 259, 23, kPistol, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inv.Clear();
    dropped.clear();
    // The car mode goes with the filled spare slot, whose button 264 the Backspace case focuses.
    inv.SetInCar(true, nullptr);
    inv.hand = Item(kPistol, 8, 0);
    inv.belt[0] = Item(kKnife);
    inv.belt[1] = Item(kSmg, 30, 1);
    inv.pockets[0] = Item(kBottle);
    inv.pocket_count = 1;
    inv.spare_slot = Item(kUzi);
    // Reset first, so that a -1 left by the previous case cannot pass for this one's result.
    g_menu_result = 0;
    C_menu_screen::PushScreen(new C_inventory_screen(&inv, &dropped), 0);
    g_menu_top->SetFocusExact(c.focus);
    ASSERT_EQ(FocusId(), c.focus);
    Frame(c.key);
    EXPECT_EQ(g_menu_result, -1);
    EXPECT_EQ(inv.hand.item, c.want_hand);
    EXPECT_EQ(dropped.empty() ? 0 : dropped[0].item, c.want_dropped);
    while (g_menu_top) delete g_menu_top;
  }
  EXPECT_EQ(inv.belt[0].item, kKnife);  // closing changed nothing

  // Two copies of a weapon: dropping the second drops the first one found.
  inv.Clear();
  dropped.clear();
  inv.belt[0] = Item(kSmg, 30, 1);
  inv.belt[1] = Item(kSmg, 5, 0);
  C_menu_screen::PushScreen(new C_inventory_screen(&inv, &dropped), 0);
  g_menu_top->SetFocusExact(259);
  Frame(45);
  ASSERT_EQ(dropped.size(), 1u);
  // The focused copy had 5 rounds, but the drop looks the item up by id and meets the 30-round
  // copy in belt 0 first. The belt then closes up, which moves the 5-round copy to belt 0.
  EXPECT_EQ(dropped[0].ammo, 30u);
  EXPECT_EQ(inv.belt[0].item, kSmg);
  EXPECT_EQ(inv.belt[0].ammo, 5u);
  while (g_menu_top) delete g_menu_top;
}

// A slot command acts like choosing that slot: the shotgun leaves the coat for the hand and the
// pistol moves to the belt. An id that is no slot leaves the result at 0.
TEST_F(InventoryScreenTest, ACommandSelectsTheSlotAndAChildResultGivesAnItem) {
  inv.hand = Item(kPistol);
  inv.coat = Item(kShotgun);
  C_menu_screen::PushScreen(new C_inventory_screen(&inv, &dropped), 0);
  EXPECT_EQ(g_menu_top->OnCommand(300), 0);  // not a slot button
  EXPECT_EQ(g_menu_result, 0);
  g_menu_top->OnCommand(263);
  EXPECT_EQ(g_menu_result, -1);
  EXPECT_EQ(inv.hand.item, kShotgun);
  EXPECT_EQ(inv.belt[0].item, kPistol);
  while (g_menu_top) delete g_menu_top;

  g_menu_result = 0;
  C_menu_screen::PushScreen(new C_inventory_screen(&inv, &dropped), 0);
  C_menu_screen* screen = g_menu_top;
  C_menu_screen::PushScreen(new C_message_box_screen(MessageBoxKind::kSimple, "", nullptr), 1);
  // The box's closing value reaches the inventory screen below, which takes it as an item id, adds
  // that item and closes itself. Hand and belt 0 are taken by now, so the flare lands in belt 1.
  // It has 8 rounds loaded and 24 - 8 = 16 spare.
  g_menu_top->Close(kFlare);
  EXPECT_EQ(g_menu_result, -1);
  EXPECT_TRUE(screen->closed);
  EXPECT_EQ(inv.belt[1].item, kFlare);
  EXPECT_EQ(inv.belt[1].ammo, 8u);
  EXPECT_EQ(inv.belt[1].spare, 16u);  // the maximum less one magazine
}

// Adds the two lists the pickup screen needs: ground is what lies there, taken records the ground
// entries that were picked up.
class PickupScreenTest : public InventoryScreenTest {
protected:
  // Returns the result as it stands right after the push. Zero means the list is open and waits
  // for a choice; another value means the screen settled the matter at once.
  int32_t Run(std::vector<C_inventory*> bodies = {}) {
    g_menu_result = 0;
    C_menu_screen::PushScreen(
        new C_item_pickup_screen(&inv, std::move(bodies), &ground, &dropped, &taken), 0);
    return g_menu_result;
  }
  S_drop_list ground, taken;
};

TEST_F(PickupScreenTest, ASingleEntryIsTakenAtOnce) {
  EXPECT_EQ(Run(), kPickupNothing);
  while (g_menu_top) delete g_menu_top;
  ground = {Item(kSpecial, 42)};
  // A special item is reported by its index, kPickupChosen + 0, and left to the caller, so taken
  // stays empty.
  EXPECT_EQ(Run(), kPickupChosen);
  EXPECT_TRUE(taken.empty());
  while (g_menu_top) delete g_menu_top;
  // A ground item that merges only partly: taken, and the rest goes back.
  inv.hand = Item(kPistol, 8, 38);
  ground = {Item(kPistol, 8, 10)};
  EXPECT_EQ(Run(), kPickupTaken);
  EXPECT_EQ(inv.hand.spare, 40u);
  ASSERT_EQ(taken.size(), 1u);
  // The hand has room for 40 - 38 = 2 rounds. The offer holds 8 + 10 = 18, so 16 go to dropped,
  // while taken keeps the entry as it was before the merge, with 10 spare.
  EXPECT_EQ(taken[0].spare, 10u);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].spare, 16u);
}

TEST_F(PickupScreenTest, TheMissionFlagKeepsTheListForASingleEntry) {
  g_game->Init();
  // The flag lives in the mission, so the game must be initialised first. With it set, even one
  // entry opens the list instead of being taken.
  g_game->GetMission()->flags |= kMissionNoAutoPickup;
  ground = {Item(kBottle)};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(256), "1. Bottle");
  EXPECT_EQ(Text(kPickupCancel), "0. Cancel");
  g_menu_top->OnCommand(kPickupCancel);
  EXPECT_EQ(g_menu_result, kPickupNothing);
  EXPECT_TRUE(taken.empty());
  while (g_menu_top) delete g_menu_top;
  g_game->Done();
}

// Ground entries come first, then the body's hand and pockets. A digit key merely reports the
// index of the entry, whereas a button command carries out the pickup.
TEST_F(PickupScreenTest, TheListNumbersEntriesAndDigitsChoose) {
  C_inventory body;
  body.hand = Item(kKnife);
  body.pockets[0] = Item(kBottle);
  body.pocket_count = 1;
  ground = {Item(kSpecial, 42)};
  EXPECT_EQ(Run({&body}), 0);
  EXPECT_EQ(Text(256), "1. Lever");
  EXPECT_EQ(Text(257), "2. Knife");
  EXPECT_EQ(Text(258), "3. Bottle");
  EXPECT_EQ(Text(kPickupCancel), "0. Cancel");
  // Digit n has scan code n + 1 for 1 to 9, and digit 0 has code 11, used below to cancel.
  Frame(6);  // digit 5: no fifth entry
  EXPECT_EQ(g_menu_result, 0);
  Frame(3);  // digit 2: chosen, not taken
  EXPECT_EQ(g_menu_result, kPickupChosen + 1);
  EXPECT_EQ(inv.hand.item, 0);
  while (g_menu_top) delete g_menu_top;

  Run({&body});
  Frame(11);
  EXPECT_EQ(g_menu_result, kPickupNothing);
  while (g_menu_top) delete g_menu_top;

  Run({&body});
  g_menu_top->OnCommand(257);  // the body's knife
  EXPECT_EQ(g_menu_result, kPickupTaken);
  EXPECT_EQ(inv.hand.item, kKnife);
  // Taking from a body empties its slot; taken stays empty because the knife did not come from the
  // ground list.
  EXPECT_EQ(body.hand.item, 0);
  EXPECT_TRUE(taken.empty());
}

// Rows run from 256 to 318, which is 63 entries; the remaining 7 of the 70 get no button. The
// first nine carry their digit, later ones blanks, as no single key could choose them.
TEST_F(PickupScreenTest, AtMostSixtyThreeEntriesAreShown) {
  ground.assign(70, Item(kBottle));
  Run();
  EXPECT_NE(g_menu_top->FindControl(256 + 62), nullptr);
  EXPECT_EQ(g_menu_top->FindControl(256 + 63), nullptr);
  EXPECT_EQ(Text(256 + 8), "9. Bottle");
  EXPECT_EQ(Text(256 + 9), "  Bottle");
}

TEST_F(InventoryScreenTest, TheGunShopOffersGivesAndDiscards) {
  inv.hand = Item(kPistol, 8, 40);
  inv.pockets[0] = Item(kKey);
  inv.pocket_count = 1;
  C_menu_screen::PushScreen(new C_gun_shop_screen(&inv), 0);
  auto* shop = static_cast<C_gun_shop_screen*>(g_menu_top);
  // Items 0 and 1 and the not-sold one are never offered.
  ASSERT_EQ(shop->offers.size(), static_cast<size_t>(kCount - 3));
  // Offers are the ids 2 to 12 in table order, so button 1000 + i sells id i + 2, and 1000 + 10 is
  // the Uzi, id 12.
  EXPECT_EQ(shop->offers.front(), kPistol);
  EXPECT_EQ(Text(1000), "Pistol");
  EXPECT_EQ(Text(1000 + 10), "Uzi");
  EXPECT_EQ(Text(256), " Pistol (8/40)");
  EXPECT_EQ(Text(258), " empty");
  EXPECT_EQ(Text(512), "Key");
  EXPECT_FALSE(Enabled(513));

  // The pistol keeps the hand, so the bought knife goes to belt 0.
  shop->OnCommand(1000 + 1);  // the knife
  EXPECT_EQ(Text(258), " Knife");
  shop->OnCommand(1000);  // a carried merging pistol at its maximum: ammo full
  ASSERT_NE(g_menu_top, shop);
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxSecondText), "Ammo full");
  g_menu_top->OnCommand(1);
  // The box is closed by its command but leaves the stack in the next frame; only then is the shop
  // on top again.
  Frame();
  ASSERT_EQ(g_menu_top, shop);

  shop->OnCommand(512);  // discarded
  EXPECT_EQ(inv.pocket_count, 0u);
  EXPECT_EQ(Text(512), "empty");
  EXPECT_FALSE(Enabled(512));
  // No room at all: the other message.
  for (uint16_t w : {kSmg, kRevolver, kUzi, kFlare}) ASSERT_TRUE(inv.StoreItem(Item(w)));
  // The crate is id 9, hence button 1007. It has to go into the hand, but the pistol there finds
  // the belt full with the knife and the four weapons just stored.
  shop->OnCommand(1000 + kCrate - 2);  // the hand cannot make room for it
  ASSERT_NE(g_menu_top, shop);
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxMessage), "No room");
  EXPECT_STREQ(g_menu_top->GetControlText(kBoxSecondText), "Drop something");
  g_menu_top->OnCommand(1);
  Frame();
  shop->OnCommand(kShopClose);
  EXPECT_EQ(g_menu_result, -1);
}

}  // namespace inventory_screens_test
}  // namespace ui_test
