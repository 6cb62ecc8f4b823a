// C_weapon_trigger: a scene weapon that fires effects and shots (actor type 33).
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_weapon_trigger : public C_actor {
public:
  C_weapon_trigger();
  ~C_weapon_trigger() override;

  // Registers with the recorder with 16-byte kind-1 entries
  // {s32 time, s32 kind, s32 value, u32 flags}.
  bool RecRegister() override;
  // Replays the current entry: bit 0x1 starts the effect of type value at the
  // trigger's frame (stopping a running one), bit 0x2 alone stops it;
  // neither chooses the weapon (with 0x2000) and sets the firing state.
  void ReplayAnim(int32_t time_ms) override;
  // Selects the trigger's weapon-table entry.
  void SetItem(int32_t item);

  Y3D_frame* shot_sound = nullptr;
  int32_t weapon = -1;
  int32_t countdown_ms = 0;
  uint8_t firing = 0;
  int32_t effect_id = 0;
  uint8_t real_shots = 0;
  int32_t effect_handle = -1;
};
