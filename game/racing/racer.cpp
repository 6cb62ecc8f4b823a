#include "game/racing/racer.h"

#include "game/framework/profile.h"

uint32_t RacePointsForPlace(uint32_t place) {
  static constexpr uint32_t kPoints[8] = {10, 8, 7, 5, 4, 3, 2, 1};
  return place >= 1 && place <= 8 ? kPoints[place - 1] : 0;
}

C_racer::C_racer() : name(g_profile.Header().name) {}

C_racer::C_racer(uint32_t car) : name("***"), car_id(car) {}
