/*
 * Turns the binary parameter block of a pedestrian population into a struct and back, and works
 * out how many figures may walk at once. Reader and writer must keep one field order: version,
 * flag, five distances, maximum, model count, then the run of names followed by the run of counts.
 * The two limit functions share one rounding helper and clamp its result to what exists.
 */
#include "game/city/pedestrian_params.h"

#include <algorithm>
#include <cmath>

#include "platform/bytes.h"

namespace {

// n x 17 name bytes and n x 4 count bytes.
constexpr size_t kPedestrianModelBytes = kPedestrianModelNameSize + 4;

// Clamps before the cast, since converting a float outside the int32 range is undefined. NaN fails
// the comparison and gives 0, plus infinity gives 4000; 2.5 gives 3.
int32_t RoundPersonsHalfUp(float v) {
  if (!std::isfinite(v)) return v > 0.0f ? kMaxPedestrianRecords : 0;
  const float r = std::floor(v + 0.5f);
  return static_cast<int32_t>(std::clamp(r, -1.0f, float(kMaxPedestrianRecords)));
}

}  // namespace

int32_t S_pedestrian_params::Total() const {
  int32_t total = 0;
  for (const S_pedestrian_model& m : models) total += std::max(m.count, 0);
  return total;
}

bool ReadPedestrianParams(ByteReader& in, S_pedestrian_params& params) {
  if (!in.Has(4)) return true;
  const uint32_t version = in.U32();
  if (version != kPedestrianParamsVersion && version != kPedestrianParamsOldVersion) return true;
  params.models.clear();
  if (in.Has(1)) params.is_default = in.U8();
  for (float* f : {&params.zone_radius, &params.despawn_distance, &params.near_distance,
                   &params.far_distance, &params.spare_distance})
    if (in.Has(4)) *f = in.F32();
  if (version == kPedestrianParamsVersion && in.Has(4)) params.max_persons = in.S32();
  if (!in.Has(4)) return true;
  const int32_t n = in.S32();
  // The count must fit in what the block holds before anything is made.
  if (n < 0 || n > kMaxPedestrianModels || static_cast<size_t>(n) > in.Remaining() / kPedestrianModelBytes)
    return false;
  // Filled apart from params, so a refused count leaves the list cleared above empty, not half
  // read.
  std::vector<S_pedestrian_model> models(static_cast<size_t>(n));
  for (S_pedestrian_model& m : models) m.name = in.FixedString(kPedestrianModelNameSize);
  int32_t total = 0;
  for (S_pedestrian_model& m : models) {
    m.count = in.S32();
    // Compares with the room left instead of adding first, so the sum cannot overflow: after 3990
    // records a count of 11 is refused.
    if (m.count < 0 || m.count > kMaxPedestrianRecords - total) return false;
    total += m.count;
  }
  if (!in.Ok()) return false;
  params.models = std::move(models);
  if (version == kPedestrianParamsOldVersion) params.max_persons = total;
  return true;
}

void WritePedestrianParams(ByteWriter& out, const S_pedestrian_params& params) {
  out.U32(kPedestrianParamsVersion);
  out.U8(params.is_default);
  out.F32(params.zone_radius);
  out.F32(params.despawn_distance);
  out.F32(params.near_distance);
  out.F32(params.far_distance);
  out.F32(params.spare_distance);
  out.S32(params.max_persons);
  out.S32(static_cast<int32_t>(params.models.size()));
  for (const S_pedestrian_model& m : params.models)
    out.FixedString(std::string_view(m.name).substr(0, kPedestrianModelNameSize - 1),
                    kPedestrianModelNameSize);
  for (const S_pedestrian_model& m : params.models) out.S32(m.count);
}

int32_t EffectivePedestrianMax(int32_t max_persons, float density, int32_t total) {
  int32_t n = RoundPersonsHalfUp(static_cast<float>(max_persons) * density);
  // With a maximum of 5, density 0.06 gives 0.3, rounded to 0 and raised to 1. The clamp comes
  // last, so a population without records still gets 0.
  if (n <= 0 && density > 0.05f) n = 1;
  return std::clamp(n, 0, std::max(total, 0));
}

int32_t PermittedPolicePersons(int32_t c, float factor) {
  return std::clamp(RoundPersonsHalfUp(static_cast<float>(c) * factor), 0, std::max(c, 0));
}
