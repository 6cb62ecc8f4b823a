/*
 * Three menu screens let the player rearrange, pick up or receive items held in C_inventory slots.
 * Each OnOpen turns slots or entries into labelled buttons whose ids are a fixed base plus an
 * index, and the command and key handlers subtract that base to find the slot again. Choosing or
 * dropping an item and answering the pickup list end the menu, while the shop stays open and
 * relabels its slots after a command. The screens work directly on the caller's inventories and
 * lists through raw pointers, so these must outlive the screen.
 */
#include "game/ui/screens/inventory_screen.h"

#include <algorithm>
#include <cstdio>

#include "game/framework/item_tables.h"
#include "game/framework/text_db.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/screens/message_box_screen.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

constexpr int32_t kInvKeyEscape = 1;
constexpr int32_t kInvKeyI = 23;
constexpr int32_t kInvKeyA = 30;
constexpr int32_t kInvKeyS = 31;
constexpr int32_t kInvKeyBackspace = 14;
constexpr int32_t kInvKeyX = 45;

// Item names lie in the text database in item order, so the item id is the offset from
// kItemNameText.
const char* InvItemName(uint32_t item) { return g_text_db.GetText(kItemNameText + item); }

// Which slot a button stands for: the kind and the index.
bool InvButtonSlot(int32_t id, int32_t& kind, uint32_t& index) {
  // Hand, coat and spare are single slots and report index 0; only belt and pocket buttons
  // overwrite it.
  index = 0;
  if (id == kInvButtonHand)
    kind = kSlotHand;
  else if (id >= kInvButtonBelt && id < kInvButtonBelt + static_cast<int32_t>(kBeltSlots)) {
    kind = kSlotBelt;
    // Button 260 is 260 - 258 = belt index 2.
    index = static_cast<uint32_t>(id - kInvButtonBelt);
  } else if (id == kInvButtonCoat)
    kind = kSlotCoat;
  else if (id == kInvButtonSpare)
    kind = kSlotSpare;
  else if (id >= kInvButtonPocket && id <= kInvButtonPocketLast) {
    kind = kSlotPocket;
    // Button 515 gives pocket 3. The id range allows indexes up to 254 whatever the inventory
    // holds, so a caller that indexes the pocket array must check the bound itself.
    index = static_cast<uint32_t>(id - kInvButtonPocket);
  } else
    return false;
  return true;
}

// The control keeps a pointer to its text: the screen's store holds it.
void InvKeepText(C_menu_screen& screen, std::map<int32_t, std::string>& store, int32_t id,
                 const char* text) {
  // A map never moves its strings when other ids are added, so pointers handed to other controls
  // stay valid. Assigning new text may move this string's own buffer, which is why the control is
  // given the pointer again after each change.
  std::string& kept = store[id];
  kept = text;
  screen.SetControlText(id, kept.c_str());
}

void InvShowSlot(C_menu_screen& screen, std::map<int32_t, std::string>& store, int32_t id,
                 const S_inventory_item& slot) {
  // An id missing from the item table is shown as an empty slot, and this is settled before its
  // flags or name are looked up.
  if (slot.item == kItemNone || !IsItemInTable(slot.item)) {
    InvKeepText(screen, store, id, g_text_db.GetText(kEmptySlotText));
    screen.EnableControl(id, false);
    return;
  }
  const uint32_t flags = GetItemFlags(slot.item);
  char text[256];
  // Only firearms without kSingleWeapon show their rounds: ammo 7 and spare 21 give "name (7/21)".
  // Longer text is cut to fit the buffer.
  if ((flags & item_flag::kFirearm) && !(flags & item_flag::kSingleWeapon))
    std::snprintf(text, sizeof text, "%s (%d/%d)", InvItemName(slot.item),
                  static_cast<int>(slot.ammo), static_cast<int>(slot.spare));
  else
    std::snprintf(text, sizeof text, "%s", InvItemName(slot.item));
  InvKeepText(screen, store, id, text);
  screen.EnableControl(id, true);
}

