// The car's per-frame update: the vehicle's step and late step, and the
// actor's placement taken from the body. Least form until the special
// driving modes, detail control, sounds, shadow, burning, climb help,
// headlights and the resting and sleeping of the car are built.
#include <algorithm>
#include <iterator>
#include <vector>

#include "game/vehicle/car.h"

namespace {

constexpr uint32_t kCarFrameCapMs = 83;

uint32_t CarFrameTime(int32_t dt_ms, float* scale) {
  const uint32_t dt = static_cast<uint32_t>(std::max(dt_ms, 0));
  if (scale) *scale = 1.0f;
  if (dt <= kCarFrameCapMs) return dt;
  if (scale) *scale = static_cast<float>(kCarFrameCapMs) / static_cast<float>(dt);
  return kCarFrameCapMs;
}

// A car just put down stands still until somebody sits in its seat 0.
bool StandsUnmanned(const C_car& car) {
  const std::vector<S_vehicle_seat>& seats = car.vehicle.loads.seats;
  return !car.seating.seats.empty() && !seats.empty() && !(seats[0].weight > 0.0f);
}

}  // namespace

void C_car::Update(int32_t dt_ms) {
  std::fill(std::begin(contact.contact_bytes), std::end(contact.contact_bytes), 0);
  const uint32_t dt = CarFrameTime(dt_ms, &drive.time_scale);
  if (dead) vehicle.SetEngineOn(false, true);
  vehicle.Step(dt);
}

void C_car::UpdateLate(int32_t dt_ms) {
  S_vehicle_motion_state& m = vehicle.motion;
  if (drive.freshly_initialised && StandsUnmanned(*this)) {
    m.speed = 0.0f;
    m.velocity = m.spin = S_vector(0, 0, 0);
  }
  const uint32_t dt = CarFrameTime(dt_ms, nullptr);
  if (!vehicle.sounds.engine_running) {
    vehicle.controls.brake = 0.0f;
    vehicle.controls.throttle[0] = vehicle.controls.throttle[1] = 0.0f;
  }
  vehicle.StepLate(dt);
  dir = m.axis_forward;
  pos = m.position;
  if (drive.freshly_initialised && StandsUnmanned(*this)) m.speed = 0.0f;
  drive.freshly_initialised = 0;
}
