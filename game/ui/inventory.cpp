// Least form until the inventory is built: the slots hold what they are given
// in the hand and the pockets; the save record is written as zeros.
#include "game/ui/inventory.h"

#include "game/framework/item_tables.h"
#include "platform/bytes.h"

void C_inventory::Clear() {
  selection.clear();
  selected = kNoWeaponSelected;
  hand = {};
  for (auto& s : belt) s = {};
  coat = {};
  for (auto& s : pockets) s = {};
  spare_slot = {};
}

bool C_inventory::ActivateWeapon(uint16_t, std::vector<S_inventory_item>*) { return false; }
bool C_inventory::AddItem(const S_inventory_item&, uint32_t) { return false; }
bool C_inventory::CanAddItem(uint16_t, uint32_t) const { return false; }
bool C_inventory::FindWeapon(bool, uint32_t) const { return false; }

int32_t C_inventory::GetHandAmmo(int32_t* out_spare) const {
  if (out_spare) *out_spare = hand.item ? static_cast<int32_t>(hand.spare) : 0;
  return hand.item ? static_cast<int32_t>(hand.ammo) : 0;
}

uint16_t C_inventory::GetRightHandItem(S_inventory_item** out_slot) {
  if (out_slot) *out_slot = &hand;
  return hand.item;
}

bool C_inventory::HasItem(uint16_t item, bool hand_only) const {
  if (item == 0) return false;
  if (hand.item == item) return true;
  if (hand_only) return false;
  for (const auto& s : belt)
    if (s.item == item) return true;
  if (coat.item == item) return true;
  for (const auto& s : pockets)
    if (s.item == item) return true;
  return false;
}

bool C_inventory::Load(ByteReader& in) { return in.Skip(kInventorySaveSize); }
int32_t C_inventory::RemoveItem(const S_inventory_item&, std::vector<S_inventory_item>*) {
  return 0;
}
bool C_inventory::Save(ByteWriter& out) const {
  out.Zeros(kInventorySaveSize);
  return true;
}
void C_inventory::SetEightSlots(bool on, std::vector<S_inventory_item>*) { mode = on ? 1 : 0; }
void C_inventory::SetInCar(bool, std::vector<S_inventory_item>*) {}

const uint8_t* GetItemDefinition(const S_inventory_item& slot) {
  if (slot.item == 0) return nullptr;
  return GetItemRecord(slot.item).Data();
}
