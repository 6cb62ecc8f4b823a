// The 16 recent positions of a person.
#pragma once

#include <cstdint>

struct S_position_trail {
  void Clear() { newest = -1; }
  int32_t newest = -1;
};
