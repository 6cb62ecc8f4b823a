// The settings store in place of the registry: named binary values under a key
// path. The file store keeps one file per value below a folder (by default
// "registry" in the program folder), written atomically (temporary file, then
// rename), and keeps a value's exact length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SettingsStore {
public:
  virtual ~SettingsStore() = default;
  // False when the key or the value does not exist or cannot be read.
  virtual bool Read(const std::string& key_path, const std::string& value_name,
                    std::vector<uint8_t>& out) = 0;
  // Creates the key when needed; false when the value could not be written.
  virtual bool Write(const std::string& key_path, const std::string& value_name,
                     const std::vector<uint8_t>& data) = 0;
};

// The store in use (the file store below the working directory unless a test
// installs another); nullptr restores the default.
SettingsStore& GetSettingsStore();
void SetSettingsStore(SettingsStore* store);
