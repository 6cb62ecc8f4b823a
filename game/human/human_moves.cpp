// A person's movement commands; least form until the movement step is built.
#include "game/human/human.h"

#include "platform/y3d_model.h"

void C_human::Stop() {
  if (move.move_state == kMoveWalking) move.move_state = kMoveStanding;
}
void C_human::StopAnim() { move.move_state = kMoveStanding; }

void C_human::SetModelActive(bool on) {
  if (!frame || frame->GetType() != Y3DFRAME_MODEL) return;
  Y3D_model* m = static_cast<Y3D_model*>(frame);
  m->SetTimeFactor(on ? 1.0f : 0.0f);
  m->Tick(1);
}
