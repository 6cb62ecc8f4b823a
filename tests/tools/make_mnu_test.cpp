// make_mnu: the readable form compiled into .mnu files that the game reads
// back, a file printed in that form and compiled again to the same bytes,
// and a mistake refused with its line and nothing written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/ui/menu/mnu_file.h"
#include "tests/support/build_folders.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the built tool through the shell in a temporary folder and checks its exit code, its
// messages and the files it leaves there.
class MakeMnuTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(tool_)) << tool_ << " is not built"; }
  // The tool's exit code; its standard output in out, its standard error in err.
  int Run(const std::string& args, std::string& out, std::string& err) {
    // The cd makes relative names such as out/main.mnu land in the temporary folder, where Records
    // and dir_.Read look for them.
    const std::string line =
        "cd '" + dir_.Str() + "' && '" + tool_.string() + "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(line.c_str());
    out = dir_.Read("out.txt");
    err = dir_.Read("err.txt");
    // A command that did not exit normally gives -1, which matches none of the expected codes 0, 1
    // and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<S_mnu_record> Records(const std::string& file) {
    const std::string bytes = dir_.Read(file);
    std::vector<S_mnu_record> records;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(ParseMnu({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, records))
        << file;
    return records;
  }

  const fs::path tool_ = fs::path(BuildFolder()) / "make_mnu";
  TempFolder dir_{"makemnu"};
};

TEST_F(MakeMnuTest, CompilesEveryMenuAndPrintsAFileBack) {
  dir_.Write("menus.txt",
             "menu \"main\" {\n"
             "  comp 1 at 0 0 size 800 600 flags visible enabled\n"
             "  item 17 at 300 200 size 200 24 text 7102 flags visible enabled centre font 1\n"
             "  upup\n"
             "}\n"
             "menu \"main_cz\" { comp 2 }\n");
  std::string out, err;
  ASSERT_EQ(Run("menus.txt out", out, err), 0) << err;
  EXPECT_EQ(out, "make_mnu: 2 menus written to out\n");
  const std::vector<S_mnu_record> main = Records("out/main.mnu");
  ASSERT_EQ(main.size(), 3u);
  // The flag words and the font share the last field: visible, enabled, centre and font 1 together
  // make 0xB1.
  EXPECT_EQ(main[1],
            (S_mnu_record{17, MenuTag("item"), 300, 200, 200, 24, 7102, 0x10 | 0x20 | 0x80 | 1}));
  EXPECT_EQ(main[2].tag, kMenuTagUpup);
  EXPECT_EQ(Records("out/main_cz.mnu").size(), 1u);

  ASSERT_EQ(Run("--text out/main.mnu", out, err), 0) << err;
  EXPECT_EQ(out.rfind("menu \"main\" {\n", 0), 0u) << out;
  dir_.Write("again.txt", out);
  ASSERT_EQ(Run("again.txt again", out, err), 0) << err;
  // Comparing bytes, not records, also catches differences that the parser would pass over.
  EXPECT_EQ(dir_.Read("again/main.mnu"), dir_.Read("out/main.mnu"));
}

TEST_F(MakeMnuTest, MistakesAreToldAndNothingIsWritten) {
  dir_.Write("bad.txt", "menu \"a\" { comp 1 }\nmenu \"b\" {\n  comp 1 flags shiny\n}\n");
  // The explicit length 12 keeps the zero bytes; without it the string would end after "KVMNU".
  // Twelve bytes are four short of the header.
  dir_.Write("short.mnu", std::string("KVMNU\0\1\0\5\0\0\0", 12));
  std::string out, err;
  EXPECT_EQ(Run("bad.txt out", out, err), 1);
  EXPECT_NE(err.find("bad.txt line 3: comp: unknown flag 'shiny'"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir_.Path() / "out"));
  EXPECT_EQ(Run("--text short.mnu", out, err), 1);
  EXPECT_NE(err.find("shorter than its 16-byte header"), std::string::npos) << err;
  // A command line without its file gives 2, while input that is missing or wrong gives 1.
  EXPECT_EQ(Run("--text", out, err), 2);
  EXPECT_EQ(Run("missing.txt out", out, err), 1);
}

}  // namespace
