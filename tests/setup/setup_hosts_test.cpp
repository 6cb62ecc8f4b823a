// The program run whole: command line, scripts, the scripted host and the
// terminal front end.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/random.h"
#include "setup/scripted_host.h"
#include "setup/setup_main.h"
#include "setup/setup_resources.h"
#include "setup/terminal_host.h"
#include "tests/setup/setup_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

struct Program {
  explicit Program(DisplayTable table = DefaultDisplayTable()) : display(std::move(table)) {}

  // Runs the whole program against this object's store and streams, so a test can inspect the
  // stored value and the output afterwards. The input replaces whatever the stream held before.
  int Run(std::vector<std::string> args, const std::string& input = "") {
    in.str(input);
    SetupEnvironment env{display, store.memory, strings, in, out, err};
    return SetupMain(args, env);
  }
  // If nothing valid is stored, the expectation fails and the defaults come back, so the test goes
  // on. The && keeps the empty optional from being dereferenced.
  S_setup_record Stored() {
    S_setup_record r = DefaultSetupRecord();
    auto bytes = store.Stored();
    EXPECT_TRUE(bytes && r.FromBytes(bytes->data(), bytes->size()));
    return r;
  }

  TableDisplaySource display;
  TestStore store;
  BuiltInSetupStrings strings;
  std::istringstream in;
  std::ostringstream out, err;
};

}  // namespace

TEST(SetupScript, ParsesCommandsAndRefusesBadOnes) {
  std::vector<SetupScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseSetupScript(
      "# a comment\n Resolution 1024 x 768 ;depth #2\n\nvsync ON; answer no;save", steps, error))
      << error;
  // Line ends and semicolons both separate commands, and the comment and the blank line add none,
  // which leaves five. The # in "depth #2" marks a position and does not start a comment.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].kind, SetupScriptStep::kSelect);
  EXPECT_EQ(steps[0].control, kIdResolution);
  // Blanks are dropped from the item, so "1024 x 768" and "1024x768" name the same resolution.
  // Upper case does not matter either, as "Resolution" and "ON" show.
  EXPECT_EQ(steps[0].item, "1024x768");
  // Positions count from 1 as they are written, which is why "depth #0" is among the bad commands
  // below.
  EXPECT_EQ(steps[1].position, 2);
  EXPECT_EQ(steps[2].kind, SetupScriptStep::kSet);
  EXPECT_TRUE(steps[2].on);
  EXPECT_EQ(steps[3].kind, SetupScriptStep::kAnswer);
  EXPECT_FALSE(steps[3].on);
  EXPECT_EQ(steps[4].control, kIdSave);

  // Each of these breaks one rule: an unknown word, a box without on or off or with something
  // else, a list without an item, a position that is zero, not a number or too large, a button
  // with an argument, an answer that is neither yes nor no.
  for (const char* bad : {"save;fly", "vsync", "vsync maybe", "resolution", "depth #0", "depth #x",
                          "depth #99999", "save now", "answer perhaps"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseSetupScript(bad, steps, error));
    EXPECT_NE(error.find("command"), std::string::npos);
  }
}

TEST(SetupProgram, ScriptedSaveOnAFreshMachineStoresTheDetectedRecord) {
  Program p;
  EXPECT_EQ(p.Run({"--scripted", "save"}), 0);
  ASSERT_TRUE(p.store.Stored());
  EXPECT_TRUE(IsSetupRecordValid(*p.store.Stored()));
  S_setup_record r = p.Stored();
  EXPECT_EQ(r.width, 1280u);
  EXPECT_EQ(r.height, 1024u);
  EXPECT_EQ(r.fullscreen, 0);
  EXPECT_NE(p.err.str().find("settings saved"), std::string::npos);

  // The next run finds it and leaves at once.
  Program q;
  // Hands the first run's value to a second program. If that value were refused, Exit would see a
  // difference and the run would not be a plain exit.
  q.store.PutBytes(*p.store.Stored());
  EXPECT_EQ(q.Run({"--scripted", "exit"}), 0);
  EXPECT_EQ(q.store.Writes(), 0);
}

