// A human's animation player.
#pragma once

#include <cstdint>

class C_anim_player {
public:
  bool IsBusy() const { return busy != 0; }
  void Update(int32_t dt_ms);
  // Clears the play flags and channels without unbinding.
  void Reset();

  uint8_t busy = 0;
  int32_t stage = 0;  // the animation stage of the model it uses
};
