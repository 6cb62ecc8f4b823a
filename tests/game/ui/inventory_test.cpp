/*
 * Checks how C_inventory places, merges, moves, drops and saves items. An added item first tries
 * to merge with a carried copy, then looks for a slot that suits its flags: coat, belt, hand or
 * pocket. StoreItem fills belt and pockets without using the hand, so the tests use it to set up
 * full storage. What finds no room is refused, left in the caller's item or put on the drop list,
 * depending on the call. Belt and pockets are kept without gaps, so an index may name another item
 * after a removal.
 */
#include "game/ui/inventory.h"

#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "tests/game/ui/inventory_fixture.h"

namespace inventory_rules_test {

using namespace inv_items;

// The pistol holds 8 loaded and 40 spare rounds. A second copy does not fill a slot when merging:
// its loaded and spare rounds both go to the spare count, 10 + 2 + 3 = 15.
TEST_F(InventoryTest, MergingWeaponsAddRoundsUpToTheMaximumAndKeepTheSurplus) {
  ASSERT_TRUE(Add(kPistol, 8, 10));
  ASSERT_TRUE(Add(kPistol, 2, 3));  // 15 spare: fits
  EXPECT_EQ(inv.hand.ammo, 8u);
  EXPECT_EQ(inv.hand.spare, 15u);
  // A named item is needed here because AddItem writes the surplus back into it. Of 53 rounds 40
  // stay, and the remaining 13 come back as spare with nothing loaded. The answer is false
  // although rounds were added, so false does not mean that nothing changed.
  S_inventory_item more = Slot(kPistol, 8, 30);
  EXPECT_FALSE(inv.AddItem(more, false));  // 8 + 30 + 15 = 53 over 40
  EXPECT_EQ(inv.hand.spare, 40u);
  EXPECT_EQ(inv.hand.ammo, 8u);
  EXPECT_EQ(more.ammo, 0u);
  EXPECT_EQ(more.spare, 13u);
  EXPECT_EQ(inv.belt[0].item, 0);
  // Without merging, and for single weapons, a second copy takes a slot.
  EXPECT_TRUE(Add(kPistol, 1, 1, true));
  EXPECT_EQ(inv.belt[0].item, kPistol);
  EXPECT_TRUE(Add(kKnife));
  EXPECT_TRUE(Add(kKnife));
  // The second pistol took belt 0, so the two knives fill belt 1 and belt 2.
  EXPECT_EQ(inv.belt[2].item, kKnife);
  // Item 0 changes nothing; ids outside the table are refused.
  EXPECT_TRUE(Add(0));
  EXPECT_FALSE(Add(99));
  EXPECT_FALSE(inv.CanAddItem(99, true));
  EXPECT_EQ(inv.belt[3].item, 0);
}

// The pistol goes into the hand and four weapons into the belt, which leaves belt slot 4 for the
// knife. After that a new weapon fits only by merging or into a free hand.
TEST_F(InventoryTest, TheFifthBeltSlotTakesTheLastWeaponThenTheBeltIsFull) {
  ASSERT_TRUE(Add(kPistol));
  for (uint16_t w : {kSmg, kRevolver, kUzi, kFlare}) ASSERT_TRUE(Add(w));
  EXPECT_TRUE(inv.CanAddItem(kKnife, false));
  EXPECT_TRUE(Add(kKnife));
  EXPECT_EQ(inv.belt[4].item, kKnife);
  EXPECT_FALSE(inv.CanAddItem(kKnife, true));
  EXPECT_FALSE(Add(kKnife));
  EXPECT_TRUE(inv.CanAddItem(kSmg, false));  // merges
  inv.ClearSlot(0, kSlotHand);
  // The second argument of CanAddItem lets an empty hand count as room. With the belt full, the
  // same knife fits with true and not with false.
  EXPECT_TRUE(inv.CanAddItem(kKnife, true));
  EXPECT_FALSE(inv.CanAddItem(kKnife, false));
  EXPECT_TRUE(Add(kKnife));
  EXPECT_EQ(inv.hand.item, kKnife);
}

// Coat weapons go to the coat slot if the mode is on or their own flag allows it, otherwise to the
// hand. Before the hand is used, its item must find a place elsewhere.
TEST_F(InventoryTest, CoatItemsFollowTheEightSlotMode) {
  struct Case {
    const char* name;
    uint32_t eight_slots;
    uint16_t offered, coat, hand;
    bool belt_full, result;
    uint16_t want_hand, want_coat, want_belt0;
  };
  // The refusals show the limits. With the belt full the pistol cannot leave the hand, so the
  // rifle is refused and nothing moves. In the last case the belt is empty, yet the rifle in the
  // hand may not go there, and its coat slot is taken. The crate has the coat flag but is no
  // weapon, so it goes to the hand even with the coat free.
  const Case cases[] = {
      {"mode on: coat slot", 1, kRifle, 0, kPistol, false, true, kPistol, kRifle, 0},
      {"mode off: hand, old hand to belt", 0, kRifle, 0, kPistol, false, true, kRifle, 0, kPistol},
      {"fits without the mode", 0, kShotgun, 0, kPistol, false, true, kPistol, kShotgun, 0},
      {"coat taken: hand", 1, kRifle, kShotgun, kPistol, false, true, kRifle, kShotgun, kPistol},
      {"coat taken, storage full", 1, kRifle, kShotgun, kPistol, true, false, kPistol, kShotgun,
       kSmg},
      {"empty hand", 0, kRifle, kShotgun, 0, false, true, kRifle, kShotgun, 0},
      {"crate into the hand", 1, kCrate, 0, kPistol, false, true, kCrate, 0, kPistol},
      {"crate, hand item cannot go", 1, kCrate, kShotgun, kRifle, false, false, kRifle, kShotgun,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inv.Clear();
    inv.eight_slots = c.eight_slots;
    // Hand and coat are set directly, so the starting state does not depend on the rules under
    // test.
    inv.hand = Slot(c.hand);
    inv.coat = Slot(c.coat);
    if (c.belt_full) {
      // StoreItem leaves the hand alone and fills the belt in order, which is why the full-storage
      // case expects the SMG in belt 0.
      for (uint16_t w : {kSmg, kRevolver, kUzi, kFlare, kKnife})
        ASSERT_TRUE(inv.StoreItem(Slot(w)));
    }
    EXPECT_EQ(Add(c.offered), c.result);
    EXPECT_EQ(inv.hand.item, c.want_hand);
    EXPECT_EQ(inv.coat.item, c.want_coat);
    EXPECT_EQ(inv.belt[0].item, c.want_belt0);
  }
}

TEST_F(InventoryTest, OtherItemsGoToTheHandOrThePockets) {
  EXPECT_TRUE(Add(kKey));  // a pocket item passes an empty hand by
  EXPECT_EQ(inv.hand.item, 0);
  EXPECT_TRUE(Add(kBottle));
  EXPECT_EQ(inv.hand.item, kBottle);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Add(kBottle));
  // The key and three bottles fill the four pockets; the first bottle is in the hand. The next
  // bottle therefore has no place left.
  EXPECT_EQ(inv.pocket_count, 4u);
  EXPECT_FALSE(inv.CanAddItem(kBottle, true));
  EXPECT_FALSE(Add(kBottle));
  EXPECT_FALSE(inv.CanAddItem(kSpecial, true));
  // A crate cannot be stored, so it needs the hand to count and to be empty, as the check after
  // ClearSlot shows.
  EXPECT_FALSE(inv.CanAddItem(kCrate, false));
  inv.ClearSlot(0, kSlotHand);
  EXPECT_TRUE(inv.CanAddItem(kCrate, true));
}

// The rifle needs the mode for the coat slot; without it only a free hand helps. The shotgun's
// extra flag opens the coat slot in either mode.
TEST_F(InventoryTest, CanAddItemForCoatWeapons) {
  inv.eight_slots = 0;
  EXPECT_FALSE(inv.CanAddItem(kRifle, false));
  EXPECT_TRUE(inv.CanAddItem(kRifle, true));
  EXPECT_TRUE(inv.CanAddItem(kShotgun, false));
  inv.hand = Slot(kShotgun);
  // An occupied hand is not counted as room, even if its item could be put away.
  EXPECT_FALSE(inv.CanAddItem(kRifle, true));
  EXPECT_TRUE(inv.CanAddItem(kShotgun, true));  // merges into the hand
  inv.eight_slots = 1;
  EXPECT_TRUE(inv.CanAddItem(kRifle, false));
}

// A removal moves the later items down one slot, so an index or slot pointer taken earlier may
// then name a different item.
TEST_F(InventoryTest, RemovalsRepackBeltAndPockets) {
  for (uint16_t w : {kPistol, kSmg, kRevolver, kUzi, kFlare}) ASSERT_TRUE(inv.StoreItem(Slot(w)));
  EXPECT_TRUE(inv.RemoveItem(Slot(kSmg), &dropped));
  const uint16_t want[5] = {kPistol, kRevolver, kUzi, kFlare, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(inv.belt[i].item, want[i]);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].item, kSmg);
  EXPECT_FALSE(inv.RemoveItem(Slot(kSmg), &dropped));
  // Empty slots hold item 0, but asking to remove item 0 must not match one of them.
  EXPECT_FALSE(inv.RemoveItem(Slot(0), nullptr));