TEST(SetupProgram, ScriptFromAFileDrivesTheControls) {
  TempFolder dir("setup");
  // The order of the commands matters. Full screen comes first because depth and refresh are
  // disabled in a window, and the resolution is chosen again after the depth because that rebuilds
  // the refresh list. The answer stands before the command that asks, and the expert section is
  // opened before multipass.
  auto file = dir.Write("settings.txt",
                        "# 32 MB card, and a new record asks for a window\n"
                        "fullscreen on\n"
                        "resolution 1024 x 768\n"
                        "depth 16\n"
                        "resolution 1024x768\n"
                        "refresh 75 Hz\n"
                        "antialiasing 2x\n"
                        "speakers Stereo headphones\n"
                        "answer no\n"
                        "texture-truecolor on\n"
                        "sound off\n"
                        "expert\n"
                        "multipass on\n"
                        "save\n");
  DisplayTable table = DefaultDisplayTable();
  // 32 MB is below the 64 MB limit, so turning truecolor textures on asks the question that
  // "answer no" is waiting for.
  table.video_memory_bytes = uint64_t{32} << 20;
  Program p(table);
  int code = p.Run({"--scripted", file.string()});
  ASSERT_EQ(code, 0) << p.err.str();
  S_setup_record r = p.Stored();
  EXPECT_EQ(r.width, 1024u);
  EXPECT_EQ(r.height, 768u);
  EXPECT_EQ(r.bpp, 16u);
  EXPECT_EQ(r.refresh, 75u);
  EXPECT_EQ(r.antialias, 2);
  EXPECT_EQ(r.speakers, 0);
  EXPECT_EQ(r.tex_truecolor, 0);  // answered no
  EXPECT_EQ(r.no_sound, 1);
  EXPECT_EQ(r.multipass, 1);
  // The script never mentions hw_tnl; turning multipass on cleared it.
  EXPECT_EQ(r.hw_tnl, 0);
  EXPECT_NE(p.err.str().find("Continue? -> no"), std::string::npos);
}

TEST(SetupProgram, StringsComeFromTheInstalledResources) {
  // The installed resources are shared by the whole process, so they are remembered here and put
  // back at the end for the tests that follow.
  const ProgramResources* before = GetProgramResources();
  SetProgramResources(&SetupResources());
  ResourceSetupStrings strings;
  std::string text;
  ASSERT_TRUE(strings.Load(37, text));
  EXPECT_EQ(text, SetupStringText(37));
  EXPECT_FALSE(strings.Load(41, text));
  ASSERT_NE(LoadIconResource(kSetupIconId), nullptr);
  SetProgramResources(nullptr);
  // With no resources installed even a string number that exists cannot be loaded.
  EXPECT_FALSE(strings.Load(1, text));
  SetProgramResources(before);
}

TEST(SetupProgram, FailuresGiveTheirExitCodesAndStoreNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool display;
    bool store_fails;
    int code;
    const char* says;
  };
  // Exit code 2 stands for a command line or script that cannot be carried out, 1 for a display or
  // store that fails. In the script cases the faulty command comes before "save" or stops the
  // script from being parsed, so nothing is stored.
  const Case cases[] = {
      {"unknown option", {"--fast"}, true, false, 2, "setup: unknown option '--fast'\nusage"},
      {"missing script", {"--scripted"}, true, false, 2, "setup: --scripted needs a script"},
      {"a second script",
       {"--scripted", "save", "--scripted", "exit"},
       true,
       false,
       2,
       "setup: --scripted given twice"},
      {"a word after the script",
       {"--scripted", "save", "now"},
       true,
       false,
       2,
       "unknown option 'now'"},
      {"bad script", {"--scripted", "save; jump"}, true, false, 2, "unknown command"},
      {"missing item", {"--scripted", "resolution 123 x 45; save"}, true, false, 2, "no such item"},
      {"disabled control",
       {"--scripted", "fullscreen off; vsync on; save"},
       true,
       false,
       2,
       "cannot be used now"},
      {"expert control while closed",
       {"--scripted", "multipass on; save"},
       true,
       false,
       2,
       "cannot be used now"},
      {"no display", {"--scripted", "save"}, false, false, 1, "could not be enumerated"},
      {"write fails", {"--scripted", "save"}, true, true, 1, "could not be saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayTable table = DefaultDisplayTable();
    table.available = c.display;
    Program p(table);
    p.store.memory.SetFailWrites(c.store_fails);
    EXPECT_EQ(p.Run(c.args), c.code);
    EXPECT_FALSE(p.store.Stored());
    // Looks for a part of the message only, because the error stream may hold more; the whole
    // stream is printed when the search fails.
    EXPECT_NE(p.err.str().find(c.says), std::string::npos) << p.err.str();
  }
}

