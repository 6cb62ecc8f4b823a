// The log: every line of the file (and of the echo) with its time and level,
// and a file that takes nothing refused at once.
#include "platform/debug_print.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

TEST(DebugLog, EveryLineOfTheFileHasItsTimeAndLevel) {
  TempFolder tmp("debug_log");
  const std::string path = (tmp.Path() / "Game.log").string();
  ASSERT_TRUE(debug_log::SetFile(path));
  dbgPrintf("GameMain: the menu");
  dbgWarn("C_profile: a damaged profile");
  dbgError("C_game::LoadMission(x): missing");
  debug_log::SetFile("");

  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (info|warning|error) +(.*))");
  std::istringstream in(tmp.Read("Game.log"));
  std::vector<std::pair<std::string, std::string>> got;
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    got.emplace_back(m[1], m[2]);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"info", "log opened"},
      {"info", "GameMain: the menu"},
      {"warning", "C_profile: a damaged profile"},
      {"error", "C_game::LoadMission(x): missing"}};
  EXPECT_EQ(got, expected);
  // The messages themselves line up, whatever the level.
  const std::string text = tmp.Read("Game.log");
  EXPECT_EQ(text.find("info    GameMain"), text.find("GameMain") - 8);
  // What tests read in memory is the message alone, with its level beside it.
  const auto& lines = debug_log::Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "C_game::LoadMission(x): missing");
  EXPECT_EQ(debug_log::Levels().back(), LogLevel::kError);
  EXPECT_EQ(debug_log::Levels()[debug_log::Levels().size() - 2], LogLevel::kWarning);
}

TEST(DebugLog, AFileThatTakesNothingIsRefused) {
  EXPECT_FALSE(debug_log::SetFile("/dev/full"));
  EXPECT_EQ(debug_log::FilePath(), "");
  TempFolder tmp("debug_log_folder");
  EXPECT_FALSE(debug_log::SetFile(tmp.Path().string()));  // a folder
  EXPECT_EQ(debug_log::FilePath(), "");
}

}  // namespace
