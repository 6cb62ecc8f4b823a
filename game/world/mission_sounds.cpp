// Least form until the one-shot sounds are built: mission end lets every
// sound go.
#include "game/world/mission.h"
#include "platform/y3d_sound.h"

void C_mission::ClearOneShotSounds() {
  for (S_one_shot_sound& r : one_shot_sounds) {
    if (!r.sound) continue;
    r.sound->Play(0, 1);
    r.sound->LinkTo(nullptr, 0);
    r.sound->Release();
  }
  one_shot_sounds.clear();
  fading_sounds = 0;
}
