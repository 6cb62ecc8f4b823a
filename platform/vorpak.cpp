#include "platform/vorpak.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/host_path.h"
#include "platform/vorpak_format.h"

namespace vorpak_detail {

struct PackedEntry {
  uint64_t offset = 0;
  uint32_t size = 0;
};

// The hash of a key, eight bytes at a time (kept in memory only).
inline uint64_t KeyHash(std::string_view key) {
  uint64_t h = 0x9e3779b97f4a7c15u ^ key.size();
  size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, key.data() + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdu;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  std::memcpy(&w, key.data() + i, key.size() - i);
  h = (h ^ w) * 0xc4ceb9fe1a85ec53u;
  return h ^ (h >> 29);
}

// A packed archive's entries by key: an open-addressed table of at least
// twice as many slots, each a cache line with its key's hash, its entry and
// the head of its key (the whole of most keys), so that a look-up reads a
// line or two; longer keys end in one text of all keys.
class PackedIndex {
public:
  void Reserve(size_t count) {
    size_t n = 16;
    while (n < 2 * count) n *= 2;
    slots_.assign(n, Slot{});
  }
  // False when the key is there already.
  bool Add(std::string_view key, const PackedEntry& e) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const uint64_t hash = KeyHash(key);
    Slot* s = Probe(key, hash);
    if (s->key_size) return false;
    s->hash = hash;
    s->offset = e.offset;
    s->size = e.size;
    s->key_size = static_cast<uint32_t>(key.size());
    std::memcpy(s->head, key.data(), std::min(key.size(), sizeof s->head));
    if (key.size() > sizeof s->head) {
      s->tail_at = static_cast<uint32_t>(tails_.size());
      tails_.append(key.substr(sizeof s->head));
    }
    ++used_;
    return true;
  }
  const PackedEntry* Find(std::string_view key) {
    if (slots_.empty()) return nullptr;
    const Slot* s = Probe(key, KeyHash(key));
    if (!s->key_size) return nullptr;
    found_ = {s->offset, s->size};
    return &found_;
  }
  void Clear() {
    slots_.clear();
    tails_.clear();
    used_ = 0;
  }

private:
  struct alignas(64) Slot {
    uint64_t hash = 0;
    uint64_t offset = 0;
    uint32_t size = 0;
    uint32_t key_size = 0;  // 0: an empty slot (no key is empty)
    uint32_t tail_at = 0;   // in tails_: the key past its head
    char head[36] = {};
  };
  static_assert(sizeof(Slot) == 64);

  // The key's slot, or the empty one where it would go.
  Slot* Probe(std::string_view key, uint64_t hash) {
    const size_t mask = slots_.size() - 1;
    const size_t head = std::min(key.size(), sizeof(Slot::head));
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& s = slots_[at];
      if (!s.key_size) return &s;
      if (s.hash == hash && s.key_size == key.size() &&
          std::memcmp(s.head, key.data(), head) == 0 &&
          (key.size() == head ||
           std::memcmp(tails_.data() + s.tail_at, key.data() + head, key.size() - head) == 0))
        return &s;
    }
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(16, 2 * old.size()), Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.key_size) continue;
      size_t at = s.hash & mask;
      while (slots_[at].key_size) at = (at + 1) & mask;
      slots_[at] = s;
    }
  }

  std::vector<Slot> slots_;
  std::string tails_;
  size_t used_ = 0;
  PackedEntry found_;
};

// An archive's contents. Handles share them, so a released archive only marks
// them dead and its handles fail from then on.
using MemoryFile = std::shared_ptr<const std::vector<uint8_t>>;

struct Contents {
  std::string path;
  bool folder = false;
  bool alive = true;
  int fd = -1;       // packed archives only
  MemoryFile image;  // a packed archive held in memory (no descriptor then)
  uint64_t file_size = 0;
  bool keyed = false;
  bool unlocked = true;
  uint64_t key_check = 0;
  // Keyed by the case-folded normalised name.
  PackedIndex packed;
  std::unordered_map<std::string, std::string> loose;  // folder archives: host paths
  std::unordered_map<std::string, MemoryFile> memory;  // folder archives held in memory

