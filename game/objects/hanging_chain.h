// A hanging chain that moving things push (actor type 29). Its pusher volume
// (shape 0x47) stands in the collision world; a segment or a sphere that
// crosses it adds to the chain's horizontal push.
#pragma once

#include "game/framework/actor.h"

struct S_coll_query;
struct S_coll_sphere_query;
struct S_coll_volume;

// Bound of each component of the push.
inline constexpr float kChainMaxPush = 5.0f;

class C_hanging_chain : public C_actor {
public:
  C_hanging_chain();
  ~C_hanging_chain() override;

  // Adds 100 times the x and z of the query's segment (a sphere query's
  // motion) to the push, then scales it down so that neither component
  // exceeds kChainMaxPush (x first). Never a hit.
  void Push(S_coll_volume* volume, const S_coll_query& query);
  void Push(S_coll_volume* volume, const S_coll_sphere_query& query);

  // The horizontal push (x, z) kept with the chain's volume.
  float push_x = 0.0f;
  float push_z = 0.0f;

private:
  void AddPush(float x, float z);
};