void ShopShowSlot(C_menu_screen& screen, std::map<int32_t, std::string>& store, int32_t id,
                  const S_inventory_item& slot) {
  char text[256];
  if (slot.item == kItemNone) {
    std::snprintf(text, sizeof text, " %s", g_text_db.GetText(kEmptySlotText));
    InvKeepText(screen, store, id, text);
    screen.EnableControl(id, false);
    return;
  }
  // Unlike InvShowSlot, this prints the counts for any item without kSingleWeapon, firearm or not,
  // and it starts every label with a space.
  if (GetItemFlags(slot.item) & item_flag::kSingleWeapon)
    std::snprintf(text, sizeof text, " %s", InvItemName(slot.item));
  else
    std::snprintf(text, sizeof text, " %s (%d/%d)", InvItemName(slot.item),
                  static_cast<int>(slot.ammo), static_cast<int>(slot.spare));
  InvKeepText(screen, store, id, text);
  screen.EnableControl(id, true);
}

// With no game or no mission running the answer is false, so a lone pickup entry is then taken at
// once.
bool MissionBlocksAutoPickup() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission && (mission->flags & kMissionNoAutoPickup);
}

}  // namespace

// ---- inventory ----

const char* C_inventory_screen::GetName() {
  return inventory && inventory->in_car ? "inventorycar" : "inventory";
}

int32_t C_inventory_screen::OnOpen() {
  flags |= kScreenEscapeAction;
  if (!inventory) return 0;
  InvShowSlot(*this, texts, kInvButtonHand, inventory->hand);
  for (uint32_t i = 0; i < kBeltSlots; ++i)
    InvShowSlot(*this, texts, kInvButtonBelt + static_cast<int32_t>(i), inventory->belt[i]);
  InvShowSlot(*this, texts, kInvButtonCoat, inventory->coat);
  InvShowSlot(*this, texts, kInvButtonSpare, inventory->spare_slot);
  // The inventory's own count is capped by the array size, so the loop below can't read past
  // pockets.
  const uint32_t pockets = std::min(inventory->pocket_count, kPocketSlots);
  // The first pocket button belongs to the layout and exists even without pockets; it is disabled
  // because no slot stands behind it.
  if (pockets == 0) EnableControl(kInvButtonPocket, false);
  for (uint32_t k = 0; k < pockets; ++k) {
    const int32_t id = kInvButtonPocket + static_cast<int32_t>(k);
    // Each button is cloned from the one before it, 513 from 512 and 514 from 513, so the loop
    // must run upwards without gaps.
    if (k > 0) CloneControl(id - 1, id, 0, 0, 0, 0);
    const S_inventory_item& slot = inventory->pockets[k];
    InvShowSlot(*this, texts, id, slot);
    // Items flagged kPocketItem are listed but can't be chosen. This has to follow InvShowSlot,
    // which enables the button of any item it knows.
    if (GetItemFlags(slot.item) & item_flag::kPocketItem) EnableControl(id, false);
  }
  SetFocusFrom(1);
  return 0;
}

int32_t C_inventory_screen::OnCommand(int32_t command) {
  int32_t kind = 0;
  uint32_t index = 0;
  // A command that belongs to no slot leaves the screen open; any slot button acts once and closes
  // the menu.
  if (!inventory || !InvButtonSlot(command, kind, index)) return 0;
  inventory->SelectSlot(index, kind, dropped);
  CloseAll(-1, -1);
  return 0;
}

