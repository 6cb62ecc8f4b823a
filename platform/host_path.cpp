#include "platform/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstring>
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

namespace {

constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

// Whether one of the eight bytes is b.
bool HasByte(uint64_t w, uint8_t b) {
  const uint64_t x = w ^ (kOnes * b);
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// LowerAscii on eight bytes at once: 0x20 added to each of 'A'..'Z'.
uint64_t LowerWord(uint64_t w) {
  const uint64_t low7 = w & ~kHighs;
  const uint64_t above_z = low7 + kOnes * (0x7f - 'Z');  // top bit: past 'Z'
  const uint64_t from_a = low7 + kOnes * (0x80 - 'A');   // top bit: 'A' or past it
  return w | (((from_a & ~above_z) & ~w & kHighs) >> 2);
}

// NormaliseInto, with the name folded to lower case when lower is set: one
// pass into room for the name and a separator, no growing; eight bytes at a
// time where they hold no separator and no zero.
template <bool lower>
bool NormaliseAs(std::string_view name, std::string& out) {
  out.clear();
  if (name.empty()) return false;
  if (name[0] == '\\' || name[0] == '/') return false;   // absolute
  if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
  out.resize(name.size() + 1);
  char* const base = out.data();
  size_t n = 0;      // written
  size_t start = 0;  // of the element being written
  // Ends the element being written: an empty or "." one goes, ".." refuses.
  const auto flush = [&] {
    const size_t length = n - start;
    if (length == 0 || (length == 1 && base[start] == '.')) {
      n = start;
      return true;
    }
    if (length == 2 && base[start] == '.' && base[start + 1] == '.') return false;
    base[n++] = '/';
    start = n;
    return true;
  };
  // One byte: a separator ends an element, a zero refuses the name.
  const auto put = [&](char c) {
    if (c == '\\' || c == '/') return flush();
    if (c == '\0') return false;
    base[n++] = lower ? LowerAscii(c) : c;
    return true;
  };
  size_t i = 0;
  for (; name.size() - i >= 8; i += 8) {
    uint64_t w;
    std::memcpy(&w, name.data() + i, 8);
    if (!HasByte(w, '\\') && !HasByte(w, '/') && !HasByte(w, 0)) {
      if (lower) w = LowerWord(w);
      std::memcpy(base + n, &w, 8);
      n += 8;
      continue;
    }
    for (size_t k = 0; k < 8; ++k)
      if (!put(name[i + k])) {
        out.clear();
        return false;
      }
  }
  for (; i < name.size(); ++i)
    if (!put(name[i])) {
      out.clear();
      return false;
    }
  if (!flush() || n == 0) {
    out.clear();
    return false;
  }
  out.resize(n - 1);  // less the separator after the last element
  return true;
}

}  // namespace

bool NormaliseInto(std::string_view name, std::string& out) {
  return NormaliseAs<false>(name, out);
}

bool KeyInto(std::string_view name, std::string& out) { return NormaliseAs<true>(name, out); }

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
