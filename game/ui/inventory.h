// A character's inventory (a value type embedded in every human).
#pragma once

#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;

// One 16-byte slot record; zeroed by its constructor.
struct S_inventory_item {
  uint16_t item = 0;  // row of the item table; 0 = empty
  uint32_t ammo = 0;
  uint32_t spare = 0;
  uint32_t extra = 0;
};

inline constexpr uint32_t kNoWeaponSelected = 0xFFFFFF;
inline constexpr int32_t kInventorySaveSize = 196;

class C_inventory {
public:
  C_inventory() { Clear(); }

  bool ActivateWeapon(uint16_t item, std::vector<S_inventory_item>* dropped);
  bool AddItem(const S_inventory_item& item, uint32_t flags);
  bool CanAddItem(uint16_t item, uint32_t flag) const;
  // Empties every slot and the selection list; selected id 0xFFFFFF.
  void Clear();
  bool FindWeapon(bool hand_only, uint32_t flag_mask) const;
  int32_t GetHandAmmo(int32_t* out_spare) const;
  uint16_t GetRightHandItem(S_inventory_item** out_slot);
  int32_t GetSaveSize() const { return kInventorySaveSize; }
  bool HasItem(uint16_t item, bool hand_only) const;
  bool Load(ByteReader& in);
  int32_t RemoveItem(const S_inventory_item& item, std::vector<S_inventory_item>* removed);
  bool Save(ByteWriter& out) const;
  void SetEightSlots(bool on, std::vector<S_inventory_item>* dropped);
  void SetInCar(bool in_car, std::vector<S_inventory_item>* dropped);

  uint8_t mode = 0;
  uint32_t flags = 0;
  uint32_t pocket_count = 0;
  std::vector<uint32_t> selection;
  uint32_t selected = kNoWeaponSelected;
  S_inventory_item hand;
  S_inventory_item belt[5];
  S_inventory_item coat;
  S_inventory_item pockets[4];
  S_inventory_item spare_slot;
  uint8_t closing = 0;
};

// The item table record of a slot's item id: record 0 out of range, a record
// of zeros while the table is empty, null for an empty slot.
const uint8_t* GetItemDefinition(const S_inventory_item& slot);
