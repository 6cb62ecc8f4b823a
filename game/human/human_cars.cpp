// A person getting into, riding and leaving cars; least form until built.
#include "game/human/human.h"

void C_human::LeaveCarAt(Y3D_frame*) {
  car.vehicle = nullptr;
  car.seat = -1;
}
void C_human::RideOnTruck(C_car*, bool) {}
void C_human::SitInCar(C_car*, int32_t new_seat) { car.seat = new_seat; }
// Least forms until trucks carry riders and the cars' racing flag and the
// door option exist.
std::vector<S_coll_volume*>* C_human::TruckRiderVolumes(C_actor*) { return nullptr; }
bool C_human::IsRacingCar(const C_actor*) { return false; }
bool C_human::CarDoorsAnimated() { return true; }
