/*
 * Tests named locks that keep a second copy of a program from running beside the first. The
 * file-based kind is tried between objects in one process, across differing runtime folders, and
 * between a parent and a forked child. An in-memory double then plays the other copy without
 * touching files. Several tests change process-wide settings and put them back at their end.
 */
#include "platform/named_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/program_folder.h"

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {
const std::string kName = "Kavra Launcher Super Mutex Shit";
}

TEST(NamedLock, SecondHolderSeesTheLockUntilItIsReleased) {
  TempFolder tmp("lock");
  // Two objects in one process have to exclude each other. A lock owned by the process as a whole,
  // such as a POSIX fcntl record lock, would let the second one in.
  FileNamedLocks first(tmp.Str()), second(tmp.Str());
  EXPECT_EQ(first.Acquire(kName), LockResult::kAcquired);
  EXPECT_EQ(second.Acquire(kName), LockResult::kAlreadyExists);
  EXPECT_EQ(first.Acquire(kName), LockResult::kAlreadyExists);  // held here already
  EXPECT_EQ(second.Acquire("another name"), LockResult::kAcquired);
  first.Release(kName);
  EXPECT_EQ(second.Acquire(kName), LockResult::kAcquired);
  EXPECT_TRUE(fs::exists(tmp.Path() / "kavra-Kavra%20Launcher%20Super%20Mutex%20Shit.lock"));

  // Names become file names inside the folder, whatever they hold.
  EXPECT_EQ(first.Acquire("../../escape"), LockResult::kAcquired);
  // The slashes are escaped, so the whole name stays one file name and the dots cannot climb out
  // of the folder.
  EXPECT_TRUE(fs::exists(tmp.Path() / "kavra-..%2F..%2Fescape.lock"));
  EXPECT_EQ(first.Acquire(""), LockResult::kFailed);
  // 300 characters exceed the usual 255-byte limit on a file name, and this has to come back as a
  // failure rather than as a lock held elsewhere.
  EXPECT_EQ(first.Acquire(std::string(300, 'x')), LockResult::kFailed);
  EXPECT_EQ(FileNamedLocks((tmp.Path() / "missing").string()).Acquire(kName), LockResult::kFailed);
}

// By default the lock is the program folder's: two copies with different
// runtime folders still exclude each other, and a folder that cannot take the
// file is stood for in the runtime folder by its identity.
TEST(NamedLock, TheDefaultLockIsTheProgramFolders) {
  TempFolder program("lock_program"), runtime_a("lock_runtime_a"), runtime_b("lock_runtime_b");
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because the setenv calls below may invalidate the text getenv returned. The
  // pointer itself is later tested only for null.
  const std::string saved_runtime = saved ? saved : "";
  SetProgramFolder(program.Str());
  ::setenv("XDG_RUNTIME_DIR", runtime_a.Str().c_str(), 1);
  FileNamedLocks first;
  EXPECT_EQ(first.Acquire(kName), LockResult::kAcquired);
  EXPECT_TRUE(fs::exists(program.Path() / "kavra-Kavra%20Launcher%20Super%20Mutex%20Shit.lock"));
  ::setenv("XDG_RUNTIME_DIR", runtime_b.Str().c_str(), 1);
  FileNamedLocks second;
  EXPECT_EQ(second.Acquire(kName), LockResult::kAlreadyExists);
  first.Release(kName);

  // The file outlives the release. It has to go before the folder turns read-only, so that the
  // next lock would need to create it there and cannot.
  fs::remove(program.Path() / "kavra-Kavra%20Launcher%20Super%20Mutex%20Shit.lock");
  fs::permissions(program.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(program.Str().c_str(), W_OK) != 0) {  // root writes anywhere
    FileNamedLocks read_only;
    EXPECT_EQ(read_only.Acquire(kName), LockResult::kAcquired);
    EXPECT_EQ(second.Acquire(kName), LockResult::kAlreadyExists);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(runtime_b.Path()))
      files += e.path().filename().string().rfind("kavra-Kavra", 0) == 0;
    // Both objects must have met on one file. Two files here would mean that each had locked its
    // own.
    EXPECT_EQ(files, 1u);
  }
  // Write permission is needed again before the temporary folder's contents can be removed.
  fs::permissions(program.Path(), fs::perms::owner_all);
  SetProgramFolder("");
  if (saved)
    ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(NamedLock, EndOfTheHoldingProcessFreesTheLock) {
  TempFolder tmp("lock_child");
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  // Forked before the parent creates a lock object, so the child inherits no lock state. The ready
  // pipe carries the child's result up and the go pipe tells it when to end, which orders the
  // steps without sleeping.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child takes the lock and ends without releasing it.
    FileNamedLocks locks(tmp.Str());
    // Reported through the pipe, since a failed expectation in the child would not reach the
    // parent's test result. The child then waits, and leaves by _exit, which skips destructors, so
    // it is the system that frees the lock.
    char c = locks.Acquire(kName) == LockResult::kAcquired ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(go[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  FileNamedLocks locks(tmp.Str());
  EXPECT_EQ(locks.Acquire(kName), LockResult::kAlreadyExists);
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status;
  // Once waitpid returns, the child has ended and its descriptors are closed, so the Acquire after
  // it does not race with the exit.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(locks.Acquire(kName), LockResult::kAcquired);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST(NamedLock, MemoryDoublePlaysAnotherCopy) {
  MemoryNamedLocks locks;
  SetNamedLocks(&locks);
  locks.HoldElsewhere(kName);
  EXPECT_EQ(GetNamedLocks().Acquire(kName), LockResult::kAlreadyExists);
  // A name held elsewhere blocks Acquire but does not count as held by this object.
  EXPECT_FALSE(locks.IsHeld(kName));
  EXPECT_EQ(GetNamedLocks().Acquire("other"), LockResult::kAcquired);
  EXPECT_TRUE(locks.IsHeld("other"));
  locks.SetFail(true);
  EXPECT_EQ(GetNamedLocks().Acquire("third"), LockResult::kFailed);
  SetNamedLocks(nullptr);
}
