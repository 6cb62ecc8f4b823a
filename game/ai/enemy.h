// C_enemy: the AI-driven human (actor type 27). It is a C_human that carries
// its own script program, so its second base is C_program.
#pragma once

#include <cstdint>

#include "game/ai/action_queue.h"
#include "game/ai/ai_senses.h"
#include "game/human/human.h"
#include "game/script/program.h"

// Added to the main state word while the enemy is blocked.
inline constexpr uint32_t kEnemyBlockedState = 666;
// Marks a further AI condition in the main state word.
inline constexpr uint32_t kEnemyExtraState = 10000;

// Script events the enemy raises in its program.
enum : int32_t {
  kEventUseAB = 60000,
  kEventDeath = 60001,
  kEventEnemyToAI = 60002,
  kEventEnemyToScript = 60003,
  kEventHitFromPlayer = 60004,
  kEventDetectorHit = 60005,
};

struct S_coll_volume;

// The fields of an enemy beside its two bases, grouped by area; each area's
// operations live in their own file (enemy_<area>.cpp). The fields other
// subsystems use so far; the full set joins its area as the AI is built.

// Events and state switches of the state machine (enemy_states.cpp).
struct S_enemy_state {
  uint32_t main_state = 0;
  uint32_t enemy_flags = 0;  // bit 0 disabled, bit 1 leaving
  // Until the event handler is built: the last code OnEvent took and how
  // many it took.
  int32_t last_event = 0;
  int32_t events_taken = 0;
};

// Sight, senses and perception memory (enemy_senses.cpp).
struct S_enemy_perception {
  C_ai_senses senses;
  float hearing = 0.0f;
};

// Bump lists of the steering code.
struct S_enemy_obstacles {
  // The volume the enemy steers round; borrowed, dropped when it leaves the world.
  const S_coll_volume* obstacle_volume = nullptr;
};

// Cars the enemy's program locked (CAR_LOCK) or fully locked (CAR_LOCK_ALL);
// its death undoes both (enemy_car_locks.cpp).
struct S_enemy_car_locks {
  C_car* locked_car = nullptr;
  C_car* fully_locked_car = nullptr;
};

// The enemy's own use area: the player's use there raises event 60000 in
// its program (enemy.cpp).
struct S_enemy_use_area {
  S_use_area area;
  uint8_t listed = 0;
};

class C_enemy : public C_human, public C_program {
public:
  // Type 27.
  C_enemy();
  ~C_enemy() override;

  // ---- the enemy as a whole (enemy.cpp) ----
  // The command array of the embedded program.
  std::vector<S_command>* GetProgram() override { return &commands; }
  // With an EVENT handler for 60000 in its program: the area 1 m above the
  // enemy's frame origin (reach 0.7 squared), payload {1, the handler's
  // value}, into the mission's use-area list.
  void CreateUseArea();
  // Out of the mission's list again.
  void RemoveUseArea();
  // ---- events and state switches (enemy_states.cpp) ----
  void Block(bool hide);
  void Unblock();
  void Enable(bool on);
  // Back to the scripted state: event 60003 and the actions cleared.
  void ForceScript(int32_t flags);
  // The handler of events from other actors (21: pulled out of its car by
  // the sender).
  void OnEvent(C_actor* sender, int32_t code, int32_t value);
  void ResetState();
  void SetLeaving(bool on);
  void SetState(uint32_t state);
  // The main state word as the script reads it: 10000 taken off once when above
  // 9999, then reduced modulo 666.
  uint32_t GetScriptState() const;
  // ---- sight, senses and perception memory (enemy_senses.cpp) ----
  void ForgetActor(C_actor* actor);
  float GetHearing() const { return perception.hearing; }
  void ClearPerceptionMemory();
  void ResetPerceptionBanks();
  void ResetSightList();
  // ---- weapons, targets and state choice (enemy_weapons.cpp) ----
  bool ChooseWeapon(uint16_t item);
  // ---- cars its program locked (enemy_car_locks.cpp) ----
  void RememberLockedCar(C_car* car, bool full);
  // The locked car's counter drops by 1, the fully locked car's use count
  // is given back; both links go.
  void ReleaseCarLocks();
  void ForgetLockedCar(const C_actor* actor);
  void OnDeath() override;

  // ---- fields by area ----
  S_enemy_state state;
  S_enemy_perception perception;
  // The action queue is its area's record.
  C_action_queue actions;
  S_enemy_obstacles obstacles;
  S_enemy_car_locks car_locks;
  S_enemy_use_area use_ab;
};

// The actor as an AI-driven human (type 27), or null.
inline C_enemy* AsEnemy(C_actor* actor) {
  return actor && actor->type == kActorEnemy ? static_cast<C_enemy*>(actor) : nullptr;
}
inline const C_enemy* AsEnemy(const C_actor* actor) {
  return actor && actor->type == kActorEnemy ? static_cast<const C_enemy*>(actor) : nullptr;
}
