#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/program_folder.h"

namespace {

constexpr size_t kMaxFileName = 255;

// The per-user runtime folder; empty when no safe one exists.
std::string RuntimeFolder() {
  // Only an absolute path is taken: a relative one would depend on the working directory, and two
  // copies could then lock different files.
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (xdg && xdg[0] == '/' && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return xdg;
  std::string folder = "/tmp/kavra-" + std::to_string(::getuid());
  // EEXIST is the normal case after an earlier run; the checks below then decide whether the
  // folder is used. They call lstat, so a symbolic link in its place is refused.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // A folder planted by someone else must not take our locks.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 022) != 0)
    return {};
  return folder;
}

std::string LockFileName(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "kavra-";
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || ch == '_' || ch == '-' || ch == '.') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // A '/' (0x2F) becomes "%2F", so a name cannot lead out of the folder. A '%' becomes "%25",
      // so two different names never share a file.
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  out += ".lock";
  return out;
}

NamedLocks* g_locks_in_use = nullptr;

}  // namespace

FileNamedLocks::FileNamedLocks(std::string folder) : folder_(std::move(folder)) {}

FileNamedLocks::~FileNamedLocks() {
  for (auto& [name, fd] : held_) ::close(fd);
}

LockResult FileNamedLocks::Acquire(const std::string& name) {
  if (held_.count(name)) return LockResult::kAlreadyExists;
  std::string file = LockFileName(name);
  if (name.empty() || file.size() > kMaxFileName) return LockResult::kFailed;
  int fd = -1;
  if (!folder_.empty()) {
    fd = ::open((folder_ + "/" + file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  } else {
    // The program folder itself: copies started with other runtime folders
    // still share its saves, settings and log. A folder that cannot take the
    // file (read-only) is stood for by the runtime folder, under a name kept
    // apart by the folder's identity.
    const std::string& program = GetProgramFolder();
    fd = ::open((program + "/" + file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    struct stat st;
    if (fd < 0 && ::stat(program.c_str(), &st) == 0) {
      const std::string runtime = RuntimeFolder();
      // The 5 is the length of ".lock": "kavra-a.lock" on device 2049, inode 77 becomes
      // "kavra-a-2049-77.lock".
      const std::string keyed = file.substr(0, file.size() - 5) + "-" + std::to_string(st.st_dev) +
                                "-" + std::to_string(st.st_ino) + ".lock";
      if (!runtime.empty() && keyed.size() <= kMaxFileName)
        fd = ::open((runtime + "/" + keyed).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                    0600);
    }
  }
  if (fd < 0) return LockResult::kFailed;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Read before close, which may change errno.
    bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? LockResult::kAlreadyExists : LockResult::kFailed;
  }
  held_[name] = fd;
  return LockResult::kAcquired;
}

// The file is not unlinked: a process that had already opened it could lock the removed file while
// another locks a new one of the same name.
void FileNamedLocks::Release(const std::string& name) {
  auto it = held_.find(name);
  if (it == held_.end()) return;
  ::close(it->second);
  held_.erase(it);
}

LockResult MemoryNamedLocks::Acquire(const std::string& name) {
  if (fail_) return LockResult::kFailed;
  if (held_.count(name) || elsewhere_.count(name)) return LockResult::kAlreadyExists;
  held_.insert(name);
  return LockResult::kAcquired;
}

NamedLocks& GetNamedLocks() {
  static FileNamedLocks process_locks;
  return g_locks_in_use ? *g_locks_in_use : process_locks;
}

void SetNamedLocks(NamedLocks* locks) { g_locks_in_use = locks; }
