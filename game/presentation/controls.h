// Input actions with key bindings.
#pragma once

#include <cstdint>

class YGraph;
struct S_binding;
class YJoy_device;

inline constexpr int32_t kActionCount = 60;

class C_controls {
public:
  C_controls();
  ~C_controls();
  C_controls(const C_controls&) = delete;
  C_controls& operator=(const C_controls&) = delete;

  void Init(YGraph* graph, YJoy_device* const* devices, int32_t count);
  // Binds the action (0..59); a binding of kind 0 or none clears it.
  void Bind(const S_binding* binding, int32_t action);
  void ClearValues();
  // The action values of control set 0 or 1, indexed by action number.
  int32_t GetValues(const float** out, int32_t set) const;
  void SetAxisScales(float a, float b, float c);
  void Update(int32_t flags);

  float values[2][kActionCount] = {};
  float axis_scale[3] = {400.0f, 400.0f, 400.0f};
};

extern C_controls g_controls;

// The action of a script name, compared without regard to case; -1 when none.
int32_t FindActionByName(const char* name);
