// A part torn off a car (actor type 17); made by the vehicle code.
#pragma once

#include <cstdint>

#include "game/objects/rigid_body.h"

class C_car_part : public C_rigid_body {
public:
  // The first part alive creates the shared list of 15 resting slots; every
  // part counts itself.
  C_car_part();
  ~C_car_part() override;

  // The frame is the car's own part: the car part shows a copy of it where
  // the part is, and the car keeps its own (switched off). False when the
  // copy cannot be made or bound.
  bool SetFrame(Y3D_frame* part) override;
  // The box model with the creator's extra word (the class code) kept.
  void UpdateBoundVolume(const S_rb_box_params& params, uint32_t extra_word);

  uint32_t extra_word = 0;
  // Sounds of the part's contacts (light parts 13, others 7; then 20).
  int32_t contact_sounds[2] = {};
  // The copy this part shows; released with the part.
  Y3D_frame* copy = nullptr;
};

// The resting car parts, oldest first (15 slots while any part is alive).
extern C_car_part** g_car_parts_resting;
extern int32_t g_car_parts_alive;
