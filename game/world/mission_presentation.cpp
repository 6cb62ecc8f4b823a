// Presentation services of the mission: effects a cut-scene leaves behind,
// the weather amount by detail level, the effects with a sound on glass
// panes, the free-ride score on the HUD and the cars whose engines are heard.
#include <algorithm>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/presentation/effects.h"
#include "game/presentation/sound_table.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/game_options.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

// Effect type and sound id of a glass pane that carries an effect.
constexpr uint32_t kPaneEffectType = 87;
constexpr int32_t kPaneSoundId = 327;
// Glass effects farther from the camera than 150 m are not started.
constexpr float kPaneEffectRange2 = 22500.0f;
// HUD score that hides the score.
constexpr int32_t kPresentationScoreHidden = 0x7FFFFFFF;
// Weather parameters of the scene.
constexpr uint32_t kWeatherOn = 0;
constexpr uint32_t kWeatherMaxCount = 10;

// On false, out is left untouched, so callers must test the result before using it.
bool SceneCameraPos(const C_mission& m, S_vector* out) {
  Y3D_scene* scene = m.game ? m.game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  if (!camera) return false;
  *out = camera->GetWorldPos();
  return true;
}

}  // namespace

// The id is held until EndEffects() stops it.
void C_mission::AddCutsceneEffect(int32_t id) { effects_to_end.push_back(id); }

// The list is emptied even when there is no effects system to stop them with.
void C_mission::EndEffects() {
  C_effects* effects = game ? game->GetEffects() : nullptr;
  if (effects)
    for (int32_t id : effects_to_end) effects->Stop(id);
  effects_to_end.clear();
}

// With read set, the scene's current value is first taken over as the full amount; the share for
// the detail level is then written back. As the scene holds the reduced count afterwards, read the
// count only after something else has set it anew, or it shrinks twice.
void C_mission::RefreshWeather(bool read, int32_t parameter) {
  if (!running || !game) return;
  Y3D_scene* scene = game->GetScene();
  if (!scene) return;
  if (read) {
    if (parameter == static_cast<int32_t>(kWeatherOn))
      weather_on = scene->GetWeatherParam(kWeatherOn) != 0 ? 1 : 0;
    else if (parameter == static_cast<int32_t>(kWeatherMaxCount))
      weather_count = static_cast<int32_t>(scene->GetWeatherParam(kWeatherMaxCount));
  }
  if (!weather_on) return;
  int32_t count = 0;
  // A full count of 400 gives 20, 50 or 400. The division rounds down, so at the lowest level
  // fewer than 20 give none. Any other level leaves the scene as it is.
  switch (game->GetOptions().detail_level1) {
    case 0: count = weather_count / 20; break;
    case 1: count = weather_count / 8; break;
    case 2: count = weather_count; break;
    default: return;
  }
  scene->SetWeatherParam(kWeatherOn, 1);
  scene->SetWeatherParam(kWeatherMaxCount, static_cast<uintptr_t>(static_cast<intptr_t>(count)));
}

// Detail and distance are judged once, at the call: a pane refused here gets no record and is not
// looked at again when the camera comes nearer.
void C_mission::AddDetectorEffect(Y3D_frame* frame) {
  if (!frame || !game || game->GetOptions().detail_level3 < 2) return;
  S_vector camera_pos;
  if (!SceneCameraPos(*this, &camera_pos)) return;
  const S_vector p = frame->GetWorldPos();
  if ((p - camera_pos).LengthSquared() > kPaneEffectRange2) return;
  C_effects* effects = game->GetEffects();
  const S_vector dir(0.0f, 0.0f, 1.0f);
  S_detector_effect record;
  // An id of -1 marks a record without an effect; the pane can still have its sound.
  record.id = effects ? effects->Emit(kPaneEffectType, &p, &dir, 0, nullptr) : -1;
  record.position = p;
  Y3D_frame* sound = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_SOUND) : nullptr;
  if (sound) {
    auto* s = static_cast<Y3D_sound*>(sound);
    ConstructSound(&g_sound_table, sound, kPaneSoundId);
    s->SetLooping(1);  // the pane hums for as long as it stands
    SetFramePos(sound, p);
    sound->Update();
    sound->SetOn(true);
    // The record now holds the sound frame, and ClearDetectorEffects() must release it.
    record.sound = s;
  }
  detector_effects.push_back(record);
}

// Each sound is switched off before its reference is given up. The list ends up empty, so a second
// call does nothing.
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

// Hiding sends the special value to the HUD but keeps freeride_score, so showing it again brings
// back the latest score.
void C_mission::ShowFreerideScore(bool show) {
  score_shown = show ? 1 : 0;
  g_hud.SetScore(show ? freeride_score : kPresentationScoreHidden);
}

// A score set while hidden is only stored, and appears with the next ShowFreerideScore(true).
void C_mission::SetPlayerHudValue(int32_t score) {
  freeride_score = score;
  if (score_shown) g_hud.SetScore(score);
}

// Ranks the cars by distance from the camera and switches engine sounds according to blink_on.
// With ten cars and a blink_count of 4, an "on" step signals the nearest four, and an "off" step
// signals the other six. Neither step touches the other group.
void C_mission::StepBlinker() {
  // Also keeps a negative count from turning into a huge one in the cast to size_t below.
  if (blink_count < 1) return;
  S_vector c;
  if (!SceneCameraPos(*this, &c)) return;
  struct S_near_car {
    C_car* car;
    float distance2;
  };
  std::vector<S_near_car> cars;
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_car* car = AsCar(g_actor_list[i]);
    if (!car || car->GetMode() == kModeHeld || !car->GetFrame()) continue;
    cars.push_back({car, (car->GetFrame()->GetWorldPos() - c).LengthSquared()});
  }
  // Squared distances sort in the same order as real ones, so no roots are needed.
  std::sort(cars.begin(), cars.end(),
            [](const S_near_car& a, const S_near_car& b) { return a.distance2 < b.distance2; });
  const size_t heard = static_cast<size_t>(blink_count);
  if (blink_on) {
    // The sounds_on test spares cars that are already in the wanted state a repeated signal.
    for (size_t i = 0; i < cars.size() && i < heard; ++i)
      if (!cars[i].car->vehicle.sounds.sounds_on) cars[i].car->Signal(123);
  } else {
    for (size_t i = heard; i < cars.size(); ++i)
      if (cars[i].car->vehicle.sounds.sounds_on) cars[i].car->Signal(0);
  }
}
