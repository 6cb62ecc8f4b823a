// make_sample_data on its own description (tools/sample_data): a copy that is
// whole writes the data set the same way every time; a copy damaged in one
// place is refused with a message that names the place, and nothing is written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/build_folders.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Keeps two temporary folders apart: desc_ holds the description that the tool reads and the tests
// damage, work_ takes the output and the error text. Nothing a test writes can then become part of
// the tool's input.
class MakeSampleDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(tool_)) << tool_ << " is not built";
    // Works on a copy, so that Edit never changes the description in the source tree.
    fs::copy(fs::path(SourceFolder()) / "tools" / "sample_data", desc_.Path(),
             fs::copy_options::recursive);
  }

  // The tool's exit code; its standard error in err.
  int Make(const fs::path& out, std::string& err) {
    const fs::path err_file = work_.Path() / "err.txt";
    // The paths are quoted so that spaces in them do not split the arguments. Standard output is
    // dropped because the tests judge only the exit code, the messages on standard error and the
    // files.
    const std::string line = "'" + tool_.string() + "' '" + desc_.Str() + "' '" + out.string() +
                             "' >/dev/null 2>'" + err_file.string() + "'";
    const int status = std::system(line.c_str());
    err = work_.Read("err.txt");
    // A command that did not exit normally gives -1, so it cannot pass for a refusal, which must
    // be exactly 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Replaces the first occurrence of a text in a description file.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = desc_.Read(file);
    const size_t at = text.find(from);
    // A case whose text has gone from the description fails here by name. ASSERT leaves only Edit,
    // not the calling test, so the loop goes on with an undamaged copy and the checks after it
    // fail as well.
    ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
    text.replace(at, from.size(), to);
    desc_.Write(file, text);
  }

  // Reads in binary mode, so no byte is translated before the comparison. A file that cannot be
  // opened gives an empty string, which differs from any counterpart that has content.
  static std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  const fs::path tool_ = fs::path(BuildFolder()) / "make_sample_data";
  TempFolder desc_{"sampledesc"};
  TempFolder work_{"samplework"};
};

}  // namespace

TEST_F(MakeSampleDataTest, TheDescriptionMakesTheSameDataSetEveryTime) {
  std::string err;
  ASSERT_EQ(Make(work_.Path() / "one", err), 0) << err;
  ASSERT_EQ(Make(work_.Path() / "two", err), 0) << err;
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(work_.Path() / "one")) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Pairs files by their path below the output folder: one/a/b is compared with two/a/b.
    const fs::path other = work_.Path() / "two" / fs::relative(entry.path(), work_.Path() / "one");
    EXPECT_EQ(Bytes(entry.path()), Bytes(other)) << entry.path();
  }
  // Without this count, a run that wrote no files would pass, as the loop above would have nothing
  // to compare.
  EXPECT_EQ(files, 14u + 3u + 1u);  // the archives, the logo clips, the keys
  // The loop skips folders, so this one needs a check of its own.
  EXPECT_TRUE(fs::is_directory(work_.Path() / "one" / "savegame"));  // profiles and saves go there
}

