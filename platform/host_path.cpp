#include "platform/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace host_path {
namespace {

uint64_t g_listings = 0;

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

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
  std::string k(s);
  for (char& c : k) c = LowerAscii(c);
  return k;
}

// ---- the listing cache ----
// A folder's names, listed once and kept while the folder's modification time
// stays the same. Whoever changes the folder (the game, a test, another
// program) changes that time, except within the file system's timestamp
// granularity: a folder changed less than that before it was listed is listed
// again on every look-up until it has settled. A time with a fraction of a
// second comes from a file system that keeps fine times (a step of one clock
// tick, which kFineSettleNs covers); whole seconds may be steps of two.
constexpr int64_t kSettleNs = 2'000'000'000;
constexpr int64_t kFineSettleNs = 50'000'000;
constexpr size_t kMaxCachedFolders = 512;

struct S_listing {
  dev_t device = 0;  // the folder itself: a relative name may mean another one later
  ino_t inode = 0;
  timespec mtime{};
  bool trusted = false;
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, std::string> by_lower;  // the first name of each lower-case form
};

struct S_listing_cache {
  std::mutex lock;
  std::unordered_map<std::string, S_listing> folders;
};

S_listing_cache& Cache() {
  static auto* cache = new S_listing_cache;  // never freed: used until exit
  return *cache;
}

int64_t Ns(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// Whether the listing still tells what the folder holds.
bool Current(const S_listing& l, const struct stat& st) {
  return l.trusted && l.device == st.st_dev && l.inode == st.st_ino &&
         l.mtime.tv_sec == st.st_mtim.tv_sec && l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

bool ListFolder(const std::string& dir, const struct stat& st, S_listing& out) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  ++g_listings;
  out = S_listing{};
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.mtime = st.st_mtim;
  out.trusted = Ns(now) - Ns(st.st_mtim) > (st.st_mtim.tv_nsec ? kFineSettleNs : kSettleNs);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    out.by_lower.emplace(Lower(name), name);
    out.names.insert(std::move(name));
  }
  ::closedir(d);
  return true;
}

// The entry of dir matching elem: exact first, else without case.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& elem) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  S_listing_cache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  auto it = cache.folders.find(dir);
  if (it == cache.folders.end() || !Current(it->second, st)) {
    S_listing listing;
    if (!ListFolder(dir, st, listing)) {
      // A folder that may be entered but not listed: only the exact name.
      std::string exact = dir + "/" + elem;
      if (Exists(exact)) return exact;
      return std::nullopt;
    }
    if (it == cache.folders.end() && cache.folders.size() >= kMaxCachedFolders)
      cache.folders.clear();
    it = cache.folders.insert_or_assign(dir, std::move(listing)).first;
  }
  const S_listing& listing = it->second;
  if (listing.names.count(elem)) return dir + "/" + elem;
  auto match = listing.by_lower.find(Lower(elem));
  if (match == listing.by_lower.end()) return std::nullopt;
  return dir + "/" + match->second;
}

// Drops the listing of a folder the game is about to write into.
void ForgetFolder(const std::string& dir) {
  S_listing_cache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.folders.erase(dir);
}

}  // namespace

bool NormaliseInto(std::string_view name, std::string& out) {
  out.clear();
  if (name.empty()) return false;
  if (name[0] == '\\' || name[0] == '/') return false;   // absolute
  if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
  size_t start = 0;  // of the element being read, in out
  auto flush = [&] {
    const std::string_view elem(out.data() + start, out.size() - start);
    if (elem.empty() || elem == ".") {
      out.resize(start);
      return true;
    }
    if (elem == "..") return false;
    out.push_back('/');
    start = out.size();
    return true;
  };
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (!flush()) return false;
    } else if (c == '\0') {
      return false;
    } else {
      out.push_back(c);
    }
  }
  if (!flush() || out.empty()) return false;
  out.pop_back();  // the separator after the last element
  return true;
}

std::optional<std::string> Normalise(std::string_view name) {
  std::string out;
  if (!NormaliseInto(name, out)) return std::nullopt;
  return out;
}

std::string Key(std::string_view normalised) {
  std::string k(normalised);
  LowerInPlace(k);
  return k;
}

void LowerInPlace(std::string& text) {
  // ASCII only, as std::tolower folds in the "C" locale the game keeps.
  for (char& c : text) c = LowerAscii(c);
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
  std::string changed;  // the folder in which the write makes a new entry
  for (const auto& p : parts) {
    if (matching) {
      changed = cur;
      if (auto next = MatchEntry(cur, p)) {
        cur = *next;
        continue;
      }
      matching = false;
    }
    cur += "/" + p;
  }
  ForgetFolder(changed);
  return cur;
}

uint64_t FolderListings() { return g_listings; }

}  // namespace host_path