  void Close() {
    alive = false;
    if (fd >= 0) ::close(fd);
    fd = -1;
    image.reset();
    packed.Clear();
    loose.clear();
    memory.clear();
  }
  ~Contents() { Close(); }
};

}  // namespace vorpak_detail

struct vorpak_archive::Impl {
  std::shared_ptr<vorpak_detail::Contents> contents;
};

namespace {

using vorpak_detail::Contents;
using vorpak_detail::MemoryFile;
using vorpak_detail::PackedEntry;
using ArchivePtr = std::shared_ptr<Contents>;

struct Handle {
  bool used = false;
  bool write = false;
  int fd = -1;     // own descriptor: loose files, folder archive files, written files
  ArchivePtr arc;  // packed archive entries read through the archive's descriptor or image
  MemoryFile mem;  // a file of a folder archive held in memory
  uint64_t base = 0;
  int64_t size = 0;
  int64_t pos = 0;
};

struct State {
  std::string root = ".";
  std::string last_refusal;               // of the last dtaCreate
  std::vector<vorpak_archive*> archives;  // registration order
  std::vector<Handle> handles;            // index = handle - kFirstHandle
};

// Handle 0 is never given out, so a zero-filled handle field names no file.
constexpr int32_t kFirstHandle = 1;

State& S() {
  static State s;
  return s;
}

bool PreadAll(int fd, void* buf, size_t n, uint64_t at, size_t& got) {
  got = 0;
  auto* p = static_cast<uint8_t*>(buf);
  while (got < n) {
    ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(at + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool PwriteAll(int fd, const void* buf, size_t n, uint64_t at) {
  size_t done = 0;
  auto* p = static_cast<const uint8_t*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(at + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// Reads from a packed archive's descriptor or, for one held in memory, its image.
bool ReadArchive(const Contents& a, void* buf, size_t n, uint64_t at, size_t& got) {
  if (!a.image) return PreadAll(a.fd, buf, n, at, got);
  got = 0;
  if (at < a.image->size()) got = static_cast<size_t>(std::min<uint64_t>(n, a.image->size() - at));
  if (got) std::memcpy(buf, a.image->data() + at, got);
  return true;
}

// Reads the header and the entry table of a packed archive. Every count, offset
// and size is checked against the file before it is trusted.
bool ParsePacked(Contents& a, std::string& why) {
  namespace fmt = vorpak_format;
  if (a.image) {
    a.file_size = a.image->size();
  } else {
    struct stat st;
    if (::fstat(a.fd, &st) != 0) {
      why = "cannot stat";
      return false;
    }
    a.file_size = static_cast<uint64_t>(st.st_size);
  }
  if (a.file_size < fmt::kHeaderSize) {
    why = "shorter than its header";
    return false;
  }
  uint8_t head[fmt::kHeaderSize];
  size_t got = 0;
  if (!ReadArchive(a, head, sizeof head, 0, got) || got != sizeof head) {
    why = "cannot read its header";
    return false;
  }
  ByteReader h(head, sizeof head);
  char magic[8];
  h.Read(magic, sizeof magic);
  const uint16_t version = h.U16();
  const uint16_t flags = h.U16();
  const uint32_t count = h.U32();
  const uint32_t table_size = h.U32();
  const uint64_t check = h.U64();
  if (!h.Ok() || std::memcmp(magic, fmt::kMagic, sizeof magic) != 0) {
    why = "not an archive";
    return false;
  }
  if (version != fmt::kVersion) {
    why = "unknown version " + std::to_string(version);
    return false;
  }
  if (flags & ~fmt::kKnownFlags) {
    why = "unknown flags";
    return false;
  }
  const uint64_t data_start = fmt::kHeaderSize + static_cast<uint64_t>(table_size);
  if (data_start > a.file_size) {
    why = "entry table longer than the file";
    return false;
  }
  if (count > table_size / fmt::kMinEntrySize) {
    why = "more entries than the table can hold";
    return false;
  }
  std::vector<uint8_t> table(table_size);
  if (!ReadArchive(a, table.data(), table.size(), fmt::kHeaderSize, got) || got != table.size()) {
    why = "cannot read its entry table";
    return false;
  }
  ByteReader r(table.data(), table.size());
  a.packed.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    PackedEntry e;
    e.offset = r.U64();
    e.size = r.U32();
    std::string name = r.CString(fmt::kMaxNameLength);
    if (!r.Ok()) {
      why = "entry " + std::to_string(i) + ": truncated, unterminated or over-long name";
      return false;
    }
    auto norm = host_path::Normalise(name);
    if (!norm || *norm != name) {
      why = "entry " + std::to_string(i) + ": name is not a normalised game name";
      return false;
    }
    if (e.size > fmt::kMaxEntrySize || e.offset < data_start || e.offset > a.file_size ||
        e.size > a.file_size - e.offset) {
      why = "entry " + std::to_string(i) + " (" + name + ") lies outside the file";
      return false;
    }
    if (!a.packed.Add(host_path::Key(name), e)) {
      why = "duplicate name " + name;
      return false;
    }
  }
  if (!r.AtEnd()) {
    why = "entry table has trailing bytes";
    return false;
  }
  a.keyed = (flags & fmt::kFlagKeyed) != 0;
  a.key_check = check;
  a.unlocked = !a.keyed;
  return true;
}

bool ListFolderArchive(Contents& a, std::string& why) {
  std::vector<vorpak_format::FolderFile> files;
  std::vector<std::string> refused;
  if (!vorpak_format::ListFolder(a.path, files, refused, &why)) return false;
  for (const auto& r : refused)
    dbgPrintf("vorpak: %s: skipped %s (not a usable name)", a.path.c_str(), r.c_str());
  for (auto& f : files) {
    // Sorted by name, so of two names differing only in case the first wins.
    if (!a.loose.emplace(host_path::Key(f.name), f.host_path).second)
      dbgPrintf("vorpak: %s: %s hidden by a name differing only in case", a.path.c_str(),
                f.name.c_str());
  }
  return true;
}

Handle* Get(int32_t handle) {
  State& s = S();
  if (handle < kFirstHandle) return nullptr;
  size_t i = static_cast<size_t>(handle - kFirstHandle);
  if (i >= s.handles.size() || !s.handles[i].used) return nullptr;
  return &s.handles[i];
}

int32_t NewHandle(Handle h) {
  State& s = S();
  h.used = true;
  for (size_t i = 0; i < s.handles.size(); ++i) {
    if (!s.handles[i].used) {
      s.handles[i] = std::move(h);
      return static_cast<int32_t>(i) + kFirstHandle;
    }
  }
  if (s.handles.size() >= static_cast<size_t>(INT32_MAX - kFirstHandle)) {
    if (h.fd >= 0) ::close(h.fd);
    return -1;
  }
  s.handles.push_back(std::move(h));
  return static_cast<int32_t>(s.handles.size() - 1) + kFirstHandle;
}

// Opens a host file for reading as a handle; -1 when it is not a readable
// regular file or too large for 32-bit positions.
int32_t OpenHostFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    ::close(fd);
    return -1;
  }
  Handle h;
  h.fd = fd;
  h.size = st.st_size;
  return NewHandle(std::move(h));
}

bool MakeParentFolders(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  return !ec && std::filesystem::is_directory(parent, ec);
}

}  // namespace

vorpak_archive::~vorpak_archive() { delete impl_; }

const std::string& vorpak_archive::Path() const {
  static const std::string none;
  return impl_ ? impl_->contents->path : none;
}

void vorpak_archive::SetKey(uint32_t key1, uint32_t key2) {
  if (!impl_ || !impl_->contents->keyed) return;
  Contents& c = *impl_->contents;
  c.unlocked = vorpak_format::KeyCheck(key1, key2) == c.key_check;
  if (!c.unlocked) dbgPrintf("vorpak: %s: key does not match", c.path.c_str());
}

bool vorpak_archive::IsLocked() const { return impl_ && !impl_->contents->unlocked; }

void vorpak_archive::Release() {
  auto& list = S().archives;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Open handles still share the contents; closing them makes those handles fail.
  if (impl_) impl_->contents->Close();
  delete this;
}

void dtaSetDtaFirstForce() {
  // Archives are always searched before loose files; nothing else to switch.
}

void dtaSetDataRoot(const std::string& root) { S().root = root.empty() ? "." : root; }

const std::string& dtaDataRoot() { return S().root; }

const std::string& dtaLastRefusal() { return S().last_refusal; }

namespace {

vorpak_archive* Register(vorpak_archive* a, std::shared_ptr<Contents> contents) {
  a->impl_ = new vorpak_archive::Impl{std::move(contents)};
  S().archives.push_back(a);
  return a;
}

}  // namespace

vorpak_archive* dtaCreate(const char* name) {
  S().last_refusal.clear();
  if (!name || !*name) return nullptr;
  std::string path;
  if (name[0] == '/') {
    path = name;
  } else {
    auto found = host_path::Resolve(S().root, name);
    if (!found) return nullptr;
    path = *found;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // Missing is not a refusal; a folder on the way that cannot be searched is.
    if (errno != ENOENT && errno != ENOTDIR) S().last_refusal = std::strerror(errno);
    return nullptr;
  }

  auto impl = std::make_shared<Contents>();
  impl->path = path;
  std::string why;
  bool ok = false;
  if (S_ISDIR(st.st_mode)) {
    impl->folder = true;
    ok = ListFolderArchive(*impl, why);
  } else if (S_ISREG(st.st_mode)) {
    impl->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ok = impl->fd >= 0 ? ParsePacked(*impl, why)
                       : (why = std::string("cannot open: ") + std::strerror(errno), false);
  } else {
    why = "neither a file nor a folder";
  }
  if (!ok) {
    dbgError("vorpak: archive %s refused: %s", path.c_str(), why.c_str());
    S().last_refusal = why.empty() ? "unreadable" : why;
    return nullptr;
  }
  return Register(new vorpak_archive, std::move(impl));
}

vorpak_archive* dtaCreateInMemory(const char* name, std::vector<uint8_t> image) {
  auto impl = std::make_shared<Contents>();
  impl->path = name ? name : "";
  impl->image = std::make_shared<const std::vector<uint8_t>>(std::move(image));
  std::string why;
  if (!ParsePacked(*impl, why)) {
    dbgError("vorpak: archive %s refused: %s", impl->path.c_str(), why.c_str());
    return nullptr;
  }
  return Register(new vorpak_archive, std::move(impl));
}

vorpak_archive* dtaCreateMemoryFolder(const char* name,
                                      const std::map<std::string, std::vector<uint8_t>>& files) {
  auto impl = std::make_shared<Contents>();
  impl->path = name ? name : "";
  impl->folder = true;
  for (const auto& [file_name, bytes] : files) {
    auto norm = host_path::Normalise(file_name);
    if (!norm || bytes.size() > vorpak_format::kMaxEntrySize) continue;
    impl->memory.emplace(host_path::Key(*norm),
                         std::make_shared<const std::vector<uint8_t>>(bytes));
  }
  return Register(new vorpak_archive, std::move(impl));
}

int32_t dtaOpen(const char* name, uint32_t flags) {
  (void)flags;  // 0 or 1: both read the same way here
  if (!name) return -1;
  // The key is made in a buffer kept between calls: opening a packed file
  // allocates nothing but its handle slot.
  static thread_local std::string key;
  if (!host_path::KeyInto(name, key)) return -1;
  for (vorpak_archive* a : S().archives) {
    Contents& impl = *a->impl_->contents;
    if (impl.folder) {
      if (auto m = impl.memory.find(key); m != impl.memory.end()) {
        Handle h;
        h.arc = a->impl_->contents;
        h.mem = m->second;
        h.size = static_cast<int64_t>(m->second->size());
        return NewHandle(std::move(h));
      }
      auto it = impl.loose.find(key);
      if (it == impl.loose.end()) continue;
      int32_t h = OpenHostFile(it->second);
      if (h >= 0) return h;
      continue;  // gone since the archive was registered
    }
    const PackedEntry* entry = impl.packed.Find(key);
    if (!entry) continue;
    if (!impl.unlocked) {
      dbgError("vorpak: %s: %s refused, archive has no matching key", impl.path.c_str(),
               host_path::Normalise(name)->c_str());
      return -1;
    }
    Handle h;
    h.arc = a->impl_->contents;
    h.base = entry->offset;
    h.size = entry->size;
    return NewHandle(std::move(h));
  }
  auto path = host_path::Resolve(S().root, name);
  if (!path) return -1;
  return OpenHostFile(*path);
}

int32_t dtaRead(int32_t handle, void* buffer, int32_t count) {
  Handle* h = Get(handle);
  if (!h || h->write || count < 0 || (!buffer && count > 0)) return -1;
  if (h->arc && !h->arc->alive) return -1;
  const int64_t n = std::min<int64_t>(count, std::max<int64_t>(0, h->size - h->pos));
  if (n == 0) return 0;
  const uint64_t at = h->base + static_cast<uint64_t>(h->pos);
  size_t got = 0;
  if (h->mem) {
    got = static_cast<size_t>(n);
    std::memcpy(buffer, h->mem->data() + at, got);
  } else if (h->arc) {
    if (!ReadArchive(*h->arc, buffer, static_cast<size_t>(n), at, got)) return -1;
  } else if (!PreadAll(h->fd, buffer, static_cast<size_t>(n), at, got)) {
    return -1;
  }
  h->pos += static_cast<int64_t>(got);
  return static_cast<int32_t>(got);
}

int32_t dtaSeek(int32_t handle, int32_t offset, int32_t whence) {
  Handle* h = Get(handle);
  if (!h) return -1;
  if (h->arc && !h->arc->alive) return -1;
  int64_t from;
  switch (whence) {
    case 0: from = 0; break;
    case 1: from = h->pos; break;
    case 2: from = h->size; break;
    default: return -1;
  }
  const int64_t to = from + offset;
  if (to < 0 || to > h->size) return -1;
  h->pos = to;
  return static_cast<int32_t>(to);
}

void dtaClose(int32_t handle) {
  Handle* h = Get(handle);
  if (!h) return;
  if (h->fd >= 0) ::close(h->fd);
  *h = Handle();
}

int32_t dtaOpenWrite(const char* name, uint32_t flags) {
  (void)flags;  // 0x10000 or 0: every write opening creates or replaces the file
  if (!name) return -1;
  auto path = host_path::ResolveForWrite(S().root, name);
  if (!path || !MakeParentFolders(*path)) return -1;
  int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  Handle h;
  h.write = true;
  h.fd = fd;
  return NewHandle(std::move(h));
}

int32_t dtaWrite(int32_t handle, const void* data, int32_t count) {
  Handle* h = Get(handle);
  if (!h || !h->write || count < 0 || (!data && count > 0)) return -1;
  if (count == 0) return 0;
  if (h->pos + count > INT32_MAX) return -1;  // positions stay 32-bit
  if (!PwriteAll(h->fd, data, static_cast<size_t>(count), static_cast<uint64_t>(h->pos))) return -1;
  h->pos += count;
  h->size = std::max(h->size, h->pos);
  return count;
}

bool dtaReadWhole(const char* name, std::vector<uint8_t>& out) {
  out.clear();
  int32_t h = dtaOpen(name, 0);
  if (h < 0) return false;
  const int32_t size = dtaSeek(h, 0, 2);
  bool ok = size >= 0 && dtaSeek(h, 0, 0) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = dtaRead(h, out.data(), size) == size;
  }
  dtaClose(h);
  if (!ok) out.clear();
  return ok;
}

void dtaResetAll() {
  State& s = S();
  while (!s.archives.empty()) s.archives.back()->Release();
  for (auto& h : s.handles) {
    if (h.used && h.fd >= 0) ::close(h.fd);
  }
  s.handles.clear();
}