  ASSERT_TRUE(inv.StoreItem(Slot(kKey)));
  ASSERT_TRUE(inv.StoreItem(Slot(kBottle)));
  EXPECT_TRUE(inv.ClearSlotAt(&inv.pockets[0]));
  EXPECT_EQ(inv.pocket_count, 1u);
  EXPECT_EQ(inv.pockets[0].item, kBottle);
  // Index 1 equals pocket_count after the removal, so it names no item. The belt has five slots,
  // which puts index 5 out of range as well.
  EXPECT_FALSE(inv.ClearSlot(1, kSlotPocket));  // past pocket_count
  EXPECT_FALSE(inv.ClearSlot(5, kSlotBelt));
  EXPECT_TRUE(inv.ClearSlot(0, kSlotBelt));
  EXPECT_EQ(inv.belt[0].item, kRevolver);

  std::vector<S_inventory_item*> slots;
  inv.ListSlots(slots);
  // Empty slots are left out: the revolver, Uzi, flare and bottle remain, with the pocket listed
  // after the belt.
  ASSERT_EQ(slots.size(), 4u);  // three belt items and the pocket
  EXPECT_EQ(slots.back(), &inv.pockets[0]);
  EXPECT_EQ(inv.CollectItems(dropped, 0x20), 3);
  EXPECT_TRUE(inv.FindWeapon(false, 0x2000000));
  // The belt still holds three weapons with flag 0x20, yet the answer is false: with true the belt
  // does not count, and the hand is empty.
  EXPECT_FALSE(inv.FindWeapon(true, 0x24));
}

