/*
 * Builds small record tables in memory and checks what the item, material, particle and voice
 * lookups return for them. Records are laid out with a builder, joined into one block of bytes,
 * parsed into a table and read back through the lookup under test. The lookups differ in how they
 * treat a number outside the table: items fall back to record 0, materials give an invalid record,
 * and voices give sound 0. The tests that fill the global tables run under a fixture for global
 * state; the bit-set test at the end works on a local value.
 */
#include "game/framework/item_tables.h"

#include <gtest/gtest.h>

#include "game/framework/table_writer.h"
#include "game/ui/inventory.h"
#include "tests/support/global_state_fixture.h"

namespace {

class ItemTables : public fixtures::GlobalStateTest {};

}  // namespace

TEST_F(ItemTables, CountIgnoresRemainderAndRecordsReadTheirFields) {
  C_def_table materials(kMaterialRecordSize);
  // A material record is 368 bytes, so 1000 bytes hold 2 * 368 = 736 and leave 264, too few for a
  // third record.
  std::vector<uint8_t> bytes(1000, 0);
  C_record_builder m1(kMaterialRecordSize);
  m1.S32(material_field::kImpactEffect, -1).U32(material_field::kSurfaceValues + 36, 0xABCD);
  std::copy(m1.Bytes().begin(), m1.Bytes().end(), bytes.begin() + kMaterialRecordSize);
  materials.Parse(bytes);
  EXPECT_EQ(materials.Count(), 2u);  // the last 264 bytes are ignored
  EXPECT_EQ(materials.Record(1).S32(material_field::kImpactEffect), -1);
  EXPECT_EQ(materials.Record(1).U32(material_field::kSurfaceValues + 36), 0xABCDu);
  EXPECT_FALSE(materials.Record(2).Valid());
  EXPECT_EQ(materials.Record(2).U32(0), 0u);

  // Fields reaching past the record read as zero.
  C_def_record r = materials.Record(0);
  EXPECT_EQ(r.U32(kMaterialRecordSize - 2), 0u);
  // In 32 bits 0xFFFFFFFE + 4 wraps round to 2, so a bounds check that adds offset and width would
  // take this read for one inside the record.
  EXPECT_EQ(r.U32(0xFFFFFFFE), 0u);
  EXPECT_EQ(r.F32(kMaterialRecordSize), 0.0f);
  EXPECT_EQ(r.Text(kMaterialRecordSize, 32), "");
}

TEST_F(ItemTables, ItemLookupFallsBackToRecordZeroOrZeros) {
  // Empty table: a record of zeros, never nothing.
  C_def_record none = GetItemRecord(5);
  ASSERT_TRUE(none.Valid());
  EXPECT_EQ(none.Size(), kItemRecordSize);
  EXPECT_EQ(none.U32(item_field::kFlags), 0u);
  EXPECT_EQ(none.Text(item_field::kModelName, item_field::kModelNameWidth), "");
  S_inventory_item slot;
  slot.item = 5;
  // Both lookups hand out the same zero record at the same address, so a slot pointing into an
  // empty table still gets readable data.
  EXPECT_EQ(GetItemDefinition(slot), none.Data());

  C_record_builder fist(kItemRecordSize), pistol(kItemRecordSize);
  fist.Text(item_field::kModelName, item_field::kModelNameWidth, "none");
  pistol.U32(item_field::kFlags, item_field::kWeaponFlags)
      .Text(item_field::kModelName, item_field::kModelNameWidth, "pistol.y3d")
      .U32(item_field::kCapacity, 8)
      .U32(item_field::kActionList, 1)
      .U32(item_field::kActionList + 4, 2)
      .U32(item_field::kActionList + 8, item_field::kActionListEnd);
  g_item_table.Parse(JoinRecords({fist, pistol}));

  EXPECT_EQ(GetItemRecord(1).Text(item_field::kModelName, item_field::kModelNameWidth),
            "pistol.y3d");
  EXPECT_EQ(GetItemRecord(1).U32(item_field::kCapacity), 8u);
  EXPECT_EQ(GetItemRecord(1).U32(item_field::kActionList + 8), item_field::kActionListEnd);
  EXPECT_EQ(GetItemRecord(2).Text(item_field::kModelName, 48), "none");
  EXPECT_EQ(GetItemRecord(0xFFFFFFFF).Data(), g_item_table.Data());

  // A slot's item: its record, record 0 past the table, nothing when empty.
  slot.item = 1;
  EXPECT_EQ(GetItemDefinition(slot), GetItemRecord(1).Data());
  slot.item = 7;
  EXPECT_EQ(GetItemDefinition(slot), g_item_table.Data());
  // Item 0 in a slot means the slot is empty and gives null, although GetItemRecord(0) is a real
  // record and serves as the fallback for numbers past the table.
  slot.item = 0;
  EXPECT_EQ(GetItemDefinition(slot), nullptr);
}

