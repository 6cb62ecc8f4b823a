/*
 * Turns a key pair into a stored check value and a host folder into a list of archive names. The
 * folder walk sorts each path into accepted or refused names, and only a walk that finishes
 * without an error returns a list.
 */
#include "platform/vorpak_format.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/host_path.h"

namespace vorpak_format {
namespace {

// Each step can be undone, so different inputs give different results; only the sum in KeyCheck
// gives that up.
uint64_t Mix(uint64_t z) {
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

uint64_t KeyCheck(uint32_t key1, uint32_t key2) {
  // key1 fills the upper half, so order matters: (1, 2) gives 0x0000000100000002, (2, 1) gives
  // 0x0000000200000001.
  const uint64_t k = (static_cast<uint64_t>(key1) << 32) | key2;
  // Two chained rounds added together: the sum of the rounds is not a
  // bijection of the pair, so the check cannot simply be run backwards.
  const uint64_t a = Mix(k ^ 0x6b617672612d6b31ull);
  const uint64_t b = Mix(a ^ k ^ 0x7061636b2d6b6579ull);
  return a + b;
}

bool ListFolder(const std::string& folder, std::vector<FolderFile>& out,
                std::vector<std::string>& refused, std::string* error) {
  namespace fs = std::filesystem;
  out.clear();
  refused.clear();
  std::error_code ec;
  const fs::path base(folder);
  fs::recursive_directory_iterator it(base, fs::directory_options::none, ec);
  if (ec) {
    if (error) *error = "cannot read folder " + folder + ": " + ec.message();
    return false;
  }
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    // The separate error code makes an entry that cannot be examined skipped, without ending the
    // walk.
    if (!it->is_regular_file(sec) || sec) continue;
    const std::string rel = it->path().lexically_relative(base).generic_string();
    auto name = host_path::Normalise(rel);
    if (!name) {
      refused.push_back(rel);
      continue;
    }
    out.push_back({*name, it->path().string()});
  }
  if (ec) {
    if (error) *error = "cannot read folder " + folder + ": " + ec.message();
    out.clear();
    return false;
  }
  // Directory order is unspecified; sorting makes it repeatable.
  std::sort(out.begin(), out.end(),
            [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  return true;
}

}  // namespace vorpak_format
