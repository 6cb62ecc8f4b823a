// Traffic lights: the scene's "semafor.y3d" models switch their lamps on a
// 30 s cycle in which the two directions of a crossing alternate. Traffic
// signs of the city cache fall over when a car or a bullet hits them: the
// nearest sign turns into its damaged model and leaves the cache.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/city/police_manager.h"
#include "game/framework/kstring.h"
#include "game/navigation/collision_world.h"
#include "game/objects/glass.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_trace.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Lamps lit per phase: bit 0 red, bit 1 orange, bit 2 green.
constexpr uint8_t kTrafficLamps[10] = {1, 1, 1, 1, 1, 4, 4, 4, 4, 2};

// The city cache's models that are traffic signs.
constexpr const char* kTrafficSignModels[] = {
    "dopravni1B.Y3D", "dopravni2B.Y3D", "dopravni3B.Y3D", "dopravni4B.Y3D",
    "dopravni5B.Y3D", "dopravni6B.Y3D", "dopravni7B.Y3D", "dopravni8B.Y3D",
};
// A sign is hit within 5 m above or below and 10 m across.
constexpr float kSignReachY2 = 25.0f;
// Both reaches are squares, 5 * 5 and 10 * 10, so they compare with squared distances and no root
// is needed.
constexpr float kSignReachXZ2 = 100.0f;
// The square of a speed of 0.0001; anything slower is passed on as speed 0.
constexpr float kSignTinySpeed2 = 1e-8f;

bool IsTrafficSignModel(const std::string& name) {
  for (const char* sign : kTrafficSignModels)
    if (EqualNoCase(name.c_str(), sign)) return true;
  return false;
}

// Enumeration callback; context is the vector of lights to fill. Only the file name after the last
// backslash counts, in any case of letters. It returns 0 for frames taken and skipped alike.
int32_t CollectTrafficLight(Y3D_frame* frame, void* context) {
  if (frame->GetType() != Y3DFRAME_MODEL) return 0;
  const char* file = static_cast<Y3D_model*>(frame)->GetFileName();
  const char* slash = std::strrchr(file, '\\');
  if (!EqualNoCase(slash ? slash + 1 : file, "semafor.y3d")) return 0;
  S_traffic_light light;
  light.model = frame;
  light.red = frame->FindChildFrame("RED", Y3DMASK_ANY);
  light.orange = frame->FindChildFrame("ORANGE", Y3DMASK_ANY);
  light.green = frame->FindChildFrame("GREEN", Y3DMASK_ANY);
  // Lights facing along x follow one counter, the rest (ties too) the other.
  const S_matrix& m = frame->GetWorldMatrix();
  // Absolute values put lights that face opposite ways on the same counter. A row with x 0.8 and z
  // -0.6 gives 0, one with x 0.6 and z 0.8 gives 1.
  light.phase_b = std::fabs(m.m[2][0]) > std::fabs(m.m[2][2]) ? 0 : 1;
  static_cast<std::vector<S_traffic_light>*>(context)->push_back(light);
  return 0;
}

// Takes a null lamp, so a model that lacks one of the three children can still be listed.
void SetLamp(Y3D_frame* lamp, bool on) {
  if (lamp) lamp->SetOn(on);
}

}  // namespace

// Starts from an empty list, so a repeated call adds no light twice, and without a scene or
// primary sector no lights remain.
void C_mission::FindTrafficLights() {
  traffic_lights.clear();
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  if (!scene || !scene->GetPrimarySector()) return;
  scene->GetPrimarySector()->EnumFrames(CollectTrafficLight, &traffic_lights, Y3DMASK_MODEL);
}

