/*
 * Gives file access by name below one root folder, on disk or in memory. PlainFiles turns a name
 * into a host path through host_path and works on it with host_file or hands out a PlainFile;
 * MemoryPlainFiles answers from a shared map instead. A replacement is written to a temporary file
 * beside its target and renamed over it once complete, so a reader finds the old bytes or the new
 * ones. Temporary names carry the process number, by which a later clean-up finds those left by
 * ended processes.
 */
#include "platform/plain_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/host_path.h"
#include "platform/program_folder.h"

namespace {

// "a/b.dat" gives "a", "b.dat" gives "." and "/b.dat" gives "/".
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A new, empty temporary file in folder; -1 on failure.
int CreateTemp(const std::string& folder, std::string& temp_path) {
  // Kept across calls, so names in one process do not repeat. Process 412 makes the prefix
  // followed by "412-1", then "412-2"; IsStaleTempName reads this form back.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = folder + "/" + std::string(host_file::kTempPrefix) + std::to_string(::getpid()) +
                "-" + std::to_string(++counter);
    // O_EXCL makes the open fail if the name is there already, so no existing file is overwritten.
    // Only that failure is worth another number; any other is returned at once.
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes a rename durable; the rename itself has already happened.
void SyncFolder(const std::string& folder) {
  // A failure here is not reported, since the new file is already in place under its name.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteAllFd(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress and no error would otherwise loop for ever.
    if (w == 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Not owned; it must stay alive while it is installed.
PlainFiles* g_files_in_use = nullptr;

}  // namespace

// ---- host_file ----

namespace host_file {

bool ReadAll(const std::string& path, std::vector<uint8_t>& out, size_t max_size) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Asked of the open descriptor and not of the path, so the answer is about the very file that is
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > max_size) {
    ::close(fd);
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  bool ok = true;
  // Read to the end, never past max_size: the file may change under us.
  for (;;) {
    if (got == out.size()) {
      // The buffer is full at the limit, so one more byte is tried. End of file means the file
      // fits exactly; a byte read means it has grown past max_size and the read fails.
      if (out.size() >= max_size) {
        uint8_t probe;
        ssize_t r = ::read(fd, &probe, 1);
        if (r < 0 && errno == EINTR) continue;
        ok = r == 0;
        break;
      }
      // Also reached by a file that did not change. With 100 bytes and a limit of 1000, the buffer
      // grows to 1000, the next read returns 0, and the last resize cuts it back to 100.
      out.resize(std::min(max_size, out.size() + 4096));
    }
    ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  // A failed read leaves out empty, never partly filled.
  out.resize(ok ? got : 0);
  return ok;
}

bool WriteAtomically(const std::string& path, std::span<const uint8_t> data) {
  std::string folder = ParentOf(path);
  std::string temp;
  // In the target's own folder, because rename cannot move a file to another file system.
  int fd = CreateTemp(folder, temp);
  if (fd < 0) return false;
  // Synced before the rename: after a power cut the name could otherwise stand for a file whose
  // bytes never reached the disk.
  bool ok = WriteAllFd(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  // The close stands first so that it runs even when writing has failed.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool IsStaleTempName(std::string_view name) {
  if (!name.starts_with(kTempPrefix)) return false;
  name.remove_prefix(kTempPrefix.size());
  const size_t dash = name.find('-');
  // From one to nine digits are allowed before the dash, which keeps the number within a pid_t.
  // "412-7" has its dash at 3 and gives process 412.
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return false;
  long long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  // This process's own temporary files may still be in use.
  if (pid <= 0 || pid == ::getpid()) return false;
  // A process of that number that runs (or that we may not signal) keeps it.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {
int RemoveStaleTempsBelow(const std::string& folder, int depth) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 0;
  int removed = 0;
  std::vector<std::string> folders;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // Links are not followed, so the walk stays below the folder and a link is neither entered nor
    // removed.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      folders.emplace_back(name);
    } else if (S_ISREG(st.st_mode) && IsStaleTempName(name) &&
               ::unlinkat(::dirfd(d), e->d_name, 0) == 0) {
      ++removed;
    }
  }
  ::closedir(d);
  // Subfolders wait until the directory above is closed, so the recursion holds one directory open
  // at a time.
  if (depth > 0)
    for (const std::string& sub : folders)
      removed += RemoveStaleTempsBelow(folder + "/" + sub, depth - 1);
  return removed;
}
}  // namespace

// The folder itself and up to eight levels below it are searched.
int RemoveStaleTemps(const std::string& folder) { return RemoveStaleTempsBelow(folder, 8); }

bool MakeFolders(const std::string& base, const std::string& path) {
  std::error_code ec;
  if (!IsFolder(base) && !std::filesystem::create_directories(base, ec)) return false;
  // Nothing is made for a path that does not begin with the text of base.
  if (path.size() < base.size() || path.compare(0, base.size(), base) != 0) return false;
  size_t pos = base.size();
  while (pos < path.size()) {
    // One level a turn: for base "/g" and path "/g/a/b" this makes "/g/a" and then "/g/a/b".
    size_t next = path.find('/', pos + 1);
    if (next == std::string::npos) next = path.size();
    std::string level = path.substr(0, next);
    // EEXIST may also mean a file of that name; the next mkdir or the final IsFolder then fails.
    if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) return false;
    pos = next;
  }
  return IsFolder(path);
}

}  // namespace host_file

