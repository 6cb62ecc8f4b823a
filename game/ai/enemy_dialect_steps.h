// What the files of the enemy dialect's steps share: how a command ends, the
// tests of usable indices, the scripted walk and turn, and the start and wait
// steps of the commands that queue an action.
#pragma once

#include <cstdint>

#include "game/ai/enemy.h"

class Y3D_frame;

enum class E_dialect_end : uint8_t {
  kMoveOn,
  kStay,
  kStayNoTime,  // stays, and this step's time is not added to the command's
  kJumped,      // the command already moved the program counter
};

// Planner mask of the script's walks.
inline constexpr uint16_t kDialectPlanner = 19;

class C_walk_graph;
// The walk graph the planner searches (null: none loaded).
C_walk_graph* DialectWalkGraph();
// The actor or frame of a usable index (below the count, not null), or null.
C_actor* DialectActor(const C_enemy& e, int32_t index);
Y3D_frame* DialectFrame(const C_enemy& e, int32_t index);
// The actor's frame position, or its position without a frame.
S_vector DialectActorPos(const C_actor* actor);
S_vector DialectEnemyPos(const C_enemy& e);
// The scripted walk to the goal: the old path goes, a new one is planned from
// the enemy; false without a route (the old path is gone then too).
bool DialectStartWalk(C_enemy& e, const S_vector& goal, uint16_t planner = kDialectPlanner);
void DialectStartTurn(C_enemy& e, const S_vector& point);
// Drops the scripted path.
void DialectDropPath(C_enemy& e);
// The action is queued (on top, or as the only one), the script hands the lead
// to the actions, step word 1, flag 0x800; then the wait step.
E_dialect_end DialectStartAction(C_enemy& e, S_ai_action_ptr action, bool only);
// Inside a handler stays until the arbitration returns the lead; outside one
// moves on at once.
E_dialect_end DialectWaitStep(C_enemy& e);

// The command bodies by file.
E_dialect_end RunDialectAction(C_enemy& e, int32_t code, const S_enemy_args& b);
E_dialect_end RunDialectPhase(C_enemy& e, int32_t code, const S_enemy_args& b, uint32_t elapsed_ms);
