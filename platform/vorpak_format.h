// Constants and helpers shared by the archive reader (vorpak.cpp) and the
// archive writer (vorpak_writer.cpp). The layout is described in
// docs/archive-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorpak_format {

constexpr char kMagic[8] = {'K', 'A', 'V', 'R', 'A', 'P', 'A', 'K'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 28;

// Header flag bits.
constexpr uint16_t kFlagKeyed = 0x0001;
constexpr uint16_t kKnownFlags = kFlagKeyed;

// A table entry is an offset (u64), a size (u32) and a zero-terminated name of
// 1 to kMaxNameLength characters.
constexpr size_t kMinEntrySize = 8 + 4 + 2;
constexpr size_t kMaxNameLength = 255;
// Positions and sizes reach the callers as signed 32-bit numbers.
constexpr uint64_t kMaxEntrySize = 0x7fffffff;

// The check value stored for a key pair. It tells a matching pair from a wrong
// one; the pair itself is not stored and does not follow from it directly.
uint64_t KeyCheck(uint32_t key1, uint32_t key2);

// A regular file found below a folder, by its normalised game name.
struct FolderFile {
  std::string name;       // normalised, '/'-separated, case as on disk
  std::string host_path;  // path to open
};

// Every regular file below folder (recursively, symbolic links to folders not
// followed), sorted by name. Files whose relative path is refused as a game
// name (such as "c:x") go to refused instead. False with a message when the
// folder cannot be walked.
bool ListFolder(const std::string& folder, std::vector<FolderFile>& out,
                std::vector<std::string>& refused, std::string* error);

}  // namespace vorpak_format
