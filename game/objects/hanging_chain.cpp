// A hanging chain: what the collision queries leave of a push.
#include "game/objects/hanging_chain.h"

#include <cmath>

#include "game/navigation/collision_world.h"

C_hanging_chain::C_hanging_chain() { type = kActorHangingChain; }
C_hanging_chain::~C_hanging_chain() = default;

void C_hanging_chain::Push(S_coll_volume*, const S_coll_query& query) {
  AddPush(query.dir.x, query.dir.z);
}

void C_hanging_chain::Push(S_coll_volume*, const S_coll_sphere_query& query) {
  AddPush(query.motion.x, query.motion.z);
}

void C_hanging_chain::AddPush(float x, float z) {
  push_x += x * 100.0f;
  push_z += z * 100.0f;
  if (std::fabs(push_x) > kChainMaxPush) {
    const float s = kChainMaxPush / std::fabs(push_x);
    push_x *= s;
    push_z *= s;
  }
  if (std::fabs(push_z) > kChainMaxPush) {
    const float s = kChainMaxPush / std::fabs(push_z);
    push_x *= s;
    push_z *= s;
  }
}
