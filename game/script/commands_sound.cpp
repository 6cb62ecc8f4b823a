// Bodies of the script commands on sounds.
#include "game/script/commands.h"

S_command_end ExecSoundCommand(C_program& program, int32_t opcode, S_script_args* args) {
  (void)program;
  (void)args;
  switch (opcode) {
    default: return S_command_end::Advance();
  }
}
