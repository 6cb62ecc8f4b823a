/*
 * Starts real programs from the program folder and checks what the launcher leaves behind. Tests
 * that need a program copy a small system tool there as "setup" and ask for "setup.exe"; its
 * effects, or the child processes remaining, tell how the start went. Detached and foreground
 * modes differ in whether Start returns before the program has ended. The program folder and the
 * installed launcher are process-wide, so both are put back after use.
 */
#include "platform/program_launcher.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/named_lock.h"
#include "platform/program_folder.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A program folder holding a copy of a system program under the given name.
struct ProgramFolderWith {
  // Initialised before the constructor's body, which copies into it, and destroyed after the
  // destructor's body, so the program folder setting is cleared while the folder still exists.
  TempFolder tmp{"launcher"};
  // A null system_program leaves the folder without a program.
  ProgramFolderWith(const char* system_program, const char* name) {
    if (system_program) fs::copy_file(system_program, tmp.Path() / name);
    SetProgramFolder(tmp.Str());
  }
  ~ProgramFolderWith() { SetProgramFolder(""); }
};

// With WNOHANG, waitpid fails with ECHILD only if no child is left. A running child gives 0 and an
// ended one its process number, so both count; an ended one is also reaped by this call.
bool HasChildren() {
  int status;
  return !(::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

}  // namespace

TEST(ProgramLauncher, MissingOrRefusedProgramsFailQuietly) {
  ProgramFolderWith folder(nullptr, "");
  // Present but not executable, so "data.txt" tests more than a missing file.
  folder.tmp.Write("data.txt", "not a program");
  SpawnLauncher launcher;
  for (const char* name : {"setup.exe", "setup", "data.txt", "", ".exe", "..", "sub\\setup.exe",
                           "../setup", "/bin/true", "C:setup.exe"})
    EXPECT_FALSE(launcher.Start(name, {})) << name;
  EXPECT_FALSE(HasChildren());
  // The path drops ".exe" and is formed even though no such file exists; a name with folder parts
  // gives an empty path.
  EXPECT_EQ(SiblingProgramPath("setup.exe"), folder.tmp.Str() + "/setup");
  EXPECT_EQ(SiblingProgramPath("..\\setup.exe"), "");
}

TEST(ProgramLauncher, StartsTheSiblingWithoutWaitingOrLeavingAZombie) {
  ProgramFolderWith folder("/bin/true", "setup");
  SpawnLauncher launcher(SpawnLauncher::Mode::kDetached);
  EXPECT_TRUE(launcher.Start("setup.exe", {}));
  EXPECT_TRUE(launcher.Start("SETUP.EXE", {}));  // names match without case
  // The started program is not our child, and the go-between is reaped.
  EXPECT_FALSE(HasChildren());

  // Replaces all permission bits, leaving none for execution. The file is still found, so Start
  // has to report that it cannot be run.
  fs::permissions(folder.tmp.Path() / "setup", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(launcher.Start("setup.exe", {}));  // not executable
}

TEST(ProgramLauncher, PassesArgumentsByAbsolutePath) {
  // With cp as the program, the copied file proves that both arguments arrived, and in order.
  ProgramFolderWith folder("/bin/cp", "setup");
  folder.tmp.Write("from.txt", "copied");
  fs::path to = folder.tmp.Path() / "to.txt";
  ASSERT_TRUE(GetProgramLauncher().Start("setup.exe",
                                         {(folder.tmp.Path() / "from.txt").string(), to.string()}));
  bool done = false;
  // Start may return before the copy is done, so this polls for up to 500 x 10 ms = 5 s. It
  // compares the content because the target can exist before its text is written.
  for (int i = 0; i < 500 && !done; ++i) {
    done = folder.tmp.Read("to.txt") == "copied";
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(done);
}

TEST(ProgramLauncher, InTheForegroundTheProgramHasEndedWhenStartReturns) {
  ProgramFolderWith folder("/bin/cp", "setup");
  folder.tmp.Write("from.txt", "copied");
  SpawnLauncher launcher(SpawnLauncher::Mode::kForeground);
  ASSERT_TRUE(launcher.Start("setup.exe", {(folder.tmp.Path() / "from.txt").string(),
                                           (folder.tmp.Path() / "to.txt").string()}));
  // Read once without polling: the copy must be complete by now.
  EXPECT_EQ(folder.tmp.Read("to.txt"), "copied");
  EXPECT_FALSE(HasChildren());  // waited for
  fs::remove(folder.tmp.Path() / "setup");
  EXPECT_FALSE(launcher.Start("setup.exe", {}));
}

TEST(ProgramLauncher, StartedProgramDoesNotInheritOurLocks) {
  ProgramFolderWith folder("/bin/sleep", "setup");
  TempFolder lock_folder("launcher_lock");
  FileNamedLocks ours(lock_folder.Str());
  ASSERT_EQ(ours.Acquire("single copy"), LockResult::kAcquired);
  ASSERT_TRUE(GetProgramLauncher().Start("setup.exe", {"1"}));
  // The program runs on for a second; the lock is free as soon as we let it go.
  ours.Release("single copy");
  FileNamedLocks other(lock_folder.Str());
  // Only means something while the program still sleeps: a lock it had inherited would make this
  // fail.
  EXPECT_EQ(other.Acquire("single copy"), LockResult::kAcquired);
}

TEST(ProgramLauncher, RecordingDoubleIsInstalledGlobally) {
  RecordingLauncher recorder;
  // A failing result shows that the caller gets the double's answer and that the attempt is
  // recorded all the same.
  recorder.SetResult(false);
  SetProgramLauncher(&recorder);
  EXPECT_FALSE(GetProgramLauncher().Start("setup.exe", {}));
  SetProgramLauncher(nullptr);
  ASSERT_EQ(recorder.Starts().size(), 1u);
  EXPECT_EQ(recorder.Starts()[0].program, "setup.exe");
  EXPECT_TRUE(recorder.Starts()[0].arguments.empty());
}
