// Bodies of the script commands on the recorder and cut-scenes.
#include "game/script/commands.h"

S_command_end ExecRecorderCommand(C_program& program, int32_t opcode, S_script_args* args) {
  (void)program;
  (void)args;
  switch (opcode) {
    default: return S_command_end::Advance();
  }
}
