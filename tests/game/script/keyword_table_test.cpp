// The keyword table and the keyword matching rules.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "game/script/keyword_table.h"
#include "game/script/opcode_info.h"
#include "game/script/opcodes.h"

namespace {

// Checks that the keyword table covers the opcodes without gaps or repeats and agrees with the
// opcode info, then that FindTableKeyword picks the right entry for a line and reports how many
// characters it took. The blank that ends each name in the table is what keeps a short keyword
// from matching the start of a longer one.
TEST(KeywordTable, EveryOpcodeOnceAndEveryNameEndsInOneBlank) {
  std::set<int32_t> seen;
  for (const S_keyword& k : kKeywordTable) {
    EXPECT_TRUE(seen.insert(k.opcode).second) << k.name;
    size_t n = std::strlen(k.name);
    ASSERT_GE(n, 2u);
    EXPECT_EQ(k.name[n - 1], ' ') << k.name;
    EXPECT_NE(k.name[n - 2], ' ') << k.name;
    const S_opcode_info* info = GetOpcodeInfo(k.opcode);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->keyword) + " ", k.name);
    // Only the seven debugging keywords belong to no family, and they never parse.
    EXPECT_EQ(info->family == kFamilyNone, info->shape == kShapeRejected) << k.name;
  }
  // 398 different opcodes with 0 as the lowest and 397 as the highest leave no gap.
  EXPECT_EQ(seen.size(), 398u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 397);
  // Table order is not opcode order.
  EXPECT_EQ(kKeywordTable[15].opcode, OP_FRM_SETON);
  EXPECT_EQ(kKeywordTable[390].opcode, OP_FRM_ISON);
  EXPECT_EQ(kKeywordTable[397].opcode, OP_VECT_ROTATE_2D);
}

TEST(KeywordTable, MatchingRules) {
  struct {
    const char* line;
    int32_t opcode;
    int32_t taken;
  } cases[] = {
      {"wait 100", OP_WAIT, 5},
      {"Wait 100", OP_WAIT, 5},
      {"END", OP_END, 3},
      {"END ", OP_END, 4},
      {"ENDOFMISSION 1, 0", OP_ENDOFMISSION, 13},
      {"IF flt[0]<1,a,b", OP_IF, 3},
      {"IFFLTINRANGE 0,1,2,a", OP_IFFLTINRANGE, 13},
      {"RETURN", OP_RETURN, 6},
      {"{", OP_BRACE_OPEN, 1},
      {"{ UP", OP_BRACE_OPEN, 2},
      {"FRM_SETON1 1, 2", OP_FRM_SETON1, 11},
      {"[break]", OP_BREAK, 7},
      {"WAIT\t100", -1, 0},
      {"WAITING", -1, 0},
      {"EN", -1, 0},
      {"", -1, 0},
      {"// remark", -1, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Starting at -5 proves that a failed match writes 0.
    int32_t taken = -5;
    EXPECT_EQ(FindTableKeyword(c.line, &taken), c.opcode);
    EXPECT_EQ(taken, c.taken);
  }
  EXPECT_EQ(FindTableKeyword(nullptr, nullptr), -1);
  EXPECT_STREQ(KeywordOfOpcode(OP_GRABER_SETFOCUS), "GRABER_SETFOCUS");
  EXPECT_EQ(KeywordOfOpcode(398), nullptr);
}

}  // namespace
