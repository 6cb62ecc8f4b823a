// C_race_camera: a fixed camera of a race circuit (actor type 28, "Race camera").
// Its record is registered with the game camera while racing; the game camera
// stands at the record whose segment range holds the followed racer's segment.
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class Y3D_frame;

// The race camera record (24 bytes in the scene chunk).
struct S_race_camera_record {
  Y3D_frame* frame = nullptr;  // where the camera stands: the actor's own frame
  float param_a = 0.0f;        // carried, not read by the camera
  float param_b = 0.0f;
  float param_c = 0.0f;
  int32_t first_segment = 0;  // covers race segments above this
  int32_t last_segment = 0;   // ... up to and including this
};

class C_race_camera : public C_actor {
public:
  C_race_camera();
  ~C_race_camera() override;

  // Registers the record with the game camera while racing.
  void GameInit() override;
  void GameDone() override;

  S_race_camera_record record;
};
