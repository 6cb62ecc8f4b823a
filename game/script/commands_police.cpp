// Bodies of the script commands on the police and traffic.
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/world/mission.h"

S_command_end ExecPoliceCommand(C_program& program, int32_t opcode, S_script_args* args) {
  (void)program;
  switch (opcode) {
    case OP_SETCITYTRAFFICVISIBLE:
      if (C_mission* mission = CommandMission(); mission && args)
        mission->ShowCityLife(args->a[0].i != 0);
      break;
    default: break;
  }
  return S_command_end::Advance();
}
