/*
 * Collects track samples and settles the derived fields only when Track makes its copy. The
 * builder's own track stays as edited, so it can be changed and serialised again.
 */
#include "tests/support/tck_builder.h"

#include "platform/bytes.h"

namespace fixtures {

TckBuilder& TckBuilder::Interval(uint32_t ms) {
  track.interval = ms;
  return *this;
}

TckBuilder& TckBuilder::Position(const S_vector& p) {
  track.positions.push_back(p);
  return *this;
}

TckBuilder& TckBuilder::Direction(const S_vector& d) {
  track.directions.push_back(d);
  track.has_directions = 1;
  return *this;
}

TckBuilder& TckBuilder::Line(const S_vector& a, const S_vector& b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // Five samples get f = 0, 0.25, 0.5, 0.75 and 1, so both ends are included; a single sample
    // sits at a.
    const float f = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    Position(a + (b - a) * f);
  }
  return *this;
}

TckBuilder& TckBuilder::Facing(const S_vector& d) {
  // Covers only the positions added so far, so it belongs after them.
  for (size_t i = 0; i < track.positions.size(); ++i) Direction(d);
  return *this;
}

S_track TckBuilder::Track() const {
  S_track t = track;
  // Counts the gaps between samples: five at 250 ms span 1000 ms. The empty check keeps the
  // subtraction from wrapping.
  if (!length_set_ && !t.positions.empty())
    t.length = t.interval * static_cast<uint32_t>(t.positions.size() - 1);
  if (!t.positions.empty() && t.start == S_vector(0, 0, 0) && t.end == S_vector(0, 0, 0)) {
    t.start = t.positions.front();
    t.end = t.positions.back();
  }
  t.has_directions = t.directions.empty() ? 0 : 1;
  return t;
}

std::vector<uint8_t> TckBuilder::Bytes() const {
  ByteWriter out;
  SerializeTrack(out, Track());
  return out.Take();
}

}  // namespace fixtures
