// An item let go from a hand that falls as a body and becomes a pick-up
// (actor type 37).
#pragma once

#include "game/objects/rigid_body.h"
#include "game/ui/inventory.h"

class C_dropped_item : public C_rigid_body {
public:
  C_dropped_item();
  ~C_dropped_item() override;

  S_inventory_item item;
  int32_t impact_sound_kind = -1;  // the sound of its landing; -1 none
};

// The actor as a dropped item (type 37), or null.
inline C_dropped_item* AsDroppedItem(C_actor* actor) {
  return actor && actor->type == kActorDroppedItem ? static_cast<C_dropped_item*>(actor) : nullptr;
}
inline const C_dropped_item* AsDroppedItem(const C_actor* actor) {
  return actor && actor->type == kActorDroppedItem ? static_cast<const C_dropped_item*>(actor)
                                                   : nullptr;
}