TEST_F(MakeSampleDataTest, ADamagedDescriptionIsRefusedWithItsPlaceAndNothingIsWritten) {
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* message;  // "@" stands for the line of the edited text's last line
  };
  const Case cases[] = {
      {"dataset.txt", "mission \"tutorial\"", "mission \"tutorial\"\nbogus 1",
       "dataset.txt line @: bogus: is not a statement of the description"},
      {"dataset.txt", "archive \"a3.dta\"", "# archive \"a3.dta\"",
       "the archive a3.dta is missing"},
      {"dataset.txt", "0x6B617630 0x5B7E904B", "0x6B617630 0x15B7E904B", "must be a whole number"},
      {"dataset.txt", "{ holds \"models\" }", "{}", "no archive holds models/"},
      {"dataset.txt", "mission \"tutorial\"", "mission \"nowhere\"",
       "missions/nowhere/mission.txt: no such file"},
      {"tables.txt", "record { model \"fists.y3d\" }", "record { modle \"fists.y3d\" }",
       "tables.txt line @: modle: is not a field of items"},
      {"tables.txt", "name \"car_puff.y3d\"", "name \"car_puff.y3d",
       "tables.txt line @: unterminated string"},
      {"missions/freeride/init_start.scr", "WAIT 100", "WIAT 100", "do not compile"},
      {"missions/freeride/mission.txt", "actor \"crate_2\" 1", "actor \"crate_9\" 1",
       "names no frame of the scene: \"crate_9\""},
      // The city: a place on the square, streets too close for a block.
      {"missions/freeride/city.txt", "police \"police_station\" 5 2",
       "police \"police_station\" 4 4", "city.txt line @: police: names no block of the city"},
      {"missions/freeride/city.txt", "grid x -412 -317", "grid x -412 -400",
       "city.txt line @: grid: needs its lines in rising order, far enough apart"},
      {"missions/freeride/mission.txt", "chain \"square\" \"hill\"", "chain \"square\" \"hil\"",
       "mission.txt line @: chain: names no node given before: \"hil\""},
      {"missions/freeride/mission.txt", "node \"hill\"", "node \"station\"",
       "\"station\" is given twice"},
      {"missions/freeride/mission.txt", "activecamera \"camera\"", "activecamera \"no_camera\"",
       "does not make a scene"},
      // A difference file's actor may not take a frame that carries one.
      {"missions/freeride/mission.txt", "actor \"crate_3\" 1", "actor \"crate_1\"  1",
       "mission.txt line @: actor: \"crate_1\" carries an actor already"},
      {"patches.txt", "\"Greeting\"", "\"Greetings\"",
       "names no program of freeride: \"Greetings\""},
      {"interface.txt", "compose 0xE8 \"c\" caron", "compose 0xE8 \"c\" grave",
       "interface.txt line @: compose: knows no accent \"grave\""},
      {"interface.txt", "font 3 { scale 1 }", "font 0 { scale 1 }",
       "the file maps/font0.tga is made twice"},
      {"interface.txt", "font 1 { scale 2; bold }", "font 1 { scale 2; suffix \"a.b\" }",
       "takes a suffix of letters, digits"},
      {"interface.txt", "\"maps/sponka.tga\"", "\"maps/sponka.png\"",
       "interface.txt line @: texture: makes .tga or .bmp pictures only"},
      {"interface.txt", "\"maps/1numbers.tga\" numbers", "\"maps/1numbers.tga\" digits",
       "interface.txt line @: hudpicture: knows no HUD picture \"digits\""},
      {"interface.txt", "192 144 \"freeride\" { night }", "192 144 \"nowhere\" { night }",
       "missions/nowhere/mission.txt: no such file"},
      {"interface.txt", "\"freeride\" { hud }", "\"freeride\" { hud; area 0 10 10 0 }",
       "interface.txt line @: mappicture: takes hud or an area, not both"},
      {"models.txt", "track \"blades\"", "track \"blades\" { rot 5000 1 0 0 0 }\n  track \"x\"",
       "does not make a model"},
      {"anims.txt", "animation \"AutoSmNas FL\"", "animation \"AutoSmNas  FL\"",
       "anims.txt line @: animation: needs a plain name"},
      {"anims.txt", "motion \"AutoSmNas FL\"", "motion \"AutoSmNas FL \"",
       "anims.txt line @: motion: needs a plain name"},
      {"cars.txt", "mass 1250", "mas 1250",
       "cars.txt line @: mas: is not a field of a set-up level"},
      {"cars.txt", "gear_ratio 14 14 9.8 6.5 4.5", "gear_ratio 1 2 3 4 5 6 7 8 9 10 11 12",
       "cars.txt line @: gear_ratio: needs 1 to 11 values"},
      {"cars.txt", "curve 1 11 10 0.9 35", "curve 1 10 0.9 35", "curve: needs 19 values"},
      {"cars.txt", "model \"sedan\"", "model \"\"", "needs a name of 1 to 31 characters"},
      {"cars.txt", "model \"taxi\" \"sedan\"", "model \"taxi\" \"sedna\"",
       "cars.txt line @: model: names no model given before: \"sedna\""},
      // The taxi passenger's script: only the conversions the game fills in,
      // and every line compiling once filled in.
      {"taxi_passenger.scr", "LET flt[7] = %d", "LET flt[7] = %x",
       "taxi_passenger.scr holds a conversion the game does not fill in"},
      {"taxi_passenger.scr", "LET flt[7] = %d", "LETT flt[7] = %d", "do not compile"},
      // A mouth table of one frame has no last-but-one frame to close on.
      {"speech.txt", "lipsync 1010 {", "lipsync 1010 { frame 1 2 3 4 5 6 }\nlipsync 1011 {",
       "speech.txt line 6: lipsync: needs two frames at least"},
      {"records.txt", "speech 0 0 1010", "speech 0 16 1010",
       "records.txt line @: speech: value 2 must be a whole number from 0 to 15"},
      // A car's track holds car samples only.
      {"records.txt", "{ car 0 -4 0 14 3.1415927 0.5 0.25 1;", "{ pose 0 -4 0 14;",
       "records.txt line @: pose: is not a statement of this track"},
      // A person's track takes standing figures, with their yaw.
      {"records.txt", "{ figure 0 12 0 13 3.1415927;", "{ figure 0 12 0 13;",
       "records.txt line @: figure: needs 5 values"},
      {"menus.txt", "item 990101 at 0 10 size 300 26 text 7101 flags visible enabled",
       "item 990101 at 0 10 size 300 26 text 7101 flags visible shiny",
       "menus.txt line @: item: unknown flag 'shiny'"},
  };
  // The whole copy is kept in work_, because desc_ is emptied before each case.
  const fs::path pristine = work_.Path() / "pristine";
  fs::copy(desc_.Path(), pristine, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.to);
    // Starting from a whole description keeps the damage of one case out of the next. The folder
    // has to go first, as a copy with only the recursive option reports an error on files that
    // already exist.
    fs::remove_all(desc_.Path());
    fs::copy(pristine, desc_.Path(), fs::copy_options::recursive);
    Edit(c.file, c.from, c.to);
    std::string message = c.message;
    // Working out the line from the edited text keeps the cases valid when lines are added to or
    // removed from the description above the edit.
    if (size_t at = message.find('@'); at != std::string::npos) {
      const std::string text = desc_.Read(c.file);
      // Finds the first occurrence of the new text, so that text must not stand earlier in the
      // file. The two spaces after "crate_1" in one case set it apart from the same statement
      // written with one space.
      const size_t end = text.find(c.to) + std::string(c.to).size();
      message.replace(at, 1,
                      std::to_string(1 + std::count(text.begin(), text.begin() + end, '\n')));
    }
    // All cases share this path and nothing clears it between them, so output left by one case
    // also fails the checks of those after it.
    const fs::path out = work_.Path() / "out";
    std::string err;
    // EXPECT rather than ASSERT, so one failing case does not hide the results of the rest.
    EXPECT_EQ(Make(out, err), 1);
    // Searches for the message as a part of the error text, so the cases need to give only the
    // words that matter.
    EXPECT_NE(err.find(message), std::string::npos) << message << "\n" << err;
    EXPECT_FALSE(fs::exists(out));
  }
}
