// Bodies of the script commands on the garage, free ride and saving.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "game/city/pedestrians.h"
#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/human/human.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"

namespace {

// The variable's car; with an index outside the actor array, the car the
// player sits in. Null when that is not a car.
C_car* GarageCmdCar(const C_program& p, int32_t index) {
  if (p.IsActIndex(index)) return AsCar(p.GetAct(index));
  C_mission* mission = CommandMission();
  const C_human* player = mission ? AsHuman(mission->GetPlayer()) : nullptr;
  return player ? player->GetCar() : nullptr;
}

// A score operand: the literal or the float variable (0 for an index outside
// the array), plus 0.5 and cut toward zero.
int32_t GarageCmdScore(const C_program& p, const S_arg& operand) {
  float value = 0.0f;
  if (!p.ReadOperand(operand, &value)) value = 0.0f;
  const float rounded = std::trunc(value + 0.5f);
  if (!(rounded > -2147483648.0f)) return INT32_MIN;  // NaN as the lowest
  if (rounded >= 2147483647.0f) return INT32_MAX;
  return static_cast<int32_t>(rounded);
}

void GarageCmdSetResult(C_program& p, int32_t index, float value) {
  if (p.IsFltIndex(index)) p.flt[static_cast<size_t>(index)] = value;
}

}  // namespace

S_command_end ExecGarageCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_program& p = program;
  // Commands without arguments come without a record.
  static const S_script_args kNoArgs{};
  const auto& a = (args ? *args : kNoArgs).a;
  C_mission* mission = CommandMission();
  switch (opcode) {
    case OP_AUTOSAVEGAME:
    case OP_AUTOSAVEGAMEFULL:
      // Slot = text id - 5000; the save has ended when the command completes.
      g_profile.CheckpointSave(static_cast<uint32_t>(a[0].i), opcode == OP_AUTOSAVEGAMEFULL,
                               a[1].i != 0);
      break;
    case OP_SETFREERIDE: g_profile.SetFreerideLevel(static_cast<uint32_t>(a[0].i)); break;
    case OP_FREERIDE_TRAFFSETUP: g_profile.ApplyFreerideTraffic(); break;
    case OP_GARAGE_ADDCAR:
      if (C_car* car = GarageCmdCar(p, a[0].i)) g_profile.AddGarageActor(car);
      break;
    case OP_GARAGE_ADDCARIDX:
      g_profile.AddGarageCar(static_cast<uint32_t>(a[0].i), static_cast<uint32_t>(a[1].i));
      break;
    case OP_GARAGE_DELCAR:
      if (C_car* car = GarageCmdCar(p, a[0].i))
        g_profile.RemoveGarageCar(car->name.c_str(), car->GetLevel());
      break;
    case OP_GARAGE_CARMANAGER: g_profile.RunGarageManager(); break;
    case OP_GARAGE_ENABLESTEAL: g_profile.EnableSteal(static_cast<char>(a[0].i)); break;
    case OP_GARAGE_CANSTEAL: {
      C_car* car = p.IsActIndex(a[0].i) ? AsCar(p.GetAct(a[0].i)) : nullptr;
      if (!car) break;
      GarageCmdSetResult(p, a[1].i, g_profile.CanStealCar(car->name.c_str()) ? 1.0f : 0.0f);
      break;
    }
    case OP_GARAGE_ADDLASTSTOLEN: g_profile.SetAddLastStolen(); break;
    case OP_GARAGE_SHOW: g_profile.SetGarageShow(); break;
    case OP_GARAGE_NEZAHAZUJ:
      if (C_car* car = p.IsActIndex(a[0].i) ? AsCar(p.GetAct(a[0].i)) : nullptr)
        g_profile.SetProtectedCar(car);
      break;
    case OP_GETLASTSAVENUM:
      GarageCmdSetResult(p, a[0].i, static_cast<float>(g_profile.GetSaveSlot()));
      break;
    case OP_FREERIDE_ENABLECAR: g_profile.EnableCar(static_cast<char>(a[0].i)); break;
    case OP_FREERIDE_SCOREON:
      if (mission) mission->ShowFreerideScore(a[0].i != 0);
      break;
    case OP_FREERIDE_SCORESET:
      if (mission) mission->SetPlayerHudValue(GarageCmdScore(p, a[0]));
      break;
    case OP_FREERIDE_SCOREGET:
      if (mission) GarageCmdSetResult(p, a[0].i, static_cast<float>(mission->GetFreerideScore()));
      break;
    case OP_FREERIDE_SCOREADD:
      if (mission) {
        // Saturating: a score near the limit does not wrap.
        const int64_t sum =
            static_cast<int64_t>(mission->GetFreerideScore()) + GarageCmdScore(p, a[0]);
        mission->SetPlayerHudValue(
            static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
        dbgPrintf("FREERIDE_SCOREADD(%s): the score is %d", p.GetName(),
                  mission->GetFreerideScore());
      }
      break;
    case OP_GETCARLINENUMFROMTABLE: {
      C_car* car = p.IsActIndex(a[0].i) ? AsCar(p.GetAct(a[0].i)) : nullptr;
      if (!car) break;
      GarageCmdSetResult(p, a[1].i, static_cast<float>(g_game_tables.FindCar(car->name.c_str())));
      break;
    }
    case OP_TAXIDRIVER_ENABLE: SetTaxiDriverEnabled(a[0].i != 0); break;
    default: break;  // GARAGE_GENERATECARS and GARAGE_RELEASECARS: no effect
  }
  return S_command_end::Advance();
}
