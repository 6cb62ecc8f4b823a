// Lap segments: the racing line of each of the 44 car classes round a
// circuit, as rings of segments of up to ten points with the speed at each
// point and the time the segment took. Consecutive segments share their
// boundary point. The race manager holds the rows; they are read from
// "system\ddsegment<circuit>.sav" ("system\ddsegmentm<circuit>.sav" for the
// mirrored circuit; docs/lap-segment-files.md) at race set-up, built from the
// edge lines when that file is missing or does not fit, and written at the
// race end. Positions are metres, speeds m/s (1000 for a point built from the
// edge lines), times ms (-1 not yet measured).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math3d.h"

inline constexpr uint32_t kLapSegmentRowCount = 44;
inline constexpr uint32_t kLapSegmentMaxPoints = 10;
inline constexpr uint32_t kLapSegmentFileVersion = 1;
inline constexpr float kEdgeLineSpeed = 1000.0f;
// Files past this size are not lap segments.
inline constexpr size_t kMaxLapSegmentFile = 4u << 20;

struct S_lap_segment {
  std::array<S_vector, kLapSegmentMaxPoints> points{};
  std::array<float, kLapSegmentMaxPoints> speeds{};
  uint32_t count = 0;  // points used, 1..10; 0 for a new segment
  int32_t time = -1;   // ms the segment took, -1 not measured
};

using LapSegmentRow = std::vector<std::unique_ptr<S_lap_segment>>;
using LapSegmentRows = std::array<LapSegmentRow, kLapSegmentRowCount>;

// The player's progress through the cross-lines of the current segment.
struct S_lap_tracker {
  S_lap_segment work;        // a copy of the segment being driven
  uint32_t segment = 0;      // index within the player's row
  uint32_t point = 0;        // index within the segment
  S_vector last_position{0.0f, 0.0f, 0.0f};
};

// "system\ddsegment%i.sav" or, mirrored, "system\ddsegmentm%i.sav".
std::string LapSegmentFileName(int32_t circuit_index, bool mirrored);

// The rows of a file: every row read whole, each segment with 1 to 10
// points, and the sum over all segments of (count - 1). False (rows left
// empty) for a file cut short, a count past the bytes left or a segment of 0
// or more than 10 points; why goes to *error. Bytes after the last row are
// not read.
bool ParseLapSegments(std::span<const uint8_t> bytes, LapSegmentRows& rows, uint32_t* point_sum,
                      std::string* error = nullptr);
std::vector<uint8_t> SerializeLapSegments(const LapSegmentRows& rows);

// The default line: the mid points of the two edge lines' nodes (a node the
// second line lacks counts as the first line's), ten to a segment with the
// boundary point repeated, closed by the first mid point; without edge
// lines one segment of a single point at the origin.
void BuildLapSegmentRow(std::span<const S_vector> edge_a, std::span<const S_vector> edge_b,
                        LapSegmentRow& row);

// The class row of a car id (0..43): byte 164 of its car record, 0 when it
// is out of range.
uint32_t GetCarClassRow(uint32_t car_id);
