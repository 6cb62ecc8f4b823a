// A thrown hand grenade or incendiary bottle (actor type 14).
#pragma once

#include <cstdint>

#include "game/objects/bottle.h"

class C_grenade : public C_bottle {
public:
  C_grenade();
  ~C_grenade() override;

  uint8_t fuse_on = 0;
  int32_t fuse_ms = 0;
  uint8_t explode_on_contact = 0;
  uint8_t explosive = 0;
  float explosion_radius = 0.0f;
  float explosion_strength = 0.0f;
  uint8_t incendiary = 0;
  int32_t fire_ms = 0;
  float fire_radius = 0.0f;
  float fire_strength = 0.0f;
};