// ---- PlainFile ----

PlainFile::PlainFile(PlainFile&& other) noexcept { *this = std::move(other); }

PlainFile& PlainFile::operator=(PlainFile&& other) noexcept {
  if (this != &other) {
    // What this object held is closed first, which commits a pending replacement.
    Close();
    file_ = other.file_;
    memory_ = other.memory_;
    memory_bytes_ = std::move(other.memory_bytes_);
    memory_pos_ = other.memory_pos_;
    memory_map_ = std::move(other.memory_map_);
    memory_key_ = std::move(other.memory_key_);
    memory_name_ = std::move(other.memory_name_);
    mode_ = other.mode_;
    failed_ = other.failed_;
    temp_path_ = std::move(other.temp_path_);
    final_path_ = std::move(other.final_path_);
    // Without this both objects would close the same stream and act on the same temporary file.
    other.Reset();
  }
  return *this;
}

// Going out of scope commits a kReplace file just as Close does, but the result is lost. A caller
// that needs to know calls Close, and one that wants to give up calls Discard.
PlainFile::~PlainFile() { Close(); }

// Only forgets the state. Streams must be closed and temporary files dealt with before it is
// called.
void PlainFile::Reset() {
  file_ = nullptr;
  memory_ = false;
  memory_bytes_.clear();
  memory_pos_ = 0;
  memory_map_.reset();
  memory_key_.clear();
  memory_name_.clear();
  failed_ = false;
  temp_path_.clear();
  final_path_.clear();
}

size_t PlainFile::Read(void* buffer, size_t n) {
  if (!IsOpen() || n == 0 || mode_ != FileMode::kRead) return 0;
  if (memory_) {
    // Seek may have put the position past the end; nothing is read then.
    size_t got =
        memory_pos_ < memory_bytes_.size() ? std::min(n, memory_bytes_.size() - memory_pos_) : 0;
    if (got) std::memcpy(buffer, memory_bytes_.data() + memory_pos_, got);
    memory_pos_ += got;
    return got;
  }
  return std::fread(buffer, 1, n, file_);
}

size_t PlainFile::Write(const void* data, size_t n) {
  if (!IsOpen() || n == 0 || mode_ == FileMode::kRead) return 0;
  if (memory_) {
    // Writing past the end fills the gap with zeros, as a file on disk does: position 10 in 4
    // bytes adds six zeros first.
    if (memory_pos_ > memory_bytes_.size()) memory_bytes_.resize(memory_pos_);
    size_t end = memory_pos_ + n;
    if (end > memory_bytes_.size()) memory_bytes_.resize(end);
    std::memcpy(memory_bytes_.data() + memory_pos_, data, n);
    memory_pos_ = end;
    return n;
  }
  size_t w = std::fwrite(data, 1, n, file_);
  // Remembered until Close, so a short write spoils the commit even if later writes succeed.
  if (w != n) failed_ = true;
  return w;
}

bool PlainFile::Seek(int64_t offset, SeekFrom from) {
  if (!IsOpen()) return false;
  if (memory_) {
    int64_t base = from == SeekFrom::kStart     ? 0
                   : from == SeekFrom::kCurrent ? static_cast<int64_t>(memory_pos_)
                                                : static_cast<int64_t>(memory_bytes_.size());
    // The base is never negative, so the subtraction cannot overflow and the sum is tested only
    // once it fits. From the end of 10 bytes, -4 gives 6 and -11 is refused.
    if (offset > INT64_MAX - base || base + offset < 0) return false;
    memory_pos_ = static_cast<size_t>(base + offset);
    return true;
  }
  int whence = from == SeekFrom::kStart     ? SEEK_SET
               : from == SeekFrom::kCurrent ? SEEK_CUR
                                            : SEEK_END;
  return ::fseeko(file_, static_cast<off_t>(offset), whence) == 0;
}

