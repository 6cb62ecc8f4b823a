// Bodies of the script commands on cars.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/presentation/game_camera.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_types.h"

namespace {

constexpr float kCarCmdKmhToMs = 0.2777778f;
constexpr float kCarCmdMsToKmh = 3.6f;
// Every SetSpeed refreshes the seats' use areas; the 1 the commands pass is
// the car's repair flag, so a script restart also repairs the car.
constexpr int32_t kCarCmdSpeedRepair = 1;
// Mode bits of the light word's mode field that the light commands own.
constexpr uint32_t kCarCmdModeMain = 0x800000u;
constexpr uint32_t kCarCmdModeLights = 0x200000u;
constexpr uint32_t kCarCmdModeIndicators = 0x100000u;
// The HUD element of the car's damage display.
constexpr uint32_t kCarCmdDamageElement = 0x10000u;
// The damage mask of an unbreakable car.
constexpr uint32_t kCarCmdUnbreakable = 0x4000u;

void SetCarCmdResult(C_program& p, int32_t index, float value) {
  if (p.IsFltIndex(index)) p.flt[index] = value;
}

// Restarts the car at the speed along its heading from where its frame stands.
void CarCmdRestart(C_car& car, float speed) {
  car.GetVehicle().SyncToFrame(0);
  car.SetSpeed(speed, kCarCmdSpeedRepair);
}

void CarCmdSetDoorOpen(C_car& car, int32_t door, float percent) {
  C_vehicle& vehicle = car.GetVehicle();
  if (door < 0 || door >= vehicle.GetDoorCount()) return;
  float opening = percent * 0.01f;
  if (opening < 0.0f) opening = 0.0f;
  if (opening > 1.0f) opening = 1.0f;
  vehicle.SetDoorOpen(door, opening, true);
}

// Special collision on or off; the vehicle's use count follows, switching it
// off stops the car, and the car's cargo follows.
void CarCmdSetSpecialCollision(C_car& car, bool on) {
  C_vehicle& vehicle = car.GetVehicle();
  // A vehicle without special volumes refuses: its use count stays as it is.
  if (vehicle.HasSpecialCollision() == on || !vehicle.SetSpecialCollision(on)) return;
  vehicle.ChangeUseCount(on);
  if (!on) {
    vehicle.SetVelocity(S_vector{0.0f, 0.0f, 0.0f});
    vehicle.SetAngularVelocity(S_vector{0.0f, 0.0f, 0.0f});
  }
  if (C_mission* mission = CommandMission()) mission->SetCargoCollision(&car, on);
}

// The light commands. Each owns one bit of the mode field, which it clears
// and sets again for mode 2. The change hook hears of every written light,
// main-light or mode bit and of an indicator switched on, not of the hold.
void CarCmdLight(C_car& car, int32_t opcode, int32_t mode) {
  C_vehicle& v = car.GetVehicle();
  uint32_t field = v.GetLightBits();
  const bool on = mode == 1 || mode == 2;
  uint32_t own = 0;
  auto indicator = [&](bool left) {
    if (!on) {
      v.SetIndicatorHold(true);
      return;
    }
    v.SetIndicatorHold(false);
    if (left)
      v.SetIndicatorLeft(true);
    else
      v.SetIndicatorRight(true);
    v.NotifyChange();
  };
  switch (opcode) {
    case OP_CARLIGHT_MAIN:
      own = kCarCmdModeMain;
      v.SetMainLights(on);
      car.drive.headlights_scripted = on ? 0 : 1;
      v.NotifyChange();
      break;
    case OP_CARLIGHT_LIGHT:
      own = kCarCmdModeLights;
      v.SetLightSwitch(on);
      break;
    case OP_CARLIGHT_INDIC_L:
      own = kCarCmdModeIndicators;
      indicator(true);
      break;
    case OP_CARLIGHT_INDIC_R:
      own = kCarCmdModeIndicators;
      indicator(false);
      break;
    default: return;
  }
  field &= ~own;
  if (mode == 2) field |= own;
  v.SetLightBits(field);
}

// Hold on, or hold off and both indicators off; no hook is told.
void CarCmdIndicatorsOff(C_car& car, bool hold) {
  C_vehicle& v = car.GetVehicle();
  v.SetIndicatorHold(hold);
  if (hold) return;
  v.SetIndicatorLeft(false);
  v.SetIndicatorRight(false);
}

void CarCmdDamageVisible(bool show) {
  SetCarDamageVisible(show ? 1 : 0);
  if (!show) {
    g_hud.HideElements(kCarCmdDamageElement);
    return;
  }
  C_mission* mission = CommandMission();
  const C_human* player = AsHuman(mission ? mission->GetPlayer() : nullptr);
  if (player && AsCar(player->car.vehicle)) g_hud.ShowElements(kCarCmdDamageElement);
}

// A model part goes onto the model above it (a car): its remembered
// placement is dropped, the model takes it as a part and the scene lets go.
void CarCmdSetModelToCar(Y3D_frame* frame) {
  if (!frame || frame->GetType() != Y3DFRAME_MODEL) return;
  Y3D_frame* up = frame->GetParent();
  while (up && up->GetType() != Y3DFRAME_MODEL && up->GetType() != Y3DFRAME_SECTOR)
    up = up->GetParent();
  if (!up || up->GetType() != Y3DFRAME_MODEL) return;
  if (C_mission* mission = CommandMission()) {
    std::vector<S_attached_placement>& list = mission->car_models;
    for (size_t i = list.size(); i-- > 0;)
      if (list[i].frame == frame) {
        list[i] = list.back();
        list.pop_back();
        break;
      }
  }
  static_cast<Y3D_model*>(up)->AddPart(frame);
  if (Y3D_scene* scene = CommandScene()) scene->RemoveFrame(frame);
}

// The sound sector of the name joins the list vehicle sounds use.
void CarCmdTrafficSectorSound(const char* name) {
  Y3D_scene* scene = CommandScene();
  if (!scene) return;
  if (Y3D_frame* frame = scene->FindFrame(name, Y3DMASK_SECTOR)) AddTrafficSectorSound(frame);
}

// CAR_LOCK and CAR_LOCK_ALL of an enemy's program: the enemy lets go of
// the car when it dies.
void CarCmdRememberLock(C_program& p, C_car& car, bool full) {
  if (C_enemy* enemy = AsEnemy(p.GetOwner())) enemy->RememberLockedCar(&car, full);
}

}  // namespace

