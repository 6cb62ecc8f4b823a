// What the player is told: the texts come from the language's text database,
// with the English built in for data that cannot be read, and the built-in
// English is the sample data's.
#include "game/shell/player_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "platform/debug_print.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/support/build_folders.h"

namespace {

TEST(PlayerMessages, ValuesGoInWhereTheTextAsksAndNowhereElse) {
  struct Case {
    const char* text;
    std::initializer_list<std::string_view> values;
    const char* expected;
  };
  const Case cases[] = {
      {"The mission {1} could not be loaded: {2}.",
       {"freeride", "why"},
       "The mission freeride could not be loaded: why."},
      {"{2} before {1}, {1} twice", {"a", "b"}, "b before a, a twice"},
      // Values it does not have, and braces of other kinds, stay as written.
      {"{3} {0} {x} {1", {"a", "b"}, "{3} {0} {x} {1"},
      // A value is never read as a text: "%s" and "{1}" in it stay as they are.
      {"{1}", {"%s%n {2}"}, "%s%n {2}"},
      {"", {"a"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FillText(c.text, c.values), c.expected) << c.text;
}

TEST(PlayerMessages, TheTextDatabaseWinsOverTheBuiltInEnglish) {
  g_text_db.Free();
  EXPECT_EQ(PlayerText(kTextMissionNotLoaded, {"m", "r"}), "The mission m could not be loaded: r.");
  ASSERT_TRUE(g_text_db.Parse(BuildTextDb({{kTextMissionNotLoaded, "Mise {1} nejde: {2}"}})));
  EXPECT_EQ(PlayerText(kTextMissionNotLoaded, {"m", "r"}), "Mise m nejde: r");
  // A text the database lacks falls back to the English one.
  EXPECT_EQ(PlayerText(kTextArchivesLocked).rfind("The data archives are locked", 0), 0u);
  g_text_db.Free();
  EXPECT_EQ(PlayerText(1), "");  // not one of ours
}

TEST(PlayerMessages, TheBuiltInEnglishIsTheSampleDataSets) {
  std::ifstream in(std::string(SourceFolder()) + "/tools/sample_data/texts_en.txt");
  ASSERT_TRUE(in);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  // Lines of the form: text ID "TEXT"
  std::map<uint32_t, std::string> listed;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("text ");
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (at == std::string::npos || open == std::string::npos || close <= open) continue;
    listed[static_cast<uint32_t>(std::strtoul(line.c_str() + at + 5, nullptr, 10))] =
        line.substr(open + 1, close - open - 1);
  }
  for (const S_player_text& t : PlayerTexts()) {
    ASSERT_TRUE(listed.count(t.id)) << t.id << " is not in texts_en.txt";
    EXPECT_EQ(listed[t.id], t.english) << t.id;
  }
}

TEST_F(ShellTest, ThePlayerIsToldInABoxAndTheLog) {
  InitGraphics();
  TellPlayer("GameMain", "Something went wrong.", BoxIcon::kWarning);
  ASSERT_EQ(boxes_.Log().size(), 1u);
  EXPECT_EQ(boxes_.Log()[0].text, "Something went wrong.");
  EXPECT_EQ(boxes_.Log()[0].caption, "Kavra");
  EXPECT_EQ(boxes_.Log()[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(boxes_.Log()[0].buttons, BoxButtons::kOk);
  EXPECT_EQ(boxes_.Log()[0].owner, GetYGraph()->GetHWND());
  EXPECT_TRUE(debug_log::Contains("GameMain: Something went wrong."));
}

}  // namespace