int64_t PlainFile::Tell() {
  if (memory_) return static_cast<int64_t>(memory_pos_);
  if (!file_) return -1;
  return static_cast<int64_t>(::ftello(file_));
}

// This is where written data takes effect: in memory the bytes go into the shared map, and with
// kReplace the temporary file gets its final name. After a failed write neither happens. A file
// that is not open, or is closed a second time, returns false.
bool PlainFile::Close() {
  if (memory_) {
    bool ok = !failed_;
    if (mode_ != FileMode::kRead && ok)
      (*memory_map_)[memory_key_] = MemoryEntry{memory_name_, std::move(memory_bytes_)};
    Reset();
    return ok;
  }
  if (!file_) return false;
  bool ok = !failed_;
  if (mode_ != FileMode::kRead) {
    // The flush comes first in the chain so that it runs whatever happened before; the fsync below
    // needs the bytes out of the stream's own buffer.
    ok = std::fflush(file_) == 0 && !std::ferror(file_) && ok;
    if (mode_ == FileMode::kReplace) ok = ::fsync(::fileno(file_)) == 0 && ok;
  }
  // Closed in every case, and before the rename, so a late write error still stops the
  // replacement.
  ok = std::fclose(file_) == 0 && ok;
  if (mode_ == FileMode::kReplace) {
    if (ok) ok = ::rename(temp_path_.c_str(), final_path_.c_str()) == 0;
    if (ok)
      SyncFolder(ParentOf(final_path_));
    else
      ::unlink(temp_path_.c_str());
  }
  Reset();
  return ok;
}

void PlainFile::Discard() {
  if (memory_) {
    if (mode_ == FileMode::kWrite) Close();  // written in place: the bytes stay
    Reset();
    return;
  }
  if (!file_) return;
  // Errors no longer matter here. With kReplace the old file stays untouched; with kWrite whatever
  // was written remains.
  std::fclose(file_);
  if (mode_ == FileMode::kReplace) ::unlink(temp_path_.c_str());
  Reset();
}

// ---- PlainFiles ----

PlainFiles::PlainFiles(std::string root) : root_(std::move(root)) {}

// Worked out on each call, so an empty root follows whatever GetProgramFolder returns at that
// moment.
std::string PlainFiles::Root() const { return root_.empty() ? GetProgramFolder() : root_; }

std::optional<std::string> PlainFiles::Find(std::string_view name) const {
  return host_path::Resolve(Root(), name);
}

// Failure shows only in the returned file not being open. Reading needs a regular file; writing
// needs the parent folder to be there, since it is not made here. A kReplace file leaves the
// target alone until Close.
PlainFile PlainFiles::Open(std::string_view name, FileMode mode) const {
  PlainFile f;
  f.mode_ = mode;
  if (mode == FileMode::kRead) {
    auto path = Find(name);
    // On Linux fopen can open a folder for reading and fail only at the first read, so folders are
    // refused here.
    if (!path || !IsRegular(*path)) return f;
    f.file_ = std::fopen(path->c_str(), "rbe");
    return f;
  }
  auto path = host_path::ResolveForWrite(Root(), name);
  if (!path || IsFolder(*path)) return f;
  std::string folder = ParentOf(*path);
  if (!IsFolder(folder)) return f;
  if (mode == FileMode::kWrite) {
    f.file_ = std::fopen(path->c_str(), "wbe");
    return f;
  }
  int fd = CreateTemp(folder, f.temp_path_);
  if (fd < 0) return f;
  f.file_ = ::fdopen(fd, "wb");
  if (!f.file_) {
    ::close(fd);
    ::unlink(f.temp_path_.c_str());
    f.temp_path_.clear();
    return f;
  }
  // Set only once the stream exists; Close renames the temporary file to this path.
  f.final_path_ = *path;
  return f;
}

bool PlainFiles::ReadAll(std::string_view name, std::vector<uint8_t>& out, size_t max_size) const {
  out.clear();
  auto path = Find(name);
  return path && host_file::ReadAll(*path, out, max_size);
}

