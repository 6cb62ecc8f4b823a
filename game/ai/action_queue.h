// The queue of AI actions of an enemy.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t kActionFight = 30;

struct S_ai_action {
  int32_t type = 0;
  void* params = nullptr;
};

class C_action_queue {
public:
  // Frees all actions.
  void Clear() { actions.clear(); }
  // The current action, or null.
  S_ai_action* GetCurrent() { return actions.empty() ? nullptr : &actions.front(); }

  std::vector<S_ai_action> actions;
};