// The inventory must not be null here; OnKey checks it before calling. An empty slot, or a focus
// that is on no slot button, changes nothing and keeps the screen open.
void C_inventory_screen::DropFocused() {
  int32_t kind = 0;
  uint32_t index = 0;
  if (!focus || !InvButtonSlot(focus->id, kind, index)) return;
  // The first slot that holds the focused item leaves (with two copies of an
  // item, the first one). The spare slot, which that search never reaches,
  // drops its own item.
  S_inventory_item* slot = nullptr;
  switch (kind) {
    case kSlotHand: slot = &inventory->hand; break;
    case kSlotBelt: slot = &inventory->belt[index]; break;
    case kSlotCoat: slot = &inventory->coat; break;
    case kSlotSpare: slot = &inventory->spare_slot; break;
    default:
      // InvButtonSlot accepts more pocket ids than there may be pockets, so the index is tested
      // against both the count and the array size.
      slot = index < inventory->pocket_count && index < kPocketSlots ? &inventory->pockets[index]
                                                                     : nullptr;
  }
  if (!slot || slot->item == kItemNone) return;
  if (kind == kSlotSpare) {
    // The list receives its copy before the slot is blanked; the other order would store an empty
    // item.
    if (dropped) dropped->push_back(*slot);
    *slot = {};
  } else {
    inventory->RemoveItem(*slot, dropped);
  }
  CloseAll(-1, -1);
}

int32_t C_inventory_screen::OnKey(int32_t key, uint32_t) {
  if (key == kInvKeyEscape || key == kInvKeyI) {
    CloseAll(-1, -1);
  } else if (key == kInvKeyA || key == kInvKeyS) {
    // The range also covers ids between the slot groups, such as 257. OnCommand filters those out
    // through InvButtonSlot.
    if (focus && focus->id >= kInvButtonHand && focus->id <= kInvButtonPocketLast)
      OnCommand(focus->id);
  } else if (key == kInvKeyBackspace || key == kInvKeyX) {
    if (inventory) DropFocused();
  }
  return 0;
}

int32_t C_inventory_screen::OnChildClosed(C_menu_screen*, int32_t, int32_t result) {
  // The result is narrowed to the 16-bit item field below, so larger values are refused, as are
  // negative results and those below 2.
  if (result < 2 || result > 0xFFFF || !inventory) return 0;
  const C_def_record row = GetItemRecord(static_cast<uint32_t>(result));
  S_inventory_item slot;
  slot.item = static_cast<uint16_t>(result);
  slot.ammo = row.U32(item_field::kCapacity);
  const uint32_t most = row.U32(item_field::kAmmo2);
  // kAmmo2 counts the loaded rounds too: with a capacity of 8 and kAmmo2 of 40 the spare is 32.
  // The comparison keeps the unsigned subtraction from wrapping when kAmmo2 is the smaller.
  slot.spare = most > slot.ammo ? most - slot.ammo : 0;
  inventory->AddItem(slot, false);
  CloseAll(-1, -1);
  return 0;
}

// ---- item pickup ----

int32_t C_item_pickup_screen::OnOpen() {
  // Entries point straight into the ground list and the bodies' slots, so neither may be resized
  // while the screen is open. Ground items come first, then each body in turn, and this order
  // defines the entry index that the answers report.
  shown.clear();
  if (ground)
    for (S_inventory_item& item : *ground) shown.push_back({&item, nullptr});
  std::vector<S_inventory_item*> slots;
  for (C_inventory* body : bodies) {
    if (!body) continue;
    // The same vector serves every body, so the loop relies on ListSlots to replace its contents
    // rather than append to them.
    body->ListSlots(slots);
    for (S_inventory_item* s : slots) shown.push_back({s, body});
  }
  // Entries past the limit are cut from the end, so slots of the later bodies go first.
  if (shown.size() > static_cast<size_t>(kPickupMaxEntries)) shown.resize(kPickupMaxEntries);
  // A lone entry needs no question unless the mission forbids it. A kItemSpecial entry is never
  // taken here; the caller gets kPickupChosen + 0 and handles it.
  if (shown.size() == 1 && !MissionBlocksAutoPickup()) {
    if (shown[0].slot->item == kItemSpecial) {
      CloseAll(-1, kPickupChosen);
      return 0;
    }
    Take(0);
    CloseAll(-1, kPickupTaken);
    return 0;
  }
  if (shown.empty()) {
    EnableControl(kPickupFirstEntry, false);
    CloseAll(-1, kPickupNothing);
    return 0;
  }
  char text[256];
  for (size_t k = 0; k < shown.size(); ++k) {
    const S_inventory_item& item = *shown[k].slot;
    // For kItemSpecial the ammo field holds the text id of its name, not rounds.
    const char* name =
        item.item == kItemSpecial ? g_text_db.GetText(item.ammo) : InvItemName(item.item);
    const int32_t id = kPickupFirstEntry + static_cast<int32_t>(k);
    if (k > 0) CloneControl(id - 1, id, 0, 0, 0, 0);
    // Entries 0 to 8 are labelled 1 to 9, matching the digits OnKey accepts. Later ones get no
    // number and can be chosen only through their button.
    if (k <= 8)
      std::snprintf(text, sizeof text, "%d. %s", static_cast<int>((k + 1) % 10), name);
    else
      std::snprintf(text, sizeof text, "  %s", name);
    InvKeepText(*this, texts, id, text);
  }
  // The cancel button is cloned from the last entry, so it must be made after the loop, and the
  // early return for an empty list guarantees that there is one.
  CloneControl(kPickupFirstEntry + static_cast<int32_t>(shown.size()) - 1, kPickupCancel, 0, 0, 0,
               0);
  std::snprintf(text, sizeof text, "0. %s", g_text_db.GetText(kPickupCancelText));
  InvKeepText(*this, texts, kPickupCancel, text);
  CenterControl(1);
  return 0;
}

