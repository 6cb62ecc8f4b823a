/*
 * Routes a script command to the function of its family and hands that function's result back
 * unchanged, so the body decides how the command ends. It also gives the bodies their way to the
 * mission and the scene, both looked up afresh through g_game on each call, not stored.
 */
#include "game/script/commands.h"

#include "game/world/game.h"

C_mission* CommandMission() { return g_game ? g_game->GetMission() : nullptr; }

Y3D_scene* CommandScene() { return g_game ? g_game->GetScene() : nullptr; }

S_command_end RunCommandFamily(E_command_family family, C_program& program, int32_t opcode,
                               S_script_args* args) {
  // The record goes through unchecked, so a null one reaches the family: ExecActorCommand returns
  // at once on it, ExecAiCommand puts an empty record in its place.
  switch (family) {
    case kFamilyVariables: return ExecVariableCommand(program, opcode, args);
    case kFamilyFrames: return ExecFrameCommand(program, opcode, args);
    case kFamilyRecorder: return ExecRecorderCommand(program, opcode, args);
    case kFamilyMission: return ExecMissionCommand(program, opcode, args);
    case kFamilyHuman: return ExecHumanCommand(program, opcode, args);
    case kFamilyCar: return ExecCarCommand(program, opcode, args);
    case kFamilyActor: return ExecActorCommand(program, opcode, args);
    case kFamilyWorldObjects: return ExecWorldObjectCommand(program, opcode, args);
    case kFamilySound: return ExecSoundCommand(program, opcode, args);
    case kFamilyCamera: return ExecCameraCommand(program, opcode, args);
    case kFamilyHud: return ExecHudCommand(program, opcode, args);
    case kFamilyPolice: return ExecPoliceCommand(program, opcode, args);
    case kFamilyAi: return ExecAiCommand(program, opcode, args);
    case kFamilyGarage: return ExecGarageCommand(program, opcode, args);
    case kFamilyWeapons: return ExecWeaponCommand(program, opcode, args);
    default: return S_command_end::Advance();
  }
}
