// The car's per-frame update: the special driving modes before the vehicle's
// step, and after it the detail bits, sounds, shadow, seat areas, burning,
// climb help, headlights, the late step, the tunnel, fuel leaks, seat damage,
// the resting and sleeping of the car, deadly ground and the horn scare.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "game/city/police_manager.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/objects/bridge.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/frame_prefetch.h"
#include "platform/prefetch.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"

// Runs one car through a frame in two halves. Update lets the special driving states write the
// pedals, steering and engine in a fixed order, where the last writer wins, then steps the
// vehicle. UpdateLate sets what depends on camera, mission and damage, runs the vehicle's late
// step, and picks the car's mode from its answer. The halves talk through the drive state: a horn
// in one car's UpdateLate leaves a swerve request that the other car's Update turns into braking
// and steering. OnModeChange holds the side effects of each mode, and the prefetch methods warm
// the memory a tick reads.
C_car* g_current_car = nullptr;
uint8_t g_car_explosion_block = 0;

namespace {

constexpr uint32_t kCarFrameCapMs = 83;
constexpr char kTunnelSector[16] = "sector tunelmnh";

C_mission* UpdateMission() { return g_game ? g_game->GetMission() : nullptr; }

// Clamps a negative time to 0 and a long frame to the cap, reporting the share that was kept. A
// frame of 166 ms gives 83 and a scale of 0.5; one of 40 ms gives 40 and 1.0.
uint32_t CarFrameTime(int32_t dt_ms, float* scale) {
  const uint32_t dt = static_cast<uint32_t>(std::max(dt_ms, 0));
  if (scale) *scale = 1.0f;
  if (dt <= kCarFrameCapMs) return dt;
  if (scale) *scale = static_cast<float>(kCarFrameCapMs) / static_cast<float>(dt);
  return kCarFrameCapMs;
}

// Seat 0 carries no load (nobody at the wheel).
bool SeatZeroUnloaded(const C_car& car) {
  const std::vector<S_vehicle_seat>& seats = car.vehicle.loads.seats;
  return seats.empty() || !(seats[0].weight > 0.0f);
}

// Null wheel slots are skipped. A caller with one surface to test passes the same number twice.
bool AnyWheelOnSurface(const C_vehicle& v, int32_t a, int32_t b) {
  for (size_t i = v.wheels.size(); i-- > 0;)
    if (const S_vehicle_wheel* w = v.wheels[i]; w && (w->surface == a || w->surface == b))
      return true;
  return false;
}

// A touching wheel's ground is an element of a bridge's leaf.
bool WheelsOnBridge(const C_vehicle& v) {
  for (size_t i = v.wheels.size(); i-- > 0;) {
    const S_vehicle_wheel* w = v.wheels[i];
    // Volume hits must be dropped before the cast below, which is valid only for a collision
    // element.
    if (!w || !w->contact_element || CollHitIsVolume(w->contact_element)) continue;
    if (IsBridgeLeaf(static_cast<const S_coll_element*>(w->contact_element)->frame)) return true;
  }
  return false;
}

bool ReplayingOrRequested(const C_actor& a) {
  return (a.rec_flags & (kRecReplaying | kRecReplayRequested)) != 0;
}

// Has the plain function shape that SetChangeHook takes. The owner handed back must be the C_car
// itself, since the void pointer is cast without a check.
void WakeCar(void* owner) { static_cast<C_car*>(owner)->SetMode(kModeActive); }

}  // namespace

void C_car::PrefetchTick() const {
  // The car up to the first line of its vehicle's sound state: the sound
  // rows and the set-up behind it wait for a frame that reads them.
  const char* start = reinterpret_cast<const char*>(this);
  const char* sounds = reinterpret_cast<const char*>(&vehicle.sounds);
  PrefetchBytes(start, static_cast<size_t>(sounds - start) + 64);
  // An empty tree means no list was gathered, so the frames and wheels are walked directly.
  // Otherwise the stored pointers are used without touching the car's own containers.
  if (prefetch_tree.Empty()) {
    PrefetchFrameTree(frame);
    for (const S_vehicle_wheel* w : vehicle.wheels) PrefetchObject(w);
    return;
  }
  prefetch_tree.Ask();
  for (size_t i = 0; i < prefetch_wheel_count; ++i)
    PrefetchBytes(prefetch_wheels[i], sizeof(S_vehicle_wheel));
}

