// Least form until the chase manager is built: entries are kept by car; the
// saved block holds only the entry count 0.
#include "game/city/chase_manager.h"

#include <algorithm>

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
  for (auto& e : entries)
    if (e.target == car) e.target = nullptr;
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

void C_chase_manager::AddCar(C_car* car, C_actor* target, uint32_t flags, uint32_t limit_s,
                             const S_vector& point, float speed_factor) {
  // A car already chasing keeps its entry.
  if (!car || std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.car == car; }))
    return;
  S_chase_entry e;
  e.car = car;
  e.target = target;
  e.flags = flags;
  e.limit_s = limit_s;
  e.point = point;
  e.speed_factor = speed_factor;
  entries.push_back(e);
}
int32_t C_chase_manager::GetCarState(const C_car* car) const {
  for (const auto& e : entries)
    if (e.car == car) return e.state;
  return 1;
}
void C_chase_manager::AddCarFollowRoute(C_car* car, C_actor* target, const S_vector& point, int32_t,
                                        float, float, float) {
  AddCar(car, target, 0, 0, point, 1.0f);
}
void C_chase_manager::AddCarToPoint(C_car* car, const S_vector& point, int32_t, bool, uint32_t) {
  AddCar(car, nullptr, 0, 0, point, 1.0f);
}
int32_t C_chase_manager::GetCarValue(const C_car* car) const {
  for (const auto& e : entries)
    if (e.car == car) return e.target ? 1 : 3;
  return 0;
}
uint32_t C_chase_manager::GetRouteTime(const C_car*) const { return 0; }
void C_chase_manager::SetChaseCarMaxLevel(bool) { ++max_level_calls; }
