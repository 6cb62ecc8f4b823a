// A small item table covering every flag bit the inventory reads.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/framework/item_tables.h"
#include "game/framework/table_writer.h"
#include "game/ui/inventory.h"
#include "tests/support/global_state_fixture.h"

namespace inv_items {
enum : uint16_t {
  kSpecial = 1,
  kPistol = 2,   // merging firearm, 8 + 40
  kKnife = 3,    // single weapon
  kRifle = 4,    // coat weapon, needs the eight-slot mode
  kShotgun = 5,  // coat weapon fitting without the mode
  kFlare = 6,    // magazine lost on reload, 8 + 24
  kKey = 7,      // pocket item
  kBottle = 8,   // plain item
  kCrate = 9,    // coat non-weapon
  kSmg = 10,
  kRevolver = 11,
  kUzi = 12,
  kSecret = 13,  // not sold
  kCount = 14,
};
}  // namespace inv_items

// Loads the table into g_item_table.
inline void BuildTestItemTable() {
  using namespace inv_items;
  struct Row {
    uint32_t flags, capacity, spare;
  };
  const Row rows[kCount] = {
      {0, 0, 0},                           // none
      {0, 0, 0},                           // special
      {0x20, 8, 40},                       // pistol
      {0x04 | 0x2000, 0, 0},               // knife
      {0x20 | 0x200000, 5, 20},            // rifle
      {0x20 | 0x200000 | 0x40000, 6, 30},  // shotgun
      {0x20 | 0x2000000, 8, 24},           // flare
      {0x100, 0, 0},                       // key
      {0, 0, 0},                           // bottle
      {0x200000, 0, 0},                    // crate
      {0x20, 30, 90},                      // smg
      {0x20, 6, 36},                       // revolver
      {0x20, 20, 60},                      // uzi
      {0x04 | 0x800000, 0, 0},             // secret
  };
  std::vector<C_record_builder> records;
  for (const Row& r : rows) {
    C_record_builder b(kItemRecordSize);
    b.U32(item_field::kFlags, r.flags)
        .U32(item_field::kCapacity, r.capacity)
        .U32(item_field::kAmmo2, r.spare);
    records.push_back(b);
  }
  g_item_table.Parse(JoinRecords(records));
}

class InventoryTest : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    fixtures::GlobalStateTest::SetUp();
    BuildTestItemTable();
  }

  static S_inventory_item Slot(uint16_t item, uint32_t ammo = 0, uint32_t spare = 0) {
    S_inventory_item s;
    s.item = item;
    s.ammo = ammo;
    s.spare = spare;
    return s;
  }
  static S_inventory_item Full(uint16_t item) {
    const C_def_record r = GetItemRecord(item);
    return Slot(item, r.U32(item_field::kCapacity), r.U32(item_field::kAmmo2));
  }
  bool Add(uint16_t item, uint32_t ammo = 0, uint32_t spare = 0, bool no_merge = false) {
    S_inventory_item s = Slot(item, ammo, spare);
    return inv.AddItem(s, no_merge);
  }

  C_inventory inv;
  S_drop_list dropped;
};
