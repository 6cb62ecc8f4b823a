// Bodies of the script commands on cars.
#include "game/framework/actor.h"
#include "game/presentation/game_camera.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"
#include "game/world/mission.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_types.h"

namespace {

constexpr float kCarCmdKmhToMs = 0.2777778f;
constexpr float kCarCmdMsToKmh = 3.6f;

void SetCarCmdResult(C_program& p, int32_t index, float value) {
  if (p.IsFltIndex(index)) p.flt[index] = value;
}

// Restarts the car at the speed along its heading from where its frame stands.
void CarCmdRestart(C_car& car, float speed) {
  car.GetVehicle().SyncToFrame(0);
  car.SetSpeed(speed, 1);
}

void CarCmdSetDoorOpen(C_car& car, int32_t door, float percent) {
  C_vehicle& vehicle = car.GetVehicle();
  if (door < 0 || door >= vehicle.GetDoorCount()) return;
  float opening = percent * 0.01f;
  if (opening < 0.0f) opening = 0.0f;
  if (opening > 1.0f) opening = 1.0f;
  vehicle.SetDoorOpen(door, opening, true);
}

// Special collision on or off; the vehicle's use count follows, and switching
// it off stops the car.
void CarCmdSetSpecialCollision(C_car& car, bool on) {
  C_vehicle& vehicle = car.GetVehicle();
  if (vehicle.HasSpecialCollision() == on) return;
  vehicle.SetSpecialCollision(on);
  vehicle.ChangeUseCount(on);
  if (!on) {
    vehicle.SetVelocity(S_vector{0.0f, 0.0f, 0.0f});
    vehicle.SetAngularVelocity(S_vector{0.0f, 0.0f, 0.0f});
  }
}

}  // namespace

S_command_end ExecCarCommand(C_program& program, int32_t opcode, S_script_args* args) {
  if (!args) return S_command_end::Advance();
  C_program& p = program;
  const auto& a = args->a;
  if (opcode == OP_GETCARDAMAGE) {
    // The result is cleared before the actor is checked.
    if (!p.IsFltIndex(a[1].i)) return S_command_end::Advance();
    p.flt[a[1].i] = 0.0f;
    if (C_car* car = AsCar(p.GetAct(a[0].i))) p.flt[a[1].i] = car->GetDamage();
    return S_command_end::Advance();
  }
  if (opcode == OP_SETTRAFFSECTORSND) {
    // A sector frame whose sound list every car's emitters join.
    if (Y3D_scene* scene = CommandScene())
      if (Y3D_frame* sector = scene->FindFrame(a[0].text.c_str(), Y3DMASK_SECTOR))
        AddTrafficSectorSound(sector);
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
    case OP_CAR_LOCK: car->drive.lock_count += a[1].i != 0 ? 1 : -1; break;
    case OP_CAR_LOCK_ALL: vehicle.ChangeUseCount(a[1].i != 0); break;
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
