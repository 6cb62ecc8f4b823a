// Commands and queries of a car: the placement commands (Repair, Reset,
// SetSpeed, AfterPlacement) re-synchronise the car with its vehicle after
// its frame moved; the queries answer scripts, traffic, AI and racing.
#include <algorithm>
#include <cmath>

#include "game/navigation/collision_world.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Without a game or a mission this answers true, so callers treat that case as day.
bool CarDayMission() {
  const C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return !mission || !mission->night_mission;
}

// The unit direction along the largest component of v, by its sign.
S_vector CarAxisOf(const S_vector& v) {
  const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  // Ties go to x, then y, and a zero component counts as positive: (-0.6, 0, 0.5) gives (-1, 0,
  // 0), and a zero vector gives (1, 0, 0), so the result has unit length in either case.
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
  // The first ray starts just 1 m above the centre of mass, so a bridge or roof higher up is not
  // taken for the ground. The second try starts at y = 1000 and can land on such a surface, which
  // is why it runs only when the first finds nothing.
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
  // Taking out the share of dir along the normal lays the heading in the ground plane. On level
  // ground a dir of (0.6, 0.8, 0) leaves (0.6, 0, 0), which is then scaled to (1, 0, 0).
  S_vector heading = dir - normal * dir.Dot(normal);
  const float length = heading.Length();
  heading = length > 0.0f ? heading * (1.0f / length) : CarAxisOf(dir);
  dir = heading;
  if (Y3D_frame* model = v.model) {
    SetFrameDir(model, heading, normal);
    SetFramePos(model, point + S_vector(0, 0.3f, 0));
    model->Update();
  }
  // The vehicle is synchronised after the frame has its new pose and is updated; done earlier, it
  // would work from the old place. SetSpeed then reads the vehicle's forward axis back into dir.
  v.SyncToFrame(0);
  SetSpeed(0.0f, flag);
  v.SetEngineOn(true, true);
}
float C_car::SteeringShare() const {
  const S_vehicle_control_state& ctl = vehicle.controls;
  if (ctl.steer_max == 0.0f) return 0.0f;
  // The lock falls with speed faster than the wheels follow it.
  return std::clamp(ctl.steer_angle / ctl.steer_max, -1.0f, 1.0f);
}

float C_car::GetDamage() const {
  if (dead) return 0.0f;
  const S_vehicle_damage_state& d = vehicle.damage;
  switch (damage.energy_display) {
    case 0: return d.gearbox_health / d.gearbox_max_health;
    case 1: return d.engine_health / d.engine_max_health;
    case 2: return damage.body.body_health / damage.body.body_max_health;
    case 3:
      // The loop runs from the end so that the last body part decides. Testing before the
      // decrement still visits index 0 and ends at once on an empty list, without the unsigned
      // index wrapping.
      for (size_t i = d.deform_parts.size(); i-- > 0;) {
        const S_deform_part& part = d.deform_parts[i];
        if (part.kind == kPartBody) return part.health / part.max_health;
      }
      return 1.0f;
    default: return 1.0f;
  }
}

void C_car::GetWheelFlags(uint8_t* flags, int32_t count) const {
  // Entries of flags from n on are left as the caller had them, and a negative count writes
  // nothing. A null wheel entry reads as 0.
  const int32_t n = std::min(count, static_cast<int32_t>(vehicle.wheels.size()));
  for (int32_t i = 0; flags && i < n; ++i) {
    const S_vehicle_wheel* w = vehicle.wheels[static_cast<size_t>(i)];
    flags[i] = w && (w->flags & kWheelTouching) ? 1 : 0;
  }
}

void C_car::SetWheelFlags(const uint8_t* flags, int32_t count) {
  const int32_t n = std::min(count, static_cast<int32_t>(vehicle.wheels.size()));
  for (int32_t i = 0; flags && i < n; ++i) {
    S_vehicle_wheel* w = vehicle.wheels[static_cast<size_t>(i)];
    if (!w) continue;
    // Just the touching bit changes; the wheel's other bits, such as kWheelLost, must survive.
    w->flags = flags[i] ? w->flags | kWheelTouching : w->flags & ~kWheelTouching;
  }
}

bool C_car::IsUsable(int32_t test_flags) const {
  const std::vector<S_vehicle_wheel*>& wheels = vehicle.wheels;
  if (test_flags & kUsableIntact) {
    const S_vehicle_damage_state& d = vehicle.damage;
    // Written as !(x > 0) rather than x <= 0, so that a NaN value also makes the car unusable.
    if (!(d.engine_health > 0.0f) || !(d.gearbox_health > 0.0f) || !(vehicle.drive.fuel > 0.0f) ||
        dead || drive.forced_steering)
      return false;
    for (const S_vehicle_wheel* w : wheels)
      if (w && (w->flags & kWheelLost)) return false;
  }
  // At 1 m/s or more this test passes without looking at the wheels, so a moving car may have them
  // in the air.
  if ((test_flags & kUsableStanding) && vehicle.GetSpeed() < 1.0f) {
    int32_t down = 0;
    for (const S_vehicle_wheel* w : wheels)
      if (w && (w->flags & kWheelTouching)) ++down;
    if (down < 3) return false;
  }
  if (test_flags & kUsableBothSides) {
    bool even = false, odd = false;
    // The index must keep counting over null and lost wheels, because its parity tells the side.
    for (size_t i = 0; i < wheels.size(); ++i) {
      const S_vehicle_wheel* w = wheels[i];
      if (!w || (w->flags & kWheelLost) || !(w->flags & kWheelTouching)) continue;
      (i % 2 ? odd : even) = true;
    }
    if (!even || !odd) return false;
  }
  return true;
}

