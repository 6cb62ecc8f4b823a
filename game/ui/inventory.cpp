// Where an item goes, what merges, what is swapped and what is dropped.
#include "game/ui/inventory.h"

#include <algorithm>

#include "game/framework/item_tables.h"
#include "game/ui/hud.h"

namespace {

constexpr uint32_t kInventoryWhite = 0xffffff;

uint32_t InvCapacity(uint16_t item) {
  return IsItemInTable(item) ? g_item_table.Record(item).U32(item_field::kCapacity) : 0;
}

uint32_t InvMaxSpare(uint16_t item) {
  return IsItemInTable(item) ? g_item_table.Record(item).U32(item_field::kAmmo2) : 0;
}

bool InvIsWeapon(uint32_t flags) { return (flags & item_flag::kWeapon) != 0; }

// Whether a coat weapon may sit in the coat slot.
bool InvCoatAllows(uint32_t eight_slots, uint32_t flags) {
  return eight_slots != 0 || (flags & item_flag::kCoatWithoutMode) != 0;
}

uint32_t InvClampU32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// A null list takes nothing, and callers that empty the slot afterwards then discard the item for
// good. Empty records are filtered here, so callers need not test for them.
void InvDrop(S_drop_list* drop, const S_inventory_item& item) {
  if (drop && item.item != kItemNone) drop->push_back(item);
}

}  // namespace

bool IsItemInTable(uint32_t item) { return item < g_item_table.Count(); }

uint32_t GetItemFlags(uint32_t item) {
  return IsItemInTable(item) ? g_item_table.Record(item).U32(item_field::kFlags) : 0;
}

const uint8_t* GetItemDefinition(const S_inventory_item& slot) {
  if (slot.item == 0) return nullptr;
  return GetItemRecord(slot.item).Data();
}

void C_inventory::Clear() {
  eight_slots = 1;
  in_car = 0;
  pocket_count = 0;
  cycle_current = kNoWeaponSelected;
  hand = {};
  for (auto& s : belt) s = {};
  coat = {};
  for (auto& s : pockets) s = {};
  spare_slot = {};
  weapon_cycle.clear();
  show_messages = 0;
}

uint16_t C_inventory::GetRightHandItem(S_inventory_item** out_slot) {
  if (out_slot) *out_slot = &hand;
  return hand.item;
}

C_def_record C_inventory::GetItemDefinition() const { return GetItemRecord(hand.item); }

const C_def_table& C_inventory::GetItemTable() const { return g_item_table; }

bool C_inventory::MergeAmmo(S_inventory_item& target, S_inventory_item& source) {
  // The sum is made in 64 bits because three 32-bit counts can exceed 32 bits. The source's
  // magazine rounds count too, so a merged weapon gives up its loaded rounds as well; the target's
  // own magazine is left alone.
  const uint64_t total = uint64_t{source.ammo} + source.spare + target.spare;
  const uint32_t cap = InvMaxSpare(target.item);
  if (show_messages)
    g_hud.ShowText(target.spare < cap ? kAmmoAddedText : kAmmoFullText, kInventoryWhite);
  // With a maximum of 100, a target holding 90 spare rounds and a source with 8 loaded and 12
  // spare, the total is 110: the target gets 100, the source keeps 10 as spare rounds and the
  // answer is false.
  if (total > cap) {
    target.spare = cap;
    source.ammo = 0;
    source.spare = InvClampU32(total - cap);
    return false;
  }
  target.spare = static_cast<uint32_t>(total);
  source.ammo = 0;
  source.spare = 0;
  return true;
}

bool C_inventory::StoreItem(const S_inventory_item& slot) {
  if (slot.item == kItemNone) return true;
  if (!IsItemInTable(slot.item)) return false;
  const uint32_t flags = GetItemFlags(slot.item);
  if (InvIsWeapon(flags)) {
    if (flags & item_flag::kCoatItem) {
      if (coat.item != kItemNone || !InvCoatAllows(eight_slots, flags)) return false;
      coat = slot;
      return true;
    }
    // Testing the last slot is enough to know the belt is full, because Repack keeps the occupied
    // slots at the front.
    if (belt[kBeltSlots - 1].item != kItemNone) return false;
    for (auto& b : belt) {
      if (b.item == kItemNone) {
        b = slot;
        return true;
      }
    }
    return false;
  }
  if (flags & item_flag::kCoatItem) return false;
  if (pocket_count >= kPocketSlots) return false;
  pockets[pocket_count++] = slot;
  return true;
}

