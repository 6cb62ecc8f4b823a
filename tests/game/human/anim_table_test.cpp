// The animation table and its index: every row of the built-in table is
// found by its id, ids the table lacks are not, and the binary search holds
// on small tables of every shape.
#include "game/human/anim_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/global_state_fixture.h"

namespace {

class AnimTableTest : public fixtures::GlobalStateTest {};

bool IsLocomotion(uint32_t base) { return (base >= 1 && base <= 20) || base == 102 || base == 103; }

TEST_F(AnimTableTest, TheTableHoldsItsRowsByFamilyAndVariant) {
  const S_anim_table_entry* t = BuiltInAnimTable();
  int32_t rows = 0;
  int32_t locomotion = 0;
  std::map<uint32_t, int32_t> others;  // by variant bit
  std::map<uint32_t, int32_t> per_set;
  for (; t[rows].id != kAnimTableEnd; ++rows) {
    const uint32_t id = t[rows].id;
    ASSERT_NE(t[rows].file, nullptr);
    const uint32_t variant = id & ~0x1ffu;
    EXPECT_TRUE(variant == 0 || (variant & (variant - 1)) == 0) << id;  // at most one bit
    if (IsLocomotion(id & 0x1ff)) {
      ++locomotion;
      ++per_set[variant];
    } else {
      ++others[variant];
    }
  }
  EXPECT_EQ(rows, kAnimTableRows);
  EXPECT_EQ(t[rows].file, nullptr);
  EXPECT_EQ(locomotion, 176);
  for (const auto& [variant, n] : per_set) EXPECT_EQ(n, 22) << variant;
  EXPECT_EQ(per_set.size(), 8u);
  const std::map<uint32_t, int32_t> want = {{0, 272},     {0x200, 21}, {0x400, 30},  {0x800, 38},
                                            {0x1000, 12}, {0x2000, 5}, {0x4000, 11}, {0x8000, 11}};
  EXPECT_EQ(others, want);
}

TEST_F(AnimTableTest, EveryRowIsFoundByItsId) {
  EXPECT_EQ(FindAnimRow(5), -1);  // before the index is built
  BuildAnimIndex();
  EXPECT_EQ(GetAnimIndexCount(), kAnimTableRows);
  const S_anim_table_entry* t = BuiltInAnimTable();
  for (int32_t i = 0; i < kAnimTableRows; ++i) {
    const int32_t row = FindAnimRow(t[i].id);
    ASSERT_GE(row, 0) << t[i].file;
    EXPECT_EQ(t[row].id, t[i].id);
    // Only the shared head hits (204 and 205) may answer with the other row.
    if (row != i) {
      EXPECT_TRUE(t[i].id == 204 || t[i].id == 205) << t[i].file;
    }
  }
  struct Case {
    uint32_t id;
    const char* file;
  } cases[] = {
      {1, "breath01a.y3d"},
      {4 | 0x200, "breath01c.y3d"},
      {3 | 0x400, "breath05c.y3d"},
      {5, "run1.y3d"},
      {20 | 0x8000, "backR8.y3d"},
      {13 | 0x2000, "strafRL6.y3d"},
      {102 | 0x1000, "!plachteni.y3d"},
      {103 | 0x8000, "!doskok.y3d"},
      {96, "jumpR?1.y3d"},
      {106, "smrt pad dozadu.Y3D"},
      {173, "boj basb z RS.y3d"},
      {79 | 0x200, "enm roh pis stoj stat L.y3d"},
      {82 | 0x2000, "enm roh drep nahl T.y3d"},
      {91 | 0x1000, "enm roh sap stoj fire02 R.y3d"},
      {92 | 0x8000, "enm roh puska drep fire02 T.y3d"},
      {340, "pumpar hadice.y3d"},
  };
  for (const Case& c : cases) {
    const int32_t row = FindAnimRow(c.id);
    ASSERT_GE(row, 0) << c.file;
    EXPECT_STREQ(t[row].file, c.file);
  }
  const std::string head = t[FindAnimRow(204)].file;
  EXPECT_TRUE(head == "zasah Sm hlava F.y3d" || head == "zasah Lg hlava F.y3d") << head;
  EXPECT_EQ(FindAnimRow(204), FindAnimRow(204));
}

TEST_F(AnimTableTest, IdsTheTableLacksAreNotFound) {
  BuildAnimIndex();
  for (uint32_t id : {21u | 0x1000u, 0u, 341u, 82u, 34u, 0xffffu, 0x80000005u, 0xffffffffu})
    EXPECT_EQ(FindAnimRow(id), -1) << std::hex << id;
  FreeAnimIndex();
  EXPECT_EQ(FindAnimRow(5), -1);
  EXPECT_EQ(GetAnimIndexCount(), 0);
}

TEST_F(AnimTableTest, TheSearchHoldsOnSmallTables) {
  // Tables of 0 to 6 rows with ids 10, 20, ...: every id in them is found,
  // every id between and around them is not.
  for (int n = 0; n <= 6; ++n) {
    std::vector<S_anim_table_entry> rows;
    for (int i = n - 1; i >= 0; --i) rows.push_back({"x", static_cast<uint32_t>(10 * (i + 1))});
    rows.push_back({nullptr, kAnimTableEnd});
    g_anim_table = rows.data();
    BuildAnimIndex();
    EXPECT_EQ(GetAnimIndexCount(), n);
    for (uint32_t id = 0; id <= 75; ++id) {
      const int32_t row = FindAnimRow(id);
      if (id % 10 == 0 && id >= 10 && id <= static_cast<uint32_t>(10 * n))
        EXPECT_EQ(row, n - static_cast<int32_t>(id / 10)) << n << " " << id;
      else
        EXPECT_EQ(row, -1) << n << " " << id;
    }
  }
  g_anim_table = BuiltInAnimTable();
}

}  // namespace
