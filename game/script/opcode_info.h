// What each opcode is: its keyword, the shape of its argument record and the
// family of commands whose body runs it. One row per opcode, in opcode order.
#pragma once

#include <cstdint>

#include "game/script/opcodes.h"

// Shapes of argument records (see argument_parser.h for the slots of each).
enum E_arg_shape : uint8_t {
  kShapeNone,      // no record; arguments ignored
  kShapeRejected,  // the line always fails
  kShapeLabelName,
  kShapeJumpTarget,
  kShapeInt1,
  kShapeInt2,
  kShapeInt3,
  kShapeInt4,
  kShapeInt5,
  kShapeOperand,
  kShapeIntOperand,
  kShapeAssignment,
  kShapeCondition,
  kShapeRangeTest,
  kShapeEvent,
  kShapeBrace,
  kShapeEventSend,
  kShapeKillEvent,
  kShapePriority,
  kShapeIntOptText,
  kShapeIntText,
  kShapeShortText,
  kShapeMissionEnd,
  kShapeMissionChange,
  kShapeWeather,
  kShapeInt2Optional,
  kShapePoliceOn,
  kShapeVector,
  kShapeReal2,
  kShapeIntWholeReal,
  kShapeInt2Real2,
  kShapeIntRealInt,
  kShapeInt2Real,
  kShapeIntReal2,
  kShapeSound,
  kShapeSoundStop,
  kShapeStateWord,
  kShapeSignalTest,
  kShapeOwnerTest,
  kShapeKindSearch,
  kShapeControlRead,
  kShapePropertySet,
  kShapePropertyGet,
  kShapeLetter,
  kShapeIntOpt500,
  kShapeIntOptMinus1,
  kShapeLook,
  kShapeParticle,
  kShapeBoxTest,
  kShapePoliceFlag,
  kShapeGroup,
  kShapeCarIndex,
  kShapeArrest,
  kShapeTalk,
  kShapeDistance,
  kShapeWeaponFrame,
  kShapeHandUnlink,
  kShapeHandLink,
  kShapeEnemyAnim,
  kShapeHumanAnim,
  kShapePersonAnim,
  kShapeCount
};

// Families of commands; each has one body function (commands.h).
enum E_command_family : uint8_t {
  kFamilyNone,       // never becomes a command
  kFamilyFlow,       // jumps, subroutines, waits, blocks, events (the executor itself)
  kFamilyVariables,  // variables and math
  kFamilyFrames,     // frames and models
  kFamilyRecorder,   // recorder and cut-scenes
  kFamilyMission,    // mission and world
  kFamilyHuman,
  kFamilyCar,
  kFamilyActor,  // actors and physics
  kFamilyWorldObjects,
  kFamilySound,
  kFamilyCamera,  // camera and input
  kFamilyHud,     // HUD and texts
  kFamilyPolice,  // police and traffic
  kFamilyAi,
  kFamilyGarage,   // garage, free ride and saving
  kFamilyWeapons,  // human weapons and inventory
  kFamilyCount
};

struct S_opcode_info {
  const char* keyword;  // without the trailing blank
  E_arg_shape shape;
  E_command_family family;
};

// One row per opcode (inline look-up: every command executed asks).
extern const S_opcode_info kOpcodeInfo[kOpcodeCount];

// The row of an opcode, or null outside 0..397.
inline const S_opcode_info* GetOpcodeInfo(int32_t opcode) {
  if (opcode < 0 || opcode >= kOpcodeCount) return nullptr;
  return &kOpcodeInfo[opcode];
}
