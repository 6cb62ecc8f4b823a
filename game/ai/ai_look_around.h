// Where an enemy that lost sight of something looks next: eight horizontal
// octants (octant i at i x 45 degrees from +z toward +x), each with a base
// weight and a growing interest; the open directions around the centre come
// from the direction probes. The look-around action's block starts with it.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

// Octant of "none".
inline constexpr int32_t kLookOctantNone = 666;

struct S_ai_look_around {
  // Probes the open octants round the centre; every weight 0.
  void Init(const S_vector& centre);
  // base[octant of direction] = value, or += value with add.
  void SetWeight(const S_vector& direction, float value, bool add);
  // Once a second while the looker stands within sqrt(0.5) m of the centre:
  // the octants other than the one looked along grow more interesting (its
  // neighbours a little less).
  void Update(const S_vector& position, const S_vector& look_direction);
  // The most interesting octant and its direction; octant 0 when none lies
  // above -1.
  int32_t ChooseDirection(S_vector* out) const;

  S_vector centre{0.0f, 0.0f, 0.0f};
  float interest[8] = {};
  float base[8] = {};
  uint32_t next_update = 0;  // mission ms
  uint32_t open_mask = 0;
  float free_distance = 0.0f;
  int32_t current = kLookOctantNone;
};
