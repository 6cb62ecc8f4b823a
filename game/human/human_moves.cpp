// A person's movement commands; least form until the movement step is built.
#include "game/human/human.h"

void C_human::Stop() {
  if (move.move_state == kMoveWalking) move.move_state = kMoveStanding;
}
void C_human::StopAnim() { move.move_state = kMoveStanding; }
