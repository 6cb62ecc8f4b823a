// Track files (.tck) built by tests on the game's writer
// (game/presentation/track_file.h): samples given one by one or along a
// line, start and end taken from the first and last sample unless set. The
// track stays open to edits for damaged or unusual files.
//
//   fixtures::TckBuilder b;
//   b.Line({0, 0, 0}, {0, 0, 2}, 5).Interval(250);  // 1000 ms
//   std::vector<uint8_t> bytes = b.Bytes();
#pragma once

#include <cstdint>
#include <vector>

#include "game/presentation/track_file.h"

namespace fixtures {

class TckBuilder {
public:
  TckBuilder() { track.interval = 100; }
  // Sets the interval and makes the length span the samples.
  TckBuilder& Interval(uint32_t ms);
  TckBuilder& Length(uint32_t ms) {
    length_set_ = true;
    track.length = ms;
    return *this;
  }
  TckBuilder& Position(const S_vector& p);
  TckBuilder& Direction(const S_vector& d);
  // n samples evenly from a to b.
  TckBuilder& Line(const S_vector& a, const S_vector& b, uint32_t n);
  // The same facing for every position sample.
  TckBuilder& Facing(const S_vector& d);

  S_track Track() const;
  std::vector<uint8_t> Bytes() const;

  S_track track;

private:
  bool length_set_ = false;
};

}  // namespace fixtures
