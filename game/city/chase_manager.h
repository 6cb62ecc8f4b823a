// The car pursuits of the mission; embedded in the mission runtime.
#pragma once

#include <cstdint>
#include <vector>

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
  void Tick(int32_t dt_ms);

  std::vector<S_chase_entry> entries;
};
