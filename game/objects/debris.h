// C_debris: short-lived bits thrown out when something breaks, is hit or
// explodes. Shards are tiny two-sided triangles that fly off spinning and
// fall out of sight (gone once they fall faster than 20 m/s); sparks are
// pale streaks drawn as world lines whose tail follows the head 0.05 s
// later. Neither collides with anything, nothing is saved. A plain member of
// the mission: Init at its start, Tick each frame, Done at its end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class Y3D_frame;

inline constexpr float kDebrisLostFallSpeed = 20.0f;
inline constexpr float kSparkTailDelay = 0.05f;
inline constexpr uint32_t kSparkHeadColour = 0xBFFFFFAEu;
inline constexpr uint32_t kSparkTailColour = 0x9FFFFFAEu;
inline constexpr int32_t kDebrisMaxFrameMs = 83;

// A burst of sparks: count streaks from the origin (heads scattered within
// origin_spread) along the direction (scattered within direction_spread), at
// a speed and for a lifetime (seconds) between the two values, all carried
// along by the base velocity when one is given.
struct S_debris_sparks {
  int32_t count = 0;
  S_vector origin{0.0f, 0.0f, 0.0f};
  const S_vector* base_velocity = nullptr;
  S_vector direction{0.0f, 1.0f, 0.0f};
  float direction_spread = 0.0f;
  float origin_spread = 0.0f;
  float speed[2] = {};
  float life[2] = {};
};

struct S_debris_shard {
  Y3D_frame* frame = nullptr;  // one reference
  S_vector velocity{0.0f, 0.0f, 0.0f};
  float roll = 0.0f;  // kept in 0..2 pi
  float roll_speed = 0.0f;
  uint8_t alive = 1;
};

struct S_spark {
  S_vector head_velocity{0.0f, 0.0f, 0.0f};
  S_vector tail_velocity{0.0f, 0.0f, 0.0f};
  S_vector drift{0.0f, 0.0f, 0.0f};
  S_vector head{0.0f, 0.0f, 0.0f};
  S_vector tail{0.0f, 0.0f, 0.0f};
  float age = 0.0f;
  float lifetime = 0.0f;
};

class C_debris {
public:
  C_debris() = default;
  ~C_debris() { Done(); }
  C_debris(const C_debris&) = delete;
  C_debris& operator=(const C_debris&) = delete;

  // Every shard leaves the scene; both lists emptied.
  void Done();
  // Fall acceleration (0, -g, 0); lists emptied.
  void Init(float g);
  void Tick(int32_t dt_ms);
  // count shards of about size (0.7 to 1 of it) at the point, facing the
  // camera, thrown upwards within spread at 0.7 to 1 of speed; colour or
  // null for dark grey. Stops at the first shard the engine cannot make.
  void Spawn(const S_vector* position, int32_t count, float size, float spread, float speed,
             const S_vector* colour);
  void SpawnSparks(const S_debris_sparks& sparks);
  // Gives a shard frame its two-sided triangle of the size and colour.
  bool BuildShard(Y3D_frame* frame, float size, const S_vector* colour);

  std::vector<S_debris_shard> shards;
  std::vector<S_spark> sparks;
  S_vector gravity{0.0f, -10.0f, 0.0f};
  // How many shards and sparks were asked for since Init (a count for the
  // callers' tests and the log).
  int32_t shards_asked = 0;
  int32_t sparks_asked = 0;
};
