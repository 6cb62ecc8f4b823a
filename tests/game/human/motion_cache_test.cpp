// The motion cache: loads by name through "anims\", shares a record between
// names that differ in case, keeps what the first mission preloaded, and
// answers the offset and end queries of car and seat code.
#include "game/human/motion_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/archive_dir.h"
#include "tests/support/tck_builder.h"
#include "tests/support/vector_expect.h"

namespace {

using fixtures::ExpectVectorNear;

class MotionCacheTest : public fixtures::DataRootTest {
protected:
  void WriteTrack(const char* name, const fixtures::TckBuilder& b) {
    Write(std::string("anims\\") + name, b.Bytes());
  }
  void WriteLine(const char* name, const S_vector& to, uint32_t n = 5, uint32_t interval = 250) {
    fixtures::TckBuilder b;
    b.Line({0, 0, 0}, to, n).Interval(interval);
    WriteTrack(name, b);
  }
};

TEST_F(MotionCacheTest, NamesDifferingInCaseShareOneRecord) {
  WriteLine("walk1.tck", {0, 0, 2});
  EXPECT_EQ(FindMotion("walk1.tck"), -1);  // Find never loads
  const int32_t a = LoadMotionFile("Walk1.TCK");
  ASSERT_EQ(a, 0);
  EXPECT_EQ(LoadMotionFile("WALK1.tck"), a);
  EXPECT_EQ(FindMotion("walk1.tck"), a);
  EXPECT_EQ(FindMotion("walk1.tc"), -1);
  EXPECT_EQ(GetMotionCacheCount(), 1);
  EXPECT_EQ(GetMotion(a)->name, "Walk1.TCK");  // as first asked
  EXPECT_EQ(GetMotion(1), nullptr);
  EXPECT_EQ(GetMotion(-1), nullptr);
}

TEST_F(MotionCacheTest, UnreadableFilesAreAbsentAndTriedAgain) {
  fixtures::TckBuilder old;
  old.Line({0, 0, 0}, {0, 0, 1}, 2);
  std::vector<uint8_t> v3 = old.Bytes();
  v3[0] = 3;
  Write("anims\\old.tck", v3);
  EXPECT_EQ(LoadMotionFile("old.tck"), -1);
  EXPECT_EQ(LoadMotionFile("none.tck"), -1);
  S_vector pos(9, 9, 9);
  EXPECT_FALSE(GetMotionEndPos("none.tck", &pos));
  EXPECT_FALSE(GetMotionNearEndPos("none.tck", &pos));
  EXPECT_FALSE(GetMotionOffsets("none.tck", &pos, &pos));
  EXPECT_EQ(pos, S_vector(9, 9, 9));
  EXPECT_EQ(GetMotionCacheCount(), 0);
  WriteLine("none.tck", {1, 0, 0});
  EXPECT_EQ(LoadMotionFile("none.tck"), 0);
}

TEST_F(MotionCacheTest, TrimKeepsWhatTheFirstPreloadCached) {
  for (const char* n : {"a.tck", "b.tck", "c.tck"}) WriteLine(n, {0, 0, 1});
  // No preload fixed a keep count: everything goes.
  LoadMotionFile("a.tck");
  const uint32_t epoch = GetMotionCacheEpoch();
  TrimMotionCache();
  EXPECT_EQ(GetMotionCacheCount(), 0);
  EXPECT_NE(GetMotionCacheEpoch(), epoch);

  LoadMotionFile("a.tck");
  LoadMotionFile("b.tck");
  g_motion_keep_count = GetMotionCacheCount();
  EXPECT_EQ(LoadMotionFile("c.tck"), 2);
  TrimMotionCache();
  EXPECT_EQ(GetMotionCacheCount(), 2);
  EXPECT_EQ(FindMotion("c.tck"), -1);
  EXPECT_EQ(FindMotion("b.tck"), 1);
  // Asked again, it loads again.
  EXPECT_EQ(LoadMotionFile("C.tck"), 2);
  // A trim that drops nothing leaves held indices valid.
  const uint32_t kept = GetMotionCacheEpoch();
  g_motion_keep_count = 3;
  TrimMotionCache();
  EXPECT_EQ(GetMotionCacheEpoch(), kept);
}

TEST_F(MotionCacheTest, OffsetsAndEndPositions) {
  // Walks 2 m along z over 1000 ms, turning from facing +x to facing +z.
  fixtures::TckBuilder turning;
  turning.Line({0, 0, 0}, {0, 0, 2}, 5).Interval(250);
  for (int i = 0; i < 5; ++i) turning.Direction(i < 4 ? S_vector(0, 0, 1) : S_vector(1, 0, 0));
  WriteTrack("turn.tck", turning);
  WriteLine("plain.tck", {0, 1, 2});

  S_vector offset, facing;
  ASSERT_TRUE(GetMotionOffsets("plain.tck", &offset, &facing));
  EXPECT_EQ(offset, S_vector(0, -1, -2));  // first minus last, unturned
  EXPECT_EQ(facing, S_vector(0, 0, 1));
  // With directions both turn by the angle from the last facing (x) to the first (z).
  ASSERT_TRUE(GetMotionOffsets("turn.tck", &offset, &facing));
  ExpectVectorNear(offset, {2, 0, 0});
  ExpectVectorNear(facing, {-1, 0, 0});

  S_vector pos;
  ASSERT_TRUE(GetMotionEndPos("plain.tck", &pos));
  EXPECT_EQ(pos, S_vector(0, 1, 2));
}

TEST_F(MotionCacheTest, NearEndPositionCountsBackByTheInterval) {
  // 1000 ms every 50 ms: 21 samples, five back.
  WriteLine("fine.tck", {0, 0, 20}, 21, 50);
  // 250 ms: too short to have a near end.
  WriteLine("short.tck", {0, 0, 1}, 2, 250);
  // An interval over 250 ms: the last sample.
  WriteLine("coarse.tck", {0, 0, 3}, 4, 300);
  // 250 / 10 = 25 samples back from 3: as far back as the second sample.
  fixtures::TckBuilder few;
  few.Line({0, 0, 0}, {0, 0, 2}, 3).Interval(10).Length(1000);
  WriteTrack("few.tck", few);
  struct Case {
    const char* name;
    bool ok;
    S_vector want;
  } cases[] = {
      {"fine.tck", true, {0, 0, 16}},
      {"short.tck", false, {7, 7, 7}},
      {"coarse.tck", true, {0, 0, 3}},
      {"few.tck", true, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    S_vector pos(7, 7, 7);
    EXPECT_EQ(GetMotionNearEndPos(c.name, &pos), c.ok) << c.name;
    EXPECT_EQ(pos, c.want) << c.name;
  }
}

}  // namespace
