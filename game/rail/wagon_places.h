// C_wagon_places: the rows of seat and standing places of every car of a
// train, in car-local coordinates (every car repeats the locomotive's rows).
// A place is one index running on through all rows; kNoPlace means none.
// Places lie 1 m apart from a row's start marker.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class Y3D_frame;

inline constexpr uint32_t kNoPlace = 0xFFFF;
// Place states.
inline constexpr int32_t kPlaceFree = 0;
inline constexpr int32_t kPlaceReserved = 1;
inline constexpr int32_t kPlaceOccupied = 2;

// One row of places; the scan sets start and end, Build the rest.
struct S_place_row {
  S_vector start{0, 0, 0};
  S_vector end{0, 0, 0};
  S_vector side_normal{0, 0, 0};  // across the row, toward the car's middle line
  uint32_t first_place = 0;
  uint32_t place_count = 0;
  uint32_t car = 0;  // 0 the locomotive, i wagon i
  std::vector<int32_t> states;
  std::vector<Y3D_frame*> occupants;  // the rider's model, none when free
};

// The rotating start of the free-place search, shared by all trains.
extern uint32_t g_place_search_start;

class C_wagon_places {
public:
  void AddRow(const S_place_row& row) { rows.push_back(row); }
  // The rows become n consecutive copies of themselves.
  void Replicate(uint32_t n);
  // Copies the scanned rows for the locomotive and each wagon and completes them.
  void Build(int32_t wagon_count);
  // Free places on the car's rows; car -1 counts every car.
  uint32_t CountFree(int32_t car) const;
  // A free place on the car, on the same side of the middle (local z) as the
  // position when one is given; kNoPlace when none.
  uint32_t FindFree(int32_t car, const S_vector* position, float middle) const;
  S_vector GetPosition(uint32_t place) const;
  S_vector GetNormal(uint32_t place) const;
  bool Reserve(uint32_t place, Y3D_frame* occupant);
  bool Occupy(uint32_t place, Y3D_frame* occupant);
  bool Release(uint32_t place, Y3D_frame* occupant);
  void Free() { rows.clear(); }

  // The row that holds the place, with the place's position on it; none outside every row.
  S_place_row* RowOf(uint32_t place, uint32_t* slot = nullptr);
  const S_place_row* RowOf(uint32_t place, uint32_t* slot = nullptr) const;

  std::vector<S_place_row> rows;
};
