// The eight humans an enemy keeps under observation, nearest first taken.
// The player, once it has a slot, keeps it (the locked slot); line tests walk
// the body parts of each observed human in turn (C_enemy::SightPass).
#pragma once

#include <cstdint>

class C_actor;
class C_enemy;

inline constexpr int32_t kSightSlots = 8;
inline constexpr int32_t kSightParts = 6;
inline constexpr float kSightEmptyDistance = 666.0f;
inline constexpr uint32_t kSightNoSlot = 666;

struct S_ai_sight_slot {
  uint32_t next_check = 0;
  float distance = kSightEmptyDistance;  // 666: empty
  uint32_t mask = 0;                     // visible parts, bits 0-5
  uint32_t part = kSightParts - 1;       // the part tested last
  C_actor* actor = nullptr;
};

// The bone of each body part and its weight in the visibility value.
struct S_sight_part {
  const char* bone;
  float weight;
};
inline constexpr S_sight_part kSightPartTable[kSightParts] = {
    {"Back2", 0.5f}, {"L_shin", 0.15f},  {"R_shin", 0.15f},
    {"Neck", 0.1f},  {"L_elbow", 0.05f}, {"R_elbow", 0.05f},
};

class C_ai_sight {
public:
  // Every slot empty, no locked slot, both scan times 0.
  void Reset(C_enemy* new_owner);
  // Takes or refreshes the actor's slot; false when no slot may be taken.
  bool Consider(C_actor* actor, float distance, bool is_player);
  void Remove(const C_actor* actor, bool is_player);

  S_ai_sight_slot slots[kSightSlots];
  uint32_t next_scan = 0;
  uint32_t next_body_scan = 0;
  uint32_t locked_slot = kSightNoSlot;
  C_enemy* owner = nullptr;
};
