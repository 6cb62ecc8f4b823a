// AI car trips: a driver (the player or an enemy) and the AI humans who ride
// with him. The trip waits while the riders board, hands the car to the
// chase manager when it has somewhere to go, and notices arrival, a lost
// car, a driver who got out and riders who left. The mission holds the
// trips (C_mission::car_trips); they are part of the save game.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;

// Trip states.
enum : int32_t {
  kTripBoarding = 0,
  kTripDriverOnFoot = 1,
  kTripDriving = 2,
  kTripInVehicle = 3,
  kTripPaused = 4,
  kTripIdle = 5,
};
// Trip flags.
enum : uint32_t {
  kTripHasDestination = 0x1,
  kTripArrived = 0x10,
  kTripCarRemembered = 0x20,
};
// Member events (OnMemberEvent).
enum : int32_t {
  kTripMemberGone = 2,
  kTripMemberLeaves = 3,  // the enemy returns to its script
  kTripDriverUse = 4,     // the player's use as a passenger
};
inline constexpr uint32_t kTripPauseMs = 7000;
inline constexpr uint32_t kTripDriveMs = 6000;
inline constexpr uint32_t kTripRiderCheckMs = 2000;
// Places of one railway wagon (a train of w wagons seats (w + 1) x this).
inline constexpr int32_t kTripPlacesPerWagon = 8;

struct S_ai_car_trip {
  std::vector<C_actor*> riders;  // AI humans
  S_vector destination{0.0f, 0.0f, 0.0f};
  int32_t word = 0;  // kept with the trip in saves
  uint32_t flags = 0;
  int32_t state = kTripIdle;
  uint32_t pause_end = 0;   // mission ms; 0: none
  uint32_t drive_time = 0;  // mission ms
  C_actor* driver = nullptr;
  C_actor* remembered_car = nullptr;  // the car the chase gave up on
};

class C_ai_car_trips {
public:
  // The rider leaves every trip, then joins the driver's (a new one, idle,
  // when the driver has none).
  void JoinTrip(C_actor* rider, C_actor* driver);
  // As JoinTrip, with a destination; a new trip starts boarding when the
  // driver already sits in the rider's vehicle.
  void JoinTripToPoint(C_actor* rider, C_actor* driver, const S_vector& destination);
  // A trip left without riders goes.
  void RemoveRider(C_actor* rider);
  // Whether the driver's vehicle has room for all of its trip's riders.
  bool AllRidersFit(C_actor* driver) const;
  // The seat the rider takes in the driver's vehicle, -1 for none.
  int32_t GetRiderSeat(const C_actor* rider, C_actor* driver) const;
  bool IsRiderWaiting(const C_actor* rider) const;
  // Whether a trip keeps the rider in a car that is not its driver's: never.
  bool KeepsInCar(const C_actor*) const { return false; }
  // Code 2: the rider leaves; 3: a driving trip of the rider stops its car;
  // 4: the driver's driving trip pauses 7 s, a paused one goes on foot.
  void OnMemberEvent(int32_t code, C_actor* actor);
  // Trips of that driver go; elsewhere it leaves the riders and the car
  // memory; then the riders are checked at once.
  void ForgetActor(C_actor* actor);
  void Update();
  void GameInit();
  void GameDone();
  // The save blob; Load starts from GameDone and keeps a trip only when its
  // driver and one rider resolve. A damaged blob loads nothing.
  int32_t GetSaveSize() const;
  bool Save(ByteWriter& out) const;
  bool Load(ByteReader& in);

  std::vector<S_ai_car_trip> trips;
  uint32_t rider_check_time = 0;  // mission ms

private:
  void Join(C_actor* rider, C_actor* driver, const S_vector* destination);
  void Send(S_ai_car_trip& trip, C_actor* car) const;
  void Step(S_ai_car_trip& trip);
};
