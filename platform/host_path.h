// Game-style relative names ("tables\carindex.def") on the host file system.
//
// '\' and '/' are one separator, repeated separators fold, and existing names
// are matched without regard to case, as the original's file system did. A
// name that would leave its root (absolute, a drive letter, a ".." element) is
// refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host_path {

// The name as '/'-separated elements without empty or "." elements; nullopt for
// an empty name or one that would leave the root.
std::optional<std::string> Normalise(std::string_view name);

// Lower-case key of a normalised name, for hash look-ups.
std::string Key(std::string_view normalised);

// Finds an existing file or folder below root whose path matches the name
// without regard to case (an exact match is preferred at every level).
// Returns the host path, or nullopt when nothing matches or the name is refused.
std::optional<std::string> Resolve(const std::string& root, std::string_view name);

// The host path a new file of this name gets below root: the existing folders
// are matched without regard to case, the rest is taken as given. nullopt when
// the name is refused.
std::optional<std::string> ResolveForWrite(const std::string& root, std::string_view name);

}  // namespace host_path
