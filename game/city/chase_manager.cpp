// Least form until the chase manager is built: entries are kept by car; the
// saved block holds only the entry count 0.
#include "game/city/chase_manager.h"

#include "game/framework/growable_list.h"
#include "game/vehicle/car.h"
#include "platform/bytes.h"

void C_chase_manager::Done() { entries.clear(); }
int32_t C_chase_manager::GetSaveSize() const { return 4; }
bool C_chase_manager::Save(ByteWriter& out) const {
  out.U32(0);
  return true;
}
bool C_chase_manager::Load(ByteReader& in) {
  in.U32();
  return in.Ok();
}
void C_chase_manager::InitBridges() {}
void C_chase_manager::OnActorRemoved(C_actor* car) {
  ListRemoveIf(entries, [&](const auto& e) { return e.car == car; });
}
void C_chase_manager::RemoveCar(C_car* car) {
  ListRemoveIf(entries, [&](const auto& e) { return e.car == car; });
}
bool C_chase_manager::SetCarState(C_car* car, int32_t state) {
  for (auto& e : entries) {
    if (e.car == car) {
      e.state = state;
      return true;
    }
  }
  return false;
}
void C_chase_manager::Tick(int32_t) {}
// Least form until the chase manager is built.
void C_chase_manager::AddCar(C_car* car, C_actor*, uint32_t, uint32_t, const S_vector&, float) {
  if (!car || GetCarState(car) >= 0) return;
  entries.push_back({car, 0});
}
void C_chase_manager::AddCarToPoint(C_car* car, const S_vector& point, int32_t, int32_t, int32_t) {
  AddCar(car, nullptr, 0, 0, point, 1.0f);
}
int32_t C_chase_manager::GetCarState(const C_car* car) const {
  for (const auto& e : entries)
    if (e.car == car) return e.state;
  return -1;
}
