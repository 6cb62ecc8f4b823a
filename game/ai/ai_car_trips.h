// AI car trips: a driver and the AI humans who ride with him. The running
// mission holds them (C_mission::car_trips).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;

// Trip states the player's use changes.
inline constexpr int32_t kAiCarTripDriving = 1;
inline constexpr int32_t kAiCarTripStopping = 2;

struct S_ai_car_trip {
  int32_t state = 0;
  int32_t time_ms = 0;
  C_actor* car = nullptr;
  std::vector<C_actor*> members;
};

class C_ai_car_trips {
public:
  S_ai_car_trip* FindTripOf(const C_actor* actor, void* unused, int32_t* out_index);
  void ForgetActor(C_actor* actor);
  // Event 4 (a passenger's use): a driving trip that carries the actor
  // stops for 7 s, a stopping one drives on.
  void OnEvent(int32_t event, C_actor* actor);
  void GameInit();
  void GameDone();
  int32_t GetSaveSize() const;
  bool SaveToBuffer(ByteWriter& out) const;
  bool LoadFromBuffer(ByteReader& in);
  int32_t RemoveActor(C_actor* actor, int32_t flag);
  // The enemy rides along with the actor's car trip (to the point). Least
  // forms until the car trips are built: nothing is joined.
  void AddPassenger(C_actor* enemy, C_actor* actor);
  void AddPassengerToPoint(C_actor* enemy, C_actor* actor, const S_vector& point);
  void Update();

  std::vector<S_ai_car_trip> trips;
};
