// Bodies of the script commands on the garage, free ride and saving.
#include "game/framework/profile.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"

S_command_end ExecGarageCommand(C_program& program, int32_t opcode, S_script_args* args) {
  (void)program;
  switch (opcode) {
    case OP_AUTOSAVEGAME:
    case OP_AUTOSAVEGAMEFULL:
      // Slot = text id - 5000; the save has ended when the command completes.
      g_profile.CheckpointSave(static_cast<uint32_t>(args->a[0].i), opcode == OP_AUTOSAVEGAMEFULL,
                               args->a[1].i != 0);
      return S_command_end::Advance();
    case OP_SETFREERIDE:
      g_profile.SetFreerideLevel(static_cast<uint32_t>(args->a[0].i));
      return S_command_end::Advance();
    case OP_FREERIDE_TRAFFSETUP: g_profile.ApplyFreerideTraffic(); return S_command_end::Advance();
    default: return S_command_end::Advance();
  }
}
