// Whole-file reads of the game's data files through the archives.
//
// The table and text loaders (LoadItemTables, C_game_tables::Load and
// LoadCarInfo, C_text_db::Load) are thin layers over this: they
// read the bytes here and hand them to the in-memory parsers of their classes.
#pragma once

#include <cstdint>
#include <vector>

// Largest table or text file accepted; the real ones are far smaller.
constexpr uint32_t kMaxDataFileSize = 64u << 20;

// Reads a whole file; false (out untouched) when it cannot be opened, is
// larger than max_size or cannot be read whole.
bool ReadDataFile(const char* name, std::vector<uint8_t>& out,
                  uint32_t max_size = kMaxDataFileSize);
