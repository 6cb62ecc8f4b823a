// The sample data's option screens as a player reads them: the controls
// pages list every key binding of the profile's table, and every slider and
// selector has its name written beside it (a slider draws no text itself).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/framework/profile.h"
#include "tests/support/build_folders.h"

namespace {

struct S_row {
  std::string kind;
  int id = 0, x = 0, y = 0, text = -1;
};

// The controls of each menu of tools/sample_data/menus.txt, in file order.
std::map<std::string, std::vector<S_row>> SampleMenus() {
  std::ifstream in(std::string(SourceFolder()) + "/tools/sample_data/menus.txt");
  std::map<std::string, std::vector<S_row>> menus;
  std::string line, current;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "menu") {
      words >> current;
      current = current.substr(1, current.size() - 2);
      continue;
    }
    if (first.size() != 4 || current.empty() || first == "upup") continue;
    S_row row;
    row.kind = first;
    std::string at, word;
    words >> row.id >> at >> row.x >> row.y;
    while (words >> word)
      if (word == "text") words >> row.text;
    menus[current].push_back(row);
  }
  return menus;
}

}  // namespace

TEST(SampleMenus, TheControlsPagesListEveryBindingWithItsName) {
  const auto menus = SampleMenus();
  std::set<int> listed;
  for (const char* page : {"optionsc1", "optionsc2"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(menus.count(page));
    const std::vector<S_row>& rows = menus.at(page);
    for (const S_row& r : rows) {
      if (r.kind != "vidc") continue;
      EXPECT_TRUE(listed.insert(r.text).second) << "binding " << r.text << " listed twice";
      // The row's name: the action's own text, left of it at the same height.
      bool named = false;
      for (const S_row& label : rows)
        named |= label.kind == "stxt" && label.y == r.y && label.x < r.x &&
                 label.text == static_cast<int>(BindingNameId(r.text));
      EXPECT_TRUE(named) << "binding " << r.text << " has no name beside it";
    }
  }
  std::set<int> expected;
  for (int n = 0; n < kBindingCount; ++n)
    if (BindingNameId(n) != 0) expected.insert(n);
  EXPECT_EQ(listed, expected);
  // Down from back (54) reaches the first binding, the first action's.
  for (const S_row& r : menus.at("optionsc1"))
    if (r.id == 55) EXPECT_EQ(r.text, 0);
}

TEST(SampleMenus, EverySliderAndSelectorHasItsNameBesideIt) {
  const auto menus = SampleMenus();
  for (const char* menu : {"optionsa", "optionsc1", "optionsc2", "optionsc3", "freeride"}) {
    SCOPED_TRACE(menu);
    ASSERT_TRUE(menus.count(menu));
    const std::vector<S_row>& rows = menus.at(menu);
    for (const S_row& r : rows) {
      const bool slider = r.kind == "slid";
      // A selector of the detail levels or density shows a bare value.
      const bool value_only = r.kind == "bsel" && (r.text == 261 || r.text == 281);
      if (!slider && !value_only) continue;
      bool named = false;
      for (const S_row& label : rows)
        named |= label.kind == "stxt" && label.y == r.y && label.x < r.x && label.text > 0;
      EXPECT_TRUE(named) << r.kind << " " << r.id << " has no name beside it";
    }
  }
}
