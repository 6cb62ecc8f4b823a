// Least form until the input subsystem is built: every action reads 0.
#include "game/presentation/controls.h"

C_controls g_controls;

C_controls::C_controls() = default;
C_controls::~C_controls() = default;

void C_controls::Init(YGraph*, YJoy_device* const*, int32_t) { ClearValues(); }
void C_controls::Bind(const S_binding*, int32_t) {}
void C_controls::ClearValues() {
  for (auto& set : values)
    for (float& v : set) v = 0.0f;
}
int32_t C_controls::GetValues(const float** out, int32_t set) const {
  if (out) *out = values[set == 1 ? 1 : 0];
  return kActionCount;
}
void C_controls::SetAxisScales(float a, float b, float c) {
  axis_scale[0] = a;
  axis_scale[1] = b;
  axis_scale[2] = c;
}
void C_controls::Update(int32_t) {}

// FindActionByName lives with the action names (action_names.cpp).
