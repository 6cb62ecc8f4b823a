// Bodies of the script commands on AI characters.
#include "game/ai/action_queue.h"
#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/city/chase_manager.h"
#include "game/city/police_manager.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"

namespace {

// A close fight of this kind is a hostile stance.
constexpr uint32_t kHostileFightKind = 10;

C_enemy* ActEnemy(const C_program& p, int32_t index) {
  return p.IsActIndex(index) ? AsEnemy(p.GetAct(index)) : nullptr;
}

const S_ai_car_trip* FindTripOf(const C_ai_car_trips& trips, const C_actor* actor) {
  for (const S_ai_car_trip& t : trips.trips) {
    if (t.driver == actor) return &t;
    for (const C_actor* r : t.riders)
      if (r == actor) return &t;
  }
  return nullptr;
}

// GROUP_DISBAND's phases: 0 stops the group's trip cars, 1 waits until no
// living member sits in a car, 2 lets every member and car go. The phase
// and the car live in the command's own record and start again once the
// command is done, so a later run of the same line disbands afresh.
S_command_end DisbandGroup(C_program& program, C_mission& mission, S_script_args& args) {
  int32_t& phase = args.a[1].i;
  const auto done = [&] {
    phase = 0;
    args.held_actor = nullptr;
    return S_command_end::Advance();
  };
  if (!program.IsFltIndex(args.a[0].i)) return done();
  const auto id = static_cast<int32_t>(program.flt[args.a[0].i]);
  S_ai_group* group = mission.ai_groups.FindGroup(id);
  if (!group) return done();
  if (args.held_actor && !IsLiveActor(args.held_actor)) args.held_actor = nullptr;
  switch (phase) {
    case 0:
      for (size_t i = group->members.size(); i-- > 0;) {
        const S_ai_car_trip* trip = FindTripOf(mission.car_trips, group->members[i].actor);
        if (!trip || trip->state != kTripDriverOnFoot || !trip->remembered_car) continue;
        args.held_actor = trip->remembered_car;
        if (C_car* car = AsCar(trip->remembered_car)) mission.chase.SetCarState(car, 2);
      }
      phase = 1;
      return S_command_end::Stay();
    case 1: {
      size_t left = group->members.size();
      for (size_t i = group->members.size(); i-- > 0;) {
        C_enemy* e = AsEnemy(group->members[i].actor);
        if (!e) {
          --left;
          continue;
        }
        if (e->GetCar() && e->IsAlive()) continue;
        e->SetLeaving(true);
        --left;
      }
      if (left == 0) phase = 2;
      return S_command_end::Stay();
    }
    default: {
      // Release may drop members from the group: work on a copy.
      const std::vector<S_ai_group_member> members = group->members;
      const std::vector<C_actor*> cars = group->cars;
      for (size_t i = members.size(); i-- > 0;) {
        C_actor* actor = members[i].actor;
        if (C_enemy* e = AsEnemy(actor)) {
          e->ClearPerceptionMemory();
          e->ResetPerceptionBanks();
          e->ResetSightList();
          e->actions.Clear(false);
          e->SetLeaving(false);
        }
        mission.car_trips.RemoveRider(actor);
        mission.ai_groups.AddToRelease(actor);
      }
      size_t car_count = 0;
      if (args.held_actor) {
        mission.ai_groups.AddToRelease(args.held_actor);
        ++car_count;
      }
      for (size_t i = cars.size(); i-- > 0;) {
        if (!IsLiveActor(cars[i])) continue;
        mission.ai_groups.AddToRelease(cars[i]);
        ++car_count;
      }
      dbgPrintf("GROUP_DISBAND(%s): group %d let go, %zu members and %zu cars", program.GetName(),
                id, members.size(), car_count);
      return done();
    }
  }
}

// The enemy's current action is a close fight of the hostile kind.
bool IsHostile(const C_enemy& enemy) {
  const S_ai_action* action = enemy.actions.Top();
  if (!action || action->type != kActionCloseFight) return false;
  const auto* p = action->Params<S_close_fight_params>();
  return p && p->words[2] == kHostileFightKind;
}

}  // namespace

S_command_end ExecAiCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_mission* mission = CommandMission();
  if (!mission) return S_command_end::Advance();
  // Commands without arguments come without a record.
  S_script_args no_args;
  S_script_args& a = args ? *args : no_args;
  C_actor* player = mission->GetPlayer();
  // A result in flt[a[index]], when that index is valid.
  const auto set_result = [&](int32_t index, float value) {
    if (program.IsFltIndex(a.a[index].i)) program.flt[a.a[index].i] = value;
  };
  switch (opcode) {
    case OP_ENEMY_BLOCK: mission->HideActors(true, false); break;
    case OP_ENEMY_UNBLOCK: mission->HideActors(false, true); break;
    case OP_GETENEMYAISTATE:
      if (C_enemy* e = ActEnemy(program, a.a[0].i))
        set_result(1, static_cast<float>(e->GetScriptState()));
      break;
    case OP_ENEMY_GETHOSTILESTATE:
      if (C_enemy* e = ActEnemy(program, a.a[0].i); e && program.IsFltIndex(a.a[1].i)) {
        program.flt[a.a[1].i] = 0.0f;
        if (IsHostile(*e)) program.flt[a.a[1].i] = 1.0f;
      }
      break;
    case OP_GROUP_DISBAND: return DisbandGroup(program, *mission, a);
    case OP_VLVP:
      if (program.IsFltIndex(a.a[0].i))
        program.flt[a.a[0].i] = player && mission->hunts.WasSeenRecently(player) ? 1.0f : 0.0f;
      break;
    case OP_POLICEITCHFORPLAYER:
      // 1 while living units pursue a player the police have not lost, else
      // while the hunts' arrest runs.
      set_result(0, mission->GetPoliceManager()->GetPoliceItchForPlayer() ? 1.0f : 0.0f);
      break;
    case OP_M7_ZASTAVZKURVENEPOLISE:
      mission->hunts.RemoveHuntCars();
      dbgPrintf("M7_ZASTAVZKURVENEPOLISE(%s): the hunt cars leave play", program.GetName());
      break;
    case OP_ISVALIDTAXIPASSENGER:
      set_result(0, mission->IsTaxiPassengerValid() ? 1.0f : 0.0f);
      break;
    default: break;
  }
  return S_command_end::Advance();
}