// Selecting a slot brings its item into the hand. The old hand item is stored, swapped into the
// freed slot, kept in the car's spare slot or dropped, depending on its kind and the room left.
TEST_F(InventoryTest, SelectSlotSwapsOrPutsTheHandItemAway) {
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t index;
    bool in_car;
    uint16_t want_hand, want_dropped, want_spare, want_slot;  // slot: the selected one afterwards
  };
  // Belt and pockets are full in these cases. The knife can take the revolver's place in the belt,
  // and the bottle the key's in the pockets. A bottle cannot take the coat slot, so it is dropped
  // on foot and goes to the spare slot in a car.
  const Case cases[] = {
      {"belt weapon swaps when the belt is full", kSlotBelt, 1, false, kRevolver, 0, 0, kKnife},
      {"coat: no room, the hand item is dropped", kSlotCoat, 0, false, kShotgun, kBottle, 0, 0},
      {"coat: in a car the spare slot keeps it", kSlotCoat, 0, true, kShotgun, 0, kBottle, 0},
      {"pocket: a non-weapon swaps", kSlotPocket, 2, false, kKey, 0, 0, kBottle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inv.Clear();
    dropped.clear();
    if (c.in_car) inv.SetInCar(true, &dropped);
    // The order matters for the indices in the cases: belt 1 must be the revolver, and pocket 2
    // the key.
    for (uint16_t w : {kPistol, kRevolver, kUzi, kFlare, kSmg}) ASSERT_TRUE(inv.StoreItem(Slot(w)));
    for (uint16_t p : {kBottle, kBottle, kKey, kBottle}) ASSERT_TRUE(inv.StoreItem(Slot(p)));
    inv.coat = Slot(kShotgun);
    inv.hand = Slot(c.kind == kSlotBelt ? kKnife : kBottle);
    EXPECT_TRUE(inv.SelectSlot(c.index, c.kind, &dropped));
    EXPECT_EQ(inv.hand.item, c.want_hand);
    EXPECT_EQ(dropped.empty() ? 0 : dropped[0].item, c.want_dropped);
    EXPECT_EQ(inv.spare_slot.item, c.want_spare);
    const S_inventory_item& after = c.kind == kSlotBelt   ? inv.belt[c.index]
                                    : c.kind == kSlotCoat ? inv.coat
                                                          : inv.pockets[c.index];
    EXPECT_EQ(after.item, c.want_slot);
  }
  // A weapon taken from the belt into a free hand repacks the belt; missing
  // slots answer false.
  inv.Clear();
  ASSERT_TRUE(inv.StoreItem(Slot(kPistol)));
  ASSERT_TRUE(inv.StoreItem(Slot(kSmg)));
  EXPECT_TRUE(inv.SelectSlot(0, kSlotBelt, &dropped));
  EXPECT_EQ(inv.hand.item, kPistol);
  EXPECT_EQ(inv.belt[0].item, kSmg);
  EXPECT_FALSE(inv.SelectSlot(3, kSlotBelt, &dropped));
  EXPECT_FALSE(inv.SelectSlot(0, kSlotPocket, &dropped));
  EXPECT_FALSE(inv.SelectSlot(0, kSlotSpare, &dropped));
  // ActivateWeapon finds the weapon by id rather than by index; the pistol from the hand takes its
  // place in the belt. A weapon not carried answers false.
  EXPECT_TRUE(inv.ActivateWeapon(kSmg, &dropped));
  EXPECT_EQ(inv.hand.item, kSmg);
  EXPECT_EQ(inv.belt[0].item, kPistol);
  EXPECT_FALSE(inv.ActivateWeapon(kUzi, &dropped));
}

