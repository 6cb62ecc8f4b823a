/*
 * Holds the four definition tables, empty until parsed, and the lookups over them. Bad numbers are
 * treated differently: an item falls back to record 0, while materials and voices give an empty
 * view whose fields read as 0.
 */
#include "game/framework/item_tables.h"

const char kItemTableFile[] = "tables\\predmety.def";
const char kMaterialTableFile[] = "tables\\materials.def";
const char kParticleTableFile[] = "tables\\particles.def";
const char kVoiceTableFile[] = "tables\\voices.def";

C_def_table g_item_table(kItemRecordSize);
C_def_table g_material_table(kMaterialRecordSize);
C_def_table g_particle_table(kParticleRecordSize);
C_def_table g_voice_table(kVoiceRecordSize);

void FreeItemTables() {
  g_item_table.Free();
  g_material_table.Free();
  g_particle_table.Free();
  g_voice_table.Free();
}

C_def_record GetItemRecord(uint32_t id) { return g_item_table.RecordOrFirst(id); }

std::vector<S_item_action> GetItemActions(const C_def_record& item) {
  std::vector<S_item_action> actions;
  // An empty view must stop here: its fields read as 0, which is not the end kind, so the loop
  // would add six blank actions.
  if (!item.Valid()) return actions;
  for (uint32_t k = 0; k < item_field::kMaxActions; ++k) {
    const uint32_t at = item_field::kActionList + k * item_field::kActionEntrySize;
    const uint32_t kind = item.U32(at);
    if (kind == item_field::kActionListEnd) break;
    actions.push_back({kind, item.U32(at + 4)});
  }
  return actions;
}

C_def_record GetMaterialRecord(int32_t material) {
  if (material < 0) return {};
  return g_material_table.Record(static_cast<uint32_t>(material));
}

C_def_record GetVoiceRecord(uint32_t n) {
  // Number 2 is record 0; smaller numbers would wrap in the subtraction.
  if (n < 2) return {};
  return g_voice_table.Record(n - 2);
}

uint32_t GetVoiceSound(uint32_t line, uint32_t voice) {
  // The last voice is 39, at offset 4 + 39 * 4 = 160, the final word of the 164-byte record.
  if (voice >= kVoiceColumns - 1) return 0;
  return GetVoiceRecord(line).U32(voice_field::kSounds + voice * 4);
}

bool TestBitInSets(const S_bit_sets& sets, uint32_t n, int select) {
  uint32_t bit = n & 0xffff;
  if (bit >= 128) return false;
  uint32_t set;
  if (select == 0) {
    set = 0;
  } else if ((n & 0xffffff) < 0x10000) {
    set = 1;
  } else {
    uint32_t high = (n >> 16) & 0xff;
    if (high == 1) {
      set = 2;
    } else if (high == 2) {
      set = 3;
    } else {
      return false;
    }
  }
  // For n = 0x10025 with select nonzero, the set is 2 and the bit 37, so this tests bit 5 of word
  // 2 * 4 + 1 = 9.
  return (sets[set * 4 + bit / 32] >> (bit % 32)) & 1u;
}
