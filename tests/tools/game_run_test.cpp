// The built Game and setup programs in a program folder of their own: a first
// start without a settings record starts setup; after setup's scripted "Save
// and exit" the game starts, runs headless on a minimal data set made here and
// shuts down, with its start-up messages in its log. Failures end with their
// message and exit code, and a second copy says so and leaves the first alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/ui/menu/menu_control.h"
#include "platform/named_lock.h"
#include "tests/support/build_folders.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const kRequiredArchives[] = {"a8", "a2", "a6", "a0", "a1", "a3", "ac",
                                         "a4", "aa", "a5", "a7", "a9", "ab"};

class GameRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Game", "setup"}) {
      const fs::path built = fs::path(BuildFolder()) / program;
      ASSERT_TRUE(fs::exists(built)) << built << " is not built";
      fs::copy_file(built, prog_.Path() / program);
    }
  }

  // Runs a command line in the program folder; its exit code.
  int Run(const std::string& command) {
    const std::string line = "cd '" + prog_.Str() + "' && " + command;
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path RecordPath() const {
    return prog_.Path() / "registry" / "Software" / "Varlowen Kelmtides" / "Kavra" / "VX3D_setup";
  }
  bool WaitFor(const std::string& file, const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (prog_.Read(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Runs ./Game with its options on a pseudo-terminal of its own, as a person
  // at a terminal would: the terminal is its controlling one and has it in the
  // foreground. Each time the output shows a prompt, the answer is typed.
  // Gives up after a time limit, killing everything the run started.
  struct TerminalRun {
    std::string output;
    int exit_code = -1;
    bool timed_out = false;
  };
  struct Exchange {
    std::string prompt;
    std::string (*answer)(const std::string& output);
  };
  TerminalRun RunOnTerminal(const std::vector<std::string>& options,
                            const std::vector<Exchange>& exchanges) {
    TerminalRun run;
    std::vector<std::string> args = {"./Game"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = prog_.Str();
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
      if (::chdir(dir.c_str()) == 0) ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t next = 0, searched = 0;
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) {
        open = n < 0 && errno == EINTR;  // EIO: every end of the terminal is closed
        continue;
      }
      run.output.append(buf, static_cast<size_t>(n));
      if (next < exchanges.size()) {
        const size_t at = run.output.find(exchanges[next].prompt, searched);
        if (at != std::string::npos) {
          const std::string typed = exchanges[next].answer(run.output);
          if (::write(master, typed.data(), typed.size()) < 0) break;
          searched = at + exchanges[next].prompt.size();
          ++next;
        }
      }
    }
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        run.timed_out = true;
        ::kill(-pid, SIGKILL);  // the game's process group, setup with it
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(master);
    if (!run.timed_out && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    return run;
  }

  TempFolder prog_{"gamerun"};
};

// The number the terminal dialog shows before "Save and exit", and Enter.
std::string ChooseSaveAndExit(const std::string& shown) {
  const size_t at = shown.rfind("< Save and exit >");
  const size_t line = shown.rfind('\n', at);
  return std::to_string(std::atoi(shown.c_str() + line + 1)) + "\n";
}

}  // namespace

TEST_F(GameRunTest, FirstStartRunsSetupThenTheGameRunsHeadless) {
  // A minimal data set: the required archives as folders and the language files.
  for (const char* name : kRequiredArchives)
    fs::create_directories(prog_.Path() / (std::string(name) + ".dta"));
  prog_.Write("tables/version.txt", "en");
  prog_.Write("patch/version.txt", "en");

  // No record: the game starts setup (here its terminal dialog, which finds no
  // input and closes) and ends at once without writing anything.
  EXPECT_EQ(Run("./Game --log first.log </dev/null >first.out 2>&1"), 5);
  EXPECT_TRUE(WaitFor("first.out", "Save and exit")) << prog_.Read("first.out");
  EXPECT_NE(prog_.Read("first.log")
                .find("GameMain: no valid settings record (0 bytes), starting setup\n"),
            std::string::npos);
  EXPECT_NE(prog_.Read("first.out")
                .find("Game: no valid settings record: setup was started to "
                      "make one; start the game again after it (exit code 5)"),
            std::string::npos)
      << prog_.Read("first.out");
  EXPECT_EQ(prog_.Read("first.log").find("GameStartup"), std::string::npos);
  EXPECT_FALSE(fs::exists(RecordPath()));

  ASSERT_EQ(Run("./setup --scripted save >setup.out 2>&1"), 0) << prog_.Read("setup.out");
  ASSERT_EQ(fs::file_size(RecordPath()), 63u);
  // Of the menus only the main menu's, with one entry: the profile screen
  // without its menu closes at once, and the main menu quits when the
  // script's end closes the window.
  {
    const S_mnu_record menu[] = {
        {1, kMenuTagComp, 0, 0, 800, 600, 0, kMenuVisible | kMenuEnabled},
        {990113, MenuTag("item"), 300, 300, 200, 30, 0, kMenuVisible | kMenuEnabled}};
    const std::vector<uint8_t> bytes = SerializeMnu(menu);
    prog_.Write("tables/menu/mainmenu.mnu",
                std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  prog_.Write("run.txt", "frame key=ENTER\n");
  EXPECT_EQ(Run("./Game --log game.log --input run.txt </dev/null >game.out 2>&1"), 0)
      << prog_.Read("game.out");
  EXPECT_EQ(prog_.Read("game.out"), "");                // a normal end says nothing
  EXPECT_FALSE(fs::exists(prog_.Path() / "Game.log"));  // --log was given

  const std::string log = prog_.Read("game.log");
  for (const char* line :
       {"GameStartup: data archives registered (no b8.dta)",
        "GameStartup: graphics 1280x1024, 32 bits", "GameStartup: language 'en', 0 input devices",
        "GameStartup: done\n", "GameMain: main menu result 24", "GameMain: settings written back",
        "GameShutdown: done"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(fs::file_size(RecordPath()), 63u);

  // Without --log the run's log is Game.log in the program folder, and the
  // one before it is kept.
  for (int run = 0; run < 2; ++run)
    EXPECT_EQ(Run("./Game --input run.txt </dev/null >default.out 2>&1"), 0)
        << prog_.Read("default.out");
  EXPECT_NE(prog_.Read("Game.log").find("GameShutdown: done"), std::string::npos);
  EXPECT_NE(prog_.Read("Game.log.1").find("GameShutdown: done"), std::string::npos);
}

// Without the data, and so without settings either, the data is what is
// missing: setup is not started, and nothing says it was.
TEST_F(GameRunTest, AFolderWithoutTheDataSaysSoRatherThanStartingSetup) {
  EXPECT_EQ(Run("./Game </dev/null >game.out 2>&1"), 1);
  const std::string out = prog_.Read("game.out");
  EXPECT_NE(out.find("File  \"ab.dta\"  not found..."), std::string::npos) << out;
  EXPECT_NE(
      out.find("Game: start-up failed: the data archive ab.dta is not in the program folder " +
               prog_.Str() + " (exit code 1); the log: "),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("setup"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(RecordPath()));
}

// Every exit code but 0 ends with its one line, code 2 too; what cannot be
// used is named.
TEST_F(GameRunTest, OptionsThatCannotBeUsedEndWithCode2AndSaySo) {
  fs::create_directories(prog_.Path() / "scripts");
  const struct {
    const char* options;
    const char* told;
  } cases[] = {
      {"--bogus", "Game: a bad option: unknown option '--bogus' (exit code 2); no log was kept"},
      {"--input scripts", "Game: input script 'scripts' is a folder, not a file (exit code 2)"},
      {"--log /dev/full",
       "Game: cannot write to the log file '/dev/full' (exit code 2); no log was kept"},
      {"--screenshot x.png", "Game: a bad option: --screenshot needs --window (exit code 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(Run(std::string("./Game ") + c.options + " </dev/null >game.out 2>&1"), 2);
    const std::string out = prog_.Read("game.out");
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
  }
}

// setup reads its options before it looks for a display, so --help and a bad
// option are answered first and alone.
TEST_F(GameRunTest, SetupAnswersItsOptionsBeforeProbingTheDisplay) {
  const std::string no_display = "env -u WAYLAND_DISPLAY DISPLAY=:9999 ";
  EXPECT_EQ(Run(no_display + "./setup --help </dev/null >help.out 2>&1"), 0);
  EXPECT_EQ(prog_.Read("help.out").rfind("usage: setup", 0), 0u) << prog_.Read("help.out");
  EXPECT_EQ(Run(no_display + "./setup --bogus </dev/null >bogus.out 2>&1"), 2);
  EXPECT_EQ(prog_.Read("bogus.out").rfind("setup: unknown option '--bogus'\nusage: setup", 0), 0u)
      << prog_.Read("bogus.out");
}

TEST_F(GameRunTest, MissingArchiveEndsWithItsMessageAndExitCode) {
  ASSERT_EQ(Run("./setup --scripted save >setup.out 2>&1"), 0);
  for (const char* name : kRequiredArchives)
    if (std::string(name) != "ac")
      fs::create_directories(prog_.Path() / (std::string(name) + ".dta"));
  EXPECT_EQ(Run("./Game </dev/null >game.out 2>&1"), 1);
  const std::string out = prog_.Read("game.out");
  EXPECT_NE(out.find("File  \"ac.dta\"  not found..."), std::string::npos) << out;
  EXPECT_NE(out.find("Game: start-up failed (exit code 1); the log: " + prog_.Str() + "/Game.log"),
            std::string::npos)
      << out;
  EXPECT_NE(prog_.Read("Game.log").find("GameStartup: error: #3075"), std::string::npos);
  EXPECT_EQ(prog_.Read("Game.log").find("GameShutdown"), std::string::npos);
}

TEST_F(GameRunTest, ASecondCopySaysSoAndLeavesTheFirstAlone) {
  // This test plays the first copy: it holds the single-instance lock of the
  // program folder.
  FileNamedLocks first(prog_.Str());
  ASSERT_EQ(first.Acquire("Kavra Launcher Super Mutex Shit"), LockResult::kAcquired);
  ASSERT_EQ(Run("./setup --scripted save >setup.out 2>&1"), 0);
  prog_.Write("savegame/.kavra-tmp-99999999-1", "the first copy's");
  EXPECT_EQ(Run("./Game --input none.txt --frames 5 </dev/null >second.out 2>&1"), 2);
  EXPECT_EQ(Run("./Game --frames 5 </dev/null >second.out 2>&1"), 4);
  EXPECT_EQ(prog_.Read("second.out"),
            "Game: another copy of the game is already running (exit code 4); the log: " +
                prog_.Str() + "/Game.log\n");
  // One line, after its time and level.
  const std::string log = prog_.Read("Game.log");
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  EXPECT_NE(log.find(" info    GameMain: another copy of the game is already running\n"),
            std::string::npos)
      << log;
  // A runtime folder of its own changes nothing: the lock is the program folder's.
  fs::create_directories(prog_.Path() / "runtime");
  EXPECT_EQ(Run("XDG_RUNTIME_DIR='" + prog_.Str() +
                "/runtime' ./Game --frames 5 </dev/null "
                ">third.out 2>&1"),
            4);
  // Nor does the demo script disturb it: it ends before it touches the folder.
  EXPECT_EQ(Run(std::string("'") + SourceFolder() + "/tools/play_sample.sh' . >demo.out 2>&1"), 4);
  EXPECT_NE(prog_.Read("demo.out").find("a copy of the game is running in " + prog_.Str()),
            std::string::npos)
      << prog_.Read("demo.out");
  // Nothing of the first copy's was touched.
  EXPECT_TRUE(fs::exists(prog_.Path() / "savegame/.kavra-tmp-99999999-1"));
  EXPECT_EQ(fs::file_size(RecordPath()), 63u);
  first.Release("Kavra Launcher Super Mutex Shit");
}

TEST_F(GameRunTest, FirstStartInATerminalRunsSetupThereAndWaitsForIt) {
  // No record: setup's dialog takes the terminal; "Save and exit" stores the
  // record before the game ends, and the game says what happened.
  for (const char* name : kRequiredArchives)
    fs::create_directories(prog_.Path() / (std::string(name) + ".dta"));
  prog_.Write("tables/version.txt", "en");
  prog_.Write("patch/version.txt", "en");
  const TerminalRun first = RunOnTerminal({}, {{"Choose 1-", ChooseSaveAndExit}});
  ASSERT_FALSE(first.timed_out) << first.output;
  EXPECT_EQ(first.exit_code, 5) << first.output;  // the game itself did not start
  EXPECT_TRUE(fs::exists(RecordPath()) && fs::file_size(RecordPath()) == 63u) << first.output;
  EXPECT_NE(first.output.find("setup: settings saved"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("Game: ended before its first input frame; its last message: "
                              "GameMain: setup saved the settings; the game starts at the "
                              "next run"),
            std::string::npos)
      << first.output;

  // The next plain start plays headless, ends at its first frame and says so,
  // with the ways to run the demo or on the real clock.
  const TerminalRun second = RunOnTerminal({}, {});
  ASSERT_FALSE(second.timed_out) << second.output;
  EXPECT_EQ(second.exit_code, 0) << second.output;
  for (const char* said : {"Game: ran headless (the default) without an input script",
                           "tools/run.sh", "Game --interactive", "Game --help"})
    EXPECT_NE(second.output.find(said), std::string::npos) << said << "\n" << second.output;
  EXPECT_EQ(second.output.find("Choose 1-"), std::string::npos);

  // A bad option is named by both programs.
  const TerminalRun bad = RunOnTerminal({"--windowed"}, {});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.output.find("Game: unknown option '--windowed'"), std::string::npos) << bad.output;
  EXPECT_EQ(Run("./setup --windowed >setup.out 2>&1"), 2);
  EXPECT_NE(prog_.Read("setup.out").find("setup: unknown option '--windowed'"), std::string::npos)
      << prog_.Read("setup.out");
}