TEST(SetupProgram, ScriptEndingWithoutSaveClosesTheDialog) {
  Program p;
  // A new record asks for a window: vsync needs the full screen.
  EXPECT_EQ(p.Run({"--scripted", "fullscreen on; vsync on"}), 0);  // close box, discard: yes
  // The end of the script acts like the close box. Nobody queued an answer, so the question about
  // the changes is answered yes and they are dropped.
  EXPECT_FALSE(p.store.Stored());
  EXPECT_NE(p.err.str().find("Discard changes ?! -> yes"), std::string::npos);

  // A script read from standard input.
  Program q;
  // A lone "-" as the script means that the commands are read from the input stream.
  EXPECT_EQ(q.Run({"--scripted", "-"}, "fullscreen on\ndepth 16\nsave\n"), 0);
  EXPECT_EQ(q.Stored().bpp, 16u);
}

TEST(SetupProgram, TerminalSessionChangesAndSaves) {
  // 2 is the resolution list, 6 "Triple buffering", 18 opens the expert
  // section, whose first line 19 is "Hardware Transform&Lighting"; "Save and
  // exit" then moves from 20 to 25.
  Program p;
  // One number per line: 2 opens the resolution list and 1 takes its first item, 6 turns triple
  // buffering on, 18 opens the expert section, 19 turns hw_tnl off and 25 saves. The numbers
  // follow what is shown, so a control added above them would shift them.
  EXPECT_EQ(p.Run({}, "2\n1\n6\n18\n19\n25\n"), 0);
  S_setup_record r = p.Stored();
  EXPECT_EQ(r.width, 640u);
  EXPECT_EQ(r.triple_buffer, 1);
  EXPECT_EQ(r.hw_tnl, 0);
  const std::string shown = p.out.str();
  EXPECT_NE(shown.find("[x] Triple buffering"), std::string::npos);
  EXPECT_NE(shown.find("[ ] Hardware Transform&Lighting"), std::string::npos);
  // The star marks the current item. It is the detected 1280 x 1024, since the list was printed
  // before the choice was made.
  EXPECT_NE(shown.find("  * 6  1280 x 1024"), std::string::npos);
  EXPECT_NE(shown.find("Resolution: 640 x  480"), std::string::npos);
  // "Save and exit" says so, as the scripted run does.
  EXPECT_EQ(p.err.str(), "setup: settings saved\n");
}

TEST(SetupProgram, TerminalEndOfInputLeavesWithoutSaving) {
  Program p;
  EXPECT_EQ(p.Run({}, "abc\n99\n7\n"), 0);  // bad input, then vsync, then the input ends
  EXPECT_FALSE(p.store.Stored());
  EXPECT_NE(p.out.str().find("Please enter a number"), std::string::npos);
  // The question comes even if no control was changed: nothing is stored, and the detected
  // settings differ from the defaults.
  EXPECT_NE(p.out.str().find("Discard changes ?!"), std::string::npos);
  EXPECT_EQ(p.err.str(), "setup: left without saving\n");
}

TEST(SetupProgram, MutatedScriptsNeverCrashOrHang) {
  const std::string valid =
      "fullscreen on;resolution 1024 x 768;depth #1;refresh 60 Hz;antialiasing 4x;answer no;"
      "texture-truecolor on;expert;multipass on;wbuffer off;speakers #4;sound off;save";
  const char alphabet[] = " ;#\n\rx01-4onffyesave";
  // The fixed seed makes the edits the same in each run, so a failing script can be produced
  // again.
  GameSrand(1234);
  for (int iter = 0; iter < 300; ++iter) {
    std::string script = valid;
    int edits = 1 + GameRand() % 6;
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length, which is valid for inserting at the end. Erasing and
      // overwriting need an existing character, so they check for it.
      size_t at = static_cast<size_t>(GameRand()) % (script.size() + 1);
      switch (GameRand() % 3) {
        case 0:
          if (at < script.size()) script.erase(at, 1 + GameRand() % 8);
          break;
        // Taking 1 off the size leaves out the terminating zero of the array.
        case 1: script.insert(at, 1, alphabet[GameRand() % (sizeof alphabet - 1)]); break;
        default:
          // Can put in any byte value, including zero and those above 127, which the parser must
          // survive as well.
          if (at < script.size()) script[at] = static_cast<char>(GameRand() & 0xFF);
          break;
      }
    }
    // A new program for each script, so no stored record or answer carries over from the one
    // before.
    Program p;
    int code = p.Run({"--scripted", script});
    // An edited script may still be valid or may be refused; both are fine. Code 1 is not, because
    // the display and the store work here.
    ASSERT_TRUE(code == 0 || code == 2) << script;
    if (p.store.Stored()) {
      // A stored record must come from a run that succeeded, so a refused script may not leave
      // anything behind.
      EXPECT_EQ(code, 0);
      EXPECT_TRUE(IsSetupRecordValid(*p.store.Stored()));
    }
  }
}
