// Bodies of the script commands on AI characters.
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/script/program.h"
#include "game/world/mission.h"

S_command_end ExecAiCommand(C_program& program, int32_t opcode, S_script_args* args) {
  switch (opcode) {
    case OP_ENEMY_BLOCK:
      if (C_mission* mission = CommandMission()) mission->HideActors(true, false);
      return S_command_end::Advance();
    case OP_ENEMY_UNBLOCK:
      if (C_mission* mission = CommandMission()) mission->HideActors(false, true);
      return S_command_end::Advance();
    case OP_POLICEITCHFORPLAYER:
      // 1 while the police are after the player (or an arrest is under way).
      if (C_mission* mission = CommandMission(); mission && args && program.IsFltIndex(args->a[0].i))
        program.flt[args->a[0].i] = mission->GetPoliceManager()->GetPoliceItchForPlayer() ? 1.0f : 0.0f;
      return S_command_end::Advance();
    default: return S_command_end::Advance();
  }
}
