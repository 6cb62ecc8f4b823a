// A pooled cartridge case ejected by firearms (actor type 16).
#pragma once

#include "game/objects/bottle.h"

class Y3D_frame;

class C_shell_case : public C_bottle {
public:
  C_shell_case();
  ~C_shell_case() override;

  // Prepares a pooled case for a new flight.
  void SetActive(bool second_pool);

  uint8_t second_pool = 0;
};

// The three sound frames the shell cases share.
extern Y3D_frame* g_shell_case_sounds[3];
