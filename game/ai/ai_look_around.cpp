// The look-around record's weights and choice.
#include "game/ai/ai_look_around.h"

#include "game/ai/action_queue.h"
#include "game/navigation/direction_probes.h"

namespace {

constexpr float kLookProbeLength = 10.0f;
constexpr float kLookCentreReach2 = 0.5f;
constexpr uint32_t kLookUpdateMs = 1000;
constexpr float kLookBaseFloor = 0.1f;
constexpr float kLookNeighbourDrop = 0.05f;
constexpr float kLookGrowth = 0.1f;
constexpr float kLookInterestFloor = -1.0f;

}  // namespace

void S_ai_look_around::Init(const S_vector& c) {
  centre = c;
  open_mask = ProbeDirections(centre, kLookProbeLength, &free_distance);
  // Due at once, so the first Update near the centre already counts.
  next_update = AiClock();
  current = kLookOctantNone;
  for (int i = 0; i < 8; ++i) interest[i] = base[i] = 0.0f;
}

void S_ai_look_around::SetWeight(const S_vector& direction, float value, bool add) {
  const int32_t o = GetDirectionOctant(direction);
  base[o] = add ? base[o] + value : value;
}

void S_ai_look_around::Update(const S_vector& position, const S_vector& look_direction) {
  const float dx = position.x - centre.x;
  const float dz = position.z - centre.z;
  const uint32_t now = AiClock();
  // Only horizontal distance counts; a difference in height does not stop the update.
  if (dx * dx + dz * dz > kLookCentreReach2 || now < next_update) return;
  const int32_t a = GetDirectionOctant(look_direction);
  for (int32_t i = 0; i < 8; ++i) {
    // The octant looked along keeps its interest. A blocked octant takes part only with a base
    // weight of at least 0.1.
    if (i == a || !((open_mask >> i) & 1u || base[i] >= kLookBaseFloor)) continue;
    // Both tests may hold for the octant's two neighbours of a.
    if (a == (i + 1) % 8) interest[i] -= kLookNeighbourDrop;
    // With a = 0, octant 7 meets the test above and octant 1 this one. At base 0 a neighbour gains
    // 0.05 a step, the others 0.1. A base below -0.1 makes interest fall instead.
    if (a == (i + 7) % 8) interest[i] -= kLookNeighbourDrop;
    interest[i] += base[i] + kLookGrowth;
  }
  current = a;
  next_update = now + kLookUpdateMs;
}

// Equal interests go to the lowest octant, as only a greater value replaces the best.
int32_t S_ai_look_around::ChooseDirection(S_vector* out) const {
  int32_t best = -1;
  for (int32_t i = 0; i < 8; ++i)
    if (interest[i] > kLookInterestFloor && (best < 0 || interest[i] > interest[best])) best = i;
  // Nothing of interest: straight along octant 0, which every caller can use.
  if (best < 0) best = 0;
  if (out) *out = g_octant_dirs[best];
  return best;
}
