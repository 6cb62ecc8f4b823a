// C_grenade: a thrown hand grenade or incendiary bottle (actor type 14). It
// flies as a bottle does and goes off when its fuse runs out or, for the
// contact kinds, at its first contact: an explosion, or a fire attached to
// what it hit. It owns its model frame. The thrower arms it after
// registering it (fuse, contact, explosion, fire).
#pragma once

#include <cstdint>

#include "game/objects/bottle.h"

inline constexpr uint8_t kGrenadeSaveVersion = 1;
inline constexpr int32_t kGrenadeSaveSize = 29;
// Impact sounds only when the camera is this near (squared metres).
inline constexpr float kGrenadeSoundRange2 = 400.0f;
inline constexpr int32_t kGrenadeExplosionSound = 18;
inline constexpr uint32_t kGrenadeFireEffect = 8;

class C_grenade : public C_bottle {
public:
  C_grenade();
  ~C_grenade() override;

  void Update(int32_t dt_ms) override;
  // The flight state, then the fuse and payload.
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  uint8_t fuse_on = 0;
  int32_t fuse_ms = 0;
  uint8_t explode_on_contact = 0;
  uint8_t explosive = 0;
  float explosion_radius = 0.0f;
  float explosion_strength = 0.0f;
  uint8_t incendiary = 0;
  int32_t fire_ms = 0;
  float fire_radius = 0.0f;
  float fire_strength = 0.0f;

private:
  void ImpactSound();
  void GoOff();
};

inline C_grenade* AsGrenade(C_actor* actor) {
  return actor && actor->type == kActorGrenade ? static_cast<C_grenade*>(actor) : nullptr;
}
