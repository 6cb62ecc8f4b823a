// C_shell_case: a pooled cartridge case ejected by firearms (actor type 16).
// It flies as a bottle does against the static world only, clinks on what it
// hits through the mission's three shared sound frames (none beyond 10 m),
// and goes back to its pool once it rests, falls out of the world or has hit
// 16 surfaces. Never saved.
#pragma once

#include <cstdint>

#include "game/objects/bottle.h"

class Y3D_frame;

inline constexpr int32_t kShellCaseSoundFrames = 3;
inline constexpr int32_t kShellCaseMaxHits = 15;
inline constexpr float kShellCaseSoundRange2 = 100.0f;
inline constexpr float kShellCaseSecondBounce = 0.2f;

class C_shell_case : public C_bottle {
public:
  C_shell_case();
  ~C_shell_case() override;

  void Update(int32_t dt_ms) override;
  void UpdateAlt(int32_t dt_ms) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  // A case of the second pool: its own sound and a lower bounce. Called by
  // the launcher right after registering the case.
  void SetVariant(bool second);

  uint8_t second_kind = 0;

private:
  void Clink();
};

// The three sound frames the shell cases share (made by the mission).
extern Y3D_frame* g_shell_case_sounds[kShellCaseSoundFrames];
