// The traffic manager's scene parameters ("traffic_params", the parameter
// chunk 0xAE24 of the type-12 object in scene2.bin; docs/traffic-params.md)
// and what the manager makes of them at mission start: the 100-entry spawn
// schedule, the pool size of each car kind and each kind's colour variants.
// Distances in metres; a kind's weight is its relative share of the traffic.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class ByteReader;
class ByteWriter;

inline constexpr uint32_t kTrafficParamsVersion = 5;
inline constexpr uint32_t kTrafficParamsOldVersion = 4;
inline constexpr uint32_t kTrafficParamsHeaderSize = 24;
inline constexpr uint32_t kTrafficKindSize = 32;
inline constexpr uint32_t kTrafficKindNameSize = 20;
// Bounds of what a block may ask for: more kinds or cars than any city needs
// are refused (kinds) or held down (cars).
inline constexpr int32_t kMaxTrafficKinds = 64;
inline constexpr int32_t kMaxTrafficCars = 500;
inline constexpr int32_t kTrafficScheduleSize = 100;
// Variants of a car are numbered 0..9.
inline constexpr int32_t kTrafficVariants = 10;

// One car kind (32 bytes in the block).
struct S_traffic_car_kind {
  char name[kTrafficKindNameSize + 1] = {};  // 0: car-table name, always terminated here
  float weight = 0.0f;                       // 20: share in the spawn schedule
  int32_t variant_limit = 1;                 // 24: colour variants the pool uses
  uint8_t police = 0;                        // 28
  uint8_t no_roadside_stop = 0;              // 29
  uint8_t gang = 0;                          // 30: version 5 only
  uint8_t reserved = 0;                      // 31: kept as read
};

struct S_traffic_params {
  float recycle_distance = 180.0f;
  float spawn_distance_low = 150.0f;
  float spawn_distance_high = 170.0f;
  int32_t max_cars = 0;
  std::vector<S_traffic_car_kind> kinds;
};

// Reads a block. Versions 4 and 5 fill the parameters (a version 4 block
// leaves every kind's gang byte 0); another version reads nothing more and
// answers true with the parameters unchanged. A block too short for its
// header or its kinds, or with more kinds than kMaxTrafficKinds, answers
// false with the parameters unchanged. Max cars is held to 0..kMaxTrafficCars.
bool ReadTrafficParams(ByteReader& in, S_traffic_params& params);
// Writes a version 5 block. A name longer than 19 characters is cut to 19
// (it then names no car of the car table).
void WriteTrafficParams(ByteWriter& out, const S_traffic_params& params);

// The share factor of a kind: the police factor for a police kind, else the
// gang factor for a gang kind, else 1.
float TrafficKindFactor(const S_traffic_car_kind& kind, float police_factor, float gang_factor);

// The spawn schedule: kind indices in the order their weighted shares fill up.
// Kinds with a weight (times factor) that is not a finite number above 0 take
// no part. Empty when no kind takes part.
std::vector<int32_t> BuildTrafficSchedule(std::span<const S_traffic_car_kind> kinds,
                                          float police_factor, float gang_factor);
// Each kind's pool: the most entries of that kind in any window of `cars`
// schedule entries (wrapping round the schedule).
std::vector<int32_t> TrafficPoolSizes(std::span<const int32_t> schedule, size_t kind_count,
                                      int32_t cars);
// The cars on the road at once: max cars x density, truncated; 1 when that is
// 0 but the density is above 0.05.
int32_t EffectiveTrafficCars(int32_t max_cars, float density);
// Which of the variants 0..9 a kind's pool may use: of the car's n variants,
// the highest `limit` for an even kind index, the lowest for an odd one (a
// limit below 1 counts as 1).
std::array<bool, kTrafficVariants> AllowedTrafficVariants(int32_t variant_count, int32_t limit,
                                                          size_t kind_index);
// The variant of each of `count` pooled cars: consecutive allowed variants,
// from 0 round to 9.
std::vector<int32_t> PoolVariants(const std::array<bool, kTrafficVariants>& allowed, int32_t count);
