// Least forms of the player's seat and use controls: the driving control, the
// passenger seat and the use of things near by and in a car live in files of
// their own once built; each form here goes when its own is defined.
#include "game/human/player.h"

void C_player::HandleInputDriving(int32_t, const float*, float*) {}
void C_player::HandleInputPassenger(int32_t, const float*, float*) {}
void C_player::UseNearby() {}
void C_player::UseInCar() {}