// The hand receives a working copy while the source slot stays intact, because the message and the
// taken list still need the original. If TakeIntoHand reports that not everything went in, the
// copy goes to the dropped list.
void C_item_pickup_screen::Take(size_t k) {
  if (!inventory || k >= shown.size()) return;
  const S_pickup_entry entry = shown[k];
  S_inventory_item item = *entry.slot;
  const bool all_in = inventory->TakeIntoHand(item, dropped);
  g_hud.ShowText(kItemTakenText + entry.slot->item, 0xffffff);
  if (!entry.owner) {
    // A ground item is not erased from the ground list here; it is only reported in taken, as it
    // was before the pickup.
    if (taken) taken->push_back(*entry.slot);
    if (!all_in && dropped) dropped->push_back(item);
    return;
  }
  // What did not fit of a body's item falls to the ground rather than vanish.
  if (!all_in && dropped) dropped->push_back(item);
  // Cleared last, since entry.slot points at this very slot and is read above.
  entry.owner->ClearSlotAt(entry.slot);
}

int32_t C_item_pickup_screen::OnCommand(int32_t command) {
  if (command == kPickupCancel) {
    CloseAll(-1, kPickupNothing);
    return 0;
  }
  const int32_t k = command - kPickupFirstEntry;
  if (k < 0 || static_cast<size_t>(k) >= shown.size()) return 0;
  if (shown[static_cast<size_t>(k)].slot->item == kItemSpecial) {
    // The code carries the entry index: button 258 is entry 2 and ends the loop with 169 + 2 =
    // 171.
    CloseAll(-1, kPickupChosen + k);
    return 0;
  }
  Take(static_cast<size_t>(k));
  CloseAll(-1, kPickupTaken);
  return 0;
}

int32_t C_item_pickup_screen::OnKey(int32_t key, uint32_t) {
  if (key == 1 || key == 11) {
    CloseAll(-1, kPickupNothing);
  } else if (key >= 2 && key <= 10) {
    // Key 2 stands for entry 0 and key 10 for entry 8, giving codes 169 to 177. Unlike a button
    // press, a digit only reports the choice and never calls Take.
    const int32_t k = key - 2;
    if (static_cast<size_t>(k) < shown.size() && FindControl(kPickupFirstEntry + k))
      CloseAll(-1, kPickupChosen + k);
  }
  return 0;
}

const char* C_item_pickup_screen::AnswerName(int32_t code) const {
  if (code == kPickupNothing) return "nothing";
  if (code == kPickupTaken) return "taken";
  return nullptr;
}

// ---- gun shop ----

