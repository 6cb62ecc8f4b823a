// A person's movement commands: they only write velocity, turn_rate,
// move_state and the requested locomotion state; the movement step and the
// late update do the rest.
#include "game/human/human.h"

namespace {

// Running is walking while crouched or carrying.
bool CommandRuns(const C_human& h, bool run) {
  // The commands test this at call time, so a run request from a crouched or loaded person falls
  // back to walking speed and the walking animation.
  return run && !h.move.crouched && !h.carry.carried_box && !h.carry.carried_body;
}

S_vector CommandUnit(S_vector v) {
  v.Normalize();
  return v;
}

}  // namespace

// A rider with seat -1 does not count as seated, so the moving commands still work for one.
bool C_human::IsSeated() const {
  return car.vehicle && car.vehicle->GetType() == kActorCar && car.seat != -1;
}

// Other move states are left alone, so a queued reaction or a timed move runs on when the controls
// are let go.
void C_human::Stop() {
  if (!alive) return;
  if (move.move_state != kMoveStanding && move.move_state != kMoveWalking &&
      move.move_state != kMoveFalling)
    return;
  move.velocity = S_vector(0.0f, 0.0f, 0.0f);
  move.turn_rate = 0.0f;
  anim.req_anim_state = 1;
  move.move_state = kMoveStanding;
}

// Unlike Stop, this drops whatever move state was running, and does so for the dead too; velocity
// and turn_rate stay as they were.
void C_human::StopAnim() {
  move.move_state = kMoveStanding;
  if (!alive) return;
  anim.anim_state = 0;
  anim.req_anim_state = 1;
  SetAnimState(0.0f, 1, 0);
}

namespace {

// The common tail of the moving commands.
void CommandMove(C_human& h, const S_vector& velocity, int32_t state, bool stop_turn) {
  // live[7] scales the finished velocity, so it slows or speeds the person in all directions
  // alike.
  h.move.velocity = velocity * h.live[7];
  if (stop_turn) h.move.turn_rate = 0.0f;
  h.anim.req_anim_state = state;
  h.move.move_state = kMoveWalking;
}

}  // namespace

void C_human::MoveForward(bool run) {
  if (IsSeated()) return;
  const bool r = CommandRuns(*this, run);
  CommandMove(*this, dir * (r ? 5.0f : 1.7f), r ? 5 : 6, false);
}

void C_human::MoveBack() {
  if (IsSeated()) return;
  CommandMove(*this, -dir * 1.5f, 7, false);
}

void C_human::StrafeLeft(bool run) {
  if (IsSeated()) return;
  const bool r = CommandRuns(*this, run);
  // A quarter turn of dir in the ground plane: facing (0, 0, 1) gives (-1, 0, 0), and StrafeRight
  // gives (1, 0, 0).
  CommandMove(*this, S_vector(-dir.z, dir.y, dir.x) * (r ? 3.0f : 1.5f), r ? 13 : 11, true);
}

void C_human::StrafeRight(bool run) {
  if (IsSeated()) return;
  const bool r = CommandRuns(*this, run);
  CommandMove(*this, S_vector(dir.z, dir.y, -dir.x) * (r ? 3.0f : 1.5f), r ? 14 : 12, true);
}

void C_human::MoveForwardLeft(bool run) {
  if (IsSeated()) return;
  const bool r = CommandRuns(*this, run);
  // The sum of dir and the left vector, which is why y is doubled. It is longer than dir, so it is
  // normalized to keep the diagonal at 5.0 or 1.7.
  const S_vector v = CommandUnit(S_vector(dir.x - dir.z, 2.0f * dir.y, dir.z + dir.x));
  CommandMove(*this, v * (r ? 5.0f : 1.7f), r ? 15 : 17, true);
}

void C_human::MoveForwardRight(bool run) {
  if (IsSeated()) return;
  const bool r = CommandRuns(*this, run);
  const S_vector v = CommandUnit(S_vector(dir.x + dir.z, 2.0f * dir.y, dir.z - dir.x));
  CommandMove(*this, v * (r ? 5.0f : 1.7f), r ? 16 : 18, true);
}

void C_human::MoveBackLeft() {
  if (IsSeated()) return;
  // Here the backward and sideways y parts cancel, which leaves 0.
  const S_vector v = CommandUnit(S_vector(-dir.x - dir.z, 0.0f, dir.x - dir.z));
  CommandMove(*this, v * 1.5f, 19, true);
}

void C_human::MoveBackRight() {
  if (IsSeated()) return;
  const S_vector v = CommandUnit(S_vector(dir.z - dir.x, 0.0f, -dir.x - dir.z));
  CommandMove(*this, v * 1.5f, 20, true);
}
