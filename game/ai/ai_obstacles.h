// The enemy's bump list: actors it bumped into and may pass through for a
// short time. An entry goes when it expires or its actor moved away more than
// its limit; the person's movement ignores the volumes of the entries left.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class C_human;
struct S_coll_volume;

struct S_ai_bump {
  S_vector position{0.0f, 0.0f, 0.0f};  // the actor's when added
  uint32_t expiry = 0;                  // mission ms
  float move_limit = 0.0f;              // squared distance
  C_actor* actor = nullptr;
  S_coll_volume* volume = nullptr;  // the collision volume passed through
};

class C_ai_obstacles {
public:
  // An entry of the same actor and volume only gets the new expiry.
  void Add(C_actor* actor, S_coll_volume* volume, uint32_t expiry, float move_limit);
  // One entry for each collision volume of the actor (a person's body).
  void AddAll(C_actor* actor, uint32_t expiry, float move_limit);
  // Drops expired and moved entries; on a change the owner's ignore list is
  // rebuilt from the entries left, last first.
  void Update(uint32_t now, C_human* owner);
  void Clear();
  void Reset();
  void ForgetActor(const C_actor* actor);

  std::vector<S_ai_bump> entries;
  uint8_t changed = 0;
};
