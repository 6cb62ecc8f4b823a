// The settings store in place of the registry: named binary values under a key
// path. The file store keeps one file per value below a folder (by default
// "registry" in the program folder), written atomically (temporary file, then
// rename), and keeps a value's exact length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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
  // Removes temporary files that a write of a process no longer running left
  // behind; the number removed (stores without files have none).
  virtual int RemoveStaleTemporaryFiles() { return 0; }
};

// Largest value either store keeps; a larger one is neither written nor read.
constexpr size_t kMaxSettingsValueSize = 1u << 20;

// Key paths are '\'-separated ("Software\Varlowen Kelmtides\Kavra"); empty
// elements are skipped. Keys and value names match without regard to case.
// An element or value name that is empty (value names only), "." or "..", or
// longer than 255 characters as stored, is refused.
//
// On disk every key element is a folder and every value a file holding exactly
// the value's bytes. Characters other than letters, digits, ' ', '_', '-' and
// '.' (and a leading '.') are stored as %XX (three characters), so no name can
// leave the store.
// A value and a subkey of the same name cannot both exist.
class FileSettingsStore final : public SettingsStore {
public:
  // Values below folder; an empty folder follows "registry" in the program
  // folder in use.
  explicit FileSettingsStore(std::string folder = {});
  std::string Folder() const;

  bool Read(const std::string& key_path, const std::string& value_name,
            std::vector<uint8_t>& out) override;
  bool Write(const std::string& key_path, const std::string& value_name,
             const std::vector<uint8_t>& data) override;
  int RemoveStaleTemporaryFiles() override;

private:
  std::string folder_;
};

// In memory, for tests: the same naming rules, and a switch that makes writes fail.
class MemorySettingsStore final : public SettingsStore {
public:
  bool Read(const std::string& key_path, const std::string& value_name,
            std::vector<uint8_t>& out) override;
  bool Write(const std::string& key_path, const std::string& value_name,
             const std::vector<uint8_t>& data) override;
  void SetFailWrites(bool fail) { fail_writes_ = fail; }
  int WriteCount() const { return write_count_; }
  void Clear() { values_.clear(); }

private:
  std::map<std::string, std::vector<uint8_t>> values_;
  bool fail_writes_ = false;
  int write_count_ = 0;
};

// The store in use (the file store below the program folder unless a test
// installs another); nullptr restores the default.
SettingsStore& GetSettingsStore();
void SetSettingsStore(SettingsStore* store);
