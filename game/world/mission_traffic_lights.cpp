// Traffic lights: the scene's "semafor.y3d" models switch their lamps on a
// 30 s cycle in which the two directions of a crossing alternate. Traffic
// signs and knocked city objects wait for the city cache's object records:
// none is found and no city object is knocked over.
#include <cmath>
#include <cstring>

#include "game/framework/kstring.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_trace.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Lamps lit per phase: bit 0 red, bit 1 orange, bit 2 green.
constexpr uint8_t kTrafficLamps[10] = {1, 1, 1, 1, 1, 4, 4, 4, 4, 2};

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
  light.phase_b = std::fabs(m.m[2][0]) > std::fabs(m.m[2][2]) ? 0 : 1;
  static_cast<std::vector<S_traffic_light>*>(context)->push_back(light);
  return 0;
}

void SetLamp(Y3D_frame* lamp, bool on) {
  if (lamp) lamp->SetOn(on);
}

}  // namespace

void C_mission::FindTrafficLights() {
  traffic_lights.clear();
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  if (!scene || !scene->GetPrimarySector()) return;
  scene->GetPrimarySector()->EnumFrames(CollectTrafficLight, &traffic_lights, Y3DMASK_MODEL);
}

void C_mission::UpdateTrafficLights() {
  for (size_t i = traffic_lights.size(); i-- > 0;) {
    const S_traffic_light& t = traffic_lights[i];
    const int32_t phase = t.phase_b ? light_phase_b : light_phase_a;
    const uint8_t lamps = phase >= 0 && phase < 10 ? kTrafficLamps[phase] : 0;
    SetLamp(t.red, (lamps & 1) != 0);
    SetLamp(t.orange, (lamps & 2) != 0);
    SetLamp(t.green, (lamps & 4) != 0);
  }
}

void C_mission::ClearTrafficLights() {
  for (const S_traffic_light& t : traffic_lights) {
    SetLamp(t.red, true);
    SetLamp(t.orange, true);
    SetLamp(t.green, true);
  }
  traffic_lights.clear();
}

void C_mission::ForgetTrafficLight(Y3D_frame* model) {
  for (size_t i = traffic_lights.size(); i-- > 0;) {
    if (traffic_lights[i].model != model) continue;
    traffic_lights[i] = traffic_lights.back();
    traffic_lights.pop_back();
    return;
  }
}

void C_mission::FindTrafficSigns() { traffic_signs.clear(); }
void C_mission::KnockCityObject(S_coll_element*, const S_vector&, const S_vector&, C_actor*) {
  MissionTrace("C_mission::KnockCityObject");
}
