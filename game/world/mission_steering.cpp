// Drivers hold the steering wheel through an animation laid over their model;
// the tick sets its time from the car's steering (mission.cpp).
#include "game/framework/resource_cache.h"
#include "game/world/mission.h"
#include "platform/y3d_model.h"

namespace {
const char* const kWheelAnimFiles[2] = {"AutoRidicVolant.Y3D", "FormuleVolant.Y3D"};
}  // namespace

void C_mission::AttachSteeringWheel(Y3D_model* model, C_car* car, int32_t stage, bool formula) {
  if (!model || !car) return;
  for (size_t i = steering_wheels.size(); i-- > 0;)
    if (steering_wheels[i].model == model) return;
  Y3D_anim_set* set = nullptr;
  if (g_anim_cache.Get(kWheelAnimFiles[formula ? 1 : 0], &set, nullptr, nullptr) < 0 || !set)
    return;
  model->SetAnimation(set, stage, 1.0f, 0);
  set->Release();
  steering_wheels.push_back({model, car, stage, static_cast<uint8_t>(formula ? 1 : 0)});
}

void C_mission::DetachSteeringWheel(Y3D_model* model) {
  for (size_t i = steering_wheels.size(); i-- > 0;) {
    if (steering_wheels[i].model != model) continue;
    model->StopAnimation(steering_wheels[i].stage);
    steering_wheels[i] = steering_wheels.back();
    steering_wheels.pop_back();
    return;
  }
}
