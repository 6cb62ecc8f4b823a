// The animation table: animation ids to the file names of engine animation
// sets. An id is a base number (bits 0-8) with at most one variant bit of
// 0x200 ... 0x8000 (variants 2 to 8; none is variant 1). The table is built
// into the program; an index sorted by id, built at start-up, answers
// FindAnimRow by binary search. A '?' in a file name stands for the side
// letter ('L' or 'R') that the caller puts in before playing it.
#pragma once

#include <cstdint>

// One row {animation file name, id}; the table ends with {null, 0xffff}.
struct S_anim_table_entry {
  const char* file;
  uint32_t id;
};

inline constexpr uint32_t kAnimTableEnd = 0xffff;
inline constexpr int32_t kAnimTableRows = 576;
// Variant bits of an id, variants 2 to 8.
inline constexpr uint32_t kAnimVariantBits[7] = {0x200,  0x400,  0x800, 0x1000,
                                                 0x2000, 0x4000, 0x8000};

// The built-in table.
const S_anim_table_entry* BuiltInAnimTable();
// The table that BuildAnimIndex indexes and rows are read from (the built-in
// one; tests may lend another).
extern const S_anim_table_entry* g_anim_table;

// Builds the index of g_anim_table's rows up to the terminator (none for an
// empty table).
void BuildAnimIndex();
void FreeAnimIndex();
// The row of that id, or -1 (absent, or no index built). Ids 204 and 205 have
// two rows each; the lookup gives one of them, always the same.
int32_t FindAnimRow(uint32_t id);
// Entries of the index (0 when not built).
int32_t GetAnimIndexCount();

// The persons' shared force-feedback effects (human_feedback.cpp).
void CreateHumanForceFeedback();
void ReleaseHumanForceFeedback();
