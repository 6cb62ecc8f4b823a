// Least form until the trains are built.
#include "game/rail/railway.h"

C_railway::C_railway() { type = kActorRailway; }
C_railway::~C_railway() = default;

int32_t C_railway::GetLastNode() const { return route.empty() ? 0 : route.back(); }

void C_railway::SetWagonEvent(C_program* program, int32_t event) {
  wagon_event_program = program;
  wagon_event = event;
}
// Only the locomotive's frame until the wagons are built.
Y3D_frame* C_railway::GetWagonFrame(int32_t n) const { return n == 0 ? frame : nullptr; }
