// AI car trips: a driver and the AI humans who ride with him. The running
// mission holds them (C_mission::car_trips).
#pragma once

#include <cstdint>
#include <vector>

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
  // The seat the enemy takes in the leader's car or train (a train's seat
  // counts its entries wagon by wagon), -1 for none. Least form until the
  // trips are built: a car's first free seat behind the driver's, a train's
  // first entry.
  int32_t SeatFor(const C_actor* enemy, const C_actor* leader) const;
  // A member got in (0) or out (1), died (2) or went back to its script (3).
  // Least form: counted.
  void OnMemberEvent(int32_t code, C_actor* enemy);
  int32_t member_events = 0;
  void GameInit();
  void GameDone();
  int32_t GetSaveSize() const;
  bool SaveToBuffer(ByteWriter& out) const;
  bool LoadFromBuffer(ByteReader& in);
  int32_t RemoveActor(C_actor* actor, int32_t flag);
  void Update();

  std::vector<S_ai_car_trip> trips;
};
