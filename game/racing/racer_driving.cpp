// A computer racer's driving: its driver, the waypoints from the racing line
// of its car's class with its own start lane, and the per-frame step that
// keeps the car fuelled, upright and moving.
#include <algorithm>
#include <cmath>

#include "game/human/player.h"
#include "game/racing/race_manager.h"
#include "game/racing/racer.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"

namespace {

constexpr float kLineReach = 3.0f;
constexpr float kEndSpeedCap = 1000.0f;
constexpr uint32_t kUpsideDownMs = 5000;
constexpr uint32_t kStuckMs = 15000;
// The blend from the start lane onto the racing line, per squared metre.
constexpr float kLaneBlendRange = 500.0f;
constexpr float kLaneBlendRate = 0.002f;
constexpr int32_t kKillHitKind = 5;

// The racing line of a row, one point at a time: the boundary point a
// segment shares with the next is taken once, as the mean of the two.
class C_line_walk {
public:
  explicit C_line_walk(const LapSegmentRow& row) : row_(row) {
    // Segments without points are passed over; a row of only those has none.
    for (const auto& s : row_)
      if (s->count > 0) usable_ = true;
  }
  bool Usable() const { return usable_; }
  void Next(S_vector& point, float& speed) {
    while (row_[segment_]->count == 0) Advance();
    const S_lap_segment& s = *row_[segment_];
    point = s.points[point_];
    speed = s.speeds[point_];
    if (point_ == 0) {
      size_t p = segment_;
      do p = p == 0 ? row_.size() - 1 : p - 1;
      while (row_[p]->count == 0);
      const S_lap_segment& prev = *row_[p];
      point = (point + prev.points[prev.count - 1]) * 0.5f;
      speed = (speed + prev.speeds[prev.count - 1]) * 0.5f;
    }
    ++point_;
    if (point_ + 1 >= s.count) Advance();
  }

private:
  void Advance() {
    segment_ = segment_ + 1 >= row_.size() ? 0 : segment_ + 1;
    point_ = 0;
  }
  const LapSegmentRow& row_;
  size_t segment_ = 0;
  uint32_t point_ = 0;
  bool usable_ = false;
};

float Distance(const S_vector& a, const S_vector& b) { return (a - b).Length(); }

}  // namespace

void C_racer::CreateDriver(uint8_t start) {
  if (!car) return;
  driver = std::make_unique<C_car_driver>();
  driver->AttachCar(car);
  driver->mode = kDriveRacing;
  BuildWaypoints(start);
  driver->Restart();
  driver->final_speed = kEndSpeedCap;
  float a = 1.0f, b = 1.0f;
  if (C_race_manager* race = CurrentRace()) race->GetDriverFactors(a, b);
  driver->racing_factor_in_view = a;
  driver->racing_factor_out_of_view = b;
}

void C_racer::BuildWaypoints(uint8_t start) {
  if (!driver) return;
  std::vector<S_driver_waypoint>& list = driver->waypoints;
  // 1.
  list.clear();
  C_race_manager* race = CurrentRace();
  const S_circuit* circuit = race ? race->circuit : nullptr;
  if (!circuit) return;
  const size_t half = circuit->race_path.size() / 2;
  // 2.
  const uint32_t row = GetCarClassRow(car_id);
  if (row >= kLapSegmentRowCount) return;
  C_line_walk line(race->lap_rows[row]);
  const std::vector<S_vector>& ea = circuit->edge_points_a;
  const std::vector<S_vector>& eb = circuit->edge_points_b;
  if (!line.Usable() || ea.empty()) return;
  // 3. One waypoint per point of the first edge line.
  const bool keep_lane = laps <= 1 && race_segment && race_segment->index < half;
  float sum = 0.0f;
  const float keep = static_cast<float>(lane_keep);
  list.reserve(ea.size());
  for (size_t i = 0; i < ea.size(); ++i) {
    S_vector racing;
    float speed = 0.0f;
    line.Next(racing, speed);
    const S_vector& a = ea[i];
    const S_vector& b = i < eb.size() ? eb[i] : a;
    const S_vector lane_point = a + (b - a) * lane;
    S_vector pos = racing;
    if (start && (i == 0 || i + 1 == ea.size())) {
      pos.x = lane_point.x;
      pos.z = lane_point.z;
    } else if (keep_lane && sum < keep + kLaneBlendRange) {
      const S_vector blended =
          sum < keep ? lane_point : lane_point + (racing - lane_point) * ((sum - keep) * kLaneBlendRate);
      pos.x = blended.x;
      pos.z = blended.z;
      pos.y = racing.y;
      if (!list.empty()) sum += (pos - list.back().Point()).LengthSquared();
    }
    pos.y = racing.y;
    S_driver_waypoint w;
    w.lane_points[0] = pos;
    w.lane_points[1] = a;
    w.lane_points[2] = b;
    w.lane_lengths[0] = list.empty() ? 0.0f : Distance(pos, list.back().Point());
    w.lane = 0;
    w.created[0] = w.created[1] = 1;
    w.speed = speed;
    w.radius = kLineReach;
    w.special = 0;
    list.push_back(w);
  }
  // 4.
  list.front().lane_lengths[0] = Distance(list.back().Point(), list.front().Point());
  if (driver->current_index >= list.size()) driver->current_index = 0;
}

