// The built Game and setup programs in a program folder of their own: a first
// start without a settings record starts setup; after setup's scripted "Save
// and exit" the game starts, runs headless on a minimal data set made here and
// shuts down, with its start-up messages in its log.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const kRequiredArchives[] = {"a8", "a2", "a6", "a0", "a1", "a3", "ac",
                                         "a4", "aa", "a5", "a7", "a9", "ab"};

class GameRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Game", "setup"}) {
      const fs::path built = fs::path(KAVRA_BINARY_DIR) / program;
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

  TempFolder prog_{"gamerun"};
};

}  // namespace

TEST_F(GameRunTest, FirstStartRunsSetupThenTheGameRunsHeadless) {
  // No record: the game starts setup (here its terminal dialog, which finds no
  // input and closes) and ends at once without writing anything.
  EXPECT_EQ(Run("./Game --log first.log </dev/null >first.out 2>&1"), 0);
  EXPECT_TRUE(WaitFor("first.out", "Save and exit")) << prog_.Read("first.out");
  EXPECT_NE(prog_.Read("first.log")
                .find("GameMain: no valid settings record (0 bytes), starting setup.exe"),
            std::string::npos);
  EXPECT_EQ(prog_.Read("first.log").find("GameStartup"), std::string::npos);
  EXPECT_FALSE(fs::exists(RecordPath()));

  ASSERT_EQ(Run("./setup --scripted save >setup.out 2>&1"), 0) << prog_.Read("setup.out");
  ASSERT_EQ(fs::file_size(RecordPath()), 63u);

  // A minimal data set: the required archives as folders and the language files.
  for (const char* name : kRequiredArchives)
    fs::create_directories(prog_.Path() / (std::string(name) + ".dta"));
  prog_.Write("tables/version.txt", "en");
  prog_.Write("patch/version.txt", "en");
  // The profile screen takes the first answer, the main menu the second (quit).
  prog_.Write("run.txt", "frame choose=0\nframe choose=24\n");
  EXPECT_EQ(Run("./Game --log game.log --input run.txt </dev/null >game.out 2>&1"), 0)
      << prog_.Read("game.out");

  const std::string log = prog_.Read("game.log");
  for (const char* line :
       {"GameStartup: data archives registered (no b8.dta)",
        "GameStartup: graphics 1280x1024, 32 bits", "GameStartup: language 'en', 0 input devices",
        "GameStartup: done\n", "GameMain: main menu result 24", "GameMain: settings written back",
        "GameShutdown: done"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(fs::file_size(RecordPath()), 63u);
}

TEST_F(GameRunTest, MissingArchiveEndsWithItsMessage) {
  ASSERT_EQ(Run("./setup --scripted save >setup.out 2>&1"), 0);
  for (const char* name : kRequiredArchives)
    if (std::string(name) != "ac")
      fs::create_directories(prog_.Path() / (std::string(name) + ".dta"));
  EXPECT_EQ(Run("./Game --log game.log </dev/null >game.out 2>&1"), 0);
  EXPECT_NE(prog_.Read("game.out").find("File  \"ac.dta\"  not found..."), std::string::npos)
      << prog_.Read("game.out");
  EXPECT_EQ(prog_.Read("game.log").find("GameShutdown"), std::string::npos);
}
