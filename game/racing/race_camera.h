// C_race_camera: a fixed camera of a race circuit (actor type 28, "Race camera").
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_race_camera : public C_actor {
public:
  C_race_camera();
  ~C_race_camera() override;

  uint8_t record[24] = {};  // the race camera record
};
