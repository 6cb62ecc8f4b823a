// The car a racing driver would run into next: its own course over the
// distance it covers at its speed against the courses of the cars near
// enough to matter; the first contact wins.
#include <cfloat>
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/path_contact.h"
#include "game/racing/race_manager.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

constexpr float kOwnRadius = 0.95f;
constexpr float kStandingRadius = 1.1f;
constexpr float kStandingSpeed = 0.5f;
// The look-ahead: the speed in km/h taken as metres.
constexpr float kLookAheadPerSpeed = 3.6f;
constexpr float kNever = FLT_MAX;

}  // namespace

void C_race_manager::PredictCarPath(C_car* car, const C_car_driver* driver,
                                    std::vector<S_timed_point>& course, bool front, float radius) {
  course.clear();
  if (!car) return;
  const float look = car->vehicle.GetSpeed() * kLookAheadPerSpeed;
  const S_vector& dir = car->GetDir();
  S_vector at = front ? *car->GetEndPoint(true) - dir * radius : *car->GetEndPoint(false) + dir * radius;
  course.push_back({at.x, at.y, at.z, 0.0f});
  const std::vector<S_driver_waypoint>* list = driver ? &driver->waypoints : nullptr;
  if (list && !list->empty()) {
    const size_t n = list->size();
    size_t i = driver->current_index < n ? driver->current_index : 0;
    float remaining = look;
    float b = ((*list)[i].Point() - at).Length();
    // A lap's worth of waypoints bounds the walk (a ring of one place).
    for (size_t guard = 0; remaining > b && guard < 2 * n + 2; ++guard) {
      at = (*list)[i].Point();
      remaining -= b;
      course.push_back({at.x, at.y, at.z, look > 0.0f ? (look - remaining) / look : 1.0f});
      i = i + 1 >= n ? 0 : i + 1;
      b = ((*list)[i].Point() - at).Length();
    }
    at = at + DriverUnit((*list)[i].Point() - at) * (remaining + 0.01f);
  } else {
    at = at + DriverUnit(car->vehicle.motion.axis_forward) * std::fabs(look + 0.1f);
  }
  course.push_back({at.x, at.y, at.z, 1.0f});
}

C_car* C_race_manager::FindCarAhead(C_car* car, C_car_driver* driver) {
  if (!car) return nullptr;
  // 1. A remembered car that the car holds on to.
  C_actor* remembered = car->race.car_ahead;
  car->race.car_ahead = nullptr;
  if (remembered && remembered->GetType() == kActorCar && car->race.hold_car_ahead)
    return static_cast<C_car*>(remembered);
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!mission) return nullptr;
  // 2.
  mission->collision_world.SetIgnoredFrame(nullptr, nullptr);
  float best = kNever;
  C_car* result = nullptr;
  static std::vector<S_timed_point> own, other_course;
  // 3.
  PredictCarPath(car, driver, own, true, kOwnRadius);
  const float own_speed = car->vehicle.GetSpeed();
  auto scan = [&](const std::vector<C_actor*>& list, bool idle) {
    for (size_t k = list.size(); k-- > 0;) {
      C_car* other = AsCar(list[k]);
      if (!other || other == car) continue;
      // Near enough for the two look-aheads to meet.
      const float reach = (own_speed + other->vehicle.GetSpeed()) * kLookAheadPerSpeed;
      if (!((other->GetPos() - car->GetPos()).Length() < reach)) continue;
      const C_racer* racer = FindRacerOfCar(other);
      // A car overtaking this one is not in its way.
      if (racer && racer->driver && racer->pass_target == car) continue;
      const C_car_driver* other_driver = racer ? racer->driver.get() : nullptr;
      const float r =
          idle || other->vehicle.GetSpeed() < kStandingSpeed ? kStandingRadius : kOwnRadius;
      for (bool front : {false, true}) {
        PredictCarPath(other, other_driver, other_course, front, r);
        const float t = C_collision_world::FirstPathContact(own, kOwnRadius, other_course, r);
        if (t != kNever && t >= 0.0f && t < 1.0f && t < best) {
          best = t;
          result = other;
        }
      }
    }
  };
  // 4. The ticked actors, 5. the idle ones.
  scan(mission->active_actors, false);
  scan(mission->idle_actors, true);
  return result;
}
