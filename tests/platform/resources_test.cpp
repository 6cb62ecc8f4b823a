/*
 * Checks lookups of strings and icons by id in a process-wide resource table. SetProgramResources
 * decides which table they see, so the order matters: first the game's table, then a small one
 * made here, then none.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/shell/game_resources.h"

TEST(Resources, LoadStringCopiesCutsAndTerminates) {
  SetProgramResources(&GameResources());
  // The size includes the terminator: "Kavra" fits in 6, is cut to "Kavr" in 5 and to nothing in
  // 1. A size of 0 or less, or an unknown id, returns 0 and writes nothing.
  struct Case {
    unsigned id;
    int size;
    int length;  // -1: buffer left alone
    const char* content;
  } cases[] = {
      {3, 127, 5, "Kavra"}, {3, 6, 5, "Kavra"},   {3, 5, 4, "Kavr"},     {3, 1, 0, ""},
      {3, 0, -1, nullptr},  {3, -4, -1, nullptr}, {4, 127, -1, nullptr},
  };
  for (const auto& c : cases) {
    char buf[128];
    std::memset(buf, '#', sizeof buf);
    int n = LoadResourceString(c.id, buf, c.size);
    if (c.length < 0) {
      EXPECT_EQ(n, 0) << c.id << " " << c.size;
      EXPECT_EQ(buf[0], '#');
    } else {
      EXPECT_EQ(n, c.length) << c.size;
      EXPECT_STREQ(buf, c.content);
      EXPECT_EQ(buf[c.size], '#');  // nothing written past the buffer
    }
  }
  EXPECT_EQ(LoadResourceString(3, nullptr, 10), 0);

  const IconResource* icon = LoadIconResource(kWindowIconId);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconResource(2), nullptr);
  int window = 0;
  AssignWindowIcon(&window, icon);
  EXPECT_EQ(LastWindowIcon().window, &window);
  EXPECT_EQ(LastWindowIcon().icon, icon);

  // Another program installs its own table; without one there is nothing.
  static const StringResource setup_strings[] = {{40, "Setup"}, {35, "Setup error"}};
  static const ProgramResources setup{setup_strings, {}};
  SetProgramResources(&setup);
  char buf[64];
  EXPECT_EQ(LoadResourceString(35, buf, sizeof buf), 11);
  // Id 3 existed in the game's table; installing another replaces it, with no fallback.
  EXPECT_EQ(LoadResourceString(3, buf, sizeof buf), 0);
  EXPECT_EQ(LoadIconResource(1), nullptr);
  SetProgramResources(nullptr);
  EXPECT_EQ(LoadResourceString(35, buf, sizeof buf), 0);
}
