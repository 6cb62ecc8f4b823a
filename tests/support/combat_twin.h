// The combat world of a test: flat walls stand for static collision elements
// and spheres for the moving volumes of actors. A line query meets the nearest
// wall or sphere on its segment (a segment that starts inside a sphere meets
// it at its start) and skips the volumes it is told to ignore. Effects get
// ids counted from 100 and are noted; sounds are made as the test says.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "game/navigation/collision_world.h"
#include "game/world/combat_world.h"

class Y3D_driver;
class Y3D_visual;

namespace fixtures {

class CombatTwin : public C_combat_world {
public:
  struct S_wall {
    S_coll_element* element;
    S_vector point;   // on the wall; also its place for sphere gathering
    S_vector normal;  // unit, facing the side it is met from
  };
  struct S_ball {
    S_coll_volume* volume;
    S_vector centre;
    float radius;
  };
  struct S_emitted {
    uint32_t type;
    S_vector position;
    S_vector direction;
    Y3D_frame* parent;
    int32_t id;
  };

  void AddWall(S_coll_element* element, const S_vector& point, const S_vector& normal);
  void AddBall(S_coll_volume* volume, const S_vector& centre, float radius);
  // The emitted effects of one type.
  int Emitted(uint32_t type) const;

  S_coll_element* TestLineStatic(const S_vector* from, const S_vector* segment, S_vector* out_point,
                                 S_vector* out_normal, uint32_t flags) override;
  S_coll_volume* TestLineObjects(const S_vector* from, const S_vector* segment, S_vector* out_point,
                                 S_vector* out_normal, uint32_t flags) override;
  void SetIgnoredFrames(S_coll_volume** volumes, uint32_t count) override;
  void SetIgnoredFrame(S_coll_volume* volume) override;
  void GatherElementsInSphere(const S_vector* centre, float radius, uint32_t material_from,
                              uint32_t material_to, std::vector<S_coll_element*>& out) override;
  void* CollTestLine(const S_vector* from, const S_vector* segment, S_vector* out_point,
                     S_vector* out_normal, uint32_t object_mask, uint32_t element_flags) override;
  void InsertObject(S_coll_volume* volume) override;
  void RemoveObject(S_coll_volume* volume) override;
  int32_t Emit(uint32_t type, const S_vector* position, const S_vector* direction, int32_t variant,
               Y3D_frame* parent) override;
  void Stop(int32_t id) override;
  bool ConstructSound(Y3D_frame* sound, int32_t id) override;
  int32_t LimbHitTest(const C_human* target, const S_vector* from, const S_vector* segment,
                      float squared_length) override;

  std::vector<S_wall> walls;
  std::vector<S_ball> balls;
  // A careless collision world forgets what it is told to skip.
  bool honour_ignored = true;
  std::vector<S_coll_volume*> ignored;
  int object_queries = 0;
  std::vector<S_coll_volume*> inserted;  // filed now
  std::vector<S_coll_volume*> removed;   // in order
  std::vector<S_emitted> emitted;
  std::vector<int32_t> stopped;
  std::vector<int32_t> sounds;       // ids asked for, in order
  std::set<int32_t> missing_sounds;  // ids the table lacks
  int32_t limb = 1;                  // every person is hit in this limb

private:
  int32_t next_id_ = 100;
};

// A visible box visual [lo, hi] in its own space, linked below the parent
// (the link holds it); without a parent the caller holds its one reference.
Y3D_visual* AddBoxVisual(Y3D_driver* driver, Y3D_frame* parent, const char* name,
                         const S_vector& lo, const S_vector& hi);

}  // namespace fixtures