// Fetches the lists themselves rather than what they point to, so it helps when it runs some time
// before PrefetchTick reads them.
void C_car::PrefetchTickList() const {
  prefetch_tree.AskEntries();
  PrefetchBytes(prefetch_wheels.data(), prefetch_wheel_count * sizeof(prefetch_wheels[0]));
}

// Gathers all or nothing: if the tree or the wheels don't fit, the tree is cleared and the count
// is 0, which sends PrefetchTick down its walking path. The lists hold raw pointers, so they must
// be gathered again when the wheels or frames change.
void C_car::GatherPrefetchList() {
  size_t wheel_n = 0;
  bool fits = prefetch_tree.Gather(frame);
  for (const S_vehicle_wheel* w : vehicle.wheels) {
    if (!fits) break;
    if (!w) continue;
    if (wheel_n == prefetch_wheels.size()) {
      fits = false;
      break;
    }
    prefetch_wheels[wheel_n++] = w;
  }
  // Without a model, or with more than the lists hold, the look-ahead walks.
  if (!fits) prefetch_tree.Clear();
  prefetch_wheel_count = fits ? static_cast<uint8_t>(wheel_n) : 0;
}

void C_car::Update(int32_t dt_ms) {
  C_vehicle& v = vehicle;
  S_vehicle_control_state& c = v.controls;
  const float speed = v.motion.speed;
  uint32_t dt = static_cast<uint32_t>(std::max(dt_ms, 0));

  if (traffic.traffic_car && drive.swerve_request) {
    if (speed > 0.2f) {
      // The pedal is a share of the full brake force and stays at or below 0.4. With brake_total
      // 100 and a grip sum of 200, b is 140, over the total, so it becomes 70 and the pedal 0.28.
      // A total of zero gives no braking instead of a division by zero.
      const float q = v.params.brake_total;
      float b = 0.7f * v.wheel_state.brake_grip_sum;
      if (b > q) b = 0.7f * q;
      v.SetBrake(q > 0.0f ? 0.4f * b / q : 0.0f);
    }
    v.SetSteering(drive.swerve_side == 1 ? 0.2f : -0.2f);
  }

  if (drive.broken_motor) {
    drive.broken_motor_phase_time += dt;
    if (drive.broken_motor_phase_time > drive.broken_motor_phase_length) {
      drive.broken_motor_phase_time = 0;
      // The length is drawn before the phase flips, so the test looks at the phase that is ending.
      // Leaving phase 1 gives a cut-out of 100 to 399 ms, leaving phase 0 a running spell of 100
      // to 299 ms.
      drive.broken_motor_phase_length =
          static_cast<uint32_t>(GameRand() % (drive.broken_motor_phase == 1 ? 300 : 200) + 100);
      drive.broken_motor_phase ^= 1;
    }
  }
  if (drive.broken_motor && drive.broken_motor_phase == 0) {
    v.sounds.engine_cutout = 1;
    v.SetBrake(0.3f);
    if (speed < 1.0f) v.SetEngineOn(false, true);
  } else {
    v.sounds.engine_cutout = 0;
  }

  std::fill(std::begin(contact.contact_bytes), std::end(contact.contact_bytes), 0);
  // From here on dt is the capped time; the broken motor's timer above ran on the full frame time.
  dt = CarFrameTime(dt_ms, &drive.time_scale);
  v.lights.indicator_angle = 0.9f * c.steer_max;

  // hold_active remembers that the use count was raised, so it goes up once and down once per
  // hold. With 100 ms left and frames of 50 ms, two frames hold and the third releases.
  if (seating.hold_timer > 0) {
    seating.hold_timer -= static_cast<int32_t>(dt);
    if (!seating.hold_active) {
      v.ChangeUseCount(true);
      seating.hold_active = 1;
    }
  } else if (seating.hold_active) {
    v.ChangeUseCount(false);
    seating.hold_active = 0;
  }

  if (drive.lock_count > 0) {
    if (v.drive.gear >= 0)
      v.SetThrottle(0.0f, true);
    else
      v.SetBrake(0.0f);
  }
  if (drive.motor_destroyed) {
    // The two limits form a latch: above 4 the brake goes on, below 1 it comes off, and in between
    // the earlier choice stands. A car slowing from 5 stays braked at 2, while one pushed from
    // rest up to 3 rolls freely.
    if (speed > 4.0f) drive.destroyed_motor_brake = 1;
    if (speed < 1.0f) drive.destroyed_motor_brake = 0;
    if (drive.destroyed_motor_brake) v.SetBrake(1.0f);
  }
  // Comes after the other writers, so it replaces the swerve's steering and cancels the full brake
  // of a destroyed motor.
  if (drive.forced_steering) {
    v.SetSteering(drive.forced_steering_value);
    v.SetThrottle(0.0f);
    v.SetBrake(0.0f);
  }
  if (dead) v.SetEngineOn(false, true);

  v.Step(dt);
  // Wheels on a bridge's leaf: nobody gets out while the bridge moves.
  riders.bridge_ride = WheelsOnBridge(v) ? 1 : 0;

  if (C_mission* m = UpdateMission(); m && traffic.police_suspect && m->police.IsActive()) {
    // The report flag is renewed each frame while the car is a suspect and the police are active;
    // otherwise it keeps its last value.
    traffic.offence_reported = 0;
    if (AnyWheelOnSurface(v, 3, 3)) {
      m->police.ReportForbiddenSurface(this);
      traffic.offence_reported = 1;
    }
  }
  replay.recording = (rec_flags & kRecRecording) ? 1 : 0;
  // Still points at this car after the return, so between updates it names the car whose Update
  // finished last.
  g_current_car = this;
}