TEST_F(ItemTables, AWeaponsActionListEndsAtKind3OrAfterSixEntries) {
  struct Case {
    uint32_t end_at;  // entry index of the kind-3 end; 6: no end in the record
    size_t actions;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{5, 5}, Case{6, 6}}) {
    C_record_builder gun(kItemRecordSize);
    for (uint32_t k = 0; k < item_field::kMaxActions; ++k) {
      const uint32_t at = item_field::kActionList + k * item_field::kActionEntrySize;
      // Each entry is a kind followed by a count. Entries after the end marker are filled with
      // kind 1 as well, so reading on past the end would return too many actions.
      gun.U32(at, k == c.end_at ? item_field::kActionListEnd : 1).U32(at + 4, k + 10);
    }
    g_item_table.Parse(JoinRecords({gun}));
    const std::vector<S_item_action> actions = GetItemActions(GetItemRecord(0));
    ASSERT_EQ(actions.size(), c.actions) << c.end_at;
    if (!actions.empty()) {
      // Entry k carries count k + 10. With the end at index 2, entries 0 and 1 remain and the last
      // count is 10 + 2 - 1 = 11.
      EXPECT_EQ(actions.back().count, 10 + c.actions - 1);
    }
  }
  EXPECT_TRUE(GetItemActions(C_def_record()).empty());
}

TEST_F(ItemTables, UnterminatedNamesStayWithinTheirField) {
  C_record_builder p(kParticleRecordSize);
  // Forty characters for a field of 32 leave no room for a terminator. The bytes set after it are
  // nonzero: a name read that ran on would pick them up, and the last four give the cut read at
  // the record's end two characters to count.
  std::string long_name(40, 'n');
  p.Text(particle_field::kName, particle_field::kNameWidth, long_name)
      .U32(particle_field::kParams, 0x01010101)
      .U32(kParticleRecordSize - 4, 0x41414141);
  g_particle_table.Parse(p.Bytes());
  EXPECT_EQ(g_particle_table.Record(0).Text(particle_field::kName, particle_field::kNameWidth),
            std::string(32, 'n'));
  // A width reaching past the record is cut at the record's end.
  EXPECT_EQ(g_particle_table.Record(0).Text(kParticleRecordSize - 2, 10).size(), 2u);
}

TEST_F(ItemTables, VoiceLookupsAndMaterialNumbers) {
  C_record_builder line2(kVoiceRecordSize), line3(kVoiceRecordSize);
  line2.U32(0, 500).U32(4 * 1, 1001).U32(4 * 40, 1040);
  line3.U32(4 * 4, 3004);
  g_voice_table.Parse(JoinRecords({line2, line3}));
  struct Case {
    uint32_t line, voice, sound;
  } cases[] = {{2, 0, 1001}, {2, 39, 1040}, {3, 3, 3004}, {3, 0, 0},         {1, 0, 0},
               {0, 0, 0},    {4, 0, 0},     {2, 40, 0},   {0xFFFFFFFF, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(GetVoiceSound(c.line, c.voice), c.sound) << c.line << "/" << c.voice;
  EXPECT_EQ(GetVoiceRecord(2).U32(0), 500u);

  g_material_table.Parse(
      C_record_builder(kMaterialRecordSize).S32(material_field::kImpactSound, 12).Bytes());
  EXPECT_EQ(GetMaterialRecord(0).S32(material_field::kImpactSound), 12);
  // Unlike items, materials have no fallback record, so a caller has to expect an invalid one.
  EXPECT_FALSE(GetMaterialRecord(-1).Valid());
  EXPECT_FALSE(GetMaterialRecord(1).Valid());
  FreeItemTables();
  EXPECT_EQ(g_voice_table.Count(), 0u);
  EXPECT_EQ(g_voice_table.Data(), nullptr);
  EXPECT_EQ(GetVoiceSound(2, 0), 0u);
}

TEST(TestBitInSets, SelectsSetByHighBitsAndStaysInside) {
  S_bit_sets sets{};
  // Each set is four words, 128 bits. The low 16 bits of n are the bit number; with select 1 the
  // high bits pick the set, starting from set 1. For 0x20021 the bit is 0x21 = 33 and the high
  // part 2 leads to set 3, where word 1 has bit 1 set. With select 0 the same n tests bit 33 of
  // set 0, which is clear.
  sets[0 * 4 + 0] = 1u << 5;   // set 0, bit 5
  sets[1 * 4 + 3] = 1u << 31;  // set 1, bit 127
  sets[2 * 4 + 0] = 1u << 5;   // set 2, bit 5
  sets[3 * 4 + 0] = 1u << 5;   // set 3, bit 5
  sets[3 * 4 + 1] = 1u << 1;   // set 3, bit 33
  struct Case {
    uint32_t n;
    int select;
    bool expect;
  } cases[] = {
      {5, 0, true},          {5, 1, false},      {127, 1, true},     {0x20005, 1, true},
      {0x30005, 1, false},   {0x10005, 1, true}, {0x20021, 1, true}, {0x20021, 0, false},
      {0x1000005, 1, false}, {0x20005, 0, true},  // select 0 ignores the high bits
      {128, 0, false},       {128, 1, false},    {0xFFFF, 1, false}, {0x2FFFF, 1, false},
      {0x1000080, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TestBitInSets(sets, c.n, c.select), c.expect)
        << std::hex << c.n << " select " << c.select;
}
