// Bodies of the script commands on the HUD and texts.
#include "game/script/commands.h"
#include "game/ui/credits.h"

S_command_end ExecHudCommand(C_program& program, int32_t opcode, S_script_args* args) {
  (void)program;
  (void)args;
  switch (opcode) {
    case OP_SUBTITLE:
      // The credits roll in a loop of their own; the mission waits for it.
      ShowCredits();
      return S_command_end::Advance();
    default: return S_command_end::Advance();
  }
}