// Weapons try to merge first, then the empty hand, then storage; other items go to the hand or a
// pocket. Callers that put the hand item itself away pass a copy with no_merge set, since
// otherwise a mergeable weapon would match the hand and add its rounds there a second time. On
// success they must empty the hand themselves.
bool C_inventory::AddItem(S_inventory_item& slot, bool no_merge) {
  if (slot.item == kItemNone) return true;
  if (!IsItemInTable(slot.item)) return false;
  const uint32_t flags = GetItemFlags(slot.item);
  const bool coat_item = (flags & item_flag::kCoatItem) != 0;
  if (InvIsWeapon(flags)) {
    if (!(flags & item_flag::kSingleWeapon) && !no_merge) {
      if (hand.item == slot.item) return MergeAmmo(hand, slot);
      if (coat_item) {
        if (coat.item == slot.item) return MergeAmmo(coat, slot);
      } else {
        for (auto& b : belt)
          if (b.item == slot.item) return MergeAmmo(b, slot);
      }
    }
    if (hand.item == kItemNone) {
      hand = slot;
      return true;
    }
    if (!coat_item) return StoreItem(slot);
    if (coat.item == kItemNone && InvCoatAllows(eight_slots, flags)) {
      coat = slot;
      return true;
    }
    // With the coat slot unavailable a coat weapon can only be held, so the present hand item has
    // to find a storage slot first. When the item passed in is a copy of the hand item, this
    // StoreItem fails as well, and that is how callers learn there is no room.
    if (!StoreItem(hand)) return false;
    hand = slot;
    return true;
  }
  if (hand.item == kItemNone && !(flags & item_flag::kPocketItem)) {
    hand = slot;
    return true;
  }
  if (coat_item) {
    if (!StoreItem(hand)) return false;
    hand = slot;
    return true;
  }
  if (pocket_count >= kPocketSlots) return false;
  pockets[pocket_count++] = slot;
  return true;
}

// Answers from the id alone, without moving anything. A matching weapon counts as room even when
// its spare rounds are full, since the ammunition limit is not looked at.
bool C_inventory::CanAddItem(uint16_t item, bool hand_counts) const {
  if (item == kItemNone || item == kItemSpecial || !IsItemInTable(item)) return false;
  const uint32_t flags = GetItemFlags(item);
  const bool single = (flags & item_flag::kSingleWeapon) != 0;
  if (!InvIsWeapon(flags)) {
    if (hand_counts && hand.item == kItemNone) return true;
    if (flags & item_flag::kCoatItem) return false;
    return pocket_count < kPocketSlots;
  }
  if (flags & item_flag::kCoatItem) {
    if (!single && (coat.item == item || (hand_counts && hand.item == item))) return true;
    if (coat.item == kItemNone && InvCoatAllows(eight_slots, flags)) return true;
    if (!hand_counts) return false;
    return hand.item == kItemNone || !(GetItemFlags(hand.item) & item_flag::kCoatItem);
  }
  if (!single) {
    if (hand_counts && hand.item == item) return true;
    for (const auto& b : belt)
      if (b.item == item) return true;
  }
  return belt[kBeltSlots - 1].item == kItemNone || (hand_counts && hand.item == kItemNone);
}

void C_inventory::StoreOrDropHand(S_drop_list* drop) {
  if (!StoreItem(hand)) InvDrop(drop, hand);
  hand = {};
}