void C_car::UpdateLate(int32_t dt_ms) {
  C_vehicle& v = vehicle;
  S_vehicle_motion_state& m = v.motion;
  C_mission* mission = UpdateMission();
  const bool replay_mode = ReplayingOrRequested(*this);

  // A new car with nobody at the wheel must start at rest, so any speed it was given is removed
  // before the late step can use it.
  if (drive.freshly_initialised && !seating.seats.empty() && SeatZeroUnloaded(*this)) {
    m.speed = 0.0f;
    m.velocity = m.spin = S_vector(0, 0, 0);
  }
  const uint32_t dt = CarFrameTime(dt_ms, nullptr);

  // Detail bits by the squared distance from the camera.
  uint32_t& f = v.features;
  // The upper half and the bits of 0x2430 carry over from the last frame; the other low bits are
  // cleared and decided anew below.
  f &= 0x2430u | 0xFFFF0000u;
  // Without a mission or camera the distance stays 0, so the car counts as close and gets every
  // bit that depends on distance alone. The limits are squares: at 60 units d2 is 3600, which sets
  // 0x40, 0x300 and 0x80 but not 0x1. The position is still the one from before this frame's late
  // step.
  float d2 = 0.0f;
  if (mission) {
    if (Y3D_frame* cam = mission->GetCamera()->GetCameraFrame())
      d2 = (pos - cam->GetWorldPos()).LengthSquared();
  }
  const bool has_seats = !seating.seats.empty();
  const bool player_drives = has_seats && drive.player_driving;
  f |= 0xC008u;
  if (d2 < 600.0f) f |= 0x4u;
  if (d2 < 2500.0f) f |= 0x1u;
  if (d2 < 100.0f) f |= 0x2u;
  if (d2 < 6400.0f) f |= 0x40u;
  if (d2 < 10000.0f) {
    f |= 0x300u;
    if (player_drives && !drive.detail_1000_suppressed) f |= 0x1000u;
  }
  if (d2 < 22500.0f) f |= 0x80u;
  if (in_current_sector && d2 < 400.0f) f |= 0x800u;
  if (drive.age < 1000 || drive.swerve_request) f |= 0x400u;
  drive.age += dt;
  if (player_drives) f |= 0x20u;
  // Forced-off wins over forced-on. The game options further down come later still, so they can
  // clear a bit that was forced on.
  f = (f | drive.forced_detail_on) & ~drive.forced_detail_off;

  // Cars nobody of ours drives skip the query flags of others and step coarser.
  if (!has_seats || !seating.seats[0].occupant || !drive.player_driving) {
    v.wheel_state.ray_query_skip = 0x80000;
    v.collisions.sphere_query_skip = 0x80000;
    m.max_step = 0.042f;
  } else {
    v.wheel_state.ray_query_skip = 0;
    v.collisions.sphere_query_skip = 0;
    m.max_step = 0.028f;
  }
  // The cap can shorten the step chosen above but never lengthen it.
  if (drive.step_cap < m.max_step) m.max_step = drive.step_cap;

  const bool model_on = (frame && frame->IsOn()) || drive.forced_visible;
  // Squared ranges again: a siren carries 110 units, other sounds 60.
  const float range = v.sounds.siren_on ? 12100.0f : 3600.0f;
  v.SetSoundsOn(d2 < range && sounds_allowed && model_on);

  if (g_game) {
    const S_game_options& o = g_game->GetOptions();
    if (o.detail_level1 == 0) f &= ~0x40u;
    if (o.detail_level3 == 0) f &= ~0x200u;
  }
  if (rec_flags & (kRecReplaying | kRecReplayRequested)) f = ~0x1000u;

  ShowShadow(frame && frame->IsOn() && !dead);
  v.visuals.model_visible = in_current_sector;

  UpdateSeatAreas();
  // Cleared once Update and the detail bits have read it, so a swerve lasts only as long as a horn
  // keeps asking for it.
  drive.swerve_request = 0;
  UpdateForceFeedback(dt);
  if (replay_mode) ReplayDrive(dt);
  contact.ahead_test_state = 0;

  if (!damage.burning && v.damage.engine_health < 0.0001f && !dead) {
    damage.burning = 1;
    // The fire burns 10000 to 15999 ms before the explosion. The limit is drawn once, because the
    // burning flag keeps this branch from running again.
    damage.burn_limit = GameRand() % 6000 + 10000;
  }
  // The global block stops the burn timer without putting the fire out; the count goes on from
  // where it stood once the block is lifted.
  if (damage.burning && !dead && !g_car_explosion_block) {
    damage.burn_timer += static_cast<int32_t>(dt);
    if (damage.burn_timer > damage.burn_limit) Explode(0);
  }

  float climb = 1.0f;
  const float y = m.axis_forward.y;
  const float ratio = setup.power_ratio;
  // Helps a weak car uphill. The factor grows from 1 at a forward slope of 0.17 to 3.4 / ratio at
  // 0.29 and stays there, since 8.333334 is 1 / 0.12. With a ratio of 1.7 and a slope of 0.23 it
  // is 1.5. The test for a ratio above zero also guards the division.
  if (y > 0.17f && ratio < 3.4f && ratio > 0.0f)
    climb = (3.4f / ratio - 1.0f) * (std::min(y, 0.29f) - 0.17f) * 8.333334f + 1.0f;
  if (climb < drive.climb_factor_floor) climb = drive.climb_factor_floor;
  drive.climb_factor = climb;
  v.drive.drive_factor = climb;

  uint32_t& lights = v.lights.light_word;
  // Replays, scripted lights and tunnels own the light word themselves, so the day and night rule
  // keeps out of their way.
  if (!replay_mode && !drive.headlights_scripted && !drive.in_tunnel) {
    if (v.sounds.engine_running && model_on && mission && mission->night_mission)
      lights |= kLightMain;
    else
      lights &= ~kLightMain;
    v.NotifyChange();
  }

  if (!v.sounds.engine_running) {
    v.SetBrake(0.0f);
    v.SetThrottle(0.0f);
  }

  // The parent is read on both sides of StepLate because that step may move the model to another
  // sector; the tunnel test needs the change, not just the present sector.
  Y3D_frame* sector_before = v.placement.model_parent;
  const int32_t answer = v.StepLate(dt);
  if (prefetch_tree.Due()) GatherPrefetchList();
  Y3D_frame* sector_after = v.placement.model_parent;

  if (!replay_mode) {
    if (sector_after != sector_before && sector_after) {
      char name[16] = {};
      // strncpy fills the rest with zeros, so comparing all 16 bytes is an exact match, terminator
      // included. A longer name that merely begins the same way fails on the last byte.
      std::strncpy(name, sector_after->GetName(), sizeof(name));
      if (std::memcmp(name, kTunnelSector, sizeof(name)) == 0) {
        if (v.sounds.engine_running) drive.in_tunnel = 1;
      } else {
        drive.in_tunnel = 0;
        drive.headlights_scripted = 0;
        // On a night mission the light mode is kept on leaving, as the lights are needed outside
        // too.
        if (mission && !mission->night_mission) {
          lights &= ~kLightModeMask;
          v.NotifyChange();
        }
      }
    }
    if (drive.in_tunnel && !drive.headlights_scripted &&
        (v.visuals.model_visible || drive.forced_visible)) {
      lights |= kLightMain;
      v.NotifyChange();
      lights |= kLightModeMask;
      v.NotifyChange();
    }
  }

  // The leak grows with the tank hits taken and with time, and stops once fuel is down to 2. Two
  // hits over a 40 ms frame cost 0.04, about one unit a second.
  if (damage.tank_hits_left < damage.tank_hit_count && v.drive.fuel > 2.0f)
    v.SetFuel(v.drive.fuel - static_cast<float>(damage.tank_hit_count - damage.tank_hits_left) *
                                 static_cast<float>(dt) * 0.0005f);

  damage.body.hit_this_frame = 0;
  contact.contact_seen = 0;
  damage.passenger_damage = 0.0f;
  for (size_t n = seating.seats.size(); n-- > 0;) {
    S_car_seat& seat = seating.seats[n];
    if (seat.pending_damage > 0.0f && seat.occupant) {
      const S_vector zero(0, 0, 0);
      seat.occupant->Hit(5, &zero, &zero, &zero, seat.pending_damage, this, 0, nullptr);
      damage.passenger_damage += seat.pending_damage;
    }
    // Cleared for empty seats too, so old damage can't strike whoever sits down next.
    seat.pending_damage = 0.0f;
  }

  // A burning car may not go idle or held here, because its burn timer runs only while UpdateLate
  // is called.
  if (!replay_mode && !damage.burning) {
    if (answer == 2) SetMode(kModeIdle);
    if (answer == 0 && !traffic.traffic_car) SetMode(kModeHeld);
  }

  if (shadow) {
    bool placed = false;
    if (shadow->IsOn() || drive.freshly_initialised) {
      const S_vector down(0.0f, -10.0f, 0.0f);
      S_vector p, n;
      if (CollTestLine(&m.com_world, &down, &p, &n, 0xF02, 0)) {
        // Forward is flattened onto the ground plane so the shadow lies along the slope. If the
        // car points straight along the normal nothing is left to normalise, and a fixed axis is
        // used. The 0.05 lift keeps the shadow off the surface it lies on.
        S_vector fwd = m.axis_forward - n * m.axis_forward.Dot(n);
        if (fwd.LengthSquared() > 0.0f)
          fwd.Normalize();
        else
          fwd = S_vector(0, 0, 1);
        const float back = v.GetBoxOffset(false).z + m.base_com.z;
        SetFramePos(shadow, p + n * 0.05f - fwd * back);
        SetFrameDir(shadow, fwd, n);
        shadow->Update();
        if (mission) {
          if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
            scene->SetFrameSector(shadow, shadow->GetWorldPos());
        }
        placed = true;
      }
    }
    // With no ground within 10 units below, or with the shadow off, it is parked far under the
    // world so no stale shadow stays behind.
    if (!placed) {
      SetFramePos(shadow, S_vector(0.0f, -1000.0f, 0.0f));
      shadow->Update();
    }
  }

  // Taken after the late step; the deadly ground and horn code below rely on these new values.
  dir = m.axis_forward;
  pos = m.position;

  if (has_seats && seating.seats[0].occupant && AnyWheelOnSurface(v, 40, 31)) {
    for (size_t n = seating.seats.size(); n-- > 0;) {
      C_human* h = seating.seats[n].occupant;
      if (!h || (h->type != kActorPlayer && h->type != kActorEnemy)) continue;
      // Every hit point the occupant has, and one more.
      h->Hit(5, &dir, &dir, &dir, h->live[1] + 1.0f, nullptr, 5, nullptr);
    }
  }

  if (drive.freshly_initialised) {
    if (has_seats && SeatZeroUnloaded(*this)) {
      if (!replay_mode) SetMode(kModeIdle);
      m.speed = 0.0f;
    }
    // Cleared only after the speed reset, the shadow placing and the idle choice have all used it.
    drive.freshly_initialised = 0;
  }

  if (!traffic.traffic_car) {
    drive.horn_timer += dt;
    if (v.sounds.horn_on || v.sounds.siren_on) drive.horn_timer = 0;
    if (drive.horn_timer < 3000 && (!drive.player_driving || m.speed > 18.0f) &&
        v.sounds.sounds[kSoundHorn]) {
      std::vector<C_car*> traffic_cars;
      for (C_actor* a : g_actor_list)
        if (C_car* other = AsCar(a); other && other != this && other->traffic.traffic_car)
          traffic_cars.push_back(other);
      // The horn reaches further with speed: at 14 the squared limit is 1250, about 35 units, and
      // from 28 on it is the full 50. Only cars within 0.5 radians of the direction of travel
      // react.
      const float reach = std::min(m.speed / 28.0f, 1.0f);
      for (size_t i = traffic_cars.size(); i-- > 0;) {
        C_car* other = traffic_cars[i];
        if (other->drive.no_scare[0] || other->drive.no_scare[1]) continue;
        const S_vector d = other->pos - m.position;
        if (!(d.LengthSquared() < reach * 2500.0f) || !(d.AngleTo(m.velocity) < 0.5f)) continue;
        uint8_t side = d.Dot(m.axis_right) >= 0.0f ? 1 : 0;
        // The side is first judged from this car, then flipped for an oncoming one, whose right is
        // our left. Update reads side 1 as steering +0.2.
        if (other->dir.Dot(dir) < 0.0f) side ^= 1;
        other->drive.swerve_request = 1;
        other->drive.swerve_side = side;
      }
    }
  }

  drive.previous_position = pos;
  // Comes last so a request to sleep overrides the idle or held mode chosen above.
  if (drive.sleep_request) SetMode(kModeHeld);
  contact.contact_this_frame = 0;
}

void C_car::OnModeChange() {
  switch (mode) {
    case kModeHeld:
      // The default branch checks this flag, so leaving the held mode doesn't bring the sounds
      // back until sounds_allowed is set again.
      sounds_allowed = 0;
      vehicle.SetSoundsOn(false);
      Reset(0);
      RemoveSeatAreas();
      ShowShadow(false);
      break;
    case kModeIdle:
      // A replayed or burning car has to keep running, so it is marked awake and sent straight
      // back to active. Any other idle car gets the hook, which wakes it when the vehicle reports
      // a change.
      if (ReplayingOrRequested(*this) || damage.burning) {
        vehicle.motion.keep_awake = 1;
        SetMode(kModeActive);
      } else {
        vehicle.SetChangeHook(WakeCar);
      }
      break;
    default:
      if (sounds_allowed) vehicle.SetSoundsOn(true);
      vehicle.SetChangeHook(nullptr);
      break;
  }
}
