// The sight list: which eight humans an enemy observes.
#include "game/ai/ai_sight.h"

void C_ai_sight::Reset(C_enemy* new_owner) {
  owner = new_owner;
  for (S_ai_sight_slot& s : slots) s = S_ai_sight_slot{};
  locked_slot = kSightNoSlot;
  next_scan = next_body_scan = 0;
}

bool C_ai_sight::Consider(C_actor* actor, float distance, bool is_player) {
  for (S_ai_sight_slot& s : slots) {
    if (s.actor == actor && actor) {
      s.distance = distance;
      return true;
    }
  }
  // The nearest slot farther away than the actor (for the player any slot);
  // the player's locked slot is taken by no one else.
  int32_t best = -1;
  float best_distance = kSightEmptyDistance + 1.0f;
  for (int32_t i = 0; i < kSightSlots; ++i) {
    if (!is_player && static_cast<uint32_t>(i) == locked_slot) continue;
    if (!is_player && !(slots[i].distance > distance)) continue;
    if (slots[i].distance < best_distance) {
      best_distance = slots[i].distance;
      best = i;
    }
  }
  if (best < 0) return false;
  S_ai_sight_slot& s = slots[best];
  s.actor = actor;
  s.distance = distance;
  s.next_check = 0;
  s.mask = 0;
  if (is_player) locked_slot = static_cast<uint32_t>(best);
  return true;
}

void C_ai_sight::Remove(const C_actor* actor, bool is_player) {
  for (S_ai_sight_slot& s : slots) {
    if (s.actor != actor || !actor) continue;
    s.actor = nullptr;
    s.distance = kSightEmptyDistance;
    s.part = kSightParts - 1;
    s.mask = 0;
  }
  if (is_player) locked_slot = kSightNoSlot;
}
