// An item let go from a hand that falls as a body and becomes a pick-up
// (actor type 37). Pushes and hits leave it alone; when it comes to rest it
// stops being an actor: a weapon becomes a dropped weapon of the mission,
// another item leaves a use area (radius 0.5, 0.4 above it) where it lies.
#pragma once

#include "game/objects/rigid_body.h"
#include "game/ui/inventory.h"
#include "game/world/use_area.h"

inline constexpr uint32_t kDroppedItemVolumeKind = 0x80000;
inline constexpr float kDroppedItemAreaRise = 0.4f;
inline constexpr float kDroppedItemAreaRadius = 0.5f;
inline constexpr uint32_t kDroppedItemAreaKind = 3;

class C_dropped_item : public C_rigid_body {
public:
  C_dropped_item();
  ~C_dropped_item() override;

  void UpdateLate(int32_t dt_ms) override;
  void GameInit() override;
  void GameDone() override;
  void OnModeChange() override;
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  // Weapons are the items above row 1 (row 1 is the use-code item).
  bool IsWeapon() const { return item.item > 1; }

  S_inventory_item item;
  int32_t impact_sound_kind = -1;  // the sound column of its landing; -1 none
  // The pick-up area while a non-weapon item falls.
  S_use_area pickup_area;
  uint8_t area_listed = 0;
  uint8_t holds_frame = 0;  // one frame reference while it lies as a pick-up
};

// The actor as a dropped item (type 37), or null.
inline C_dropped_item* AsDroppedItem(C_actor* actor) {
  return actor && actor->type == kActorDroppedItem ? static_cast<C_dropped_item*>(actor) : nullptr;
}
inline const C_dropped_item* AsDroppedItem(const C_actor* actor) {
  return actor && actor->type == kActorDroppedItem ? static_cast<const C_dropped_item*>(actor)
                                                   : nullptr;
}
