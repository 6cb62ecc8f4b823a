// The steamboat routes file "tables\parnik.def": the input is the whole file,
// read by S_steamboat_routes::Parse. A refused file leaves flat routes; one
// that is taken is bounded and comes back byte for byte through the writer.
#include <cmath>

#include "fuzz/support/fuzz_support.h"
#include "game/objects/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  S_steamboat_routes routes;
  const std::vector<uint8_t> bytes(data, data + size);
  if (!routes.Parse(bytes)) {
    if (routes.position[3][6].x != 0.0f || routes.tangent[3][6].x != 1.0f) __builtin_trap();
    return 0;
  }
  if (routes.Serialize() != bytes) __builtin_trap();
  for (int r = 0; r < kSteamboatRoutes; ++r)
    for (int s = 0; s < kSteamboatSegments; ++s)
      if (!std::isfinite(routes.length[r][s]) || routes.length[r][s] < 1.0f) __builtin_trap();
  return 0;
}
