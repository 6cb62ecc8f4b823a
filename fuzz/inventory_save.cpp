// The inventory's save block as a human's blob and the mission's inventory
// stack read it; the loaded slots then go through the rules that index the
// item table with their ids, and the block is written back.
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/ui/inventory.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_inventory inv;
  ByteReader in(data, size);
  if (!inv.Load(in)) return 0;
  S_drop_list dropped;
  inv.NextWeapon(&dropped);
  inv.Reload();
  inv.SelectSlot(0, kSlotPocket, &dropped);
  inv.SetInCar(inv.in_car == 0, &dropped);
  inv.SetEightSlots(false, &dropped);
  ByteWriter out;
  inv.Save(out);
  if (out.Size() != static_cast<size_t>(kInventorySaveSize)) __builtin_trap();
  return 0;
}
