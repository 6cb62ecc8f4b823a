/*
 * Reads and writes the block of traffic settings and turns its car kinds into the numbers a
 * mission starts with. BuildTrafficSchedule comes first: it spreads the kinds over a fixed-length
 * list by weighted share, and TrafficPoolSizes then slides a window as long as the number of cars
 * over that list to see how many of each kind can be needed together. AllowedTrafficVariants marks
 * the colour variants a kind may use, and PoolVariants deals them out to its cars. The functions
 * share no state, so each result depends on the arguments alone.
 */
#include "game/city/traffic_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bytes.h"

bool ReadTrafficParams(ByteReader& in, S_traffic_params& params) {
  if (!in.Has(4)) return false;
  const uint32_t version = in.U32();
  if (version != kTrafficParamsVersion && version != kTrafficParamsOldVersion) return true;
  // The version word is already read, so the rest of the header is 20 bytes: five fields of 4.
  if (!in.Has(kTrafficParamsHeaderSize - 4)) return false;
  // Filled aside and moved to the caller at the very end, so a block that breaks off among its
  // kinds cannot leave half-read values behind.
  S_traffic_params p;
  p.recycle_distance = in.F32();
  p.spawn_distance_low = in.F32();
  p.spawn_distance_high = in.F32();
  p.max_cars = std::clamp(in.S32(), 0, kMaxTrafficCars);
  const int32_t count = in.S32();
  // The count must fit in what the block holds before anything is made.
  if (count < 0 || count > kMaxTrafficKinds ||
      static_cast<size_t>(count) > in.Remaining() / kTrafficKindSize)
    return false;
  p.kinds.resize(static_cast<size_t>(count));
  for (S_traffic_car_kind& k : p.kinds) {
    const std::span<const uint8_t> name = in.Bytes(kTrafficKindNameSize);
    std::memcpy(k.name, name.data(), name.size());
    // The array has one byte more than the stored name, so a name that fills all 20 bytes is still
    // terminated.
    k.name[kTrafficKindNameSize] = 0;
    k.weight = in.F32();
    k.variant_limit = in.S32();
    k.police = in.U8();
    k.no_roadside_stop = in.U8();
    // Read in both versions to keep the reader in step; a version 4 value is then dropped.
    const uint8_t gang = in.U8();
    k.gang = version == kTrafficParamsVersion ? gang : 0;
    k.reserved = in.U8();
  }
  if (!in.Ok()) return false;
  params = std::move(p);
  return true;
}

void WriteTrafficParams(ByteWriter& out, const S_traffic_params& params) {
  out.U32(kTrafficParamsVersion);
  out.F32(params.recycle_distance);
  out.F32(params.spawn_distance_low);
  out.F32(params.spawn_distance_high);
  out.S32(params.max_cars);
  out.S32(static_cast<int32_t>(params.kinds.size()));
  for (const S_traffic_car_kind& k : params.kinds) {
    out.FixedString(std::string_view(k.name, strnlen(k.name, kTrafficKindNameSize - 1)),
                    kTrafficKindNameSize);
    out.F32(k.weight);
    out.S32(k.variant_limit);
    out.U8(k.police);
    out.U8(k.no_roadside_stop);
    out.U8(k.gang);
    out.U8(k.reserved);
  }
}

float TrafficKindFactor(const S_traffic_car_kind& kind, float police_factor, float gang_factor) {
  if (kind.police) return police_factor;
  if (kind.gang) return gang_factor;
  return 1.0f;
}

namespace {

// A kind's weighted share before dividing by the sum; 0 for a kind that
// takes no part (a weight or factor that is no finite number above 0).
float WeightedShare(const S_traffic_car_kind& kind, float police_factor, float gang_factor) {
  const float w = kind.weight * TrafficKindFactor(kind, police_factor, gang_factor);
  return std::isfinite(w) && w > 0.0f ? w : 0.0f;
}

}  // namespace

