// An enemy's fight tactics: six tactics scored from its memory of the target
// and its weapon, with recency, boosts and a learned bias; the chosen one
// becomes the enemy's fight action. Times are mission ms.
#pragma once

#include <cstdint>
#include <memory>

#include "game/ai/action_queue.h"

class C_actor;
class C_enemy;

inline constexpr int32_t kTacticCount = 6;
// Tactics: 0 close fight, 1 fight at range, 2 fight from cover, 3 and 4 no
// action of their own, 5 break off and regroup.
enum : int32_t {
  kTacticClose = 0,
  kTacticRange = 1,
  kTacticCover = 2,
  kTacticRegroup = 5,
};
// One tactic is scored per this many ms once all six have been.
inline constexpr uint32_t kTacticEvaluateMs = 500;

struct S_ai_tactic {
  float w[4] = {};
  float bias_scale = 0.0f;
  float score = 0.0f;
  float bias = 0.0f;
  float availability = 1.0f;
  uint32_t last_left = 0;
  float boost = 0.0f;
  uint32_t boost_time = 0;
  uint8_t flag = 0;
  std::unique_ptr<S_ai_cover> cover;  // tactic 2 only
};

class C_ai_tactics {
public:
  // Reset, the owner and the table of weights; tactic 2 gets its cover record.
  void Init(C_enemy* new_owner);
  void Free() { tactic[kTacticCover].cover.reset(); }
  // Scores, biases and availabilities 0, tactics 5, all six due, no target.
  void Reset();
  void SetTarget(C_actor* new_target);
  // Inputs: fight, fear and alert scores of the target's memory entry, and
  // the owner's intelligence.
  void Evaluate(const float inputs[4]);
  // The current tactic's action replaces the owner's queue (tactic 5 clears it).
  void Apply();
  void Force(int32_t which, C_actor* new_target);
  void Boost(int32_t which, float value);
  // The perception memory's feedback: the current tactic's bias moves by
  // value x its bias scale / 100 (down when penalise).
  void AdjustBias(float value, bool penalise);
  float GetBias(int32_t which) const;
  void Restart();
  void SetFlag(int32_t which);
  bool TakeFlag(int32_t which);

  S_ai_tactic tactic[kTacticCount];
  int32_t current = kTacticRegroup;
  int32_t previous = kTacticRegroup;
  int32_t cycle = kTacticRegroup;
  uint32_t next_evaluation = 0;  // 0: all six at the next call
  C_actor* target = nullptr;
  C_enemy* owner = nullptr;

private:
  void EvaluateOne(const float inputs[4], float reload_need, uint32_t now);
  float Availability(int32_t i, float reload_need);
  static bool IsValid(int32_t which) { return which >= 0 && which < kTacticCount; }
};
