// Named locks that keep a second copy of a program from running. A lock lives
// until its holder releases it or ends: the kernel frees it with the process,
// so a crashed copy never blocks the next start.
#pragma once

#include <map>
#include <set>
#include <string>

enum class LockResult {
  kAcquired,       // the caller holds the lock now
  kAlreadyExists,  // someone holds it (another process, or this one already)
  kFailed,         // the lock could not be made; nothing is known
};

class NamedLocks {
public:
  virtual ~NamedLocks() = default;
  virtual LockResult Acquire(const std::string& name) = 0;
  // Frees a lock this object holds; nothing otherwise.
  virtual void Release(const std::string& name) = 0;
};

// flock on a lock file per name in a folder: by default the program folder,
// so that a lock keeps one copy per program folder (whose saves, settings and
// log it would share) whatever else differs between the two starts. Where the
// program folder cannot take the file, the per-user runtime folder stands in
// ($XDG_RUNTIME_DIR when set, else /tmp/kavra-<uid>, created private to the
// user and refused when another user owns it or others can write to it), the
// file's name then carrying the program folder's device and inode. The name
// becomes the file name "kavra-<name>.lock", characters other than letters,
// digits, '_', '-' and '.' stored as %XX. Lock files stay in place; the flock
// is the lock. Lock descriptors are not inherited by programs this process
// starts.
class FileNamedLocks final : public NamedLocks {
public:
  // An empty folder means the program folder.
  explicit FileNamedLocks(std::string folder = {});
  ~FileNamedLocks() override;
  FileNamedLocks(const FileNamedLocks&) = delete;
  FileNamedLocks& operator=(const FileNamedLocks&) = delete;

  LockResult Acquire(const std::string& name) override;
  void Release(const std::string& name) override;

private:
  std::string folder_;
  std::map<std::string, int> held_;  // name -> locked descriptor
};

// In memory, for tests: HoldElsewhere plays a second copy holding a name.
class MemoryNamedLocks final : public NamedLocks {
public:
  LockResult Acquire(const std::string& name) override;
  void Release(const std::string& name) override { held_.erase(name); }
  void HoldElsewhere(const std::string& name) { elsewhere_.insert(name); }
  void SetFail(bool fail) { fail_ = fail; }
  bool IsHeld(const std::string& name) const { return held_.count(name) != 0; }

private:
  std::set<std::string> held_, elsewhere_;
  bool fail_ = false;
};

// The locks in use (the file locks unless a test installs others); nullptr
// restores the default.
NamedLocks& GetNamedLocks();
void SetNamedLocks(NamedLocks* locks);
