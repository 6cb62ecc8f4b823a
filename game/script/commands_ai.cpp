// Bodies of the script commands on AI characters.
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/world/mission.h"

S_command_end ExecAiCommand(C_program& program, int32_t opcode, S_script_args* args) {
  (void)program;
  (void)args;
  switch (opcode) {
    case OP_ENEMY_BLOCK:
      if (C_mission* mission = CommandMission()) mission->HideActors(true, false);
      return S_command_end::Advance();
    case OP_ENEMY_UNBLOCK:
      if (C_mission* mission = CommandMission()) mission->HideActors(false, true);
      return S_command_end::Advance();
    default: return S_command_end::Advance();
  }
}
