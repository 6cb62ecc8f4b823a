// The traffic manager's parameter chunk of the scene object file: the input
// is the chunk's contents, put inside a chunk and followed by another, read by
// C_traffic_car::LoadFromChunk as the scene loader reads it; the read stays
// inside the chunk, and the next chunk is met after it. Parameters taken are
// written again and read back the same, and the schedule, pools and variants
// made from them stay in bounds.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/city/traffic_car.h"
#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_traffic_car traffic;
  fuzz::ReadActorChunk(std::span<const uint8_t>(data, size), [&](C_chunk_file& f) {
    traffic.LoadFromChunk(&f);
    return true;
  });

  const S_traffic_params& p = traffic.params;
  if (p.kinds.size() > static_cast<size_t>(kMaxTrafficKinds)) __builtin_trap();
  if (p.max_cars < 0 || p.max_cars > kMaxTrafficCars) __builtin_trap();
  ByteWriter out;
  WriteTrafficParams(out, p);
  S_traffic_params again;
  ByteReader r(out.Data().data(), out.Size());
  if (!ReadTrafficParams(r, again) || again.kinds.size() != p.kinds.size() ||
      again.max_cars != p.max_cars)
    __builtin_trap();

  const std::vector<int32_t> schedule = BuildTrafficSchedule(p.kinds, 1.0f, 1.0f);
  if (!schedule.empty() && schedule.size() != kTrafficScheduleSize) __builtin_trap();
  for (int32_t k : schedule)
    if (k < 0 || static_cast<size_t>(k) >= p.kinds.size()) __builtin_trap();
  const std::vector<int32_t> pools = TrafficPoolSizes(schedule, p.kinds.size(), p.max_cars);
  for (size_t k = 0; k < p.kinds.size(); ++k) {
    if (pools[k] < 0 || pools[k] > p.max_cars) __builtin_trap();
    for (int32_t v :
         PoolVariants(AllowedTrafficVariants(10, p.kinds[k].variant_limit, k), pools[k]))
      if (v < 0 || v >= kTrafficVariants) __builtin_trap();
  }
  return 0;
}
