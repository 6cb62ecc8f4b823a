// The inventory's 196-byte block in save games: eight-slot word (bit 0x80 in
// a car), hand, spare slot, belt, coat, the occupied pockets then zeros.
#include "game/ui/inventory.h"

#include "platform/bytes.h"

namespace {

constexpr uint32_t kInventoryInCarBit = 0x80;

void WriteInventorySlot(ByteWriter& out, const S_inventory_item& s) {
  out.U16(s.item);
  out.U16(s.clip_removed);
  out.U32(s.ammo);
  out.U32(s.spare);
  out.U32(s.extra);
}

S_inventory_item ReadInventorySlot(ByteReader& in) {
  S_inventory_item s;
  s.item = in.U16();
  s.clip_removed = in.U16();
  s.ammo = in.U32();
  s.spare = in.U32();
  s.extra = in.U32();
  return s;
}

}  // namespace

bool C_inventory::Save(ByteWriter& out) const {
  out.U32((eight_slots & 0x7f) | (in_car ? kInventoryInCarBit : 0));
  WriteInventorySlot(out, hand);
  WriteInventorySlot(out, spare_slot);
  for (const auto& b : belt) WriteInventorySlot(out, b);
  WriteInventorySlot(out, coat);
  uint32_t written = 0;
  for (uint32_t i = 0; i < pocket_count && i < kPocketSlots; ++i, ++written)
    WriteInventorySlot(out, pockets[i]);
  out.Zeros((kPocketSlots - written) * 16);
  return true;
}

bool C_inventory::Load(ByteReader& in) {
  if (!in.Has(kInventorySaveSize)) {
    in.Fail();
    return false;
  }
  C_inventory loaded;
  const uint32_t word = in.U32();
  loaded.eight_slots = word & 0x7f;
  loaded.in_car = (word & kInventoryInCarBit) ? 1 : 0;
  loaded.hand = ReadInventorySlot(in);
  loaded.spare_slot = ReadInventorySlot(in);
  for (auto& b : loaded.belt) b = ReadInventorySlot(in);
  loaded.coat = ReadInventorySlot(in);
  // A gap in the stored pockets is closed, so the pockets stay packed and
  // pocket_count names exactly the occupied ones.
  for (uint32_t i = 0; i < kPocketSlots; ++i) {
    const S_inventory_item s = ReadInventorySlot(in);
    if (s.item != kItemNone) loaded.pockets[loaded.pocket_count++] = s;
  }
  if (!in.Ok()) return false;
  loaded.Repack();
  loaded.show_messages = show_messages;
  *this = loaded;
  return true;
}