int32_t C_gun_shop_screen::OnOpen() {
  offers.clear();
  // The position in offers is the button's offset, so OnCommand can go from button to item id. The
  // cap of 100 keeps the last offer at 1099, below the close button's 1100.
  for (uint32_t id = 2; id < g_item_table.Count() && offers.size() < kShopMaxOffers; ++id)
    if (!(GetItemFlags(id) & item_flag::kNotSold)) offers.push_back(id);
  if (offers.empty()) EnableControl(kShopFirstOffer, false);
  for (size_t k = 0; k < offers.size(); ++k) {
    const int32_t id = kShopFirstOffer + static_cast<int32_t>(k);
    if (k > 0) CloneControl(id - 1, id, 0, 0, 0, 0);
    SetControlText(id, InvItemName(offers[k]));
  }
  RefreshSlots();
  return 0;
}

void C_gun_shop_screen::RefreshSlots() {
  if (!inventory) return;
  ShopShowSlot(*this, texts, kInvButtonHand, inventory->hand);
  for (uint32_t i = 0; i < kBeltSlots; ++i)
    ShopShowSlot(*this, texts, kInvButtonBelt + static_cast<int32_t>(i), inventory->belt[i]);
  ShopShowSlot(*this, texts, kInvButtonCoat, inventory->coat);
  // All pocket buttons are first reset to empty and disabled, then the filled ones are written
  // over. Without the reset, a pocket that has just been cleared would keep its old label.
  for (uint32_t i = 0; i < kPocketSlots; ++i) {
    InvKeepText(*this, texts, kInvButtonPocket + static_cast<int32_t>(i),
                g_text_db.GetText(kEmptySlotText));
    EnableControl(kInvButtonPocket + static_cast<int32_t>(i), false);
  }
  for (uint32_t i = 0; i < inventory->pocket_count && i < kPocketSlots; ++i) {
    const int32_t id = kInvButtonPocket + static_cast<int32_t>(i);
    InvKeepText(*this, texts, id, InvItemName(inventory->pockets[i].item));
    EnableControl(id, true);
  }
}

// The caller must make sure that k is within offers and the inventory isn't null, as OnCommand
// does.
void C_gun_shop_screen::Give(uint32_t k) {
  const uint32_t id = offers[k];
  const C_def_record row = GetItemRecord(id);
  S_inventory_item slot;
  slot.item = static_cast<uint16_t>(id);
  slot.ammo = row.U32(item_field::kCapacity);
  slot.spare = row.U32(item_field::kAmmo2);
  if (inventory->AddItem(slot, false)) return;
  // AddItem refused the item. If the player already has one, the message says that its ammunition
  // is full; otherwise there is no room for it.
  if (inventory->HasItem(slot.item, false))
    PushScreen(new C_message_box_screen(MessageBoxKind::kSimple, "",
                                        g_text_db.FindText(kShopAmmoFullText)),
               1);
  else
    PushScreen(
        new C_message_box_screen(MessageBoxKind::kSimple, kShopNoRoomText, kShopNoRoomSecondText),
        1);
}

int32_t C_gun_shop_screen::OnCommand(int32_t command) {
  if (command == kShopClose) {
    CloseAll(-1, -1);
    return 0;
  }
  if (!inventory) return 0;
  const int32_t k = command - kShopFirstOffer;
  if (k >= 0 && static_cast<size_t>(k) < offers.size()) {
    Give(static_cast<uint32_t>(k));
  } else if (command == kInvButtonHand) {
    // Clicking a filled slot in the shop clears it. This screen has no dropped list, so the item
    // is not handed back to the caller.
    inventory->ClearSlot(0, kSlotHand);
  } else if (command >= kInvButtonBelt && command < kInvButtonCoat) {
    inventory->ClearSlot(static_cast<uint32_t>(command - kInvButtonBelt), kSlotBelt);
  } else if (command == kInvButtonCoat) {
    inventory->ClearSlot(0, kSlotCoat);
  } else if (command >= kInvButtonPocket && command <= kShopPocketLast) {
    inventory->ClearSlot(static_cast<uint32_t>(command - kInvButtonPocket), kSlotPocket);
  }
  // Giving and clearing both change the slots, so the labels are rebuilt after any command that
  // gets this far.
  RefreshSlots();
  return 0;
}
