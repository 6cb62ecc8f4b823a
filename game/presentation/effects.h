// The particle-effect manager: effects by type index, with ids for stopping.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class Y3D_frame;

class C_effects {
public:
  // Loads the effect table.
  C_effects();
  ~C_effects();
  C_effects(const C_effects&) = delete;
  C_effects& operator=(const C_effects&) = delete;

  // Effect id, or -1 when the index is out of range or nothing was emitted.
  int32_t Emit(uint32_t type, const S_vector* position, const S_vector* direction, int32_t variant,
               Y3D_frame* parent);
  void Stop(int32_t id);
  bool IsActive(int32_t id) const;
  void SetEnabled(int32_t id, bool on);
  void Tick(int32_t dt_ms);
  void LoadMissionEffects();
  void GameInit();
  void GameDone();

  uint8_t started = 0;
};
