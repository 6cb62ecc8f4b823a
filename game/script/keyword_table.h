// The script keywords: 398 records in matching order. A line is matched
// against them first to last and the first match wins, so the order is part
// of the language (it is not opcode order).
#pragma once

#include <cstdint>

#include "game/script/opcodes.h"

struct S_keyword {
  char name[32];  // always ends in one blank
  int32_t opcode;
};

inline constexpr int32_t kKeywordCount = 398;
extern const S_keyword kKeywordTable[kKeywordCount];

// Matches the start of a line (no leading blanks) against the table, without
// regard to case. Every name ends in a blank, so a keyword never matches the
// start of a longer word; a line that is exactly a keyword without its blank
// still matches. Returns the opcode and the characters taken, or -1.
int32_t FindTableKeyword(const char* line, int32_t* taken);

// The keyword of an opcode without its blank, or null for an opcode outside
// 0..397.
const char* KeywordOfOpcode(int32_t opcode);
