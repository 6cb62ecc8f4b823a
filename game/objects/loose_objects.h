// Loose scene frames that fall (chandeliers and the like); embedded in the
// mission runtime.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class Y3D_frame;

class C_loose_objects {
public:
  void Add(Y3D_frame* frame, const S_vector* velocity, const char* sound_file, int32_t flag);
  void Done();
  // Fall acceleration (0, -8, 0) and that many empty groups; false when they
  // cannot be allocated.
  bool Init(int32_t group_count);
  void Tick(int32_t dt_ms);

  int32_t group_count = 0;
};