// Only reads the two phase counters; something else has to advance them.
void C_mission::UpdateTrafficLights() {
  for (size_t i = traffic_lights.size(); i-- > 0;) {
    const S_traffic_light& t = traffic_lights[i];
    const int32_t phase = t.phase_b ? light_phase_b : light_phase_a;
    // Phase 6 gives 4, green alone, and phase 9 gives 2, orange alone. A phase outside 0 to 9
    // gives 0, all lamps dark, instead of reading past the table.
    const uint8_t lamps = phase >= 0 && phase < 10 ? kTrafficLamps[phase] : 0;
    SetLamp(t.red, (lamps & 1) != 0);
    SetLamp(t.orange, (lamps & 2) != 0);
    SetLamp(t.green, (lamps & 4) != 0);
  }
}

// Lights all the lamps before dropping the list, because afterwards the models could no longer be
// reached from here and would keep their last phase.
void C_mission::ClearTrafficLights() {
  for (const S_traffic_light& t : traffic_lights) {
    SetLamp(t.red, true);
    SetLamp(t.orange, true);
    SetLamp(t.green, true);
  }
  traffic_lights.clear();
}

// Must run before a listed model goes away, as UpdateTrafficLights would still switch its lamps.
// The last entry fills the gap, so the order of the list is not kept.
void C_mission::ForgetTrafficLight(Y3D_frame* model) {
  for (size_t i = traffic_lights.size(); i-- > 0;) {
    if (traffic_lights[i].model != model) continue;
    traffic_lights[i] = traffic_lights.back();
    traffic_lights.pop_back();
    return;
  }
}

// Stores indices into the cache's model list, so a hit compares numbers and not names. They hold
// only while that list stays as it is; after a change this must run again.
void C_mission::FindTrafficSigns() {
  traffic_signs.clear();
  if (!game || !game->city_cache.IsEnabled()) return;
  const std::vector<S_cache_model>& models = game->city_cache.models;
  for (size_t i = models.size(); i-- > 0;)
    if (IsTrafficSignModel(models[i].name)) traffic_signs.push_back(static_cast<uint16_t>(i));
}

// The element only tells that some city object was hit; which sign it was is found by position,
// among placed instances of shown sectors.
void C_mission::KnockCityObject(S_coll_element* element, const S_vector& point,
                                const S_vector& velocity, C_actor* actor) {
  MissionTrace("C_mission::KnockCityObject");
  if (!element || !(element->flags & kCollElementCityObject) ||
      (element->flags & kCollElementDisabled) || !game || !game->city_cache.IsEnabled())
    return;
  C_city_cache& cache = game->city_cache;
  S_cache_instance* best = nullptr;
  float best_d2 = 0.0f;
  for (S_cache_sector& sector : cache.sectors) {
    if (!sector.shown) continue;
    for (S_cache_instance& object : sector.instances) {
      if (!object.placed) continue;
      if (std::find(traffic_signs.begin(), traffic_signs.end(), object.model) ==
          traffic_signs.end())
        continue;
      // Height only rules signs out; the nearest is chosen on the ground plane. A sign at dx 3, dz
      // 4 has d2 = 25 and beats one at dx 6, dz 0 with 36, whatever their heights within reach.
      const float dy = object.pos.y - point.y;
      if (dy * dy >= kSignReachY2) continue;
      const float dx = object.pos.x - point.x, dz = object.pos.z - point.z;
      const float d2 = dx * dx + dz * dz;
      if (!best || d2 < best_d2) {
        best = &object;
        best_d2 = d2;
      }
    }
  }
  // The reach is tested once, on the nearest sign: at exactly 10 m d2 is 100 and nothing falls.
  if (!best || best_d2 >= kSignReachXZ2) return;
  // The copy's frame is fetched while the instance is still in the cache. Without a frame the swap
  // is left out, but the sign is removed all the same.
  if (Y3D_frame* frame = cache.GetCopyFrame(best->model, best->copy)) {
    const float speed2 = velocity.LengthSquared();
    SwapToDamagedModel(frame, &point, &velocity,
                       speed2 < kSignTinySpeed2 ? 0.0f : std::sqrt(speed2));
  }
  // A second hit on this element now returns at the top; otherwise it would knock over the next
  // nearest sign.
  element->flags |= kCollElementDisabled;
  cache.RemoveInstance(best);
  if (police.IsActive()) police.ReportDamage(actor);
}
