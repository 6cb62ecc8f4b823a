// The names of the input actions that scripts may read (CTRL_READ and
// CTRL_READEX): 50 rows of {name, action number}, the last three with empty
// names and action 0.
#pragma once

#include <cstdint>

struct S_action_name {
  char name[16];
  int32_t action;
};

inline constexpr int32_t kActionNameCount = 50;
extern const S_action_name kActionNames[kActionNameCount];

// The action of a name, compared without regard to case; -1 when none.
int32_t FindActionByName(const char* name);
