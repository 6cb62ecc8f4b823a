// Bodies of the script commands on the garage, free ride and saving.
#include "game/script/commands.h"

S_command_end ExecGarageCommand(C_program& program, int32_t opcode, S_script_args* args) {
  (void)program;
  (void)args;
  switch (opcode) {
    default: return S_command_end::Advance();
  }
}
