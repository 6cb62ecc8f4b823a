// The car pursuits of the mission; embedded in the mission runtime.
#pragma once

#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;
class C_actor;
class C_car;
struct S_vector;

struct S_chase_entry {
  C_car* car = nullptr;
  int32_t state = 0;  // 0 running, 1 arrived, 2 gave up, 3 driver dead, 4 wrecked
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
  // Least form until the chase manager is built: the car is entered once
  // (a car already chasing keeps its entry) and its state is kept for the
  // owner's polls; -1 for a car without an entry.
  void AddCar(C_car* car, C_actor* target, uint32_t flags, uint32_t time_limit_ms,
              const S_vector& point, float factor);
  void AddCarToPoint(C_car* car, const S_vector& point, int32_t a, int32_t b, int32_t c);
  int32_t GetCarState(const C_car* car) const;
  void Tick(int32_t dt_ms);

  std::vector<S_chase_entry> entries;
};
