// The flying drops (blood and the like) of the mission.
#pragma once

#include <cstdint>

class C_drop_list {
public:
  // Frees every record and empties the list.
  void Clear();
  // Empties the list without freeing.
  void Reset();
  void Update(int32_t dt_ms);

  int32_t count = 0;
};
