// Least form until the human subsystem is built: the operations keep the
// state words they name and move nothing.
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

void C_human::ChangeAnim(const char*, const char*) {}
void C_human::ChangeModel(const char*) {}
void C_human::Deactivate() {}
void C_human::Reactivate() { alive = 1; }
void C_human::DropItems(std::vector<S_inventory_item>&) {}
C_car* C_human::GetCar() const { return nullptr; }
void C_human::Holster() {}
void C_human::InsertCollisionVolumes(bool) {}
void C_human::RemoveCollisionVolumes(bool) {}
bool C_human::IsReady() const {
  return alive &&
         (move_state == kMoveStanding || move_state == kMoveWalking || move_state == kMoveSeated);
}
void C_human::LeaveCarAt(Y3D_frame*) {
  vehicle = nullptr;
  seat = -1;
}
bool C_human::LookAt(const S_vector&) { return true; }
bool C_human::MayHurt(const C_human*, const C_human*) { return true; }
bool C_human::PlaceWeaponModel() { return false; }
int32_t C_human::PlayAnim(const S_play_anim&) { return 0; }
void C_human::Reset() {}
void C_human::ResetLook() { look_target_frame = nullptr; }
void C_human::ResetWeaponAction() {}
void C_human::RideOnTruck(C_car*, bool) {}
void C_human::SetDead() { alive = 0; }
void C_human::SitInCar(C_car*, int32_t new_seat) { seat = new_seat; }
void C_human::Stop() {
  if (move_state == kMoveWalking) move_state = kMoveStanding;
}
void C_human::StopAnim() { move_state = kMoveStanding; }
bool C_human::ThrowGrenade(const S_vector&) { return false; }
void C_human::UpdateWeaponModel() {}