S_command_end ExecCarCommand(C_program& program, int32_t opcode, S_script_args* args) {
  if (!args) return S_command_end::Advance();
  C_program& p = program;
  const auto& a = args->a;
  switch (opcode) {
    case OP_CARDAMAGEVISIBLE: CarCmdDamageVisible(a[0].i != 0); return S_command_end::Advance();
    case OP_SETMODELTOCAR: CarCmdSetModelToCar(p.GetFrm(a[0].i)); return S_command_end::Advance();
    case OP_SETTRAFFSECTORSND:
      CarCmdTrafficSectorSound(a[0].text.c_str());
      return S_command_end::Advance();
    default: break;
  }
  if (opcode == OP_GETCARDAMAGE) {
    // The result is cleared before the actor is checked.
    if (!p.IsFltIndex(a[1].i)) return S_command_end::Advance();
    p.flt[a[1].i] = 0.0f;
    if (C_car* car = AsCar(p.GetAct(a[0].i))) p.flt[a[1].i] = car->GetDamage();
    return S_command_end::Advance();
  }
  C_car* car = AsCar(p.GetAct(a[0].i));
  if (!car) return S_command_end::Advance();
  C_vehicle& vehicle = car->GetVehicle();
  switch (opcode) {
    case OP_CAR_SETDESTROYMOTOR: car->drive.motor_destroyed = a[1].i != 0 ? 1 : 0; break;
    case OP_CAR_BREAKMOTOR: car->drive.broken_motor = a[1].i != 0 ? 1 : 0; break;
    case OP_CAR_ENABLEUS: car->EnableUse(a[1].i == 0); break;
    case OP_CAR_SETDOOROPEN: CarCmdSetDoorOpen(*car, a[1].i, a[2].f); break;
    case OP_ISCARUSABLE: SetCarCmdResult(p, a[1].i, car->IsUsable(-1) ? 1.0f : 0.0f); break;
    case OP_CAR_GETSPEED: SetCarCmdResult(p, a[1].i, vehicle.GetSpeed() * kCarCmdMsToKmh); break;
    case OP_CAR_SETSPEED: {
      CarCmdRestart(*car, a[1].f * kCarCmdKmhToMs);
      C_mission* mission = CommandMission();
      if (mission && mission->GetCamera()->links.car == car) mission->GetCamera()->SetCar(car);
      break;
    }
    case OP_CAR_FORCESTOP: CarCmdRestart(*car, 0.0f); break;
    case OP_CAR_SETSPECCOLL: CarCmdSetSpecialCollision(*car, a[1].i != 0); break;
    case OP_CAR_SETPROJECTOR:
      vehicle.SetProjector(0x800000u, S_vector{a[1].f, a[2].f, a[3].f});
      break;
    case OP_CAR_GETSPECCOLL:
      SetCarCmdResult(p, a[1].i, vehicle.HasSpecialCollision() ? 1.0f : 0.0f);
      break;
    case OP_CAR_EXPLOSION: car->Explode(0); break;
    case OP_SETTANKHITCOUNT:
      car->damage.tank_hit_count = a[1].i;
      car->damage.tank_hits_left = a[1].i;
      break;
    case OP_CAR_MUSTSTEAL: car->seating.must_steal = a[1].i != 0 ? 1 : 0; break;
    case OP_CAR_INWATER: SetCarCmdResult(p, a[1].i, car->contact.in_water ? 1.0f : 0.0f); break;
    case OP_SHOWCARDAMAGE: car->damage.show_damage = a[1].i != 0 ? 1 : 0; break;
    case OP_CAR_SWITCHSHOWENERGY: car->SetShowEnergy(a[1].i); break;
    case OP_CAR_CALM:
      if (car->IsUsable(1)) vehicle.Settle(20);
      break;
    case OP_CAR_LOCK:
      car->drive.lock_count += a[1].i != 0 ? 1 : -1;
      if (a[1].i != 0) CarCmdRememberLock(p, *car, false);
      break;
    case OP_CAR_LOCK_ALL:
      vehicle.ChangeUseCount(a[1].i != 0);
      if (a[1].i != 0) CarCmdRememberLock(p, *car, true);
      break;
    case OP_CARLIGHT_MAIN:
    case OP_CARLIGHT_LIGHT:
    case OP_CARLIGHT_INDIC_L:
    case OP_CARLIGHT_INDIC_R: CarCmdLight(*car, opcode, a[1].i); break;
    case OP_CARLIGHT_INDIC_OFF: CarCmdIndicatorsOff(*car, a[1].i != 0); break;
    case OP_CAR_REMOVE_DRIVER:
      if (C_mission* mission = CommandMission()) mission->chase.RemoveCar(car);
      break;
    case OP_CAR_INVISIBLE:
      vehicle.SetCollisions(a[1].i == 0, vehicle.placement.second_registered != 0);
      car->contact.invisible = a[1].i != 0 ? 1 : 0;
      car->EnableUse(a[1].i != 0);
      break;
    case OP_CAR_UNBREAKABLE: car->damage.damage_mask = a[1].i != 0 ? kCarCmdUnbreakable : 0; break;
    case OP_CAR_SETAXIS: car->drive.axis_word = 1; break;
    case OP_POCZKURVENYCHBEDENCAR:
      if (C_mission* mission = CommandMission())
        SetCarCmdResult(p, a[1].i, static_cast<float>(mission->CountBoxesOn(car, a[2].i)));
      break;
    case OP_CAR_GETSEATCOUNT:
      SetCarCmdResult(p, a[1].i, static_cast<float>(vehicle.GetDoorCount()));
      break;
    case OP_CAR_GETMAXLEVELS:
      SetCarCmdResult(p, a[1].i, static_cast<float>(car->GetLevelCount()));
      break;
    case OP_CAR_GETACTLEVEL: SetCarCmdResult(p, a[1].i, static_cast<float>(car->GetLevel())); break;
    case OP_CAR_SETACTLEVEL: {
      float level = 0.0f;
      if (!p.ReadOperand(a[1], &level)) level = 0.0f;
      car->SetLevel(static_cast<int32_t>(level));
      break;
    }
    case OP_CAR_REPAIR: car->Repair(1); break;
    case OP_CAR_DISABLE_UO:
      if (a[1].i >= 0 && a[1].i < vehicle.GetDoorCount()) car->SetDoorDisabled(a[1].i, a[2].i != 0);
      break;
    default: break;
  }
  return S_command_end::Advance();
}