bool C_inventory::TakeIntoHand(S_inventory_item& slot, S_drop_list* drop) {
  if (slot.item == kItemNone) return true;
  if (!IsItemInTable(slot.item)) return false;
  const uint32_t flags = GetItemFlags(slot.item);
  const bool coat_item = (flags & item_flag::kCoatItem) != 0;
  if (InvIsWeapon(flags)) {
    if (flags & item_flag::kSingleWeapon) {
      StoreOrDropHand(drop);
      hand = slot;
      return true;
    }
    if (hand.item == slot.item) return MergeAmmo(hand, slot);
    for (auto& b : belt)
      if (b.item == slot.item) return MergeAmmo(b, slot);
    if (coat.item == slot.item) {
      // The coat copy comes into the hand first; the old hand item may then
      // take the coat slot it left free.
      const S_inventory_item from_coat = coat;
      coat = {};
      StoreOrDropHand(drop);
      hand = from_coat;
      return MergeAmmo(hand, slot);
    }
    if (hand.item == kItemNone) {
      hand = slot;
      return true;
    }
    if (coat_item) {
      StoreOrDropHand(drop);
      hand = slot;
      return true;
    }
    return StoreItem(slot);
  }
  if (hand.item == kItemNone && !(flags & item_flag::kPocketItem)) {
    hand = slot;
    return true;
  }
  if (StoreItem(slot)) return true;
  // True here means the item is dealt with, though it went to the drop list and not into the
  // inventory.
  if (!(flags & item_flag::kPocketItem)) {
    InvDrop(drop, slot);
    return true;
  }
  StoreOrDropHand(drop);
  hand = slot;
  return true;
}

void C_inventory::PutAwayHand(S_drop_list* drop) {
  if (hand.item == kItemNone) return;
  S_inventory_item held = hand;
  if (!AddItem(held, true)) {
    if (in_car && spare_slot.item == kItemNone)
      spare_slot = held;
    else
      InvDrop(drop, held);
  }
  hand = {};
}

// Brings the chosen slot's item into the hand, so the held item must get out of the way first.
// Which items may trade places directly depends on the kind, because a swapped item has to suit
// the slot it lands in. A false answer comes before anything has moved.
bool C_inventory::SelectSlot(uint32_t index, int32_t kind, S_drop_list* drop) {
  switch (kind) {
    case kSlotHand: return true;
    case kSlotBelt: {
      if (index >= kBeltSlots || belt[index].item == kItemNone) return false;
      if (hand.item != kItemNone) {
        S_inventory_item held = hand;
        if (AddItem(held, true)) {
          hand = {};
        } else if (InvIsWeapon(GetItemFlags(hand.item)) &&
                   !(GetItemFlags(hand.item) & item_flag::kCoatItem)) {
          // With a full belt two belt weapons change places, which leaves no gap and needs no
          // Repack.
          std::swap(hand, belt[index]);
          return true;
        } else {
          PutAwayHand(drop);
        }
      }
      hand = belt[index];
      belt[index] = {};
      Repack();
      return true;
    }
    case kSlotCoat: {
      if (coat.item == kItemNone) return false;
      if (hand.item != kItemNone) {
        const uint32_t held = GetItemFlags(hand.item);
        // The swap is tried first because AddItem cannot place a held coat item while the coat
        // slot is full; the item would end in the spare slot or the drop list.
        if ((held & item_flag::kCoatItem) && InvCoatAllows(eight_slots, held)) {
          std::swap(hand, coat);
          return true;
        }
        PutAwayHand(drop);
      }
      hand = coat;
      coat = {};
      return true;
    }
    case kSlotPocket: {
      if (index >= pocket_count || pockets[index].item == kItemNone) return false;
      if (hand.item != kItemNone) {
        S_inventory_item held = hand;
        if (AddItem(held, true)) {
          hand = {};
        } else if (InvIsWeapon(GetItemFlags(hand.item))) {
          // A weapon may not sit in a pocket, so it cannot trade places with the pocket item; in a
          // car it takes the empty spare slot, else it is dropped.
          if (in_car && spare_slot.item == kItemNone)
            spare_slot = hand;
          else
            InvDrop(drop, hand);
          hand = {};
        } else {
          std::swap(hand, pockets[index]);
          return true;
        }
      }
      hand = pockets[index];
      pockets[index] = {};
      Repack();
      return true;
    }
    case kSlotSpare: {
      if (spare_slot.item == kItemNone) return false;
      if (hand.item != kItemNone) {
        S_inventory_item held = hand;
        if (!AddItem(held, true)) {
          std::swap(hand, spare_slot);
          return true;
        }
      }
      hand = spare_slot;
      spare_slot = {};
      return true;
    }
    default: return false;
  }
}

