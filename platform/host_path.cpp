#include "platform/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace host_path {
namespace {

std::vector<std::string> SplitElements(std::string_view name, bool& refused) {
  std::vector<std::string> parts;
  refused = false;
  if (name.empty()) {
    refused = true;
    return parts;
  }
  if (name[0] == '\\' || name[0] == '/') refused = true;   // absolute
  if (name.size() >= 2 && name[1] == ':') refused = true;  // drive letter
  std::string cur;
  auto flush = [&] {
    if (cur.empty() || cur == ".") {
      cur.clear();
      return;
    }
    if (cur == "..") refused = true;
    parts.push_back(cur);
    cur.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/')
      flush();
    else if (c == '\0')
      refused = true;
    else
      cur.push_back(c);
  }
  flush();
  if (parts.empty()) refused = true;
  return parts;
}

bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = a.size();
  for (size_t i = 0; i < n; ++i) {
    if (b[i] == 0) return false;
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return b[n] == 0;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of dir matching elem: exact first, else without case.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& elem) {
  std::string exact = dir + "/" + elem;
  if (Exists(exact)) return exact;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (EqualNoCase(elem, e->d_name)) {
      found = dir + "/" + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::optional<std::string> Normalise(std::string_view name) {
  bool refused;
  auto parts = SplitElements(name, refused);
  if (refused) return std::nullopt;
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out.push_back('/');
    out += p;
  }
  return out;
}

std::string Key(std::string_view normalised) {
  std::string k(normalised);
  for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

std::optional<std::string> Resolve(const std::string& root, std::string_view name) {
  bool refused;
  auto parts = SplitElements(name, refused);
  if (refused) return std::nullopt;
  std::string cur = root.empty() ? "." : root;
  for (const auto& p : parts) {
    auto next = MatchEntry(cur, p);
    if (!next) return std::nullopt;
    cur = *next;
  }
  return cur;
}

std::optional<std::string> ResolveForWrite(const std::string& root, std::string_view name) {
  bool refused;
  auto parts = SplitElements(name, refused);
  if (refused) return std::nullopt;
  std::string cur = root.empty() ? "." : root;
  bool matching = true;
  for (const auto& p : parts) {
    if (matching) {
      if (auto next = MatchEntry(cur, p)) {
        cur = *next;
        continue;
      }
      matching = false;
    }
    cur += "/" + p;
  }
  return cur;
}

}  // namespace host_path
