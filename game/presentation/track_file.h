// Root-motion tracks (".tck"): where an animated character's root goes while
// one skeletal animation plays, sampled every `interval` ms, and optionally
// the way it faces. A track sits beside its animation under "anims\" with the
// animation's name cut at the first '.' plus ".tck". Coordinates are metres
// in the animation's own space; the player turns them by the character's
// orientation and adds its start. docs/track-format.md gives the layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;

inline constexpr uint32_t kTrackVersion = 4;
// The fixed head: version, start, end, length, interval, sample count.
inline constexpr uint32_t kTrackHeadSize = 40;
// Largest track file read; real ones hold a few hundred samples.
inline constexpr uint32_t kMaxTrackFileSize = 4u << 20;

struct S_track {
  uint32_t length = 0;    // ms
  uint32_t interval = 0;  // ms between two samples
  S_vector start{0, 0, 0};
  S_vector end{0, 0, 0};
  std::vector<S_vector> positions;   // sample i at i x interval
  std::vector<S_vector> directions;  // facing of sample i; empty = none
  uint8_t has_directions = 0;
};

// Why a track was refused.
enum class E_track_error {
  kNone,
  kNoFile,      // cannot be opened or read
  kVersion,     // version other than 4
  kNoInterval,  // interval 0: no sample time
  kNoSamples,   // no position sample
  kShort,       // ends inside the head or the samples it announces
  kTooLarge,    // over kMaxTrackFileSize
};
const char* TrackErrorText(E_track_error error);

// Reads a track from its bytes; on refusal `out` is left empty (S_track{})
// and the reason returned. A file that ends right after the positions has no
// directions; bytes after the directions are ignored.
E_track_error ParseTrack(ByteReader& in, S_track& out);
// Writes the track in the file's layout (m = 0 when it has no directions).
void SerializeTrack(ByteWriter& out, const S_track& track);
// Opens the file through the archives (chunk reader) and parses it.
E_track_error LoadTrackFile(const char* path, S_track& out);

// "walk1.y3d" -> "walk1.tck", "a.b.y3d" -> "a.tck", "idle" -> "idle.tck".
std::string TrackNameOf(const char* animation_file);

// Sample of a list at t ms (interpolated between the two samples around t);
// past the last sample, the last one. Zero for an empty list or interval 0.
S_vector SampleTrackList(const std::vector<S_vector>& samples, uint32_t interval, uint32_t t);
inline S_vector SampleTrackPosition(const S_track& track, uint32_t t) {
  return SampleTrackList(track.positions, track.interval, t);
}
inline S_vector SampleTrackDirection(const S_track& track, uint32_t t) {
  return SampleTrackList(track.directions, track.interval, t);
}