// Looks for the id in the order hand, belt, coat, pockets and leaves the move to SelectSlot. The
// first copy found is taken, and the spare slot is searched only in a car.
bool C_inventory::ActivateWeapon(uint16_t item, S_drop_list* drop) {
  if (item == kItemNone) return false;
  if (hand.item == item) return true;
  for (uint32_t i = 0; i < kBeltSlots; ++i)
    if (belt[i].item == item) return SelectSlot(i, kSlotBelt, drop);
  if (coat.item == item) return SelectSlot(0, kSlotCoat, drop);
  for (uint32_t i = 0; i < pocket_count && i < kPocketSlots; ++i)
    if (pockets[i].item == item) return SelectSlot(i, kSlotPocket, drop);
  if (in_car && spare_slot.item == item) return SelectSlot(0, kSlotSpare, drop);
  return false;
}

// Tries storage, then the spare slot in a car. If both fail, complain is looked at before keep:
// either one leaves the item in the hand, and only with both off is it dropped.
bool C_inventory::HolsterHandItem(S_drop_list* drop, bool keep, bool complain) {
  if (hand.item == kItemNone) return true;
  S_inventory_item held = hand;
  if (AddItem(held, true)) {
    hand = {};
    return true;
  }
  if (in_car && spare_slot.item == kItemNone) {
    spare_slot = hand;
    hand = {};
    return true;
  }
  if (complain) {
    if (show_messages) g_hud.ShowText(kNoRoomText, kInventoryWhite);
    return false;
  }
  if (keep) return false;
  InvDrop(drop, hand);
  hand = {};
  return true;
}

// Only the id of the argument matters. The drop list gets the inventory's own record with its
// rounds, which must be copied out before the slot is zeroed.
bool C_inventory::RemoveItem(const S_inventory_item& slot, S_drop_list* drop) {
  if (slot.item == kItemNone) return false;
  S_inventory_item* found = nullptr;
  if (hand.item == slot.item) found = &hand;
  for (uint32_t i = 0; !found && i < kBeltSlots; ++i)
    if (belt[i].item == slot.item) found = &belt[i];
  if (!found && coat.item == slot.item) found = &coat;
  for (uint32_t i = 0; !found && i < pocket_count && i < kPocketSlots; ++i)
    if (pockets[i].item == slot.item) found = &pockets[i];
  if (!found) return false;
  InvDrop(drop, *found);
  *found = {};
  Repack();
  return true;
}

bool C_inventory::ClearSlot(uint32_t index, int32_t kind) {
  S_inventory_item* target = nullptr;
  if (kind == kSlotHand) target = &hand;
  if (kind == kSlotBelt && index < kBeltSlots) target = &belt[index];
  if (kind == kSlotCoat) target = &coat;
  if (kind == kSlotPocket && index < pocket_count && index < kPocketSlots) target = &pockets[index];
  if (!target) return false;
  *target = {};
  Repack();
  return true;
}

// Compares addresses, not contents, so it needs a pointer into this very inventory, such as
// ListSlots gives; a pointer to a copy answers false. Repack may move another item under a listed
// pointer, so a list should be made anew after each removal.
bool C_inventory::ClearSlotAt(const S_inventory_item* slot) {
  if (!slot) return false;
  if (slot == &hand) return ClearSlot(0, kSlotHand);
  for (uint32_t i = 0; i < kBeltSlots; ++i)
    if (slot == &belt[i]) return ClearSlot(i, kSlotBelt);
  if (slot == &coat) return ClearSlot(0, kSlotCoat);
  for (uint32_t i = 0; i < kPocketSlots; ++i)
    if (slot == &pockets[i]) return ClearSlot(i, kSlotPocket);
  return false;
}

// Closes gaps without changing the order. StoreItem's test of the last belt slot and its use of
// pocket_count as the next free index depend on this, so code that empties a belt or pocket slot
// must call it.
void C_inventory::Repack() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < kBeltSlots; ++i)
    if (belt[i].item != kItemNone) belt[kept++] = belt[i];
  for (; kept < kBeltSlots; ++kept) belt[kept] = {};
  if (pocket_count > kPocketSlots) pocket_count = kPocketSlots;
  for (uint32_t i = 0; i < pocket_count;) {
    if (pockets[i].item != kItemNone) {
      ++i;
      continue;
    }
    // After the shift i stays where it is, because the item moved into this place may be empty
    // too. With A, empty, C and a count of 3, the result is A, C and a count of 2.
    for (uint32_t j = i; j + 1 < kPocketSlots; ++j) pockets[j] = pockets[j + 1];
    pockets[kPocketSlots - 1] = {};
    --pocket_count;
  }
}

