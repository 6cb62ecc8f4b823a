// The mesh morph animator: groups of morph visuals of the scene whose weights
// wander by themselves (flags, water, plants, machinery).
#pragma once

#include <cstdint>

struct S_morph_group;

class C_rmorph {
public:
  C_rmorph() = default;
  virtual ~C_rmorph();
  C_rmorph(const C_rmorph&) = delete;
  C_rmorph& operator=(const C_rmorph&) = delete;

  virtual void Tick(int32_t dt_ms);
  // Reads the morph groups of the current mission.
  virtual void Load();
  // Frees every group.
  virtual void Clear();

  S_morph_group* groups = nullptr;
};
