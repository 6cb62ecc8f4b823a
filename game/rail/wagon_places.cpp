// The wagons' place rows: copied for every car, spread 1 m apart, and handed
// out by a search whose start rotates so passengers spread over the car.
#include "game/rail/wagon_places.h"

#include <cmath>
#include <utility>

#include "game/rail/railway.h"

// Turns the scanned rows of one car into numbered places for the whole train and tracks who holds
// them. AddRow collects the rows, then Build copies and numbers them, which has to happen before
// places are searched or taken. FindFree merely proposes a place; Reserve or Occupy claims it for
// a model until Release. Numbers run on through all rows, so the calls that take one resolve it
// through RowOf. This counter advances with each successful search, so the next one starts
// elsewhere.
uint32_t g_place_search_start = 0;

void C_wagon_places::Replicate(uint32_t n) {
  std::vector<S_place_row> copies;
  copies.reserve(rows.size() * n);
  for (uint32_t k = 0; k < n; ++k) copies.insert(copies.end(), rows.begin(), rows.end());
  rows = std::move(copies);
}

// Expects the rows of one car; a second call would take the whole list as one copy. Two rows and
// three wagons give 8 rows, and row 5 belongs to car 5 / 2 = 2.
void C_wagon_places::Build(int32_t wagon_count) {
  const size_t per_copy = rows.size();
  if (per_copy == 0) return;
  Replicate(static_cast<uint32_t>(wagon_count < 0 ? 0 : wagon_count) + 1);
  uint32_t sum = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    S_place_row& row = rows[r];
    S_vector d = row.end - row.start;
    RailNormalise(d);
    S_vector n(-d.z, 0.0f, d.x);
    RailNormalise(n);
    // Turns the normal toward the car's origin: a row from (-3, 0, 1) to (3, 0, 1) first gets (0,
    // 0, 1), whose dot product with the start is 1, so it flips to (0, 0, -1).
    if (n.Dot(row.start) > 0.0f) n = -n;
    row.side_normal = n;
    row.car = static_cast<uint32_t>(r / per_copy);
    row.first_place = sum;
    const float len2 = (row.end - row.start).LengthSquared();
    float len = 0.0f;
    if (len2 >= 1e-8f) len = std::fabs(len2 - 1.0f) < 1e-8f ? 1.0f : std::sqrt(len2);
    // A length of 4.7 gives 4 places, at 0 to 3 m. Even a row without length gets one, which keeps
    // the modulo in FindFree from dividing by zero.
    uint32_t count = static_cast<uint32_t>(len);
    if (count == 0) count = 1;
    row.place_count = count;
    row.states.assign(count, kPlaceFree);
    row.occupants.assign(count, nullptr);
    sum += count;
  }
}

uint32_t C_wagon_places::CountFree(int32_t car) const {
  uint32_t n = 0;
  for (const S_place_row& row : rows) {
    if (car != -1 && row.car != static_cast<uint32_t>(car)) continue;
    for (int32_t s : row.states) n += s == kPlaceFree ? 1u : 0u;
  }
  return n;
}

uint32_t C_wagon_places::FindFree(int32_t car, const S_vector* p, float m) const {
  const uint32_t g = g_place_search_start;
  const size_t count = rows.size();
  for (size_t i = 0; i < count; ++i) {
    const S_place_row& row = rows[(i + g) % count];
    if (row.car != static_cast<uint32_t>(car)) continue;
    for (uint32_t j = 0; j < row.place_count; ++j) {
      const uint32_t k = (j + g) % row.place_count;
      if (row.states[k] != kPlaceFree) continue;
      if (p) {
        const float z = GetPosition(row.first_place + k).z;
        // Both must lie strictly on one side; a place exactly on the middle is passed over.
        if (!((p->z < m && z < m) || (p->z > m && z > m))) continue;
      }
      ++g_place_search_start;
      return row.first_place + k;
    }
  }
  return kNoPlace;
}

const S_place_row* C_wagon_places::RowOf(uint32_t place, uint32_t* slot) const {
  for (const S_place_row& row : rows)
    if (row.first_place <= place && place < row.first_place + row.place_count) {
      if (slot) *slot = place - row.first_place;
      return &row;
    }
  return nullptr;
}

S_place_row* C_wagon_places::RowOf(uint32_t place, uint32_t* slot) {
  // as_const selects the const overload; without it this method would call itself endlessly.
  return const_cast<S_place_row*>(std::as_const(*this).RowOf(place, slot));
}

S_vector C_wagon_places::GetPosition(uint32_t place) const {
  uint32_t k = 0;
  const S_place_row* row = RowOf(place, &k);
  if (!row) return S_vector(0, 0, 0);
  S_vector d = row->end - row->start;
  RailNormalise(d);
  return row->start + d * static_cast<float>(k);
}

S_vector C_wagon_places::GetNormal(uint32_t place) const {
  const S_place_row* row = RowOf(place);
  return row ? row->side_normal : S_vector(0, 0, 0);
}

bool C_wagon_places::Reserve(uint32_t place, Y3D_frame* occupant) {
  uint32_t k = 0;
  S_place_row* row = RowOf(place, &k);
  // Reserving again fails even for the same rider, whereas Occupy accepts a repeat from the one
  // who holds the place.
  if (!row || row->states[k] != kPlaceFree) return false;
  row->states[k] = kPlaceReserved;
  row->occupants[k] = occupant;
  return true;
}

bool C_wagon_places::Occupy(uint32_t place, Y3D_frame* occupant) {
  uint32_t k = 0;
  S_place_row* row = RowOf(place, &k);
  if (!row) return false;
  switch (row->states[k]) {
    case kPlaceFree:
      row->occupants[k] = occupant;
      row->states[k] = kPlaceOccupied;
      return true;
    case kPlaceReserved:
      if (row->occupants[k] != occupant) return false;
      row->states[k] = kPlaceOccupied;
      return true;
    default: return row->occupants[k] == occupant;
  }
}

bool C_wagon_places::Release(uint32_t place, Y3D_frame* occupant) {
  uint32_t k = 0;
  S_place_row* row = RowOf(place, &k);
  // The occupant must match the recorded one, so a rider cannot free a place held by another.
  if (!row || row->occupants[k] != occupant) return false;
  row->states[k] = kPlaceFree;
  row->occupants[k] = nullptr;
  return true;
}
