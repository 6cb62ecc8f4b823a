/*
 * Checks the way from the command line to a running game: options are parsed into a struct, the
 * struct is applied to the log, the input script and the clock, and a note or exit text tells the
 * user how the run went. The parsing and note tests work on plain values, while the log and apply
 * tests change process-wide state and close the log when done. The apply tests also pull frames
 * until a quit is requested, which shows how the options set the length of a run.
 */
#include "platform/entry_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <typeinfo>

#include "platform/debug_print.h"
#include "platform/entry.h"
#include "tests/platform/platform_2d_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// A log file's messages without each line's time and level.
std::string Messages(const std::string& file_text) {
  std::string out;
  size_t at = 0;
  while (at < file_text.size()) {
    size_t end = file_text.find('\n', at);
    if (end == std::string::npos) end = file_text.size();
    const std::string line = file_text.substr(at, end - at);
    // "2026-12-18 08:41:07.215 info    message"
    const size_t level_end = line.find(' ', 24);
    // The date, the time and a space after each take 24 characters, so the level starts at index
    // 24. In the example above, info ends at the space at 28 and the message starts at 32. A line
    // too short for this gives npos twice and is kept whole.
    size_t message = line.find_first_not_of(' ', level_end);
    out += (message == std::string::npos ? line : line.substr(message)) + "\n";
    at = end + 1;
  }
  return out;
}

TEST(EntryOptions, ParsesThePlatformOptions) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    bool interactive;
    int64_t frames;
    const char* input;
    const char* error;
  } cases[] = {
      {{}, true, false, -1, "", ""},
      {{"--interactive", "--frames", "120", "--input", "run.txt", "--log", "x.log", "--echo"},
       true,
       true,
       120,
       "run.txt",
       ""},
      {{"--interactive", "--headless"}, true, false, -1, "", ""},
      {{"--frames", "0"}, true, false, 0, "", ""},
      {{"--frames"}, false, false, -1, "", "--frames needs a value"},
      {{"--frames", "-3"}, false, false, -1, "", "whole number"},
      {{"--frames", "12x"}, false, false, -1, "", "whole number"},
      {{"--frames", ""}, false, false, -1, "", "whole number"},
      {{"--input"}, false, false, -1, "", "--input needs a value"},
      {{"-window"}, false, false, -1, "", "unknown option '-window'"},
      {{"--window", "--screenshot", "x.png", "--sound"}, true, false, -1, "", ""},
      {{"--screenshot", "x.png"}, false, false, -1, "", "--screenshot needs --window"},
      {{"--window", "--screenshot"}, false, false, -1, "", "--screenshot needs a value"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"Game"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    S_entry_options o;
    std::string error;
    EXPECT_EQ(ParseEntryOptions(static_cast<int>(argv.size()), argv.data(), o, error), c.ok)
        << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(o.interactive, c.interactive);
    EXPECT_EQ(o.frame_limit, c.frames);
    EXPECT_EQ(o.input_path, c.input);
  }
  const char* window[] = {"Game", "--window", "--sound", "--screenshot", "a.png"};
  S_entry_options w;
  std::string werror;
  ASSERT_TRUE(ParseEntryOptions(5, window, w, werror));
  EXPECT_TRUE(w.window);
  EXPECT_TRUE(w.sound);
  EXPECT_EQ(w.screenshot_path, "a.png");
  const char* help[] = {"Game", "--help"};
  S_entry_options o;
  std::string error;
  ASSERT_TRUE(ParseEntryOptions(2, help, o, error));
  EXPECT_TRUE(o.help);
}

