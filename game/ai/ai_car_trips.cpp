// Least form until the car trips are built.
#include "game/ai/ai_car_trips.h"

#include <algorithm>

#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "platform/bytes.h"

S_ai_car_trip* C_ai_car_trips::FindTripOf(const C_actor*, void*, int32_t* out_index) {
  if (out_index) *out_index = -1;
  return nullptr;
}
void C_ai_car_trips::ForgetActor(C_actor*) {}
void C_ai_car_trips::OnEvent(int32_t event, C_actor* actor) {
  if (event != 4 || !actor) return;
  for (S_ai_car_trip& trip : trips) {
    if (std::find(trip.members.begin(), trip.members.end(), actor) == trip.members.end()) continue;
    if (trip.state == kAiCarTripDriving) {
      trip.state = kAiCarTripStopping;
      trip.time_ms = 7000;
    } else if (trip.state == kAiCarTripStopping) {
      trip.state = kAiCarTripDriving;
      trip.time_ms = 0;
    }
  }
}
void C_ai_car_trips::GameInit() {}
void C_ai_car_trips::GameDone() { trips.clear(); }
int32_t C_ai_car_trips::GetSaveSize() const { return 4; }
bool C_ai_car_trips::SaveToBuffer(ByteWriter& out) const {
  out.U32(0);
  return true;
}
bool C_ai_car_trips::LoadFromBuffer(ByteReader& in) {
  in.U32();
  return in.Ok();
}
int32_t C_ai_car_trips::RemoveActor(C_actor*, int32_t) { return 0; }
void C_ai_car_trips::Update() {}

int32_t C_ai_car_trips::SeatFor(const C_actor*, const C_actor* leader) const {
  const C_human* h = AsHuman(const_cast<C_actor*>(leader));
  C_actor* vehicle = h ? h->car.vehicle : nullptr;
  if (!vehicle) return -1;
  if (vehicle->type != kActorCar) return 0;
  const C_car* car = AsCar(vehicle);
  for (int32_t seat = 1; seat < car->GetSeatCount(); ++seat)
    if (car->seating.seats[static_cast<size_t>(seat)].exists && !car->GetSeatOccupant(seat))
      return seat;
  return -1;
}

void C_ai_car_trips::OnMemberEvent(int32_t, C_actor*) { ++member_events; }