// Each kind saves up its share in acc and gets an entry when it reaches 1. Weights 3 and 1 give
// shares 0.75 and 0.25: kind 0 stands at 0.75, 1.5, 1.25 and 1.0 on its four turns and enters on
// the last three, kind 1 reaches 1.0 on its fourth, so the schedule runs 0, 0, 0, 1 and repeats.
std::vector<int32_t> BuildTrafficSchedule(std::span<const S_traffic_car_kind> kinds,
                                          float police_factor, float gang_factor) {
  std::vector<int32_t> schedule;
  float sum = 0.0f;
  for (const S_traffic_car_kind& k : kinds) sum += WeightedShare(k, police_factor, gang_factor);
  // Written as a negation so that a sum that is not a number fails too. An empty list of kinds has
  // sum 0 and also ends here, before anything is taken modulo its size.
  if (!(sum > 0.0f) || !std::isfinite(sum)) return schedule;
  std::vector<float> acc(kinds.size(), 0.0f);
  // Every pass over the kinds adds 1 in all, so 100 entries take about 100
  // passes; rounding may cost a few more, never this many.
  const size_t max_steps = kinds.size() * (kTrafficScheduleSize + 10) * 2;
  for (size_t step = 0, j = 0; step < max_steps && schedule.size() < kTrafficScheduleSize;
       ++step, j = (j + 1) % kinds.size()) {
    acc[j] += WeightedShare(kinds[j], police_factor, gang_factor) / sum;
    if (acc[j] >= 1.0f) {
      // Taking off 1 instead of clearing keeps the surplus, without which the kinds would drift
      // from their shares.
      acc[j] -= 1.0f;
      schedule.push_back(static_cast<int32_t>(j));
    }
  }
  // Rounding that left the schedule short repeats it from its start.
  for (size_t i = 0; !schedule.empty() && schedule.size() < kTrafficScheduleSize; ++i)
    schedule.push_back(schedule[i]);
  return schedule;
}

// With the schedule 0, 0, 0, 1 and 2 cars the windows hold 0 0, 0 0, 0 1 and 1 0, so the sizes are
// 2 and 1. The sum may exceed the number of cars, because each kind is sized for its own worst
// window.
std::vector<int32_t> TrafficPoolSizes(std::span<const int32_t> schedule, size_t kind_count,
                                      int32_t cars) {
  std::vector<int32_t> sizes(kind_count, 0);
  if (schedule.empty() || cars <= 0) return sizes;
  std::vector<int32_t> count(kind_count);
  for (size_t h = 0; h < schedule.size(); ++h) {
    std::fill(count.begin(), count.end(), 0);
    for (int32_t e = 0; e < cars; ++e) {
      const int32_t kind = schedule[(h + static_cast<size_t>(e)) % schedule.size()];
      if (kind >= 0 && static_cast<size_t>(kind) < kind_count) ++count[static_cast<size_t>(kind)];
    }
    for (size_t k = 0; k < kind_count; ++k) sizes[k] = std::max(sizes[k], count[k]);
  }
  return sizes;
}

int32_t EffectiveTrafficCars(int32_t max_cars, float density) {
  const float product = static_cast<float>(max_cars) * density;
  // The product is capped while still a float, since casting one too large for an int32_t is
  // undefined. 30 cars at density 0.5 give 15; 3 at 0.2 give 0.6, cut to 0 and raised to 1 below.
  int32_t cars = std::isfinite(product) && product > 0.0f
                     ? static_cast<int32_t>(std::min(product, float(kMaxTrafficCars)))
                     : 0;
  if (cars == 0 && density > 0.05f && max_cars > 0) cars = 1;
  return cars;
}

// With 6 variants and a limit of 2, an even kind index gets 4 and 5, an odd one 0 and 1. A limit
// of 6 or more gives all six to both.
std::array<bool, kTrafficVariants> AllowedTrafficVariants(int32_t variant_count, int32_t limit,
                                                          size_t kind_index) {
  const int32_t n = std::clamp(variant_count, 1, kTrafficVariants);
  const int32_t l = std::max(limit, 1);
  std::array<bool, kTrafficVariants> allowed{};
  for (int32_t v = 0; v < n; ++v)
    allowed[static_cast<size_t>(v)] = l >= n || (kind_index % 2 == 0 ? v >= n - l : v < l);
  return allowed;
}

std::vector<int32_t> PoolVariants(const std::array<bool, kTrafficVariants>& allowed,
                                  int32_t count) {
  std::vector<int32_t> out;
  // With nothing allowed the search in the loop below would not end. With 4 and 5 allowed, three
  // cars get 4, 5 and 4.
  if (std::find(allowed.begin(), allowed.end(), true) == allowed.end()) return out;
  int32_t v = 0;
  for (int32_t i = 0; i < count; ++i) {
    while (!allowed[static_cast<size_t>(v)]) v = (v + 1) % kTrafficVariants;
    out.push_back(v);
    v = (v + 1) % kTrafficVariants;
  }
  return out;
}
