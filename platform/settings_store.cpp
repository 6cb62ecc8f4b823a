/*
 * Stores settings as byte values under a backslash-separated key path and a value name, either as
 * files or in memory. Both stores pass names through the same encoding, so a name it refuses fails
 * in both; the result is a relative file path for one and a map key for the other.
 * GetSettingsStore hands out the store set by SetSettingsStore, or the program's file store when
 * none is set.
 */
#include "platform/settings_store.h"

#include <cctype>
#include <optional>

#include "platform/host_path.h"
#include "platform/plain_files.h"
#include "platform/program_folder.h"

namespace {

constexpr size_t kMaxNameLength = 255;

// The cast matters: std::isalnum is undefined for a negative char.
bool Plain(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_' || c == '-' ||
         c == '.';
}

// One key element or value name as a file name: nothing in it can act as a
// separator or a "."/".." element, and no stored name begins with '.', so
// temporary files never meet a value.
std::optional<std::string> Encode(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..")
    return std::nullopt;
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A name of .a/b becomes %2Ea%2Fb. The percent sign is not plain either, so it is escaped too
    // and two different names cannot encode alike.
    if (Plain(name[i]) && !(i == 0 && c == '.')) {
      out.push_back(name[i]);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  // An escaped character takes three places, so 100 slashes pass the first length check but fail
  // here at 300.
  if (out.size() > kMaxNameLength) return std::nullopt;  // no file name that long
  return out;
}

// The encoded key elements joined by '/'; nullopt when one is refused.
std::optional<std::string> EncodeKey(const std::string& key_path) {
  std::string out;
  size_t start = 0;
  // Leading, doubled and trailing backslashes give empty elements, which are dropped. An empty
  // path therefore encodes to an empty string, not to a refusal.
  while (start <= key_path.size()) {
    size_t end = key_path.find('\\', start);
    if (end == std::string::npos) end = key_path.size();
    std::string element = key_path.substr(start, end - start);
    if (!element.empty()) {
      auto e = Encode(element);
      if (!e) return std::nullopt;
      if (!out.empty()) out.push_back('/');
      out += *e;
    }
    start = end + 1;
  }
  return out;
}

// "key/value" relative to the store; nullopt when refused.
std::optional<std::string> ValueName(const std::string& key_path, const std::string& value_name) {
  auto key = EncodeKey(key_path);
  auto value = Encode(value_name);
  if (!key || !value) return std::nullopt;
  // An empty key puts the value directly in the store's top folder.
  return key->empty() ? *value : *key + "/" + *value;
}

// Lower-case "key\value" for the in-memory store.
std::optional<std::string> MemoryName(const std::string& key_path, const std::string& value_name) {
  auto name = ValueName(key_path, value_name);
  if (!name) return std::nullopt;
  return host_path::Key(*name);
}

// Not owned; null selects the file store.
SettingsStore* g_store_in_use = nullptr;

}  // namespace

FileSettingsStore::FileSettingsStore(std::string folder) : folder_(std::move(folder)) {}

std::string FileSettingsStore::Folder() const {
  return folder_.empty() ? GetProgramFolder() + "/registry" : folder_;
}

bool FileSettingsStore::Read(const std::string& key_path, const std::string& value_name,
                             std::vector<uint8_t>& out) {
  // Cleared first, so a refused name leaves no old bytes with the caller.
  out.clear();
  auto name = ValueName(key_path, value_name);
  if (!name) return false;
  auto path = host_path::Resolve(Folder(), *name);
  return path && host_file::ReadAll(*path, out, kMaxSettingsValueSize);
}

bool FileSettingsStore::Write(const std::string& key_path, const std::string& value_name,
                              const std::vector<uint8_t>& data) {
  // The same limit is given to ReadAll in Read.
  if (data.size() > kMaxSettingsValueSize) return false;
  auto name = ValueName(key_path, value_name);
  if (!name) return false;
  std::string folder = Folder();
  auto path = host_path::ResolveForWrite(folder, *name);
  if (!path) return false;
  // The part before the last slash is the value's folder, which must exist before the file can be
  // written.
  if (!host_file::MakeFolders(folder, path->substr(0, path->rfind('/')))) return false;
  return host_file::WriteAtomically(*path, data);
}

int FileSettingsStore::RemoveStaleTemporaryFiles() { return host_file::RemoveStaleTemps(Folder()); }

bool MemorySettingsStore::Read(const std::string& key_path, const std::string& value_name,
                               std::vector<uint8_t>& out) {
  out.clear();
  auto name = MemoryName(key_path, value_name);
  if (!name) return false;
  auto it = values_.find(*name);
  if (it == values_.end()) return false;
  out = it->second;
  return true;
}

bool MemorySettingsStore::Write(const std::string& key_path, const std::string& value_name,
                                const std::vector<uint8_t>& data) {
  // Counts every attempt, including those refused below.
  ++write_count_;
  auto name = MemoryName(key_path, value_name);
  if (fail_writes_ || !name || data.size() > kMaxSettingsValueSize) return false;
  values_[*name] = data;
  return true;
}

SettingsStore& GetSettingsStore() {
  static FileSettingsStore program_store;
  return g_store_in_use ? *g_store_in_use : program_store;
}

// The caller keeps ownership, so the store must live until another one or null is set.
void SetSettingsStore(SettingsStore* store) { g_store_in_use = store; }
