// Least form until the human subsystem is built: the operations keep the
// state words they name and move nothing. The person as a whole; each area's
// operations are in human_<area>.cpp.
#include "game/human/human.h"

namespace {
// Tuning defaults of a person.
constexpr float kDefaultParams[16] = {0.7f, 100.0f, 20.0f, 20.0f, 20.0f, 20.0f, 0.7f,  1.0f,
                                      0.6f, 0.8f,   0.7f,  1.0f,  1.0f,  0.8f,  80.0f, 0.5f};
}  // namespace

C_human::C_human() {
  type = kActorHuman;
  for (int i = 0; i < 16; ++i) params[i] = live[i] = kDefaultParams[i];
}

C_human::~C_human() = default;

C_car* C_human::GetCar() const { return nullptr; }
void C_human::InsertCollisionVolumes(bool) {}
void C_human::RemoveCollisionVolumes(bool) {}
bool C_human::IsReady() const {
  return alive && (move.move_state == kMoveStanding || move.move_state == kMoveWalking ||
                   move.move_state == kMoveSeated);
}
void C_human::Reset() {}
