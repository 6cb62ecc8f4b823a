// Lap segments: the default rows from the edge lines, the ddsegment files
// (a round trip; files with a segment of 0 or 11 points, cut short, with a
// count that lies or a line that does not fit the circuit) and the player's
// tracker through the cross-lines of the edge lines.
#include "game/racing/lap_segments.h"

#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "tests/game/racing/race_fixture.h"

namespace race_test {
namespace {

// Straight edge lines along +z, 3 m above the yard: A at x = 0, B at
// x = 10, point j at z = 5 j - 45.
float EdgeZ(uint32_t j) { return 5.0f * static_cast<float>(j) - 45.0f; }
std::vector<S_vector> Edge(float x, size_t n) {
  std::vector<S_vector> out;
  for (size_t j = 0; j < n; ++j) out.push_back(S_vector(x, 3.0f, EdgeZ(static_cast<uint32_t>(j))));
  return out;
}

TEST(LapSegmentRows, NineteenEdgePointsGiveSegmentsOfTenTenAndTwo) {
  const std::vector<S_vector> a = Edge(0, 19), b = Edge(10, 19);
  LapSegmentRow row;
  BuildLapSegmentRow(a, b, row);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0]->count, 10u);
  EXPECT_EQ(row[1]->count, 10u);
  EXPECT_EQ(row[2]->count, 2u);
  // The boundary point is shared; the last closes the lap at point 0.
  EXPECT_EQ(row[0]->points[9], row[1]->points[0]);
  EXPECT_EQ(row[1]->points[0], S_vector(5.0f, 3.0f, EdgeZ(9)));
  EXPECT_EQ(row[2]->points[1], S_vector(5.0f, 3.0f, EdgeZ(0)));
  EXPECT_EQ(row[0]->speeds[3], kEdgeLineSpeed);
  EXPECT_EQ(row[0]->time, -1);
  // No edge lines: one point at the origin.
  BuildLapSegmentRow({}, {}, row);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]->count, 1u);
}

std::vector<uint8_t> FileOf(const LapSegmentRows& rows) { return SerializeLapSegments(rows); }

// The file of one segment in row 0 (count c), the other rows empty.
std::vector<uint8_t> OneSegmentFile(uint32_t c, uint32_t claimed_segments = 1) {
  ByteWriter out;
  out.U32(kLapSegmentFileVersion);
  out.U32(claimed_segments);
  out.U32(c);
  out.S32(1234);
  for (uint32_t p = 0; p < c * 4; ++p) out.F32(static_cast<float>(p));
  for (uint32_t r = 1; r < kLapSegmentRowCount; ++r) out.U32(0);
  return out.Take();
}

TEST(LapSegmentFiles, ARoundTripKeepsEveryByteAndDamagedFilesAreRefusedWhole) {
  LapSegmentRows rows;
  for (LapSegmentRow& row : rows) BuildLapSegmentRow(Edge(0, 19), Edge(10, 19), row);
  rows[7][1]->time = 4500;
  rows[7][1]->points[3].y = 2.5f;
  const std::vector<uint8_t> bytes = FileOf(rows);
  LapSegmentRows back;
  uint32_t sum = 0;
  ASSERT_TRUE(ParseLapSegments(bytes, back, &sum));
  EXPECT_EQ(sum, 19u * kLapSegmentRowCount);
  EXPECT_EQ(FileOf(back), bytes);
  EXPECT_EQ(back[7][1]->time, 4500);

  const struct {
    std::vector<uint8_t> file;
    bool ok;
  } cases[] = {
      {OneSegmentFile(10), true},
      {OneSegmentFile(1), true},
      {OneSegmentFile(11), false},             // more than ten points
      {OneSegmentFile(0), false},              // a segment without points
      {OneSegmentFile(3, 0x40000000), false},  // a count past the bytes left
      {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), false},
      {std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), false},
      {{}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    LapSegmentRows got;
    std::string why;
    EXPECT_EQ(ParseLapSegments(cases[i].file, got, nullptr, &why), cases[i].ok) << i << why;
    if (!cases[i].ok) {
      EXPECT_FALSE(why.empty() && i < 5) << i;
      for (const LapSegmentRow& row : got) EXPECT_TRUE(row.empty()) << i;
    }
  }
  // The version is not checked; bytes after the last row are not read.
  std::vector<uint8_t> other = bytes;
  other[0] = 9;
  other.push_back(0x55);
  EXPECT_TRUE(ParseLapSegments(other, back, nullptr));
  EXPECT_EQ(LapSegmentFileName(3, false), "system\\ddsegment3.sav");
  EXPECT_EQ(LapSegmentFileName(3, true), "system\\ddsegmentm3.sav");
}

