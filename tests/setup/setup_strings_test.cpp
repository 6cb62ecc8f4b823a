// The string table, the built-in copies used when a string is missing, and
// the formatting of texts that come from a table.
#include <gtest/gtest.h>

#include <map>

#include "tests/setup/setup_fixture.h"

namespace {

// A table that lacks some strings and translates others.
class PartialStrings final : public SetupStringSource {
public:
  // Entries in texts win over the list of missing ids, so a test can supply even one of those. An
  // empty entry returns false, and ids in neither place come from the built-in table.
  bool Load(int id, std::string& out) override {
    auto it = texts.find(id);
    if (it != texts.end()) {
      out = it->second;
      return !out.empty();
    }
    for (int missing : {2, 32, 35, 36, 40})
      if (id == missing) return false;
    return fallback.Load(id, out);
  }
  std::map<int, std::string> texts;
  BuiltInSetupStrings fallback;
};

}  // namespace

TEST(SetupStrings, TableHoldsIds1To40) {
  EXPECT_EQ(SetupStringText(0), nullptr);
  EXPECT_EQ(SetupStringText(41), nullptr);
  EXPECT_STREQ(SetupStringText(1), " Display ");
  EXPECT_STREQ(SetupStringText(11), "     Fullscreen ");
  EXPECT_STREQ(SetupStringText(32), "Quadrophonic speakers");
  EXPECT_STREQ(SetupStringText(40), "Setup");
  for (int id = 1; id <= 40; ++id) EXPECT_NE(SetupStringText(id), nullptr) << id;
}

TEST(SetupStrings, MissingStringsKeepTheTemplateOrUseTheBuiltInCopy) {
  SetupFixture f;
  PartialStrings strings;
  strings.texts[5] = "Automatisch";
  strings.texts[27] = "Experte...";
  strings.texts[39] = "";  // empty counts as missing
  DisplayTable table = DefaultDisplayTable();
  // The unavailable display table leads to the single error message expected below, whose title
  // and wording must survive the gaps in strings.
  table.available = false;
  TableDisplaySource display(table);
  SetupDialog d(display, f.store.memory, strings, f.messages);
  d.ReadRecord();
  d.Start();
  EXPECT_EQ(d.Caption(), "Setup");
  EXPECT_EQ(d.Control(kIdAutodetect)->text, "Automatisch");
  EXPECT_EQ(d.Control(kIdExpert)->text, "Experte...");
  // The spelling shows the source: built-in string 32 reads "Quadrophonic", so this item kept the
  // text of the dialog template.
  EXPECT_EQ(ItemTexts(d, kIdSpeakers)[2], "Quadraphonic speakers");
  EXPECT_EQ(
      f.messages.errors,
      std::vector<std::string>{"Setup error|DirectX : Display devices could not be enumerated."});
  EXPECT_EQ(SetupCodeString(strings, 39), "Discard changes ?!");
  EXPECT_EQ(SetupCodeString(strings, 2), "Driver version: %d.%02d.%02d.%04d");
}

TEST(SetupStrings, FormattingTakesOnlyIntegerConversions) {
  struct Case {
    const char* format;
    std::initializer_list<long long> args;
    const char* out;
  };
  // A conversion that is not an integer one stays as text and takes no argument, so in "%s and %d"
  // the 5 goes to %d. An integer conversion left without an argument stays as written too, as in
  // "%d %d" with one value.
  const Case cases[] = {
      {"Driver version: %d.%02d.%02d.%04d", {6, 14, 10, 1}, "Driver version: 6.14.10.0001"},
      {"%4d x %4d", {800, 600}, " 800 x  600"},
      {"%s and %d", {5}, "%s and 5"},
      {"%d %d", {1}, "1 %d"},
      {"100%% %i", {7}, "100% 7"},
      {"%n%p%x", {1}, "%n%p%x"},
      {"trailing %", {1}, "trailing %"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSetupText(c.format, c.args), c.out) << c.format;
}
