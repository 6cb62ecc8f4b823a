// Least form until the per-frame placement is built: the camera frame stays
// where the modes put it and a requested snap is used up.
#include "game/presentation/game_camera.h"

void C_game_camera::Update(int32_t) {
  if (!links.frame.Get() || !links.target) return;
  if (state.mode == kCamLocked || state.mode == kCamMenu) return;
  if (state.mode != kCamWatchAttacker && state.mode != kCamLookTo) state.snap = 0;
}