bool PlainFiles::Replace(std::string_view name, std::span<const uint8_t> data) const {
  auto path = host_path::ResolveForWrite(Root(), name);
  if (!path || IsFolder(*path) || !IsFolder(ParentOf(*path))) return false;
  return host_file::WriteAtomically(*path, data);
}

bool PlainFiles::Delete(std::string_view name) const {
  auto path = Find(name);
  if (!path || IsFolder(*path)) return false;
  return ::unlink(path->c_str()) == 0;
}

bool PlainFiles::Rename(std::string_view from, std::string_view to) const {
  auto source = Find(from);
  // The system's rename would silently replace an existing target, so one is refused beforehand.
  if (!source || Exists(to)) return false;
  auto target = host_path::ResolveForWrite(Root(), to);
  if (!target || !IsFolder(ParentOf(*target))) return false;
  // A folder must not move into itself.
  if (target->size() > source->size() && target->compare(0, source->size(), *source) == 0 &&
      (*target)[source->size()] == '/')
    return false;
  // By now "/g/a" to "/g/a/b" has been turned away, while "/g/ab" passes because no slash follows
  // the shared part.
  return ::rename(source->c_str(), target->c_str()) == 0;
}

bool PlainFiles::CreateFolder(std::string_view name) const {
  auto path = host_path::ResolveForWrite(Root(), name);
  if (!path) return false;
  std::string root = Root();
  return host_file::MakeFolders(root.empty() ? "." : root, *path);
}

