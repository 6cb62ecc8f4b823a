// The car pursuits of the mission; embedded in the mission runtime.
#pragma once

#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;
class C_actor;
class C_car;

#include "platform/math3d.h"

struct S_chase_entry {
  C_car* car = nullptr;
  int32_t state = 0;
  // What the hunts handed over with the car.
  C_actor* target = nullptr;
  uint32_t flags = 0;
  uint32_t limit_s = 0;
  S_vector point{0.0f, 0.0f, 0.0f};
  float speed_factor = 1.0f;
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
  // A car handed over: to hunt the target, to follow a road route toward the
  // point, or to drive to the point. Least forms until the chase is built:
  // the entry keeps what it was given (a car already chasing keeps its
  // entry), its state (0 running, 1 arrived, 2 gave up, 3 driver dead, 4
  // wrecked; 1 for a car without an entry) is what SetCarState said, its
  // mode is 1 when it pursues a target, 3 when it drives to a point, 0
  // without an entry; no route is planned; the top-level switch is counted.
  void AddCar(C_car* car, C_actor* target, uint32_t flags, uint32_t limit_s,
              const S_vector& point, float speed_factor);
  void AddCarFollowRoute(C_car* car, C_actor* target, const S_vector& point, int32_t stop, float a,
                         float b, float c);
  void AddCarToPoint(C_car* car, const S_vector& point, int32_t reverse, bool stop, uint32_t hard);
  int32_t GetCarState(const C_car* car) const;
  int32_t GetCarValue(const C_car* car) const;
  uint32_t GetRouteTime(const C_car* car) const;
  void SetChaseCarMaxLevel(bool on);
  int32_t max_level_calls = 0;
  void Tick(int32_t dt_ms);

  std::vector<S_chase_entry> entries;
};