void C_racer::KillDriver() {
  if (!player) return;
  C_race_manager* race = CurrentRace();
  // The race keeps people from harm; this death is its own.
  const uint8_t allowed = race ? race->hits_allowed : 0;
  if (race) race->hits_allowed = 1;
  player->Hit(kKillHitKind, nullptr, nullptr, nullptr, player->live[1] + 1.0f, nullptr, 0, nullptr);
  if (race) race->hits_allowed = allowed;
  int32_t time = 0, length = 0;
  player->anim.anim_player.GetTime(&time, &length);
  player->anim.anim_player.Update(length);
  if (Y3D_frame* f = player->GetFrame()) f->Tick(length);
}

void C_racer::Update(uint32_t dt) {
  // 1. Racers never run dry.
  if (car) car->vehicle.SetFuel(car->vehicle.drive.tank_size);
  if (driver && car) {
    // 2.1
    UpdateOvertaking();
    if (driver) driver->Update(dt);
    // 2.2 A car beyond driving: the driver goes, the racer retires.
    bool lost_driver = false;
    if (!car->IsUsable(kUsableIntact)) {
      driver.reset();
      Retire(1);
      KillDriver();
      lost_driver = true;
    }
    // 2.3 Slow and off its wheels: back on them, out of the camera's view.
    if (!car->IsUsable(kUsableStanding))
      upside_down_time += dt;
    else
      upside_down_time = 0;
    if (upside_down_time > kUpsideDownMs) {
      upside_down_time = 0;
      if (!car->in_current_sector) car->Repair(1);
    }
    // 2.4
    if (ghost_count != kGhostNone) {
      TickGhost(dt);
      return;
    }
    // 2.5
    if (lost_driver || !driver) return;
    if (driver->manoeuvre_time > kStuckMs) {
      PlaceOnTrack();
      driver->manoeuvre_time = 0;
    }
    // 2.6 Stuck in one place.
    if ((car->GetPos() - remembered_position).LengthSquared() > 1.0f) {
      remembered_position = car->GetPos();
      still_time = 0;
    } else {
      still_time += dt;
      if (still_time > kStuckMs) {
        PlaceOnTrack();
        still_time = 0;
      }
    }
  }
  // 3. The ghost of a racer without a driver (the player's).
  if (ghost_count != kGhostNone) TickGhost(dt);
}

int32_t C_racer::NextIndex(int32_t i) const {
  if (!driver) return i;
  const int32_t n = static_cast<int32_t>(driver->waypoints.size());
  return i + 1 >= n ? 0 : i + 1;
}

int32_t C_racer::PrevIndex(int32_t i) const {
  if (!driver) return i;
  const int32_t n = static_cast<int32_t>(driver->waypoints.size());
  return i <= 0 ? n - 1 : i - 1;
}

int32_t C_racer::NextWaypoint() const {
  return driver ? NextIndex(static_cast<int32_t>(driver->current_index)) : 0;
}

int32_t C_racer::PrevWaypoint() const {
  return driver ? PrevIndex(static_cast<int32_t>(driver->current_index)) : 0;
}
