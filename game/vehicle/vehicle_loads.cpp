// Seat loads: the people in the seats and the ballast points move the
// body's centre of mass toward them and raise its inertia; the body's mass
// and weight stay those of the empty car.
#include <cmath>

#include "game/vehicle/vehicle.h"

void C_vehicle::SetSeatWeight(int32_t seat, float weight) {
  std::vector<S_vehicle_seat>& seats = loads.seats;
  if (seat < 0 || static_cast<size_t>(seat) >= seats.size()) return;
  // A load is a mass in kg: a negative or broken one is refused.
  if (!(weight >= 0.0f) || !std::isfinite(weight)) return;
  seats[static_cast<size_t>(seat)].weight = weight;

  // The combined load point c of the total load w; a load point moves only
  // once some load is there.
  S_vector c = seats[0].position;
  float w = seats[0].weight;
  const auto add = [&](const S_vector& p, float l) {
    // Loads that cancel out (a negative ballast) leave the point where it is.
    if ((l >= 0.001f || w >= 0.001f) && std::fabs(w + l) >= 0.001f) c = c + (p - c) * l / (w + l);
    w = w + l;
  };
  for (size_t i = 1; i < seats.size(); ++i) add(seats[i].position, seats[i].weight);
  for (const S_vehicle_ballast& b : loads.ballast) add(b.position, b.weight);

  S_vehicle_motion_state& m = motion;
  const S_vector d = (c - m.base_com) * w / (w + m.mass);
  m.com_local = m.base_com + d;
  const float e = w * d.LengthSquared();
  for (int k = 0; k < 3; ++k) m.inv_inertia[k] = 1.0f / (1.0f / m.base_inv_inertia[k] + e);
  m.keep_awake = 1;
}
