// The player at the wheel: the input actions into the car's controls, the
// HUD's instruments, the gearbox mode, the limiter and horn, and the weapon
// commands that work from the driver's seat.
#include <algorithm>
#include <cmath>

#include "game/city/pedestrians.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_manager.h"
#include "game/ui/hud.h"
#include "game/ui/menu_screen.h"
#include "game/ui/screens/inventory_screen.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"

namespace {

// Latch bits of drive_input_latch.
constexpr uint32_t kDrivingLatchSteer = 1;
// A set bit means the first binding owns that control. It stays set after that binding is let go
// and falls only when the second one has moved away from its remembered value.
constexpr uint32_t kDrivingLatchThrottle = 2;
constexpr uint32_t kDrivingLatchBrake = 4;
constexpr uint32_t kDrivingLatchClutch = 8;

// The second bindings' values remembered when their first binding took
// over: throttle, brake, clutch, steering left and right. Shared by all cars.
float g_driving_second_throttle = 0.0f;
// These values are refreshed while the first binding is in use, so later movement is measured from
// where the second one rested at that time.
float g_driving_second_brake = 0.0f;
float g_driving_second_clutch = 0.0f;
float g_driving_second_left = 0.0f;
float g_driving_second_right = 0.0f;

bool DrivingRaceRuns() { return g_game && g_game->race_manager; }

// One control of a pair of bindings (action a first, a + 1 second).
float DrivingLatched(uint32_t& latch, uint32_t bit, const float* held, int a, float& remembered) {
  // Indices a and a + 1 are the two bindings of one control. Say the second rests at 0.3 when the
  // first is let go: at 0.7 it has moved 0.4, so the result stays 0. At 0.9 it has moved 0.6, the
  // bit is cleared and 0.9 is returned.
  const float first = held[a], second = held[a + 1];
  if (first != 0.0f) {
    latch |= bit;
    remembered = second;
    return first;
  }
  if (latch & bit) {
    if (std::fabs(second - remembered) <= 0.5f) return 0.0f;
    latch &= ~bit;
  }
  return second;
}

}  // namespace

// Casts a line of 100 units along the scene camera's view and returns where it meets the collision
// world, or the line's far end if it meets nothing. Without a game, scene or camera the result is
// the origin, not a failure value.
S_vector C_player::CameraAimPoint() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  if (!camera) return S_vector(0.0f, 0.0f, 0.0f);
  const S_vector from = camera->GetWorldPos();
  S_vector look = camera->GetWorldMatrix().GetRow(2);
  // Normalized so that a scaled camera matrix cannot change the 100 unit reach.
  look.Normalize();
  const S_vector along = look * 100.0f;
  S_vector hit;
  if (CollTestLineGrid(CollWorld(), &from, &along, &hit, nullptr, 1, 0x600000)) return hit;
  return from + along;
}

