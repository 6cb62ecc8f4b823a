// Track files: the writer and reader agree, damaged files are refused whole,
// sampling holds the ends, and names follow their animation.
#include "game/presentation/track_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bytes.h"
#include "tests/support/archive_dir.h"
#include "tests/support/tck_builder.h"
#include "tests/support/vector_expect.h"

namespace {

using fixtures::ExpectVectorNear;

// Gives the parser a reader over exactly these bytes, so the end of the vector is the end of the
// file.
E_track_error Parse(const std::vector<uint8_t>& bytes, S_track& out) {
  ByteReader in(bytes.data(), bytes.size());
  return ParseTrack(in, out);
}

TEST(TrackFile, WhatIsWrittenReadsBackByteForByte) {
  fixtures::TckBuilder with_dirs;
  with_dirs.Line({0, 0, 0}, {1, 0.5f, 2}, 4).Interval(50).Facing({0, 0, 1});
  fixtures::TckBuilder without_dirs;
  without_dirs.Line({-1, 0, 0}, {1, 0, 0}, 3).Interval(300).Length(700);
  // One track has directions and the other has none but sets a length of its own, so both forms of
  // the file go through the same checks.
  for (const fixtures::TckBuilder* b : {&with_dirs, &without_dirs}) {
    const std::vector<uint8_t> bytes = b->Bytes();
    S_track t;
    ASSERT_EQ(Parse(bytes, t), E_track_error::kNone);
    const S_track want = b->Track();
    EXPECT_EQ(t.length, want.length);
    EXPECT_EQ(t.interval, want.interval);
    EXPECT_EQ(t.start, want.start);
    EXPECT_EQ(t.end, want.end);
    EXPECT_EQ(t.positions, want.positions);
    EXPECT_EQ(t.directions, want.directions);
    EXPECT_EQ(t.has_directions, want.directions.empty() ? 0 : 1);
    ByteWriter again;
    SerializeTrack(again, t);
    // Comparing the bytes as well as the fields also catches a value that the reader and writer
    // would both treat wrongly in the same way.
    EXPECT_EQ(again.Data(), bytes);
  }
  // A head of 40 bytes that ends with the sample count, four positions of 12 bytes, the direction
  // count, then four directions: 140 bytes.
  EXPECT_EQ(with_dirs.Bytes().size(), 40u + 12u * 4 + 4u + 12u * 4);
}

TEST(TrackFile, DamagedFilesAreRefusedWhole) {
  fixtures::TckBuilder b;
  b.Line({0, 0, 0}, {0, 0, 1}, 3).Facing({1, 0, 0});
  const std::vector<uint8_t> good = b.Bytes();  // 40 + 36 + 4 + 36 bytes
  // The size must not exceed that of the good file, as the range is taken without a check.
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
  // Overwrites one little-endian word. The offsets used are 0 for the version, 32 for the
  // interval, 36 for the position count and 76 for the direction count, which follows 40 + 3 x 12
  // bytes.
  auto with_word = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    E_track_error want;
  };
  const Case cases[] = {
      {"empty", {}, E_track_error::kShort},
      {"version 3", with_word(0, 3), E_track_error::kVersion},
      {"inside the head", cut(30), E_track_error::kShort},
      {"interval 0", with_word(32, 0), E_track_error::kNoInterval},
      {"no position sample", with_word(36, 0), E_track_error::kNoSamples},
      {"ends right after the sample count", cut(40), E_track_error::kShort},
      {"a sample count beyond the file", with_word(36, 0xffffffffu), E_track_error::kShort},
      {"one position short", cut(40 + 24), E_track_error::kShort},
      {"half a direction count", cut(40 + 36 + 2), E_track_error::kShort},
      {"a direction count beyond the file", with_word(76, 1000), E_track_error::kShort},
      {"one direction short", cut(good.size() - 1), E_track_error::kShort},
  };
  for (const Case& c : cases) {
    S_track t;
    // The track starts with leftovers, so the check below proves that a refused parse empties it
    // instead of leaving old or half-read data.
    t.length = 99;
    t.positions.push_back({1, 1, 1});
    EXPECT_EQ(Parse(c.bytes, t), c.want) << c.what;
    EXPECT_TRUE(t.positions.empty() && t.directions.empty() && t.length == 0) << c.what;
  }

