// Least form until the presentation services are built: the detector
// effects are let go and the score's switch is kept.
#include "game/presentation/effects.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_sound.h"

void C_mission::RefreshWeather(bool, int32_t) {}

void C_mission::ClearDetectorEffects() {
  C_effects* effects = game ? game->GetEffects() : nullptr;
  for (size_t i = detector_effects.size(); i-- > 0;) {
    S_detector_effect& r = detector_effects[i];
    if (effects) effects->Stop(r.id);
    if (r.sound) {
      r.sound->SetOn(false);
      r.sound->Release();
    }
  }
  detector_effects.clear();
}

void C_mission::ShowFreerideScore(bool show) { score_shown = show ? 1 : 0; }
void C_mission::StepBlinker() {}