// Both arrays are indexed by input action, mostly in pairs of bindings. The held values feed the
// continuous controls, the pressed values feed toggles and single steps such as gears.
void C_player::HandleInputDriving(int32_t, const float* held, const float* pressed) {
  if (!alive || !held || !pressed) return;
  if (move.move_state != kMoveStanding && move.move_state != kMoveWalking &&
      move.move_state != kMoveSeated)
    return;
  if (anim.anim_player.overlay_on && anim.anim_player.overlay_tag != 0) return;
  C_car* c = GetCar();
  if (!c) return;
  C_vehicle& v = c->vehicle;
  C_mission* mission = HumanMission();
  // 1. The engine starts when a pedal is touched.
  if (!v.sounds.engine_running &&
      (held[33] > 0.25f || held[34] > 0.25f || held[35] > 0.25f || held[36] > 0.25f)) {
    v.SetEngineOn(true, false);
    // no_fuel_car remembers which car the empty-tank line was spoken for, so touching the pedals
    // again in the same car does not repeat it.
    if (v.drive.fuel <= 0.0f && car.no_fuel_car != c) {
      Say(137 + RandomInt(2));
      car.no_fuel_car = c;
    }
  }
  // 2. The first binding of a control wins until the second one moves.
  uint32_t& latch = drive.drive_input_latch;
  const float throttle =
      DrivingLatched(latch, kDrivingLatchThrottle, held, 33, g_driving_second_throttle);
  const float brake = DrivingLatched(latch, kDrivingLatchBrake, held, 35, g_driving_second_brake);
  const float clutch =
      DrivingLatched(latch, kDrivingLatchClutch, held, 55, g_driving_second_clutch);
  float left = 0.0f, right = 0.0f;
  // Left and right share one latch bit, so DrivingLatched cannot serve here: a first binding on
  // either side takes over both sides, and both second values are remembered together.
  if (held[37] != 0.0f || held[39] != 0.0f) {
    latch |= kDrivingLatchSteer;
    g_driving_second_left = held[38];
    g_driving_second_right = held[40];
    left = held[37];
    right = held[39];
  } else {
    // Movement of more than 0.5 on either side hands the whole steering back. Until then, with the
    // first bindings released, left and right stay 0 and the steering is centred.
    if ((latch & kDrivingLatchSteer) && (std::fabs(held[38] - g_driving_second_left) > 0.5f ||
                                         std::fabs(held[40] - g_driving_second_right) > 0.5f))
      latch &= ~kDrivingLatchSteer;
    if (!(latch & kDrivingLatchSteer)) {
      left = held[38];
      right = held[40];
    }
  }
  // 3. A control on its second binding is analog.
  v.controls.steer_direct = (latch & kDrivingLatchSteer) ? 0 : 1;
  v.controls.throttle_direct = (latch & kDrivingLatchThrottle) ? 0 : 1;
  v.controls.brake_direct = (latch & kDrivingLatchBrake) ? 0 : 1;
  v.controls.clutch_direct = (latch & kDrivingLatchClutch) ? 0 : 1;
  // 4.
  v.SetThrottle(throttle, true);
  v.SetBrake(brake);
  // Positive steers right. Both sides fully held give 1 - 1 = 0.
  v.SetSteering(right - left);
  // The car's clutch value runs opposite to the pedal: an untouched pedal (0) gives 1, a fully
  // pressed one gives 0.
  v.SetClutch(1.0f - clutch);
  // 5. Looking aside.
  const bool look_left = held[51] > 0.25f || held[52] > 0.25f;
  const bool look_right = held[53] > 0.25f || held[54] > 0.25f;
  if (mission)
    mission->GetCamera()->SetLookSide(look_left && look_right ? 2
                                      : look_right            ? 1
                                      : look_left             ? -1
                                                              : 0);
  // 6.
  v.SetHandbrake(held[41] != 0.0f || held[42] != 0.0f);
  // 7. Up and down in one frame come back to the same gear.
  if (pressed[45] != 0.0f || pressed[46] != 0.0f) v.SetGear(v.drive.gear_requested + 1);
  // gear_requested is read again here instead of being saved before the step up, which is what
  // lets the two steps cancel out.
  if (pressed[47] != 0.0f || pressed[48] != 0.0f) v.SetGear(v.drive.gear_requested - 1);
  // 8. The horn.
  if (drive.horn_on) {
    if (held[49] == 0.0f && held[50] == 0.0f) {
      drive.horn_on = 0;
      v.sounds.horn_on = 0;
    }
  } else if (held[49] != 0.0f || held[50] != 0.0f) {
    drive.horn_on = 1;
    v.sounds.horn_on = 1;
    // The cap makes a press set the level rather than add to it: from 0 or from 400 the result is
    // 1000.
    g_horn_level = std::fmin(g_horn_level + 1000.0f, 1000.0f);
    if (mission) mission->SendHornEvent();
  }
  // 9. The instruments.
  ShowDrivingInstruments();
  LogDrive(*c, brake);
  // 10. The gearbox mode.
  if (pressed[57] > 0.25f) drive.manual_gearbox = drive.manual_gearbox ? 0 : 1;
  // Written on each call because the choice belongs to the player, not the car, so it carries over
  // to the next car driven. The instruments were fed above, so a switch shows on them at the next
  // call.
  v.drive.auto_gearbox = drive.manual_gearbox ? 0 : 1;
  // 11. The speed limiter, outside races.
  if (!DrivingRaceRuns() && (pressed[43] > 0.25f || pressed[44] > 0.25f)) {
    // 1000 is the value for no limit, so a reading above 800 means the limiter is off. The car's
    // limit, speed_limited and input mode bit 0x100 must change together.
    if (v.controls.speed_limit > 800.0f) {
      v.SetSpeedLimit(16.0f);
      car.speed_limited = 1;
      g_input_mode |= 0x100u;
    } else {
      v.SetSpeedLimit(1000.0f);
      car.speed_limited = 0;
      g_input_mode &= ~0x100u;
    }
  }
  // 12. The map.
  SeatMapKey(held);
  // 13. Weapon commands from the seat.
  SeatWeaponCommands(pressed);
  // 14. Firing: a one-handed gun shoots out of the car; anything else is
  // raised and the camera looks around.
  if (held[12] <= 0.25f && held[13] <= 0.25f) {
    // Attack also has to be told on frames without fire, as this is how it learns that the trigger
    // is up.
    Attack(false, nullptr);
  } else if (weapon.weapon_kind == 1) {
    SeatFireReadyGun();
  } else if (weapon.weapon_kind >= 0 && weapon.weapon_kind <= 7) {
    // During a race no weapon is raised from the wheel, while the one-handed gun above still
    // fires.
    if (!DrivingRaceRuns() && !weapon.weapon_ready) SeatRaiseWeapon();
  }
  // 15. The raised weapon aims where the camera looks.
  if (weapon.weapon_ready) weapon.aim_point = CameraAimPoint();
}

void C_player::SeatMapKey(const float* held) {
  // The bit follows the key on each call, so the map shows only while the key is held. The
  // passenger control uses this method too.
  if (held[31] != 0.0f)
    g_input_mode |= 0x2000u;
  else
    g_input_mode &= ~0x2000u;
}

