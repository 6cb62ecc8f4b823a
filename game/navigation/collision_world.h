// The game's own collision world: the static elements of the mission's
// tree.klz and the grid of moving collision volumes, with line queries. The
// running mission holds it (C_mission::collision_world).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class Y3D_frame;
struct S_coll_grid_cell;

// A static collision element. Its first word is the flag word: the top byte is
// the material number; bit 0x20 marks an element disabled by the game; bit
// 0x20000 geometry of a city-cache object a shot can knock off. The kinds
// 0x80.. carry their linked engine frame in the second field.
struct S_coll_element {
  uint32_t flags = 0;
  Y3D_frame* frame = nullptr;

  uint32_t Material() const { return flags >> 24; }
};

inline constexpr uint32_t kCollElementDisabled = 0x20;
inline constexpr uint32_t kCollElementCityObject = 0x20000;

// Shapes of moving volumes; bit 0x40 marks every volume, so a hit record whose
// first byte has it set is a volume and not a static element.
enum : uint8_t {
  kVolumeOrientedBox = 0x40,
  kVolumeBox = 0x41,
  kVolumeCharacterSphere = 0x42,
  kVolumeCylinder = 0x43,
  kVolumeSphere = 0x44,
  kVolumeInsideBox = 0x45,
  kVolumeScaledBox = 0x46,
  kVolumeChainPusher = 0x47,
  kVolumeSpecial = 0x48,
};

// The collision volume of a moving object; it lives inside its owner and is
// filed in the moving-object grid.
struct S_coll_volume {
  uint8_t shape = kVolumeOrientedBox;
  uint32_t kind_bits = 0;
  S_coll_grid_cell* cell = nullptr;  // null while not filed
  S_vector centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float cylinder_radius = 0.0f;
  S_vector box_min{0.0f, 0.0f, 0.0f};
  S_vector box_max{0.0f, 0.0f, 0.0f};
  const S_matrix* local_to_world = nullptr;
  const S_matrix* world_to_local = nullptr;
  C_actor* owner = nullptr;
  Y3D_frame* frame = nullptr;
  uint32_t size_word = 0;
};

class C_collision_world {
public:
  C_collision_world();
  ~C_collision_world();
  C_collision_world(const C_collision_world&) = delete;
  C_collision_world& operator=(const C_collision_world&) = delete;

  // Reads the static triangles of a tree file through the archives.
  int32_t LoadTree(const char* path, int32_t flag);
  // Empties the moving-object grid and frees the static data.
  void Clear();
  void ClearGrid();
  // End-of-frame bookkeeping of the moving-object grid.
  void EndFrame();

  void InsertObject(S_coll_volume* volume);
  void RemoveObject(S_coll_volume* volume);
  void UpdateObject(S_coll_volume* volume);

  // Queries that follow skip the volume (null: nothing skipped).
  void SetIgnoredFrame(S_coll_volume* volume, void* hit_callback);
  void SetIgnoredFrames(S_coll_volume** volumes, uint32_t count, void* hit_callback);

  S_coll_element* TestLineStatic(const S_vector* from, const S_vector* segment, S_vector* out_point,
                                 S_vector* out_normal, uint32_t flags);
  S_coll_volume* TestLineObjects(const S_vector* from, const S_vector* segment, S_vector* out_point,
                                 S_vector* out_normal, uint32_t flags);
  void GatherElementsInSphere(const S_vector* centre, float radius, uint32_t material_from,
                              uint32_t material_to, std::vector<S_coll_element*>& out);
  int32_t GetFrameElements(Y3D_frame* frame, std::vector<S_coll_element*>& out);

  C_actor* querying_actor = nullptr;
};

// First element hit on the segment (a static element or a moving volume,
// told apart by bit 0x40 of the first byte), or null.
void* CollTestLine(const S_vector* from, const S_vector* segment, S_vector* out_point,
                   S_vector* out_normal, uint32_t object_mask, uint32_t element_flags);