class LapSegments : public RaceWorldTest {
protected:
  void SetUp() override {
    RaceWorldTest::SetUp();
    S_circuit& c = *race().circuit;
    c.edge_points_a = Edge(0, 19);
    c.edge_points_b = Edge(10, 19);
    c.edge_line_a.assign(19, 0);
    race().BuildLapSegments();
    race().ResetLapTracker();
  }
  S_lap_tracker& T() { return race().lap_tracker; }
};

TEST_F(LapSegments, TheFileIsWrittenAtTheRaceEndAndReadOnlyForItsCircuitAndMirror) {
  EXPECT_FALSE(race().LoadLapSegments());  // none yet
  ASSERT_TRUE(race().SaveLapSegments());
  EXPECT_TRUE(files_.Exists("system\\ddsegment0.sav"));
  race().ClearLapSegments();
  EXPECT_TRUE(race().LoadLapSegments());
  EXPECT_EQ(race().lap_rows[43].size(), 3u);
  race().mirror = 1;  // the mirrored circuit has a file of its own
  EXPECT_FALSE(race().LoadLapSegments());
  race().mirror = 0;
  // A line that does not fit the circuit (18 edge points now) is refused.
  race().circuit->edge_line_a.assign(18, 0);
  EXPECT_FALSE(race().LoadLapSegments());
}

TEST_F(LapSegments, TheTrackerTakesACrossingOnlyBetweenTheTwoPositions) {
  ASSERT_EQ(T().work.count, 10u);
  // Cross-line 0 runs from x = 0 to x = 10 at z = -45.
  const struct {
    S_vector from, to;
    bool taken;
  } cases[] = {
      {{4, 0, -44}, {4, 0, -43}, false},   // not across
      {{4, 0, -46}, {4, 0, -45}, false},   // ends on the line: t = 0
      {{4, 0, -45}, {4, 0, -44}, false},   // starts on the line: t = 1
      {{-3, 0, -46}, {-3, 0, -44}, false}, // beyond the first edge (v -0.3)
      {{11, 0, -46}, {11, 0, -44}, true},  // just past the second (v 1.1)
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    race().ResetLapTracker();
    const S_vector& p = cases[i].to;
    EXPECT_EQ(race().TrackLapSegment(10, p, cases[i].from - p, 7.0f), cases[i].taken) << i;
    EXPECT_EQ(T().point, cases[i].taken ? 1u : 0u) << i;
  }
  // The crossing's x and z go into the working copy, its height stays.
  race().ResetLapTracker();
  EXPECT_TRUE(race().TrackLapSegment(10, S_vector(4, 0, -44), S_vector(0, 0, -2), 7.0f));
  EXPECT_EQ(T().work.points[0], S_vector(4.0f, 3.0f, -45.0f));
  EXPECT_FLOAT_EQ(T().work.speeds[0], 7.0f);
  EXPECT_EQ(T().work.time, 10);
}

TEST_F(LapSegments, AFasterSegmentIsKeptOnlyWhileRecordingAndTheTrackerGoesRoundTheRow) {
  auto drive_segment = [&](uint32_t dt) {
    // Across cross-lines point .. point + 9 of the segment, one a frame.
    const uint32_t first = T().point + 9 * T().segment;
    for (uint32_t c = first; c < first + T().work.count && c < 19; ++c)
      race().TrackLapSegment(dt, S_vector(3, 0, EdgeZ(c) + 0.5f), S_vector(0, 0, -1), 20.0f);
  };
  drive_segment(100);
  EXPECT_EQ(T().segment, 1u);  // the boundary point was the next's first
  EXPECT_EQ(race().lap_rows[0][0]->time, -1);  // not recording: nothing kept
  race().line_recording = 1;
  drive_segment(100);
  EXPECT_EQ(T().segment, 2u);
  const S_lap_segment& kept = *race().lap_rows[0][1];
  EXPECT_EQ(kept.time, 900);  // nine frames of 100 ms
  EXPECT_EQ(kept.points[2], S_vector(3.0f, 0.0f, EdgeZ(11)));  // put down on the yard
  EXPECT_FLOAT_EQ(kept.speeds[2], 20.0f);
  // The closing segment runs over cross-lines 18 and 0; line 0 is at once the
  // first point of the row's first segment again.
  race().TrackLapSegment(0, S_vector(3, 0, EdgeZ(0) + 0.5f), S_vector(0, 0, -1), 20.0f);
  EXPECT_EQ(T().segment, 0u);
  EXPECT_EQ(T().point, 1u);
  EXPECT_EQ(race().GetRowLapTime(0), 900u + static_cast<uint32_t>(race().lap_rows[0][2]->time));
}

}  // namespace
}  // namespace race_test