void C_inventory::ListSlots(std::vector<S_inventory_item*>& out) {
  out.clear();
  if (hand.item != kItemNone) out.push_back(&hand);
  for (auto& b : belt)
    if (b.item != kItemNone) out.push_back(&b);
  if (coat.item != kItemNone) out.push_back(&coat);
  for (uint32_t i = 0; i < pocket_count && i < kPocketSlots; ++i)
    if (pockets[i].item != kItemNone) out.push_back(&pockets[i]);
  if (out.empty()) g_hud.ShowText(kItemTakenText, kInventoryWhite);
}

// One shared bit is enough to match, so a mask of 0 collects nothing. The list gets copies, and
// the spare slot is not looked at.
int32_t C_inventory::CollectItems(S_drop_list& out, uint32_t flag_mask) const {
  out.clear();
  auto take = [&](const S_inventory_item& s) {
    if (s.item != kItemNone && (GetItemFlags(s.item) & flag_mask)) out.push_back(s);
  };
  take(hand);
  for (const auto& b : belt) take(b);
  take(coat);
  for (uint32_t i = 0; i < pocket_count && i < kPocketSlots; ++i) take(pockets[i]);
  return static_cast<int32_t>(out.size());
}

bool C_inventory::FindWeapon(bool hand_only, uint32_t flag_mask) const {
  auto match = [&](const S_inventory_item& s) {
    return s.item != kItemNone && (GetItemFlags(s.item) & flag_mask) != 0;
  };
  if (match(hand)) return true;
  if (hand_only) return false;
  for (const auto& b : belt)
    if (match(b)) return true;
  if (match(coat)) return true;
  for (uint32_t i = 0; i < pocket_count && i < kPocketSlots; ++i)
    if (match(pockets[i])) return true;
  return false;
}

bool C_inventory::HasItem(uint16_t item, bool hand_only) const {
  if (item == kItemNone) return false;
  if (hand.item == item) return true;
  if (hand_only) return false;
  for (const auto& s : belt)
    if (s.item == item) return true;
  if (coat.item == item) return true;
  for (uint32_t i = 0; i < pocket_count && i < kPocketSlots; ++i)
    if (pockets[i].item == item) return true;
  return false;
}

// out_spare is zeroed first, so the early returns leave a defined value. With several copies only
// the first one in the order hand, belt, coat, pockets is reported; the counts are not added up.
int32_t C_inventory::GetAmmo(uint16_t item, int32_t* out_spare) const {
  if (out_spare) *out_spare = 0;
  if (item == kItemNone) return 0;
  const S_inventory_item* found = nullptr;
  if (hand.item == item) found = &hand;
  for (uint32_t i = 0; !found && i < kBeltSlots; ++i)
    if (belt[i].item == item) found = &belt[i];
  if (!found && coat.item == item) found = &coat;
  for (uint32_t i = 0; !found && i < pocket_count && i < kPocketSlots; ++i)
    if (pockets[i].item == item) found = &pockets[i];
  if (!found) return 0;
  if (out_spare) *out_spare = static_cast<int32_t>(found->spare);
  return static_cast<int32_t>(found->ammo);
}

int32_t C_inventory::GetHandAmmo(int32_t* out_spare) const {
  if (out_spare) *out_spare = hand.item ? static_cast<int32_t>(hand.spare) : 0;
  return hand.item ? static_cast<int32_t>(hand.ammo) : 0;
}

bool C_inventory::UseRound() {
  if (hand.item == kItemNone || hand.ammo == 0) return false;
  --hand.ammo;
  return true;
}

bool C_inventory::LoadOneRound() {
  if (hand.item == kItemNone || hand.ammo >= InvCapacity(hand.item) || hand.spare == 0)
    return false;
  ++hand.ammo;
  --hand.spare;
  return true;
}

