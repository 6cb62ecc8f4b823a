/*
 * Runs IsSafeDataName over a table of names: relative paths with either slash pass, while empty,
 * rooted, drive-letter, wildcard and control-character names fail.
 */
#include "game/framework/safe_name.h"

#include <gtest/gtest.h>

#include <string>

// Two dots are refused only as a whole path component, so "a..b.ogg" and "..hidden" pass.
TEST(SafeDataName, RelativeNamesOnly) {
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {
      {"mise05", true},
      {"sounds\\music\\film.ogg", true},
      {"models/car02.y3d", true},
      {"a..b.ogg", true},
      {"..hidden", true},
      {"", false},
      {"..", false},
      {"..\\savegame\\kavra000.sav", false},
      {"music/../../x.ogg", false},
      {"music\\..", false},
      {"\\windows\\x.ogg", false},
      {"/etc/passwd", false},
      {"c:\\x.ogg", false},
      {"car*", false},
      {"car?.y3d", false},
      {std::string("a\x01"
                   "b"),
       false},
      {std::string("a\tb"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeDataName(c.name), c.safe) << c.name;
}