bool PlainFiles::List(std::string_view folder, std::string_view pattern,
                      std::vector<FolderEntry>& out) const {
  out.clear();
  std::optional<std::string> path;
  if (folder.empty())
    path = Root();
  else
    path = Find(folder);
  if (!path || !IsFolder(*path)) return false;
  DIR* d = ::opendir(path->c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    // Unfinished replacements are kept out of listings.
    if (name == "." || name == ".." || name.starts_with(host_file::kTempPrefix)) continue;
    if (!MatchWildcard(pattern, name)) continue;
    struct stat st;
    // Links are followed, so a link to a folder is listed as a folder and a link to nothing is
    // skipped.
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) continue;
    FolderEntry entry;
    entry.name = std::string(name);
    entry.is_folder = S_ISDIR(st.st_mode);
    entry.size = entry.is_folder ? 0 : static_cast<uint64_t>(st.st_size);
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  // readdir gives no useful order. Names are compared by bytes, so "B" comes before "a".
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

int PlainFiles::RemoveStaleTemporaryFiles(std::string_view folder) const {
  std::optional<std::string> path =
      folder.empty() ? std::optional<std::string>(Root()) : Find(folder);
  if (!path || !IsFolder(*path)) return 0;
  return host_file::RemoveStaleTemps(*path);
}

// ---- MemoryPlainFiles ----

namespace {

// The key and the normalised name of a game name; nullopt when refused.
std::optional<std::pair<std::string, std::string>> MemoryName(std::string_view name) {
  auto norm = host_path::Normalise(name);
  if (!norm) return std::nullopt;
  return std::make_pair(host_path::Key(*norm), *norm);
}

}  // namespace

// Shared with the files handed out by Open, so one closed after this object is gone still has a
// map to write to.
MemoryPlainFiles::MemoryPlainFiles() : files_(std::make_shared<PlainFile::MemoryMap>()) {}

std::optional<std::string> MemoryPlainFiles::Find(std::string_view name) const {
  auto n = MemoryName(name);
  if (!n) return std::nullopt;
  if (auto it = files_->find(n->first); it != files_->end()) return it->second.name;
  // A folder exists when a file lies below it.
  const std::string prefix = n->first + "/";
  // The map is sorted, so the first key not below "save/" settles it: "save/a" proves the folder,
  // and "saves" does not begin with the prefix.
  auto it = files_->lower_bound(prefix);
  if (it != files_->end() && it->first.compare(0, prefix.size(), prefix) == 0) return n->second;
  return std::nullopt;
}

PlainFile MemoryPlainFiles::Open(std::string_view name, FileMode mode) const {
  PlainFile f;
  f.mode_ = mode;
  auto n = MemoryName(name);
  if (!n) return f;
  auto it = files_->find(n->first);
  if (mode == FileMode::kRead) {
    if (it == files_->end()) return f;
    // A copy, so later changes to the entry do not reach a file already open.
    f.memory_bytes_ = it->second.bytes;
  }
  f.memory_ = true;
  f.memory_map_ = files_;
  f.memory_key_ = n->first;
  // An existing entry keeps its spelling when it is written again.
  f.memory_name_ = it != files_->end() ? it->second.name : n->second;
  // Written in place: the file is there, empty, from the opening on.
  if (mode == FileMode::kWrite) (*files_)[n->first] = {f.memory_name_, {}};
  return f;
}

bool MemoryPlainFiles::ReadAll(std::string_view name, std::vector<uint8_t>& out,
                               size_t max_size) const {
  out.clear();
  auto n = MemoryName(name);
  if (!n) return false;
  auto it = files_->find(n->first);
  if (it == files_->end() || it->second.bytes.size() > max_size) return false;
  out = it->second.bytes;
  return true;
}

bool MemoryPlainFiles::Replace(std::string_view name, std::span<const uint8_t> data) const {
  auto n = MemoryName(name);
  if (!n) return false;
  auto it = files_->find(n->first);
  std::string stored = it != files_->end() ? it->second.name : n->second;
  (*files_)[n->first] = {stored, std::vector<uint8_t>(data.begin(), data.end())};
  return true;
}

bool MemoryPlainFiles::Delete(std::string_view name) const {
  auto n = MemoryName(name);
  return n && files_->erase(n->first) > 0;
}

bool MemoryPlainFiles::Rename(std::string_view from, std::string_view to) const {
  auto a = MemoryName(from);
  auto b = MemoryName(to);
  // Exists also finds implicit folders, so a file cannot take the name of one.
  if (!a || !b || Exists(to)) return false;
  auto it = files_->find(a->first);
  if (it == files_->end()) return false;  // folders are implicit: only files move
  // Moved out before the erase, which destroys the entry.
  PlainFile::MemoryEntry e = std::move(it->second);
  files_->erase(it);
  e.name = b->second;
  (*files_)[b->first] = std::move(e);
  return true;
}

bool MemoryPlainFiles::CreateFolder(std::string_view name) const {
  // Nothing is stored: a folder appears with the first file below it, so this only tells whether
  // the name is acceptable.
  return MemoryName(name).has_value();
}

bool MemoryPlainFiles::List(std::string_view folder, std::string_view pattern,
                            std::vector<FolderEntry>& out) const {
  out.clear();
  std::string prefix;
  if (!folder.empty()) {
    auto n = MemoryName(folder);
    if (!n) return false;
    prefix = n->first + "/";
  }
  std::map<std::string, FolderEntry> found;
  for (const auto& [key, entry] : *files_) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    // The prefix is a key but is cut from the stored name, so this relies on a key being as long
    // as its name.
    std::string_view rest = std::string_view(entry.name).substr(prefix.size());
    // Listing "save", the entry "save/a/b.dat" leaves "a/b.dat" and counts as folder "a", while
    // "save/c.dat" leaves "c.dat", a file.
    size_t slash = rest.find('/');
    FolderEntry e;
    e.name = std::string(rest.substr(0, slash));
    e.is_folder = slash != std::string_view::npos;
    e.size = e.is_folder ? 0 : entry.bytes.size();
    // Names differing only in case are one folder, as on a file system that
    // matches them without regard to case; the first spelling stands.
    if (MatchWildcard(pattern, e.name)) found.emplace(host_path::Key(e.name), e);
  }
  // A folder that exists but has no match gives an empty list and true; an unknown folder gives
  // false.
  if (!prefix.empty() && found.empty() && !Exists(folder)) return false;
  for (auto& [key, e] : found) out.push_back(std::move(e));
  // The map was in key order; sorting by name gives the same order as the listing from disk.
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool MemoryPlainFiles::Put(std::string_view name, std::vector<uint8_t> bytes) {
  auto n = MemoryName(name);
  if (!n) return false;
  (*files_)[n->first] = {n->second, std::move(bytes)};
  return true;
}

PlainFiles& GetPlainFiles() {
  static PlainFiles program_files;
  return g_files_in_use ? *g_files_in_use : program_files;
}

void SetPlainFiles(PlainFiles* files) { g_files_in_use = files; }

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  // The cast matters because tolower is undefined for negative values, which a plain char may
  // hold.
  auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  // Greedy match that backs up to the last '*': linear in practice, never exponential.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; its place and the current place in the name are kept
      // for backing up.
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one character more and matching resumes behind it.
      // "*.sav" against "a.b.sav" fails at the first dot, backs up, and succeeds at the second.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over means no match: "a?" does not match "a", and "*.*" needs a dot in the name.
  return p == pattern.size();
}
