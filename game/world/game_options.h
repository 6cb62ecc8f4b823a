// The player's view and detail options, part of the world container.
//
// Start-up fills them from the settings record, the options menu changes them,
// many subsystems read them and shutdown writes them back. Every setter clamps.
#pragma once

#include <cstdint>

// Densities the density option steps through; menus and the settings record
// store the index into this list.
inline constexpr int32_t kDensityValues[6] = {0, 1, 3, 6, 9, 15};

struct S_game_options {
  float view_factor_a = 1.0f;    // 0.4 .. 2.0, engine state 20
  float view_factor_b = 1.0f;    // 0.3 .. 1.0, far range scale while the city cache runs
  float view_distance = 250.0f;  // camera far range from the scene; not saved
  int32_t detail_level1 = 2;     // 0 .. 2
  int32_t detail_level2 = 2;     // 0 .. 2
  int32_t density = 3;           // one of kDensityValues
  int32_t detail_level3 = 2;     // 0 .. 2
  uint8_t wbuffer_allowed = 0;   // the settings let the W buffer be used
  // While above 0 each holster or put-away uses one up and makes no sound.
  int32_t silent_changes = 0;

  void SetFloat1(float v);
  void SetFloat2(float v);
  void SetLevel1(int32_t v);
  void SetLevel2(int32_t v);
  void SetLevel3(int32_t v);
  void SetDensityIndex(int32_t index);
  // The position of the density in kDensityValues; 2 when it is not listed.
  int32_t GetDensityIndex() const;
};
