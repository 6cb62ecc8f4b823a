// C_race_camera: a fixed camera of a race circuit (actor type 28, "Race
// camera"). While racing its record is registered with the game camera,
// which, in its racing mode (20), stands at the record whose segment range
// (first, last] holds the race segment of the racer it follows and looks at
// that racer's car. The range is (0, 0] (nothing) until the race set-up
// assigns the nearest camera point's two segments.
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class Y3D_frame;

inline constexpr uint32_t kRaceCameraRecordSize = 24;
inline constexpr float kRaceCameraParamA = 70.0f;
inline constexpr float kRaceCameraParamB = 70.0f;
inline constexpr float kRaceCameraParamC = 1.0f;
// How long the spectator view stays on a racer in the race, and on a retiree.
inline constexpr uint32_t kWatchRacerMs = 10000;
inline constexpr uint32_t kWatchRetiredMs = 1000;

// The race camera record (24 bytes in the scene chunk; the frame's four
// bytes are written as 0 and read back as the actor's own frame).
struct S_race_camera_record {
  Y3D_frame* frame = nullptr;  // where the camera stands: the actor's own frame
  float param_a = 0.0f;        // carried and kept, not read by the camera
  float param_b = 0.0f;
  float param_c = 0.0f;
  int32_t first_segment = 0;  // covers race segments above this
  int32_t last_segment = 0;   // ... up to and including this
  bool Covers(int32_t segment) const { return first_segment < segment && segment <= last_segment; }
};

class C_race_camera : public C_actor {
public:
  C_race_camera();
  ~C_race_camera() override;

  // False for no frame or one the base refuses; else the record's defaults.
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  // 24 bytes when the chunk holds them, else the record stays; the frame is
  // the actor's own in every case.
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  // Registers the record with the game camera while racing.
  void GameInit() override;
  void GameDone() override;

  S_race_camera_record record;
};
