// C_race_manager: the racing mode; exists only while a race runs, held by the
// game (C_game::race_manager), none otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_car;
class C_car_driver;

class C_racer {
public:
  int32_t GetId() const { return id; }
  int32_t id = 0;
  int32_t player_index = 0;
  C_car* car = nullptr;
  int32_t segment = -1;  // current race segment
};

// One stretch of the race path between two nodes of the lap.
struct S_race_segment {
  S_vector ref_point{0.0f, 0.0f, 0.0f};
  int32_t start_node = 0;  // node indices along the lap
  int32_t end_node = 0;
};

class C_race_manager {
public:
  C_race_manager();
  virtual ~C_race_manager();
  C_race_manager(const C_race_manager&) = delete;
  C_race_manager& operator=(const C_race_manager&) = delete;

  int32_t GetRacerCount() const { return static_cast<int32_t>(racers.size()); }
  C_racer* GetRacers() { return racers.data(); }
  void MissionStart();
  void MissionDone();
  void Tick(int32_t dt_ms);
  // Creates a race manager when none exists and starts the race set-up.
  static void StartScriptRace(int32_t a, int32_t b, int32_t circuit, int32_t value);
  // The car that the driver's car would run into first, or none; the
  // computer drivers of racing ask it at every step. Least form: none until
  // racing is built.
  C_car* FindCarAhead(C_car* car, C_car_driver* driver);

  uint8_t first_byte = 0;
  uint8_t running = 0;       // the second byte
  uint8_t hits_allowed = 0;  // persons may be hurt while it exists
  std::vector<C_racer> racers;
  std::vector<S_race_segment> segments;
  int32_t node_count = 0;  // nodes of the lap
};

// 3 when no race runs; otherwise runs the race loop and returns 1, 2 or 0.
int32_t RunMissionRace();
void RunRaceMenu();
