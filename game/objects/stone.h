// C_stone: a pooled stone thrown out by explosions (actor type 15). It flies
// as a bottle does against the static world only, and goes back to the
// mission's pool once it rests or falls out of the world. Never saved.
#pragma once

#include "game/objects/bottle.h"

inline constexpr float kStoneRadius = 0.1f;

class C_stone : public C_bottle {
public:
  C_stone();
  ~C_stone() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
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
};
