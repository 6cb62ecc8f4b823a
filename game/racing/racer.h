// C_racer: one participant of a race, the player or a computer opponent: its
// name, car, driver figure, place and lap times. The race manager owns them
// (the player's racer is its member). Least form until racers are placed on the
// grid and driven: the record and its points, nothing that builds actors.
#pragma once

#include <cstdint>
#include <string>

#include "game/racing/race_tables.h"

class C_car;

inline constexpr uint32_t kNoCar = 0xFFFFFFFFu;
inline constexpr int32_t kDefaultDriverModel = 58;

// Championship points for a finishing place: 10, 8, 7, 5, 4, 3, 2, 1, then 0.
uint32_t RacePointsForPlace(uint32_t place);

class C_racer {
public:
  // The player's racer: named after the current profile.
  C_racer();
  // An opponent, "***" until the manager names it.
  explicit C_racer(uint32_t car_id);

  int32_t GetId() const { return id; }
  uint32_t GetPoints() const { return retired ? 0 : RacePointsForPlace(place); }
  void Retire(uint8_t how) {
    retired = how;
    done = 1;
  }

  std::string name;  // at most 31 characters (an opponent's 30)
  int32_t driver_model = kDefaultDriverModel;
  uint32_t car_id = kNoCar;
  int32_t grid_key = 0;
  uint32_t lap_start = 0;  // race time at the start of the current lap, ms
  uint32_t place = 0;      // 0 none yet
  uint32_t laps = 0;
  uint32_t best_lap = 0;  // ms, 0 none
  TimeRecordPtr best_lap_record;
  TimeRecordPtr result_record;
  uint8_t done = 0;
  uint8_t retired = 0;
  uint8_t is_player = 0;
  float skill = 1.0f;

  // What the camera and the script read of a racer in the race.
  int32_t id = 0;
  int32_t player_index = 0;
  C_car* car = nullptr;
  int32_t segment = -1;  // current race segment
};
