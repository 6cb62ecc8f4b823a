// Least form until the hunts are built: no hunt runs.
#include "game/ai/hunt_manager.h"

void C_hunt_manager::GameInit() { counter = 0; }
void C_hunt_manager::GameDone() { counter = 0; }
void C_hunt_manager::Tick(int32_t) {}
void C_hunt_manager::RemoveHuntCars() {}
bool C_hunt_manager::WasSeenRecently(const C_actor*) const { return false; }
bool C_hunt_manager::IsInHunt(const C_actor*) const { return false; }

void C_hunt_manager::UpdateTargetSighting(C_actor*, C_actor*, int32_t) { ++sightings_updated; }
