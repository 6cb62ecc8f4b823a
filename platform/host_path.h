// Game-style relative names ("tables\carindex.def") on the host file system.
//
// '\' and '/' are one separator, repeated separators fold, and existing names
// are matched without regard to case, as the original's file system did. A
// name that would leave its root (absolute, a drive letter, a ".." element) is
// refused. Folder listings are kept while a folder's modification time stays
// the same, so a missing file costs no listing; a folder changed in the last
// two seconds is listed on every look-up (timestamps are coarse), and a name
// resolved for writing drops the listings of its folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host_path {

// The name as '/'-separated elements without empty or "." elements; nullopt for
// an empty name or one that would leave the root.
std::optional<std::string> Normalise(std::string_view name);

// Normalise into a caller's string (no allocation once it has room); false
// where Normalise answers nullopt.
bool NormaliseInto(std::string_view name, std::string& out);

// Lower-case key of a normalised name, for hash look-ups.
std::string Key(std::string_view normalised);
void LowerInPlace(std::string& text);
// The key of a name not yet normalised (NormaliseInto, then Key) into a
// caller's string in one pass; false where Normalise answers nullopt.
bool KeyInto(std::string_view name, std::string& out);

// Finds an existing file or folder below root whose path matches the name
// without regard to case (an exact match is preferred at every level).
// Returns the host path, or nullopt when nothing matches or the name is refused.
std::optional<std::string> Resolve(const std::string& root, std::string_view name);

// The host path a new file of this name gets below root: the existing folders
// are matched without regard to case, the rest is taken as given. nullopt when
// the name is refused.
std::optional<std::string> ResolveForWrite(const std::string& root, std::string_view name);

// How many folders were listed so far (benchmarks and tests count them).
uint64_t FolderListings();

}  // namespace host_path
