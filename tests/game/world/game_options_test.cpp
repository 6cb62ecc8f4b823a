/*
 * Checks that option setters clamp, that density and its index convert both ways, and that a new
 * options object has the expected defaults. Cases run on fresh S_game_options objects, so a value
 * set by one cannot leak into the next.
 */
#include "game/world/game_options.h"

#include <gtest/gtest.h>

namespace {

TEST(GameOptions, SettersClampIntoTheirRanges) {
  // Pairs a setter with the field it should change, so one loop covers both view factors. Exact
  // comparison works because an out-of-range value becomes the limit itself: 0.39 gives 0.4 and
  // 2.5 gives 2.0.
  struct Case {
    void (*set)(S_game_options&, float);
    float value;
    float S_game_options::*field;
    float want;
  } floats[] = {
      {[](S_game_options& o, float v) { o.SetFloat1(v); }, 0.39f, &S_game_options::view_factor_a,
       0.4f},
      {[](S_game_options& o, float v) { o.SetFloat1(v); }, 2.5f, &S_game_options::view_factor_a,
       2.0f},
      {[](S_game_options& o, float v) { o.SetFloat1(v); }, 1.3f, &S_game_options::view_factor_a,
       1.3f},
      {[](S_game_options& o, float v) { o.SetFloat2(v); }, 1.5f, &S_game_options::view_factor_b,
       1.0f},
      {[](S_game_options& o, float v) { o.SetFloat2(v); }, 0.1f, &S_game_options::view_factor_b,
       0.3f},
  };
  for (const auto& c : floats) {
    S_game_options o;
    c.set(o, c.value);
    EXPECT_EQ(o.*c.field, c.want) << c.value;
  }
  S_game_options o;
  o.SetLevel1(-3);
  o.SetLevel2(7);
  o.SetLevel3(1);
  EXPECT_EQ(o.detail_level1, 0);
  EXPECT_EQ(o.detail_level2, 2);
  EXPECT_EQ(o.detail_level3, 1);
}

TEST(GameOptions, DensityGoesThroughItsIndex) {
  struct Case {
    int32_t index;
    int32_t density;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 9}, {5, 15}, {7, 15}};
  // Indexes outside 0 to 5 take the nearest end: -1 gives density 0 and 7 gives 15.
  for (const Case& c : cases) {
    S_game_options o;
    o.SetDensityIndex(c.index);
    EXPECT_EQ(o.density, c.density) << c.index;
  }
  S_game_options o;
  EXPECT_EQ(o.GetDensityIndex(), 2);  // the default 3
  o.density = 9;
  EXPECT_EQ(o.GetDensityIndex(), 4);
  o.density = 4;  // not a listed value
  // Density 4 lies between the listed 3 and 6 and reads back as index 2, the same as 3.
  EXPECT_EQ(o.GetDensityIndex(), 2);
}

TEST(GameOptions, Defaults) {
  S_game_options o;
  EXPECT_EQ(o.view_factor_a, 1.0f);
  EXPECT_EQ(o.view_factor_b, 1.0f);
  EXPECT_EQ(o.detail_level1, 2);
  EXPECT_EQ(o.detail_level2, 2);
  EXPECT_EQ(o.detail_level3, 2);
  EXPECT_EQ(o.density, 3);
}

}  // namespace
