// Least form until the car trips are built.
#include "game/ai/ai_car_trips.h"

#include <algorithm>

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
void C_ai_car_trips::AddPassenger(C_actor*, C_actor*) {}
void C_ai_car_trips::AddPassengerToPoint(C_actor*, C_actor*, const S_vector&) {}
void C_ai_car_trips::Update() {}