// An ordinary reload tops the magazine up: a pistol with 3 of 8 rounds takes 5 from 10 spare and
// leaves 5. The flare swaps its magazine, so 2 loaded and 3 spare become 3 and 0. With no spare
// rounds the loaded ones are kept, and Reload still answers true.
TEST_F(InventoryTest, ReloadAndRounds) {
  struct Case {
    uint16_t item;
    uint32_t ammo, spare, want_ammo, want_spare;
  };
  const Case cases[] = {
      {kFlare, 2, 3, 3, 0},  // the magazine's rounds are lost
      {kFlare, 5, 0, 5, 0},
      {kPistol, 3, 10, 8, 5},
      {kPistol, 3, 2, 5, 0},
  };
  for (const Case& c : cases) {
    inv.hand = Slot(c.item, c.ammo, c.spare);
    EXPECT_TRUE(inv.Reload());
    EXPECT_EQ(inv.hand.ammo, c.want_ammo) << c.item << " " << c.ammo;
    EXPECT_EQ(inv.hand.spare, c.want_spare) << c.item << " " << c.ammo;
  }
  inv.hand = Slot(kPistol, 7, 1);
  EXPECT_TRUE(inv.CanReload());
  // One round moves from spare to loaded, 7/1 to 8/0. The shot afterwards brings it back to 7,
  // which GetAmmo reports.
  EXPECT_TRUE(inv.LoadOneRound());
  EXPECT_FALSE(inv.LoadOneRound());  // full
  EXPECT_FALSE(inv.CanReload());
  EXPECT_TRUE(inv.UseRound());
  EXPECT_EQ(inv.GetAmmo(kPistol, nullptr), 7);
  inv.hand = {};
  EXPECT_FALSE(inv.Reload());
  EXPECT_FALSE(inv.UseRound());
}

// Weapons form a ring of pistol, SMG and revolver. A step must put the old weapon where the order
// is preserved; simply swapping it with the first belt weapon would go back and forth between two
// of them.
TEST_F(InventoryTest, WeaponCycleKeepsTheOrderAndWraps) {
  inv.hand = Slot(kPistol);
  ASSERT_TRUE(inv.StoreItem(Slot(kSmg)));
  ASSERT_TRUE(inv.StoreItem(Slot(kRevolver)));
  const uint16_t forward[] = {kSmg, kRevolver, kPistol, kSmg};
  for (uint16_t want : forward) {
    inv.NextWeapon(&dropped);
    EXPECT_EQ(inv.hand.item, want);
  }
  inv.PrevWeapon(&dropped);
  EXPECT_EQ(inv.hand.item, kPistol);
  inv.PrevWeapon(&dropped);
  EXPECT_EQ(inv.hand.item, kRevolver);
  // Cycling passes a drop list but must not use it as long as the old weapon fits into the belt.
  EXPECT_TRUE(dropped.empty());
  C_inventory empty;
  empty.NextWeapon(&dropped);
  EXPECT_EQ(empty.hand.item, 0);
}

