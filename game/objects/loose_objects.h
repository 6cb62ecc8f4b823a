// C_loose_objects: shatters a piece of scene geometry (a pane, a lamp, a car
// window) into triangular shards that fly off, spin, fall, bounce and come
// to rest lying flat; once every shard of a shattering rests they are merged
// into one static mesh per sector, and only the last five merged groups stay
// in the scene. Every frame the manager records is released exactly once.
// A plain member of the mission: Init at the mission's start, Tick each
// frame, Done at its end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"
#include "platform/y3d_types.h"

class Y3D_frame;
class Y3D_material;
class Y3D_visual;

// Cutting stops above this many triangles (so at most one more results).
inline constexpr int32_t kShardMaxTriangles = 200;
// A triangle whose perimeter is this or less is not cut.
inline constexpr float kShardMaxPerimeter = 0.7f;
// Slower than this at the ground, a shard stops; faster it bounces.
inline constexpr float kShardRestSpeed = 2.0f;
inline constexpr float kShardBounce = 0.4f;
// Falling faster than this, a shard freezes where it is.
inline constexpr float kShardLostFallSpeed = 50.0f;
inline constexpr int32_t kShardMaxFrameMs = 83;

struct S_shard_piece {
  Y3D_frame* frame = nullptr;  // one reference; none after the merge
  S_vector velocity{0.0f, 0.0f, 0.0f};
  float roll = 0.0f;
  float roll_speed = 0.0f;
  S_vector ground_point{0.0f, 0.0f, 0.0f};
  S_vector ground_normal{0.0f, 1.0f, 0.0f};
  uint8_t active = 0;
  uint8_t flying = 0;
  uint8_t ground_known = 0;
};

// One shattering: its shards, then (once finished) the merged frames.
struct S_shard_group {
  std::vector<Y3D_frame*> merged_frames;  // one reference each
  std::vector<S_shard_piece> pieces;

  // One mesh per sector from the shards' front faces; the shard frames go.
  // False when an engine object cannot be made (the shards stay).
  bool MergePieces();
  // Takes every frame of the group out of the scene and releases it.
  void Empty();
};

class C_loose_objects {
public:
  C_loose_objects() = default;
  // What a mission left behind goes with it (as Done).
  ~C_loose_objects() { Done(); }
  C_loose_objects(const C_loose_objects&) = delete;
  C_loose_objects& operator=(const C_loose_objects&) = delete;
  // Gravity (0, -8, 0) and a ring of that many finished groups.
  bool Init(int32_t ring_capacity);
  // Every group's frames go; kept frames are shown again and released.
  void Done();
  // Shatters a visual of type 'OBJ_' (anything else is ignored): the shards
  // start with push times -0.20 .. 0.79 each, or at rest without one; the
  // sound plays at the frame. With keep_reference the frame is held, hidden,
  // until Done shows it again.
  void Add(Y3D_frame* frame, const S_vector* push, const char* sound, int32_t keep_reference);
  void Tick(int32_t dt_ms);

  // The front faces of the visual's mesh in world space (world), cut until
  // every triangle's perimeter is at most 0.7 or there are more than 200;
  // the material takes the mesh's. Always true.
  bool SplitMesh(Y3D_visual* visual, std::vector<uint16_t>& triangles,
                 std::vector<S_y3d_vertex>& vertices, Y3D_material* material,
                 const S_matrix& world);
  // Gives one shard frame its place (the triangle's centre, turned to its
  // normal) and a two-sided mesh of the triangle.
  bool BuildPiece(int32_t index, const std::vector<uint16_t>& triangles,
                  const std::vector<S_y3d_vertex>& vertices, Y3D_material* material,
                  Y3D_frame* piece_frame);

  std::vector<Y3D_frame*> kept_frames;
  std::vector<S_shard_group> active_groups;
  std::vector<S_shard_group> finished_ring;
  int32_t ring_cursor = 0;
  int32_t ring_capacity = 0;
  S_vector gravity{0.0f, -8.0f, 0.0f};

private:
  void MovePiece(S_shard_piece& piece, float dt);
  void LayDown(S_shard_piece& piece);
  void FinishGroup(size_t index);
};
