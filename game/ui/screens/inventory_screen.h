// The inventory screens: "inventory" (or "inventorycar" while the owner sits
// in a car) to take an item into the hand or drop it, "itempickup" to choose
// what to take from the ground and from bodies nearby, and "gunshop" where a
// script gives the player any item of the item table. The caller owns the
// lists, puts the dropped items into the world afterwards and rebuilds the
// hand weapon.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/inventory.h"
#include "game/ui/menu_screen.h"

// Slot buttons of the inventory and gun-shop screens.
enum : int32_t {
  kInvButtonHand = 256,
  kInvButtonBelt = 258,  // .. 262
  kInvButtonCoat = 263,
  kInvButtonSpare = 264,
  kInvButtonPocket = 512,  // and following
  kInvButtonPocketLast = 766,
};

// Loop codes of the pickup screen.
inline constexpr int32_t kPickupNothing = 167;
inline constexpr int32_t kPickupTaken = 168;
inline constexpr int32_t kPickupChosen = 169;  // + entry index
inline constexpr int32_t kPickupMaxEntries = 63;
// Control ids of the pickup screen.
inline constexpr int32_t kPickupFirstEntry = 256;
inline constexpr int32_t kPickupCancel = 1001;
inline constexpr uint32_t kPickupCancelText = 158;
// While set in the mission's flag word, a single entry is not taken at once.
inline constexpr uint32_t kMissionNoAutoPickup = 0x4;

// Gun shop.
inline constexpr int32_t kShopFirstOffer = 1000;
inline constexpr int32_t kShopClose = 1100;
// The offer buttons may not reach the close button's id.
inline constexpr uint32_t kShopMaxOffers = kShopClose - kShopFirstOffer;
inline constexpr int32_t kShopPocketLast = 599;
inline constexpr uint32_t kShopNoRoomText = 1320;
inline constexpr uint32_t kShopNoRoomSecondText = 1321;
inline constexpr uint32_t kShopAmmoFullText = 1323;

class C_inventory_screen : public C_menu_screen {
public:
  C_inventory_screen(C_inventory* inv, S_drop_list* drop) : inventory(inv), dropped(drop) {}
  const char* GetName() override;
  int32_t OnOpen() override;
  // Escape and I close; A and S choose the focused slot; Backspace and X drop it.
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  int32_t OnCommand(int32_t command) override;
  // A child's result of 2 or more is an item id that the inventory gets whole.
  int32_t OnChildClosed(C_menu_screen* child, int32_t value, int32_t result) override;

  C_inventory* inventory;
  S_drop_list* dropped;
  std::map<int32_t, std::string> texts;  // the buttons keep pointers into these

private:
  void DropFocused();
};

// One entry of the pickup list: a ground item (owner null) or a body's slot.
struct S_pickup_entry {
  S_inventory_item* slot = nullptr;
  C_inventory* owner = nullptr;
};

class C_item_pickup_screen : public C_menu_screen {
public:
  C_item_pickup_screen(C_inventory* player, std::vector<C_inventory*> bodies_nearby,
                       S_drop_list* ground_items, S_drop_list* drop, S_drop_list* taken_items)
      : inventory(player),
        bodies(std::move(bodies_nearby)),
        ground(ground_items),
        dropped(drop),
        taken(taken_items) {}
  const char* GetName() override { return "itempickup"; }
  int32_t OnOpen() override;
  // Digits 1..9 choose an entry without taking it; Escape and 0 cancel.
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  int32_t OnCommand(int32_t command) override;
  const char* AnswerName(int32_t code) const override;

  C_inventory* inventory;
  std::vector<C_inventory*> bodies;
  S_drop_list* ground;
  S_drop_list* dropped;
  S_drop_list* taken;
  std::vector<S_pickup_entry> shown;
  std::map<int32_t, std::string> texts;

private:
  void Take(size_t k);
};

class C_gun_shop_screen : public C_menu_screen {
public:
  explicit C_gun_shop_screen(C_inventory* inv) : inventory(inv) {}
  const char* GetName() override { return "gunshop"; }
  int32_t OnOpen() override;
  int32_t OnCommand(int32_t command) override;

  C_inventory* inventory;
  std::vector<uint32_t> offers;
  std::map<int32_t, std::string> texts;

private:
  void Give(uint32_t k);
  void RefreshSlots();
};
