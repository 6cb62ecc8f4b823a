// The road-block barrier (actor type 31).
#pragma once

#include "game/framework/actor.h"
#include "platform/math3d.h"

class C_barrier : public C_actor {
public:
  C_barrier();
  ~C_barrier() override;

  // Whether a motion from `from` to `to` crosses the barrier's line, seen
  // from above (x and z only): a wheel driving over it.
  bool TestLine(const S_vector& from, const S_vector& to) const;

  // The world x and z of the barrier's two ends A and B: A.x, A.z, B.x, B.z.
  float segment[4] = {};
};
