// A flock of seagulls (actor type 23): five birds that fly inside the area
// outlined by the walk-graph loop nearest the actor, below a ceiling at the
// highest node. A shot bird falls, bursts where it lands and comes back as a
// new bird elsewhere in the area. The flock keeps no save blob.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"

class C_walk_graph;

inline constexpr int32_t kGullCount = 5;
// Two level planes (floor, ceiling) and at most this many outline planes;
// a longer loop is cut off there.
inline constexpr int32_t kGullMaxOutlinePlanes = 16;
inline constexpr int32_t kGullMaxPlanes = 2 + kGullMaxOutlinePlanes;
// Spawn points drawn before a bird waits for the next frame.
inline constexpr int32_t kGullSpawnAttempts = 100;
inline constexpr float kGullFlightHeight = 15.0f;
inline constexpr float kGullHitDistance = 1.0f;
inline constexpr uint16_t kGullNodeMask = 8;
inline constexpr const char* kGullModel = "racek.y3d";

enum : int32_t { kGullSpawn = 1, kGullFlying = 2, kGullFalling = 4 };

struct S_gull_plane {
  S_vector n{0.0f, 1.0f, 0.0f};
  float d = 0.0f;
};

struct S_gull {
  Y3D_frame* model = nullptr;
  int32_t state = kGullSpawn;
  S_vector dir{0.0f, 0.0f, 1.0f};  // the target's travel; the velocity while falling
  S_vector target{0.0f, 0.0f, 0.0f};
  float turn_time = 0.0f;  // seconds to the next turn
  S_vector next_dir{0.0f, 0.0f, 1.0f};
  S_vector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

class C_gulls : public C_actor {
public:
  C_gulls();
  ~C_gulls() override;

  void Update(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  void GameInit() override;
  void GameDone() override;
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  // The area from the loop of the graph round p: outline planes, box, level
  // planes; the number of outline planes (0: no area).
  int32_t BuildArea(const C_walk_graph& graph, const S_vector& p);
  // Whether the point lies on the inner side of every plane in use.
  bool Inside(const S_vector& p) const;
  // Draws a point of the box inside the area; false after kGullSpawnAttempts.
  bool DrawSpawnPoint(S_vector& out) const;
  void ReleaseBirds();

  S_coll_volume area_volume;
  S_matrix area_matrix = S_matrix::MakeIdentity();
  S_vector box_min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  S_vector box_max{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  S_gull_plane planes[kGullMaxPlanes];
  uint32_t plane_count = 2;
  std::vector<S_gull> birds;

private:
  void SpawnBird(S_gull& g);
  void FlyBird(S_gull& g, float s);
  void FallBird(S_gull& g, float s);
};

// The plane normal (a - b) x (c - b), not normalised.
S_vector Normal3(const S_vector& a, const S_vector& b, const S_vector& c);
