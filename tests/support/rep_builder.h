// Recording files (.rep) built by tests on the game's writer
// (game/presentation/recording_file.h): pose tracks of the base actor, camera
// and target keys and the events, added one call each. The recording stays
// open to edits for damaged or unusual files.
//
//   fixtures::RepBuilder b;
//   b.PoseTrack("crate", "act0", kActorPlain, {{0, {0, 0, 0}}, {1000, {2, 0, 0}}});
//   b.Camera(0, {0, 2, -5}).Camera(1000, {1, 2, -5}).Target(0, {0, 0, 0});
//   std::vector<uint8_t> bytes = b.Bytes();
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/presentation/recording_file.h"

namespace fixtures {

class RepBuilder {
public:
  // Key flags: in use (bits 0-1); bit 1 also takes the neighbour keys as the
  // span's start (two on) and end (one on).
  static constexpr uint32_t kKeyInUse = 1;
  static constexpr uint32_t kKeyNeighbours = 2;

  // A track of 92-byte pose entries {time, position}, ending at the last time.
  RepBuilder& PoseTrack(const char* frame, const char* name, int32_t type,
                        const std::vector<std::pair<int32_t, S_vector>>& poses);
  // A key in use (kKeyInUse) unless flags are given.
  RepBuilder& Camera(uint32_t time, const S_vector& pos, float fov = 1.0f, uint32_t flags = 1);
  RepBuilder& Target(uint32_t time, const S_vector& pos, uint32_t flags = 1);
  RepBuilder& Script(uint32_t time, const char* name);
  RepBuilder& Warp(uint32_t time, uint32_t play_time, float rate);
  std::vector<uint8_t> Bytes() const { return SerializeRecording(rec); }

  S_recording rec;
};

}  // namespace fixtures
