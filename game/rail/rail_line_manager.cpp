// Least form until rail transport is built.
#include "game/rail/rail_line_manager.h"

C_rail_line_manager::C_rail_line_manager() { type = kActorRailLineManager; }
C_rail_line_manager::~C_rail_line_manager() = default;
