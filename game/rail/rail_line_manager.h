// C_rail_line_manager: spawns trams and metro trains on the rail lines (actor type 38).
#pragma once

#include "game/framework/actor.h"

class C_rail_line_manager : public C_actor {
public:
  C_rail_line_manager();
  ~C_rail_line_manager() override;
};
