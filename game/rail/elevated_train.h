// C_elevated_train: a single rail car driving on its own along the rail links
// (actor type 30); it sends the wagon events set by the script.
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_program;

class C_elevated_train : public C_actor {
public:
  C_elevated_train();
  ~C_elevated_train() override;

  C_program* event_program = nullptr;
  int32_t event = 0;
};
