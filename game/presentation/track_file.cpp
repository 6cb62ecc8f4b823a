/*
 * Reads, writes and samples root-motion tracks. LoadTrackFile brings the whole file into memory
 * and hands it to ParseTrack, which checks each count against the bytes left before it allocates
 * and fills the caller's track only on success. SerializeTrack writes the same layout back, and
 * SampleTrackList interpolates positions and directions alike.
 */
#include "game/presentation/track_file.h"

#include <cstring>

#include "game/framework/chunk_file.h"
#include "game/framework/vector_bytes.h"
#include "platform/bytes.h"

namespace {

// A count of 12-byte samples that the bytes left must hold whole.
bool ReadSamples(ByteReader& in, uint32_t count, std::vector<S_vector>& out) {
  // The product is taken in 64 bits: a count of 0x40000000 times 12 would wrap to 0 in 32 bits and
  // pass. Testing before reserve keeps a bad count from asking for huge memory.
  if (static_cast<uint64_t>(count) * 12u > in.Remaining()) return false;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) out.push_back(ReadVector(in));
  return in.Ok();
}

}  // namespace

const char* TrackErrorText(E_track_error error) {
  switch (error) {
    case E_track_error::kNone: return "read";
    case E_track_error::kNoFile: return "no such file";
    case E_track_error::kVersion: return "wrong version";
    case E_track_error::kNoInterval: return "sample interval 0";
    case E_track_error::kNoSamples: return "no position sample";
    case E_track_error::kShort: return "cut short";
    case E_track_error::kTooLarge: return "too large";
  }
  return "?";
}

E_track_error ParseTrack(ByteReader& in, S_track& out) {
  // Emptied at once and filled by the move at the end, so every refusal in between leaves it
  // empty.
  out = S_track{};
  if (!in.Has(4)) return E_track_error::kShort;
  if (in.U32() != kTrackVersion) return E_track_error::kVersion;
  // The version is already consumed; the remaining 36 bytes are two vectors and three words.
  if (!in.Has(kTrackHeadSize - 4)) return E_track_error::kShort;
  S_track t;
  t.start = ReadVector(in);
  t.end = ReadVector(in);
  t.length = in.U32();
  t.interval = in.U32();
  const uint32_t n = in.U32();
  // A zero interval gives no sample time and would divide by zero; without a
  // sample there is no position to give.
  if (t.interval == 0) return E_track_error::kNoInterval;
  if (n == 0) return E_track_error::kNoSamples;
  if (!ReadSamples(in, n, t.positions)) return E_track_error::kShort;
  // A file that ends with its positions has no direction samples.
  if (in.Remaining() > 0) {
    // One to three stray bytes after the positions cannot hold a count and are refused as short.
    if (!in.Has(4)) return E_track_error::kShort;
    const uint32_t m = in.U32();
    if (!ReadSamples(in, m, t.directions)) return E_track_error::kShort;
  }
  t.has_directions = t.directions.empty() ? 0 : 1;
  out = std::move(t);
  return E_track_error::kNone;
}

void SerializeTrack(ByteWriter& out, const S_track& track) {
  out.U32(kTrackVersion);
  WriteVector(out, track.start);
  WriteVector(out, track.end);
  out.U32(track.length);
  out.U32(track.interval);
  out.U32(static_cast<uint32_t>(track.positions.size()));
  for (const S_vector& p : track.positions) WriteVector(out, p);
  // The count is written even when it is 0, which ParseTrack reads back as no directions.
  out.U32(static_cast<uint32_t>(track.directions.size()));
  for (const S_vector& d : track.directions) WriteVector(out, d);
}

E_track_error LoadTrackFile(const char* path, S_track& out) {
  out = S_track{};
  if (!path) return E_track_error::kNoFile;
  C_chunk_file file;
  if (!file.Open(path)) return E_track_error::kNoFile;
  const uint32_t size = file.FileSize();
  if (size > kMaxTrackFileSize) {
    file.Close();
    return E_track_error::kTooLarge;
  }
  std::vector<uint8_t> bytes(size);
  // An empty file skips the read and is then refused by ParseTrack as cut short.
  const bool read = size == 0 || file.Read(bytes.data(), size);
  file.Close();
  if (!read) return E_track_error::kNoFile;
  ByteReader in(bytes.data(), bytes.size());
  return ParseTrack(in, out);
}

std::string TrackNameOf(const char* animation_file) {
  std::string name = animation_file ? animation_file : "";
  // The first '.' anywhere in the string cuts it, so a dot in a folder name would cut there too. A
  // null name gives ".tck".
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ".tck";
}

S_vector SampleTrackList(const std::vector<S_vector>& samples, uint32_t interval, uint32_t t) {
  // Must come first: an empty list would wrap size() - 1 below, and interval 0 would divide by
  // zero.
  if (samples.empty() || interval == 0) return S_vector(0, 0, 0);
  const uint32_t k = t / interval;
  const uint32_t f = t % interval;
  // A length that runs past the samples holds the last one.
  if (k >= samples.size() - 1) return samples.back();
  // With interval 40, t 100 gives k 2 and f 20, halfway between samples 2 and 3. Sample k + 1
  // exists because k is below the last index here.
  const S_vector& a = samples[k];
  const S_vector& b = samples[k + 1];
  const float wa = static_cast<float>(interval - f);
  const float wb = static_cast<float>(f);
  const float d = static_cast<float>(interval);
  return S_vector((a.x * wa + b.x * wb) / d, (a.y * wa + b.y * wb) / d, (a.z * wa + b.z * wb) / d);
}
