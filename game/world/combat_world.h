// What the mission's shots, explosions, fires and marks ask of the world
// around them: the collision world's line and sphere queries, particle
// effects, the sound table and the limb test of a person's body.
//
// The mission calls the live services through C_live_combat_world (its member
// `live_combat`); a test puts a twin with scripted hits into the mission's
// `combat` pointer. The ignore list set by SetIgnoredFrames holds until
// SetIgnoredFrame (none) resets it, and a query must skip what it lists: the
// shots' retry loop relies on that to make progress.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_human;
class C_mission;
class Y3D_frame;
struct S_coll_element;
struct S_coll_volume;

class C_combat_world {
public:
  virtual ~C_combat_world() = default;

  // ---- collision world ----
  // The static element hit first on the segment, or none.
  virtual S_coll_element* TestLineStatic(const S_vector* from, const S_vector* segment,
                                         S_vector* out_point, S_vector* out_normal,
                                         uint32_t flags) = 0;
  // The moving volume hit first on the segment, or none.
  virtual S_coll_volume* TestLineObjects(const S_vector* from, const S_vector* segment,
                                         S_vector* out_point, S_vector* out_normal,
                                         uint32_t flags) = 0;
  // The queries that follow skip the listed volumes.
  virtual void SetIgnoredFrames(S_coll_volume** volumes, uint32_t count) = 0;
  // None: nothing is skipped any more.
  virtual void SetIgnoredFrame(S_coll_volume* volume) = 0;
  // Appends the static elements of the material range within the sphere.
  virtual void GatherElementsInSphere(const S_vector* centre, float radius, uint32_t material_from,
                                      uint32_t material_to, std::vector<S_coll_element*>& out) = 0;
  // The first element or volume on the segment (a volume has bit 0x40 in its
  // first byte), or none.
  virtual void* CollTestLine(const S_vector* from, const S_vector* segment, S_vector* out_point,
                             S_vector* out_normal, uint32_t object_mask,
                             uint32_t element_flags) = 0;
  // As CollTestLine; the hanging chains on the segment are pushed too.
  virtual void* CollTestLineAndPush(const S_vector* from, const S_vector* segment,
                                    S_vector* out_point, S_vector* out_normal, uint32_t object_mask,
                                    uint32_t element_flags) {
    return CollTestLine(from, segment, out_point, out_normal, object_mask, element_flags);
  }
  virtual void InsertObject(S_coll_volume* volume) = 0;
  virtual void RemoveObject(S_coll_volume* volume) = 0;

  // ---- particle effects ----
  // The effect's id, or -1.
  virtual int32_t Emit(uint32_t type, const S_vector* position, const S_vector* direction,
                       int32_t variant, Y3D_frame* parent) = 0;
  virtual void Stop(int32_t id) = 0;

  // ---- sound table ----
  // Configures a sound frame from the table entry of the id; false when it cannot.
  virtual bool ConstructSound(Y3D_frame* sound, int32_t id) = 0;

  // ---- the body of a person ----
  // The limb of the target that the segment meets, 0 for none.
  virtual int32_t LimbHitTest(const C_human* target, const S_vector* from, const S_vector* segment,
                              float squared_length) = 0;
};

// The game's own services: the mission's collision world, the game's effects
// and the global sound table.
class C_live_combat_world final : public C_combat_world {
public:
  explicit C_live_combat_world(C_mission* mission) : mission_(mission) {}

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
  void* CollTestLineAndPush(const S_vector* from, const S_vector* segment, S_vector* out_point,
                            S_vector* out_normal, uint32_t object_mask,
                            uint32_t element_flags) override;
  void InsertObject(S_coll_volume* volume) override;
  void RemoveObject(S_coll_volume* volume) override;
  int32_t Emit(uint32_t type, const S_vector* position, const S_vector* direction, int32_t variant,
               Y3D_frame* parent) override;
  void Stop(int32_t id) override;
  bool ConstructSound(Y3D_frame* sound, int32_t id) override;
  int32_t LimbHitTest(const C_human* target, const S_vector* from, const S_vector* segment,
                      float squared_length) override;

private:
  C_mission* mission_;
};