  // A file that ends with its positions has no direction samples; bytes after
  // the directions are not read.
  S_track t;
  // Cut at 76 bytes, before the direction count, the file is still whole; two bytes more, as in
  // "half a direction count", and it is refused.
  EXPECT_EQ(Parse(cut(40 + 36), t), E_track_error::kNone);
  EXPECT_EQ(t.positions.size(), 3u);
  EXPECT_EQ(t.has_directions, 0);
  std::vector<uint8_t> longer = good;
  longer.push_back(7);
  EXPECT_EQ(Parse(longer, t), E_track_error::kNone);
  EXPECT_EQ(t.directions.size(), 3u);
}

TEST(TrackFile, SamplingInterpolatesAndHoldsTheLastSample) {
  fixtures::TckBuilder b;
  // Three samples 100 ms apart span 200 ms. At 25 ms the result is a quarter of the way from the
  // first to the second, and at 150 ms halfway from the second to the third.
  b.Position({0, 0, 0}).Position({0, 0, 1}).Position({2, 0, 1}).Interval(100);
  const S_track t = b.Track();  // 200 ms
  struct Case {
    uint32_t ms;
    S_vector want;
  } cases[] = {
      {0, {0, 0, 0}},   {25, {0, 0, 0.25f}}, {100, {0, 0, 1}},
      {150, {1, 0, 1}}, {200, {2, 0, 1}},     // time = length: the last sample
      {250, {2, 0, 1}}, {100000, {2, 0, 1}},  // a length beyond the samples holds the last one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    ExpectVectorNear(SampleTrackPosition(t, c.ms), c.want);
  }
  EXPECT_EQ(SampleTrackDirection(t, 50), S_vector(0, 0, 0));  // no directions
  // An empty list gives the zero vector, and an interval of 0 below must not end in a division by
  // zero.
  EXPECT_EQ(SampleTrackList({}, 100, 0), S_vector(0, 0, 0));
  EXPECT_EQ(SampleTrackList(t.positions, 0, 50), S_vector(0, 0, 0));
}

TEST(TrackFile, TheTrackOfAnAnimationIsItsNameCutAtTheFirstDot) {
  struct Case {
    const char* anim;
    const char* track;
  } cases[] = {
      {"walk1.y3d", "walk1.tck"}, {"a.b.y3d", "a.tck"},
      {"idle", "idle.tck"},       {"smrt pad dozadu.Y3D", "smrt pad dozadu.tck"},
      {nullptr, ".tck"},
  };
  // A null name is replaced for the message because streaming a null char pointer is undefined.
  for (const Case& c : cases) EXPECT_EQ(TrackNameOf(c.anim), c.track) << (c.anim ? c.anim : "null");
}

class TrackFileOnDisk : public fixtures::DataRootTest {};

TEST_F(TrackFileOnDisk, ReadsThroughTheArchives) {
  fixtures::TckBuilder b;
  b.Line({0, 0, 0}, {0, 0, 3}, 4);
  Write("anims\\walk1.tck", b.Bytes());
  S_track t;
  ASSERT_EQ(LoadTrackFile("anims\\walk1.tck", t), E_track_error::kNone);
  EXPECT_EQ(t.positions.size(), 4u);
  // The track still holds the four positions loaded above, so a missing file must empty it too.
  EXPECT_EQ(LoadTrackFile("anims\\none.tck", t), E_track_error::kNoFile);
  EXPECT_TRUE(t.positions.empty());
  EXPECT_STREQ(TrackErrorText(E_track_error::kVersion), "wrong version");
}

}  // namespace
