// A character's inventory (a value type embedded in every human): the hand,
// five belt slots, the coat slot, four pockets and the slot that keeps the
// hand item while the owner sits in a car. It decides where an item goes,
// merges ammunition and swaps slots; items that must leave go into a drop list
// that the caller owns and puts into the world.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/def_table.h"

class ByteReader;
class ByteWriter;

// One 16-byte slot record; zeroed by its constructor.
struct S_inventory_item {
  uint16_t item = 0;  // row of the item table; 0 = empty
  uint32_t ammo = 0;  // magazine rounds, or a use code for item 1
  uint32_t spare = 0;
  uint32_t extra = 0;  // carried along, not interpreted here
  // The weapon's magazine was dropped during the reload now running (cleared
  // when the weapon's action list ends); the slot's second word on file.
  uint16_t clip_removed = 0;
};

// Item flag bits the inventory reads (item table flag word).
namespace item_flag {
constexpr uint32_t kWeapon = 0x04 | 0x20;
constexpr uint32_t kFirearm = 0x20;  // has a magazine; shown with its rounds
constexpr uint32_t kPocketItem = 0x100;
constexpr uint32_t kSingleWeapon = 0x2000;  // never merges with another copy
constexpr uint32_t kCoatWithoutMode = 0x40000;
constexpr uint32_t kCoatItem = 0x200000;
constexpr uint32_t kNotSold = 0x800000;
constexpr uint32_t kMagazineLost = 0x2000000;
}  // namespace item_flag

// Item ids with a meaning of their own.
inline constexpr uint16_t kItemNone = 0;
inline constexpr uint16_t kItemSpecial = 1;  // its ammo field holds a use code

// Item texts.
inline constexpr uint32_t kItemNameText = 3500;   // + id
inline constexpr uint32_t kItemTakenText = 3400;  // + id; 3400 alone: nothing to take
inline constexpr uint32_t kEmptySlotText = 153;
inline constexpr uint32_t kAmmoFullText = 3438;
inline constexpr uint32_t kAmmoAddedText = 3439;
inline constexpr uint32_t kNoRoomText = 3440;

// Slot kinds of SelectSlot and ClearSlot.
enum : int32_t {
  kSlotHand = 0,
  kSlotBelt = 1,
  kSlotCoat = 2,
  kSlotPocket = 3,
  kSlotSpare = 4,
};

inline constexpr uint32_t kNoWeaponSelected = 0xFFFFFF;
inline constexpr int32_t kInventorySaveSize = 196;
inline constexpr uint32_t kBeltSlots = 5;
inline constexpr uint32_t kPocketSlots = 4;

using S_drop_list = std::vector<S_inventory_item>;

class C_inventory {
public:
  C_inventory() { Clear(); }

  // eight_slots 1, not in a car, every slot, the cycle and show_messages cleared.
  void Clear();

  uint16_t GetRightHandItem(S_inventory_item** out_slot = nullptr);
  // The hand item's table row (row 0 out of range).
  C_def_record GetItemDefinition() const;
  const C_def_table& GetItemTable() const;

  // Puts an item into the inventory; false when it does not fit. A merge that
  // leaves rounds over keeps them in `slot` and answers false.
  bool AddItem(S_inventory_item& slot, bool no_merge);
  bool CanAddItem(uint16_t item, bool hand_counts) const;
  // Belt, coat or pocket only: never the hand, never merging.
  bool StoreItem(const S_inventory_item& slot);
  // Moves the source's rounds into the target's spare rounds, up to the
  // target's maximum; false when rounds stay with the source.
  bool MergeAmmo(S_inventory_item& target, S_inventory_item& source);
  // Picking up: the item goes into the hand where the rules allow.
  bool TakeIntoHand(S_inventory_item& slot, S_drop_list* drop);
  bool SelectSlot(uint32_t index, int32_t kind, S_drop_list* drop);
  bool ActivateWeapon(uint16_t item, S_drop_list* drop);
  // True when the hand is empty afterwards.
  bool HolsterHandItem(S_drop_list* drop, bool keep, bool complain);
  bool RemoveItem(const S_inventory_item& slot, S_drop_list* drop);
  bool ClearSlot(uint32_t index, int32_t kind);
  bool ClearSlotAt(const S_inventory_item* slot);
  void ListSlots(std::vector<S_inventory_item*>& out);
  int32_t CollectItems(S_drop_list& out, uint32_t flag_mask) const;
  bool FindWeapon(bool hand_only, uint32_t flag_mask) const;
  bool HasItem(uint16_t item, bool hand_only) const;
  int32_t GetAmmo(uint16_t item, int32_t* out_spare) const;
  int32_t GetHandAmmo(int32_t* out_spare) const;
  bool UseRound();
  bool LoadOneRound();
  bool Reload();
  bool CanReload() const;
  void NextWeapon(S_drop_list* drop) { StepWeapon(true, drop); }
  void PrevWeapon(S_drop_list* drop) { StepWeapon(false, drop); }
  void SetEightSlots(bool on, S_drop_list* drop);
  void SetInCar(bool entering, S_drop_list* drop);

  int32_t GetSaveSize() const { return kInventorySaveSize; }
  bool Save(ByteWriter& out) const;
  // Reads the whole block first: a short block changes nothing.
  bool Load(ByteReader& in);

  uint32_t eight_slots = 1;
  uint32_t in_car = 0;
  uint32_t pocket_count = 0;
  std::vector<uint32_t> weapon_cycle;
  uint32_t cycle_current = kNoWeaponSelected;
  S_inventory_item hand;
  S_inventory_item belt[kBeltSlots];
  S_inventory_item coat;
  S_inventory_item pockets[kPocketSlots];
  S_inventory_item spare_slot;
  uint8_t show_messages = 0;

private:
  // Puts the hand item away (AddItem without merging, then the spare slot in a
  // car, then the drop list) and empties the hand.
  void PutAwayHand(S_drop_list* drop);
  // The old hand item to storage or the drop list; the hand is empty after.
  void StoreOrDropHand(S_drop_list* drop);
  void Repack();
  void StepWeapon(bool forward, S_drop_list* drop);
};

// The item table record of a slot's item id: record 0 out of range, a record
// of zeros while the table is empty, null for an empty slot.
const uint8_t* GetItemDefinition(const S_inventory_item& slot);
// The flag word of an item, 0 for an id outside the item table.
uint32_t GetItemFlags(uint32_t item);
// Whether the id names a row of the item table (0 does).
bool IsItemInTable(uint32_t item);