// True says only that something is held, not that rounds moved; CanReload answers that.
bool C_inventory::Reload() {
  if (hand.item == kItemNone) return false;
  const uint32_t capacity = InvCapacity(hand.item);
  // The rounds left in a lost magazine go with it. With a capacity of 8, 3 loaded and 20 spare,
  // this leaves 8 and 12; the ordinary path below keeps the 3 and gives 8 and 15.
  if (GetItemFlags(hand.item) & item_flag::kMagazineLost) {
    // Without spare rounds the magazine stays, since replacing it would leave the weapon empty.
    if (hand.spare == 0) return true;
    hand.ammo = std::min(hand.spare, capacity);
    hand.spare -= hand.ammo;
    return true;
  }
  const uint64_t total = uint64_t{hand.ammo} + hand.spare;
  hand.ammo = static_cast<uint32_t>(std::min<uint64_t>(total, capacity));
  hand.spare = InvClampU32(total - hand.ammo);
  return true;
}

bool C_inventory::CanReload() const {
  return hand.item != kItemNone && hand.ammo < InvCapacity(hand.item) && hand.spare > 0;
}

// weapon_cycle keeps its order between calls, because SelectSlot moves items from slot to slot and
// a sequence taken from the slots would change with each step.
void C_inventory::StepWeapon(bool forward, S_drop_list* drop) {
  if (hand.item != kItemNone) cycle_current = hand.item;
  std::vector<uint32_t> candidates;
  auto offer = [&](const S_inventory_item& s) {
    if (s.item != kItemNone) candidates.push_back(s.item);
  };
  if (InvIsWeapon(GetItemFlags(hand.item))) offer(hand);
  for (const auto& b : belt) offer(b);
  offer(coat);
  if (in_car) offer(spare_slot);
  auto has = [](const std::vector<uint32_t>& v, uint32_t id) {
    return std::find(v.begin(), v.end(), id) != v.end();
  };
  // Weapons no longer carried leave the cycle first; then new ones join at the end, once each,
  // however many copies there are.
  std::erase_if(weapon_cycle, [&](uint32_t id) { return !has(candidates, id); });
  for (uint32_t id : candidates)
    if (!has(weapon_cycle, id)) weapon_cycle.push_back(id);
  if (weapon_cycle.empty()) return;
  const auto at = std::find(weapon_cycle.begin(), weapon_cycle.end(), cycle_current);
  const size_t n = weapon_cycle.size();
  size_t next;
  if (at == weapon_cycle.end())
    next = forward ? 0 : n - 1;
  else {
    const size_t pos = static_cast<size_t>(at - weapon_cycle.begin());
    // Adding n before subtracting keeps the unsigned value from going below zero. With three
    // entries, forward from 2 gives 0 and backward from 0 gives 2.
    next = forward ? (pos + 1) % n : (pos + n - 1) % n;
  }
  cycle_current = weapon_cycle[next];
  ActivateWeapon(static_cast<uint16_t>(cycle_current), drop);
}

void C_inventory::SetEightSlots(bool on, S_drop_list* drop) {
  eight_slots = on ? 1 : 0;
  if (on || coat.item == kItemNone) return;
  if (GetItemFlags(coat.item) & item_flag::kCoatWithoutMode) return;
  // The coat item may not stay: the hand is the only other place that takes
  // it; else it is dropped. Without a drop list it stays where it is rather
  // than being lost.
  if (hand.item == kItemNone) {
    hand = coat;
    coat = {};
  } else if (drop) {
    drop->push_back(coat);
    coat = {};
  }
}

// A repeated call with the same state changes nothing, so a second entering does not wipe the item
// in the spare slot.
void C_inventory::SetInCar(bool entering, S_drop_list* drop) {
  if (entering && !in_car) {
    spare_slot = {};
    in_car = 1;
  } else if (!entering && in_car) {
    S_inventory_item kept = spare_slot;
    spare_slot = {};
    // False means no room, or rounds left over after a merge. In the second case kept has already
    // given up the merged rounds, so only the remainder is dropped.
    if (!TakeIntoHand(kept, drop)) InvDrop(drop, kept);
    in_car = 0;
  }
}