void C_player::SeatFireReadyGun() {
  const S_weapon_action* actions = weapon.weapon_actions;
  // A list entry of kind 3 marks the weapon as ready. While the sequence is at another entry, or
  // the model has no muzzle, holding fire does nothing here.
  if (!weapon.muzzle_frame || !actions || actions[weapon.weapon_action_index].kind != 3) return;
  const S_vector at = CameraAimPoint();
  Attack(true, &at);
  aim.aim_timer_ms = 300000;
  int32_t spare = 0;
  // Counted after Attack, so rounds it has used are already missing from the figure on the HUD.
  const int32_t loaded = inventory.GetHandAmmo(&spare);
  g_hud.SetAmmo(loaded, spare);
}

void C_player::SeatRaiseWeapon() {
  // 300000 ms keeps the weapon up for five minutes, so it does not drop by itself during ordinary
  // driving. UseInCar is what lowers it on request.
  aim.aim_timer_ms = 300000;
  SetAiming(true);
  if (C_mission* mission = HumanMission()) mission->GetCamera()->SetLookFlag(true, true);
  use.look_around = 1;
}

// Shared by the driver and passenger controls. The commands are tested one after another, not as
// alternatives, and a single refresh of model and name follows whichever of them ran.
void C_player::SeatWeaponCommands(const float* pressed) {
  S_drop_list discard;
  bool changed = false;
  if (pressed[24] > 0.25f && !DrivingRaceRuns()) {
    // Made on the heap because the menu loop deletes the screens it closes.
    RunMenu(new C_inventory_screen(&inventory, &discard), false);
    changed = true;
  }
  if (pressed[20] > 0.25f || pressed[21] > 0.25f) {
    inventory.NextWeapon(&discard);
    changed = true;
  }
  if (pressed[22] > 0.25f || pressed[23] > 0.25f) {
    inventory.PrevWeapon(&discard);
    changed = true;
  }
  if (pressed[25] > 0.25f) {
    inventory.HolsterHandItem(&discard, true, true);
    changed = true;
  }
  if (changed) {
    UpdateWeaponModel();
    ShowHandItemName();
    // A raised weapon is lowered after a change, so the new item has to be raised again before it
    // can be aimed.
    if (weapon.weapon_ready) SetAiming(false);
  }
  if (pressed[28] > 0.25f) RestartWeaponSequence();
}

void C_player::ShowDrivingInstruments() {
  C_car* c = GetCar();
  // Only the driver in seat 0 feeds the gauges.
  if (!c || car.seat != 0) return;
  const C_vehicle& v = c->vehicle;
  g_hud.SetGearDisplay(v.drive.gear, v.drive.auto_gearbox != 0);
  // The fallback of 1 prevents a division by zero. max_revs counts per second, hence the factor 60
  // below: with max_revs at 100, an engine at 3000 rpm gives 3000 / 6000 = 0.5 on the gauge.
  const float max_revs = v.drive.max_revs > 0.0f ? v.drive.max_revs : 1.0f;
  const float tank = v.drive.tank_size > 0.0f ? v.drive.tank_size : 1.0f;
  // The odometer cells show twice the metres driven.
  g_hud.SetCarInstruments(v.GetSpeed(), v.GetEngineRpm() / (60.0f * max_revs), v.drive.fuel / tank,
                          2.0f * v.motion.odometer);
  if (g_car_damage_visible) g_hud.car_display.damage = 1.0f - c->GetDamage();
}

// Gathers the highest gear and speed of a drive and reports them when the player brakes to a stop.
// Between 0.05 and 1 m/s nothing is recorded or reported, which keeps creeping from producing
// reports.
void C_player::LogDrive(const C_car& c, float brake) {
  const C_vehicle& v = c.vehicle;
  const float speed = std::fabs(v.GetSpeed());
  const char* name = frame ? frame->GetName() : "";
  const char* car_name = c.frame ? c.frame->GetName() : "";
  if (speed > 1.0f) {
    if (v.drive.gear != drive.logged_gear) {
      drive.logged_gear = v.drive.gear;
      dbgPrintf("C_player::LogDrive(%s): %s in gear %d at %.1f km/h, %.0f rpm", name, car_name,
                v.drive.gear, speed * 3.6f, v.GetEngineRpm());
    }
    drive.top_gear = std::max(drive.top_gear, v.drive.gear);
    drive.top_speed = std::max(drive.top_speed, speed);
  } else if (speed < 0.05f && brake > 0.25f && drive.top_speed > 0.0f) {
    dbgPrintf("C_player::LogDrive(%s): %s braked to a stop from %.1f km/h, top gear %d", name,
              car_name, drive.top_speed * 3.6f, drive.top_gear);
    drive.logged_gear = 0;
    drive.top_gear = 0;
    // Zeroing top_speed closes the report: standing on the brake repeats nothing until the car has
    // gone faster than 1 m/s again.
    drive.top_speed = 0.0f;
  }
}
