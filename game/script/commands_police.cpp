// Bodies of the script commands on the police and traffic.
#include <cstring>

#include "game/ai/hunt_manager.h"
#include "game/city/police_manager.h"
#include "game/framework/kstring.h"
#include "platform/debug_print.h"
#include "game/human/human.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/script/program.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// Scripts give speeds in km/h and the police manager works in metres per second: 90 * 0.2777778 is
// 25.
constexpr float kKmhToMs = 0.2777778f;

// The player or AI person whose frame has the name (any case), searched from
// the last actor.
C_human* FindSuspectByName(const std::string& name) {
  if (!g_game) return nullptr;
  const std::vector<C_actor*>& actors = g_game->GetActors();
  // Counting down with the test before the decrement is safe for an unsigned index and an empty
  // list. If several people share a name, the one added last wins.
  for (size_t i = actors.size(); i-- > 0;) {
    C_actor* a = actors[i];
    // The frame is checked before its name is read, and an actor of another kind with the same
    // name is passed over, so the search goes on to a person.
    if (a && a->frame && AsPlayerOrEnemy(a) && EqualNoCase(a->frame->GetName(), name.c_str()))
      return AsPlayerOrEnemy(a);
  }
  return nullptr;
}

// The person in an act variable; null for a bad index or another actor.
C_human* ActHuman(const C_program& p, int32_t index) {
  return p.IsActIndex(index) ? AsPlayerOrEnemy(p.GetAct(index)) : nullptr;
}

// GET_PM_*: the actor and then the result index are checked, the result is
// cleared unless keep is set, and value gives it for a person.
template <typename F>
void PoliceQuery(C_program& p, const S_script_args& a, bool keep, F value) {
  // All three checks come before the clearing, so a failed one leaves the result variable as the
  // script had it.
  if (!p.IsActIndex(a.a[0].i) || !p.GetAct(a.a[0].i) || !p.IsFltIndex(a.a[1].i)) return;
  // Cleared before the actor is known to be a person, so a car, for example, reads as 0. With keep
  // set, the old value stays in that case.
  if (!keep) p.flt[a.a[1].i] = 0.0f;
  C_mission* mission = CommandMission();
  // The manager is fetched here and passed to the callback, which therefore runs only for a person
  // and with a mission present.
  if (C_human* h = AsPlayerOrEnemy(p.GetAct(a.a[0].i)); h && mission)
    p.flt[a.a[1].i] = value(*mission->GetPoliceManager(), h);
}

}  // namespace

// Without a mission there is no police manager, so every command here ends at once and query
// results stay untouched.
S_command_end ExecPoliceCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_mission* mission = CommandMission();
  if (!mission || !args) return S_command_end::Advance();
  C_police_manager& police = *mission->GetPoliceManager();
  const S_script_args& a = *args;
  switch (opcode) {
    case OP_SETCITYTRAFFICVISIBLE: mission->ShowCityLife(a.a[0].i != 0); break;
    case OP_POLICEMANAGER_ON: police.SetActive(true, a.a[0].i, a.a[1].i != 0); break;
    case OP_POLICEMANAGER_ADD:
      // The suspect is added first, and then the car the person is sitting in is tied to that
      // entry. Someone on foot is added without a car.
      if (C_human* h = FindSuspectByName(a.a[0].text)) {
        police.AddSuspect(h);
        if (C_car* car = h->GetCar()) police.SetSuspectCar(h, car);
      }
      break;
    case OP_POLICEMANAGER_DEL: police.RemoveSuspect(FindSuspectByName(a.a[0].text)); break;
    case OP_POLICEMANAGER_SETSPEED:
      // Both limits are converted, so the manager never sees km/h.
      police.SetSpeedLimits(a.a[0].f * kKmhToMs, a.a[1].f * kKmhToMs);
      break;
    case OP_POLICEMANAGER_FORCEARREST:
      police.ForceArrest(ActHuman(program, a.a[0].i), a.a[1].i != 0, a.a[2].i != 0);
      break;
    case OP_GET_PM_STATE:
      PoliceQuery(program, a, false, [&](C_police_manager& pm, C_human* h) {
        // a[2] is a bit mask and any shared bit answers 1. State 6 with mask 4 gives 1; with mask
        // 1 it gives 0.
        return (pm.GetSuspectState(h) & static_cast<uint32_t>(a.a[2].i)) ? 1.0f : 0.0f;
      });
      break;
    case OP_GET_PM_CRASHTIME:
      PoliceQuery(program, a, false, [](C_police_manager& pm, C_human* h) {
        return static_cast<float>(pm.GetSuspectCrashTime(h));
      });
      break;
    case OP_GET_PM_FIRETIME:
      PoliceQuery(program, a, false, [](C_police_manager& pm, C_human* h) {
        return static_cast<float>(pm.GetSuspectFireTime(h));
      });
      break;
    case OP_GET_PM_NUMPREDATORS:
      PoliceQuery(program, a, false, [](C_police_manager& pm, C_human* h) {
        return static_cast<float>(pm.GetPursuerCount(h));
      });
      break;
    case OP_GET_PM_HUMANSTATE:
      // The one query that keeps the old value, so a script should set the variable itself before
      // asking about an actor that may not be a person.
      PoliceQuery(program, a, true, [](C_police_manager& pm, C_human* h) {
        return static_cast<float>(pm.GetSuspectPursuitState(h));
      });
      break;
    case OP_POLICE_SUPPORT:
      // The switch in a[2] works in reverse: nonzero passes 0, and zero passes 4.
      if (C_human* h = ActHuman(program, a.a[0].i))
        police.CallSupport(h, a.a[2].i != 0 ? 0 : 4, a.a[1].f);
      break;
    case OP_POLICE_SPEED_FACTOR: {
      // A variable index past the float array reads as 0.
      float factor = 0.0f;
      if (!program.ReadOperand(a.a[0], &factor)) factor = 0.0f;
      // Held between 0 and 1, so a script can slow the hunting cars but not speed them up: 1.5
      // becomes 1 and -0.2 becomes 0. The value stays in the mission's hunts after the command has
      // ended.
      mission->hunts.speed_factor = factor < 0.0f ? 0.0f : factor > 1.0f ? 1.0f : factor;
      dbgPrintf("POLICE_SPEED_FACTOR(%s): hunting police cars drive at %.2f of their speed",
                program.GetName(), mission->hunts.speed_factor);
      break;
    }
    default: break;
  }
  return S_command_end::Advance();
}
