// C_car_driver: the AI that drives one car along a list of waypoints.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_car;
struct S_road_link;

// One waypoint of a driver's path (a 112-byte record in save blobs).
// The road graph appends zeroed records with only the road reference and the
// link set; the driver's own fields come with the driver.
struct S_driver_waypoint {
  // A road reference: bit 15 set names a point (low 15 bits), clear a node.
  uint16_t point_word = 0;
  // The road link being driven, inside the mission's road graph: valid until
  // that graph is loaded, appended to or cleared again; null for none.
  const S_road_link* road_link = nullptr;
};

class C_car_driver {
public:
  C_car_driver();
  ~C_car_driver();

  void AttachCar(C_car* car);
  void Update(int32_t dt_ms);

  C_car* car = nullptr;
  std::vector<S_vector> waypoints;
};
