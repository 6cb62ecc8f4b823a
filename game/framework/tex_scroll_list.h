// The texture-coordinate scrollers of the mission.
#pragma once

#include <cstdint>

class C_tex_scroll_list {
public:
  C_tex_scroll_list();
  ~C_tex_scroll_list();

  void Tick(int32_t dt_ms);
  void Clear();

  int32_t count = 0;
};