TEST(EntryOptions, APlainHeadlessRunSaysWhatHappenedAndWhatToRun) {
  S_entry_options plain;
  const std::string ran = HeadlessRunNote(plain, 1, "GameShutdown: done");
  // Searching backwards from index 0 can match only there, so this tests how the note begins.
  EXPECT_EQ(ran.rfind("Game: ran headless (the default) without an input script", 0), 0u) << ran;
  for (const char* hint :
       {"tools/run.sh", "--input tools/demo_input.txt", "Game --interactive", "Game --help"})
    EXPECT_NE(ran.find(hint), std::string::npos) << hint;

  const std::string early =
      HeadlessRunNote(plain, 0, "GameMain: no valid settings record (0 bytes), starting setup.exe");
  EXPECT_EQ(early.rfind("Game: ended before its first input frame; its last message: GameMain: "
                        "no valid settings record (0 bytes), starting setup.exe\n",
                        0),
            0u)
      << early;
  EXPECT_NE(early.find("tools/run.sh"), std::string::npos);
  // The line break inside the last message becomes one space, so the note's sentence stays on one
  // line.
  EXPECT_EQ(HeadlessRunNote(plain, 0, "GameStartup: error: #3075\r\nFile not found...")
                .find("its last message: GameStartup: error: #3075 File not found...\n"),
            std::string("Game: ended before its first input frame; ").size());
  EXPECT_EQ(HeadlessRunNote(plain, 0, "").rfind("Game: ended before its first input frame.\n", 0),
            0u);

  // A run that was given something to do says nothing more.
  S_entry_options with_input, with_frames, interactive;
  with_input.input_path = "run.txt";
  // Zero is a limit like any other, unlike the -1 of a run without one, so this run also counts as
  // told what to do.
  with_frames.frame_limit = 0;
  interactive.interactive = true;
  for (const S_entry_options& o : {with_input, with_frames, interactive})
    EXPECT_EQ(HeadlessRunNote(o, 5, "GameShutdown: done"), "");
}

TEST(EntryOptions, TheDefaultLogKeepsThreeBeforeItAndGoesWhereItCan) {
  TempFolder tmp("entry_log");
  tmp.Write("taken", "a file where a folder would be");
  // A folder cannot be made below a regular file, so the first choice fails whoever runs the test,
  // even a user whom permissions would not stop.
  const std::string nowhere = (tmp.Path() / "taken" / "logs").string();
  const std::string state = (tmp.Path() / "state" / "kavra").string();
  // Each start shifts the older logs up by one: after the fifth, Game.log holds run 5, .1 to .3
  // hold runs 4 to 2, and run 1 is gone.
  for (int run = 1; run <= 5; ++run) {
    EXPECT_EQ(StartDefaultLog({nowhere, state}), state + "/Game.log");
    EXPECT_EQ(debug_log::FilePath(), state + "/Game.log");
    dbgPrintf("run %d", run);
  }
  debug_log::SetFile("");
  EXPECT_EQ(Messages(tmp.Read("state/kavra/Game.log")), "run 5\n");
  EXPECT_EQ(Messages(tmp.Read("state/kavra/Game.log.1")), "run 4\n");
  EXPECT_EQ(Messages(tmp.Read("state/kavra/Game.log.3")), "run 2\n");
  EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "state/kavra/Game.log.4"));
  EXPECT_EQ(StartDefaultLog({nowhere}), "");
  EXPECT_EQ(debug_log::FilePath(), "");

  // While another copy holds the log it is only added to.
  const std::string held = state + "/Game.log";
  const int other = ::open(held.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  // A flock belongs to the open file description, so this second opening in the same process
  // conflicts with the log's own just as another process would.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(StartDefaultLog({state}), held);
  dbgPrintf("second copy");
  debug_log::SetFile("");
  ::close(other);
  EXPECT_EQ(Messages(tmp.Read("state/kavra/Game.log")), "run 5\nsecond copy\n");
  EXPECT_EQ(Messages(tmp.Read("state/kavra/Game.log.1")), "run 4\n");
}

