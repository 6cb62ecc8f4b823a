// The framework's definition tables (items, materials, particle emitters,
// voices), loaded through the archives as the game loads them; the input is
// every table's file, and the lookups read the records back.
#include "game/framework/item_tables.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  std::vector<uint8_t> bytes(data, data + size);
  fuzz::MountFiles({{kItemTableFile, bytes},
                    {kMaterialTableFile, bytes},
                    {kParticleTableFile, bytes},
                    {kVoiceTableFile, bytes}});
  if (LoadItemTables()) {
    for (uint32_t id = 0; id < 64; ++id) {
      (void)GetItemRecord(id);
      (void)GetMaterialRecord(static_cast<int32_t>(id) - 1);
      (void)GetVoiceRecord(id);
      (void)GetVoiceSound(id, id & 7);
    }
  }
  FreeItemTables();
  return 0;
}
