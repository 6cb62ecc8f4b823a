// A person that keeps the hits it is handed, and takes none of them.
#pragma once

#include <cstdint>
#include <vector>

#include "game/human/human.h"

namespace fixtures {

class HitRecorder : public C_human {
public:
  bool Hit(int32_t kind, const S_vector*, const S_vector*, const S_vector*, float amount, C_actor*,
           int32_t part, Y3D_frame*) override {
    hits.push_back({kind, amount, part});
    return true;
  }
  struct S_hit {
    int32_t kind;
    float amount;
    int32_t part;
  };
  std::vector<S_hit> hits;
};

}  // namespace fixtures
