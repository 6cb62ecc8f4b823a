// The argument block of an enemy dialect command and the enemy's records the
// dialect keeps beside the state machine. A block holds its integer fields
// in w[] and its float fields in f[], each in the order the command lists
// them (enemy_dialect_args.cpp says which is which); commands without
// arguments have no block.
#pragma once

#include <cstdint>
#include <vector>

#include "game/script/argument_parser.h"
#include "platform/math3d.h"

class C_actor;

inline constexpr size_t kEnemyAnimNameChars = 63;
inline constexpr size_t kEnemyTextChars = 31;
// CAR_HUNT's result variable when the line names none.
inline constexpr int32_t kEnemyHuntNoResult = 666;

struct S_enemy_args : S_script_args {
  int32_t w[6] = {};
  float f[3] = {};
  int32_t var = -1;                  // MOVE's float argument: flt index, -1 for the literal in f[0]
  uint8_t flag = 0;                  // MOVE: run; PLAYANIM: play once; LOOKTO: a node was found
  std::string text;                  // PLAYANIM's animation, TEXT's text
  S_vector point{0.0f, 0.0f, 0.0f};  // LOOKTO: the node's position at compile time
};

// What the dialect's commands keep between program steps beside the move
// words; its reaction overrides are the enemy's state presets.
struct S_enemy_dialect {
  C_actor* rail_vehicle = nullptr;  // the train of USE_RAILWAY or EXIT_RAILWAY
};

// Control flags of the dialect (the enemy's behaviour flags) beside those
// enemy.h names.
enum : uint32_t {
  kEnemyAnimPlaying = 0x2,
  kEnemyTalking = 0x20,
  kEnemyInDoor = 0x80,
  kEnemyOnTrain = 0x100,
  kEnemyFollowRule = 0x10000,
  kEnemyNoKickDriver = 0x80000,
  kEnemyIgnoreBodies = 0x100000,
  kEnemyAimCarPoint = 0x200000,
};