TEST(EntryOptions, HelpSaysWhereTheLogGoesAndWhatExitCodesMean) {
  for (const char* said : {"Game.log in the program folder", "~/.local/state/kavra/Game.log",
                           "Game.log.1 to Game.log.3", "exit codes: 0 a normal end"})
    EXPECT_NE(std::string(kEntryUsage).find(said), std::string::npos) << said;
  EXPECT_STREQ(ExitCodeMeaning(kExitAlreadyRunning), "another copy of the game is already running");
  EXPECT_STREQ(ExitCodeMeaning(kExitBadOption),
               "a bad option, an input script or log file that cannot be used, or a screenshot "
               "that could not be saved");
  EXPECT_STREQ(ExitCodeMeaning(77), "an unknown exit code");
}

class EntryApply : public Platform2dTest {
protected:
  // The log file and the echo are process-wide, so without this the next test would go on writing
  // to this one's file.
  void TearDown() override {
    debug_log::SetFile("");
    debug_log::SetEcho(false);
    Platform2dTest::TearDown();
  }
  // Applying the options may change the global clock. The one in use afterwards is remembered for
  // the tests to inspect, and the fixture's clock is put back even after a failure, so that frames
  // do not depend on real time.
  bool Apply(const S_entry_options& o, std::string& error) {
    bool ok = ApplyEntryOptions(o, error);
    clock_in_use_ = &GetClock();
    SetClock(&clock_);
    return ok;
  }
  // Input frames the game gets before the window closes.
  static int FramesBeforeQuit() {
    // The quit is checked after each read, so the frame that brings it is not counted, and 0 means
    // the very first read asked to quit. The cap turns a run without an end into a count of 1000.
    int n = 0;
    while (n < 1000) {
      Graph().ReadInput();
      if (Graph().QuitRequested()) break;
      ++n;
    }
    return n;
  }
  Clock* clock_in_use_ = nullptr;
};

TEST_F(EntryApply, HeadlessRunsEndWithTheirScriptOrFrameLimit) {
  std::string script =
      data_.Write("run.txt", "frame key=ENTER repeat=3\nframe key=DOWN\n").string();
  // The script holds 3 + 1 = 4 frames. Headless, a limit decides if there is one, cutting the
  // script at 2 or carrying on past it to 10; otherwise the script's end does, and without a
  // script the run ends at once. An interactive run does not end with its script, so the last row
  // reaches the cap.
  struct Case {
    bool interactive;
    int64_t frames;
    bool with_script;
    int expect;
  } cases[] = {
      {false, -1, true, 4},  {false, -1, false, 0}, {false, 2, true, 2},
      {false, 10, true, 10}, {true, 5, false, 5},   {true, -1, true, 1000},
  };
  for (const auto& c : cases) {
    S_entry_options o;
    o.interactive = c.interactive;
    o.frame_limit = c.frames;
    if (c.with_script) o.input_path = script;
    std::string error;
    ASSERT_TRUE(Apply(o, error)) << error;
    EXPECT_EQ(dynamic_cast<RealClock*>(clock_in_use_) != nullptr, c.interactive);
    EXPECT_EQ(FramesBeforeQuit(), c.expect)
        << c.interactive << " " << c.frames << " " << c.with_script;
  }
}

TEST_F(EntryApply, RefusesAScriptOrLogItCannotUse) {
  S_entry_options o;
  std::string error;
  o.input_path = data_.Write("bad.txt", "frame key=?\n").string();
  EXPECT_FALSE(Apply(o, error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  // With the script gone, the next refusal can come only from the log path.
  o.input_path.clear();
  o.log_path = (data_.Path() / "no_such_folder" / "game.log").string();
  EXPECT_FALSE(Apply(o, error));
  EXPECT_NE(error.find("log file"), std::string::npos);

  o.log_path = (data_.Path() / "game.log").string();
  ASSERT_TRUE(Apply(o, error)) << error;
  dbgPrintf("C_recorder:LoadTCK(%s)", "intro");
  debug_log::SetFile("");
  EXPECT_NE(data_.Read("game.log").find("C_recorder:LoadTCK(intro)"), std::string::npos);
}

}  // namespace