// With the mode off the rifle may not stay in the coat. It moves to a free hand, else to the drop
// list.
TEST_F(InventoryTest, SwitchingTheEightSlotModeOffNeverLosesTheCoatItem) {
  inv.coat = Slot(kRifle, 5, 5);
  inv.SetEightSlots(false, &dropped);  // free hand: the rifle moves there
  EXPECT_EQ(inv.hand.item, kRifle);
  EXPECT_EQ(inv.coat.item, 0);

  inv.Clear();
  inv.hand = Slot(kPistol);
  inv.coat = Slot(kRifle);
  // The pistol holds the hand, and without a drop list the rifle would be lost, so it is left in
  // the coat. Repeating the call with a list clears the coat although the mode was already
  // switched off.
  inv.SetEightSlots(false, nullptr);  // nowhere to put it: it stays
  EXPECT_EQ(inv.coat.item, kRifle);
  inv.SetEightSlots(false, &dropped);
  EXPECT_EQ(inv.coat.item, 0);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].item, kRifle);

  inv.Clear();
  inv.coat = Slot(kShotgun);
  inv.SetEightSlots(false, &dropped);
  // The shotgun's flag allows the coat slot without the mode, so it stays there although the hand
  // is free.
  EXPECT_EQ(inv.coat.item, kShotgun);
}

// The belt is filled first so that the pistol cannot be stored there. The spare slot then takes it
// while in the car, and leaving the car brings it back to the free hand.
TEST_F(InventoryTest, TheSpareSlotKeepsTheHandItemInACar) {
  for (uint16_t w : {kSmg, kRevolver, kUzi, kFlare, kKnife}) ASSERT_TRUE(inv.StoreItem(Slot(w)));
  inv.hand = Slot(kPistol, 4, 4);
  inv.SetInCar(true, &dropped);
  EXPECT_EQ(inv.in_car, 1u);
  EXPECT_TRUE(inv.HolsterHandItem(&dropped, false, true));
  EXPECT_EQ(inv.spare_slot.item, kPistol);
  inv.SetInCar(false, &dropped);
  EXPECT_EQ(inv.in_car, 0u);
  EXPECT_EQ(inv.hand.item, kPistol);
  EXPECT_EQ(inv.spare_slot.item, 0);
  // Out of the car with no room: complain or keep leaves it, else it drops.
  EXPECT_FALSE(inv.HolsterHandItem(&dropped, false, true));
  EXPECT_FALSE(inv.HolsterHandItem(&dropped, true, false));
  EXPECT_EQ(inv.hand.item, kPistol);
  EXPECT_TRUE(inv.HolsterHandItem(&dropped, false, false));
  ASSERT_EQ(dropped.size(), 1u);
  // The dropped pistol still has its 4 loaded rounds after passing through the spare slot, the
  // hand and the drop list.
  EXPECT_EQ(dropped[0].ammo, 4u);
}

TEST_F(InventoryTest, TakingIntoTheHand) {
  // A partial merge leaves the rest in the offered slot.
  inv.hand = Slot(kPistol, 8, 38);
  S_inventory_item ground = Slot(kPistol, 8, 10);
  EXPECT_FALSE(inv.TakeIntoHand(ground, &dropped));
  EXPECT_EQ(inv.hand.spare, 40u);
  // The spare count has room for 40 - 38 = 2 of the 8 + 10 offered rounds, so 16 stay on the
  // ground, now counted as spare.
  EXPECT_EQ(ground.spare, 16u);
  // The coat copy comes into the hand, then merges; the pistol is stored.
  inv.coat = Slot(kRifle, 5, 5);
  S_inventory_item rifle = Slot(kRifle, 5, 2);
  EXPECT_TRUE(inv.TakeIntoHand(rifle, &dropped));
  EXPECT_EQ(inv.hand.item, kRifle);
  // The magazine is full, so the 5 + 2 offered rounds join the 5 spare ones, giving 12 of at most
  // 20.
  EXPECT_EQ(inv.hand.spare, 12u);
  EXPECT_EQ(inv.belt[0].item, kPistol);
  // A plain item with no room goes to the drop list; a pocket item takes the hand.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(inv.StoreItem(Slot(kBottle)));
  S_inventory_item bottle = Slot(kBottle);
  EXPECT_TRUE(inv.TakeIntoHand(bottle, &dropped));
  ASSERT_EQ(dropped.size(), 1u);
  S_inventory_item key = Slot(kKey);
  EXPECT_TRUE(inv.TakeIntoHand(key, &dropped));
  EXPECT_EQ(inv.hand.item, kKey);
  EXPECT_EQ(inv.coat.item, kRifle);  // the rifle went back to its coat slot
  // A single weapon takes the hand; the key cannot be stored and drops.
  S_inventory_item knife = Slot(kKnife);
  // The four bottles still fill the pockets, which is why the key has nowhere to go. The knife
  // needs the hand, so the key is dropped after the earlier bottle.
  EXPECT_TRUE(inv.TakeIntoHand(knife, &dropped));
  EXPECT_EQ(inv.hand.item, kKnife);
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[1].item, kKey);
}

