// The car pursuits of the mission; embedded in the mission runtime.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;
class C_car;

struct S_chase_entry {
  C_car* car = nullptr;
  int32_t state = 0;
};

class C_chase_manager {
public:
  void Done();
  // Bytes of the car-pursuit block (4 when there are no entries).
  int32_t GetSaveSize() const;
  bool Save(ByteWriter& out) const;
  bool Load(ByteReader& in);
  void InitBridges();
  void OnActorRemoved(C_actor* car);
  void RemoveCar(C_car* car);
  bool SetCarState(C_car* car, int32_t state);
  // A script hands a car over: to hunt the target, to flee it along a route
  // toward the point, or to drive to the point. Least form until the chase
  // manager is built: the car gets an entry in state 0 (under way) and is
  // not driven.
  void AddCar(C_car* car, C_actor* target, int32_t mode, int32_t time_limit_ms,
              const S_vector& point, float share);
  void AddCarFollowRoute(C_car* car, C_actor* target, const S_vector& point, int32_t stop, float a,
                         float b, float c);
  void AddCarToPoint(C_car* car, const S_vector& point, int32_t reverse, bool stop, uint32_t hard);
  // The entry's state: 1 the chase is over (also for a car without an entry),
  // 2 the target was reached, 3 the driver is lost; others still under way.
  int32_t GetCarState(const C_car* car) const;
  void Tick(int32_t dt_ms);

  std::vector<S_chase_entry> entries;
};
