// Commands and queries of a car: the placement commands (Repair, Reset,
// SetSpeed, AfterPlacement) re-synchronise the car with its vehicle after
// its frame moved. The other queries are least forms until built; the seats'
// use areas join with the seats.
#include <cmath>

#include "game/navigation/collision_world.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

bool CarDayMission() {
  const C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return !mission || !mission->night_mission;
}

// The unit direction along the largest component of v, by its sign.
S_vector CarAxisOf(const S_vector& v) {
  const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  if (ax >= ay && ax >= az) return S_vector(v.x < 0.0f ? -1.0f : 1.0f, 0, 0);
  if (ay >= az) return S_vector(0, v.y < 0.0f ? -1.0f : 1.0f, 0);
  return S_vector(0, 0, v.z < 0.0f ? -1.0f : 1.0f);
}

}  // namespace

void C_car::Repair(int32_t flag) {
  C_vehicle& v = vehicle;
  // The ground below the centre, else below from high above; none keeps the
  // car where it is, upright. The car's own volumes leave the world first
  // (as the resynchronisation below takes them out anyway), so it never
  // lands on itself.
  v.SetCollisions(false, false);
  S_vector normal(0, 1, 0), point = pos;
  S_vector hit, hit_normal;
  S_vector from = v.motion.com_world + S_vector(0, 1.0f, 0);
  S_vector down(0, -200.0f, 0);
  void* ground = CollTestLine(&from, &down, &hit, &hit_normal, 0, 0);
  if (!ground) {
    from = S_vector(v.motion.com_world.x, 1000.0f, v.motion.com_world.z);
    down = S_vector(0, -2000.0f, 0);
    ground = CollTestLine(&from, &down, &hit, &hit_normal, 0, 0);
  }
  if (ground) {
    normal = hit_normal;
    point = hit;
  }
  S_vector heading = dir - normal * dir.Dot(normal);
  const float length = heading.Length();
  heading = length > 0.0f ? heading * (1.0f / length) : CarAxisOf(dir);
  dir = heading;
  if (Y3D_frame* model = v.model) {
    SetFrameDir(model, heading, normal);
    SetFramePos(model, point + S_vector(0, 0.3f, 0));
    model->Update();
  }
  v.SyncToFrame(0);
  SetSpeed(0.0f, flag);
  v.SetEngineOn(true, true);
}
float C_car::GetDamage() const { return 0.0f; }

void C_car::GetWheelFlags(uint8_t* flags, int32_t wheel_count) const {
  for (int32_t i = 0; flags && i < wheel_count; ++i) flags[i] = 0;
}
void C_car::SetWheelFlags(const uint8_t*, int32_t) {}
bool C_car::IsUsable(int32_t) const { return true; }
void C_car::Reset(int32_t flags) {
  last_reset_flags = flags;
  vehicle.SetSoundsOn(false);
  RemoveSeatAreas();
  seating.registered_areas = 0;
  ShowShadow(false);
  vehicle.SyncToFrame(static_cast<uint32_t>(flags));
  drive.lock_count = 0;
  if (traffic.traffic_car && CarDayMission()) {
    vehicle.lights.light_word &= ~kLightModeMask;
    vehicle.NotifyChange();
  }
}

int32_t C_car::SetShowEnergy(int32_t value) {
  int32_t previous = damage.energy_display;
  damage.energy_display = value;
  return previous;
}

// After a move or a restart: the seats offer their use again, the shadow
// shows, the car is active and heard.
void C_car::ReturnToUse() {
  seating.enabled_areas = 0xffffffffu;
  seating.use_disabled = 0;
  if (vehicle.GetSpeed() < 0.3f) RegisterSeatAreas();
  ShowShadow(!dead);
}

void C_car::SetSpeed(float speed, int32_t repair) {
  drive.freshly_initialised = speed == 0.0f ? 1 : 0;
  vehicle.Restart(speed, repair != 0);
  ReturnToUse();
  vehicle.SetSoundsOn(false);
  for (int32_t d = vehicle.GetDoorCount(); d-- > 0;) vehicle.SetDoorOpen(d, 0.0f, true);
  if (repair) {
    damage.body.body_health = damage.body.body_max_health;
    dead = 0;
    damage.burning = 0;
    damage.burn_timer = 0;
    drive.forced_steering = 0;
    drive.destroyed_motor_brake = 0;
    damage.tank_hits_left = damage.tank_hit_count;
    drive.broken_motor = 0;
  }
  traffic.counted_by_traffic = 0;
  SetMode(kModeActive);
  drive.horn_timer = 0;
  traffic.crew_reference = 0;
  contact.in_water = 0;
  seating.hold_timer = 0;
  seating.hold_active = 0;
  vehicle.controls.freeze_count = 1;
  vehicle.ChangeUseCount(false);
  damage.last_attacker = nullptr;
  drive.in_tunnel = 0;
  dir = vehicle.motion.axis_forward;
  drive.sleep_request = 0;
  contact.contact_this_frame = 0;
  drive.forced_visible = 0;
  sounds_allowed = 1;
  vehicle.SetSoundsOn(true);
}

void C_car::AfterPlacement() {
  drive.freshly_initialised = 1;
  vehicle.AfterPlacement();
  ReturnToUse();
  SetMode(kModeActive);
  traffic.crew_reference = 0;
  damage.last_attacker = nullptr;
  drive.in_tunnel = 0;
  contact.contact_this_frame = 0;
  dir = vehicle.motion.axis_forward;
  sounds_allowed = 1;
  vehicle.SetSoundsOn(true);
}
