// The city cache: street objects shown only near the camera (cache.bin). The
// game holds it (C_game::city_cache); each mission load refills it.
#pragma once

#include <cstdint>

class C_chunk_file;

class C_city_cache {
public:
  bool Load(C_chunk_file* file);
  void Clear();
  bool IsEnabled() const { return enabled != 0; }
  void ResetView();
  void Tick(uint32_t dt_ms);

  uint8_t enabled = 0;  // set by a successful Load, cleared by Clear
};
