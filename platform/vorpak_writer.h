// Builds archives in our own format (docs/archive-format.md): used by the
// packing tool, by tests and by the sample-data tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorpak_writer {

struct Entry {
  std::string name;  // a game name; normalised when the archive is built
  std::vector<uint8_t> bytes;
};

struct KeyPair {
  uint32_t key1 = 0;
  uint32_t key2 = 0;
};

// The archive image of the entries, in the order given. With a key pair the
// archive only opens its files after the matching vorpak_archive::SetKey.
// False with a message for a refused, over-long or duplicate name (names that
// differ only in case or separators are duplicates) or an entry too large.
bool Build(const std::vector<Entry>& entries, const std::optional<KeyPair>& key,
           std::vector<uint8_t>& out, std::string* error);

// Every regular file below folder as an entry, sorted by name. A file at
// skip_path (the archive being written into that folder) is left out.
bool ReadFolder(const std::string& folder, std::vector<Entry>& out, std::string* error,
                const std::string& skip_path = {});

// Writes the bytes to a temporary file beside path, then renames it over path,
// so a failed write never leaves half an archive behind.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error);

// Build, then WriteFileAtomic.
bool WriteArchive(const std::string& path, const std::vector<Entry>& entries,
                  const std::optional<KeyPair>& key, std::string* error);

// ReadFolder, then WriteArchive; count receives the number of files packed.
bool PackFolder(const std::string& folder, const std::string& path,
                const std::optional<KeyPair>& key, std::string* error, size_t* count = nullptr);

}  // namespace vorpak_writer