// Saves an inventory with hand, belt, coat, spare slot and pockets in use, checks some bytes of
// the block, then loads it into a fresh object.
TEST_F(InventoryTest, SaveBlockRoundTrip) {
  inv.hand = Slot(kPistol, 8, 30);
  inv.hand.extra = 7;
  ASSERT_TRUE(inv.StoreItem(Slot(kSmg, 30, 60)));
  inv.coat = Slot(kRifle, 5, 1);
  ASSERT_TRUE(inv.StoreItem(Slot(kKey)));
  ASSERT_TRUE(inv.StoreItem(Slot(kBottle)));
  inv.SetInCar(true, nullptr);
  inv.spare_slot = Slot(kUzi, 1, 2);
  inv.show_messages = 1;
  ByteWriter out;
  ASSERT_TRUE(inv.Save(out));
  const std::vector<uint8_t>& bytes = out.Data();
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kInventorySaveSize));
  EXPECT_EQ(bytes[0], 0x81);
  // Slots are 16 bytes apart and begin with the item id. The spare slot starts at 20 and the
  // pockets at 132, so the second pocket is at 148.
  EXPECT_EQ(bytes[20], kUzi);
  EXPECT_EQ(bytes[132], kKey);
  EXPECT_EQ(bytes[148], kBottle);
  // Two used pockets end at 132 + 2 * 16 = 164. Bytes after that must be zero, so unused pockets
  // leave nothing behind in the save.
  for (size_t i = 164; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;

  C_inventory loaded;
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(loaded.Load(in));
  // Load must use up the whole block, or whatever is read after it from the same reader would
  // start at the wrong place.
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(loaded.eight_slots, 1u);
  EXPECT_EQ(loaded.in_car, 1u);
  EXPECT_EQ(loaded.pocket_count, 2u);
  EXPECT_EQ(loaded.hand.extra, 7u);
  EXPECT_EQ(loaded.belt[0].spare, 60u);
  EXPECT_EQ(loaded.coat.item, kRifle);
  EXPECT_EQ(loaded.spare_slot.spare, 2u);
  EXPECT_EQ(loaded.show_messages, 0);  // not saved
}

TEST_F(InventoryTest, LoadingClosesPocketGapsAndRefusesShortBlocks) {
  std::vector<uint8_t> block(kInventorySaveSize, 0);
  block[0] = 1;
  // The belt starts at 36 and the pockets at 132. The block leaves pockets 0 and 2 and belt slots
  // 0 and 1 empty, gaps that loading has to close.
  block[132 + 16] = kKey;     // pocket 1
  block[132 + 48] = kBottle;  // pocket 3
  block[36 + 32] = kSmg;      // belt 2 only
  ByteReader in(block.data(), block.size());
  ASSERT_TRUE(inv.Load(in));
  EXPECT_EQ(inv.pocket_count, 2u);
  EXPECT_EQ(inv.pockets[0].item, kKey);
  EXPECT_EQ(inv.pockets[1].item, kBottle);
  EXPECT_EQ(inv.belt[0].item, kSmg);
  // The bottle is found at its packed place, and a null drop list is accepted: the item is then
  // just removed.
  EXPECT_TRUE(inv.RemoveItem(Slot(kBottle), nullptr));

  inv.hand = Slot(kPistol);
  // One byte is missing. The block's hand slot is empty, so the pistol surviving shows that a
  // failed load does not overwrite the hand.
  ByteReader short_in(block.data(), block.size() - 1);
  EXPECT_FALSE(inv.Load(short_in));
  EXPECT_FALSE(short_in.Ok());
  EXPECT_EQ(inv.hand.item, kPistol);  // unchanged
}

}  // namespace inventory_rules_test
