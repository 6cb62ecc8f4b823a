// C_weapon_trigger: a gun without a gunman for cut-scenes (actor type 33). A
// cut-scene track chooses its weapon and starts and stops its firing; while it
// fires, it shoots along its frame's z axis at the weapon's rate with the
// weapon's sound and a light flash (or only shows the muzzle effect). Nothing
// of it is saved.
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
  // One shot when the countdown has run out.
  void UpdateLate(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  void GameInit() override;
  void GameDone() override;
  bool SaveToChunk(C_chunk_file*) override { return true; }
  bool LoadFromChunk(C_chunk_file*) override { return true; }
  void CopyFrom(C_actor*) override {}
  int32_t GetSaveSize() override { return 0; }
  bool SaveToBuffer(ByteWriter&) override { return true; }
  bool LoadFromBuffer(ByteReader&) override { return true; }

  // Chooses the weapon (item table): its shot sound, and the muzzle effect
  // from the number at the start of the frame's text (+1 on night missions).
  void SetWeapon(int32_t item);

  Y3D_frame* shot_sound = nullptr;
  int32_t weapon = -1;
  int32_t countdown_ms = 0;
  uint8_t firing = 0;
  int32_t effect_id = 0;
  uint8_t real_shots = 0;
  int32_t effect_handle = -1;
};