void C_car::GetCorners(float margin, S_vector* corners) const {
  const S_vector& a = vehicle.GetBoxSize(true);
  const S_vector& b = vehicle.GetBoxOffset(true);
  const float y = contact.front_point.y;
  // In car coordinates the box runs from -b to a - b on each axis. With a.x = 1.8, b.x = 0.8 and a
  // margin of 0.5, left is -1.3 and right is 1.5.
  const float left = -(margin + b.x), right = a.x - b.x + margin;
  const float front = a.z - b.z + margin, back = -(margin + b.z);
  corners[0] = S_vector(left, y, front);
  corners[1] = S_vector(right, y, front);
  corners[2] = S_vector(left, y, back);
  corners[3] = S_vector(right, y, back);
}

const S_vector* C_car::GetEndPoint(bool front) {
  // The result points into the car and is overwritten by the next call for the same end. Front and
  // rear have separate storage, so both pointers can be held together.
  const S_matrix& m = vehicle.motion.body_matrix;
  if (front) {
    contact.front_point_world = contact.front_point * m;
    return &contact.front_point_world;
  }
  contact.rear_point_world = contact.rear_point * m;
  return &contact.rear_point_world;
}

const S_matrix* C_car::GetInvMatrix(bool refresh) {
  S_vehicle_motion_state& m = vehicle.motion;
  // The matrix and its inverse are replaced together so that they stay a pair. Without a model,
  // refresh has no effect and the stored inverse is returned.
  if (refresh && vehicle.model) {
    m.body_matrix = vehicle.model->GetWorldMatrix();
    m.body_inverse = m.body_matrix.Inverse();
  }
  return &m.body_inverse;
}

void C_car::MarkTime() {
  const C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  traffic.marked_time = mission ? mission->GetTime() : 0;
}

uint32_t C_car::TimeSinceMark() const {
  const C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  // The subtraction is unsigned, so it holds across a wrap of the clock: a mark at 4294967290 and
  // a time of 10 give 16 ms.
  return (mission ? mission->GetTime() : 0) - traffic.marked_time;
}

void C_car::SetCollisionsOff(bool off) {
  // The second argument hands back the current registration, so that just the first one follows
  // off.
  vehicle.SetCollisions(!off, vehicle.placement.second_registered != 0);
}

// Leaves the car silent, without shadow and with no seat areas listed. SetSpeed or AfterPlacement
// must follow to bring these back, through ReturnToUse and their own last lines.
void C_car::Reset(int32_t flags) {
  last_reset_flags = flags;
  vehicle.SetSoundsOn(false);
  RemoveSeatAreas();
  seating.registered_areas = 0;
  ShowShadow(false);
  vehicle.SyncToFrame(static_cast<uint32_t>(flags));
  drive.lock_count = 0;
  if (traffic.traffic_car && CarDayMission()) vehicle.SetLightBits(0);
}

// Returns the previous kind so that a caller can restore it. The value is not checked here;
// GetDamage answers 1.0 for an unknown kind on a living car.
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
  // A car restarted at speed gets no areas here; the enabled bits set above let UpdateSeatAreas
  // offer them later.
  if (vehicle.GetSpeed() < 0.3f) RegisterSeatAreas();
  ShowShadow(!dead);
  // A day traffic car starts in the primary sector, so that the tunnel test
  // sees its next sector as a change.
  if (traffic.traffic_car && CarDayMission()) {
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    if (scene) vehicle.placement.model_parent = scene->GetPrimarySector();
  }
}

void C_car::SetSpeed(float speed, int32_t repair) {
  drive.freshly_initialised = speed == 0.0f ? 1 : 0;
  // Restart must come before ReturnToUse, which reads the vehicle's speed to decide whether the
  // seat areas are listed.
  vehicle.Restart(speed, repair != 0);
  ReturnToUse();
  vehicle.SetSoundsOn(false);
  for (int32_t d = vehicle.GetDoorCount(); d-- > 0;) vehicle.SetDoorOpen(d, 0.0f, true);
  // The vehicle got the repair flag in Restart; this block restores the values that the car keeps
  // itself. Without the flag, a dead or burning car stays so.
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
  // The actor's direction is taken from the vehicle after the restart, so that both agree on the
  // heading.
  dir = vehicle.motion.axis_forward;
  drive.sleep_request = 0;
  contact.contact_this_frame = 0;
  drive.forced_visible = 0;
  sounds_allowed = 1;
  vehicle.SetSoundsOn(true);
}

// Shares its closing steps with SetSpeed but does not restart the vehicle at a given speed. The
// car's own health, its burning state and the seat hold timer keep their values, so a damaged car
// can be moved without being repaired.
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
