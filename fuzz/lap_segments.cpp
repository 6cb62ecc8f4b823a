// The lap-segment files "system\ddsegment%i.sav": the input is the whole
// file, read by ParseLapSegments. A refused file leaves every row empty; one
// that is taken holds 1 to 10 points a segment and comes back through the
// writer as the bytes it was read from.
#include <algorithm>

#include "fuzz/support/fuzz_support.h"
#include "game/racing/lap_segments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  LapSegmentRows rows;
  uint32_t sum = 0;
  const std::span<const uint8_t> bytes(data, size);
  if (!ParseLapSegments(bytes, rows, &sum)) {
    for (const LapSegmentRow& row : rows)
      if (!row.empty()) __builtin_trap();
    return 0;
  }
  uint64_t points = 0;
  for (const LapSegmentRow& row : rows)
    for (const auto& seg : row) {
      if (seg->count < 1 || seg->count > kLapSegmentMaxPoints) __builtin_trap();
      points += seg->count - 1;
    }
  if (points != sum) __builtin_trap();
  // The writer gives the bytes read back (the version word aside).
  const std::vector<uint8_t> again = SerializeLapSegments(rows);
  if (again.size() > size || !std::equal(again.begin() + 4, again.end(), data + 4)) __builtin_trap();
  return 0;
}
