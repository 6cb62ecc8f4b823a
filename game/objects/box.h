// C_box: a crate, barrel or similar loose object of a mission scene (actor
// type 9, "Box"). It carries its own rigid body: three full states, contact
// planes gathered from the collision world, steps cut back to the first
// contact, two-body impulses with other boxes and cars. A point at offset r
// moves at v + w x r here (the other bodies, C_rigid_body, use v - w x r).
// A box starts asleep; pushes, hits, cars and trains wake it.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"

class C_chunk_file;

inline constexpr uint32_t kBoxChunkVersion = 17;
inline constexpr uint32_t kBoxChunkSize = 24;
inline constexpr int kBoxPlanes = 30;
inline constexpr int kBoxMaxContacts = 50;
inline constexpr int kBoxMaxTouchPoints = 30;
inline constexpr int kBoxMaxDependants = 5;
inline constexpr float kBoxGravity = 9.81f;
inline constexpr float kBoxMinMass = 0.1f;
inline constexpr float kBoxMaxPush = 100.0f;
inline constexpr float kBoxDeepestPushOut = 0.4f;
// Recorder entry sizes of a box's track.
inline constexpr uint32_t kBoxEntrySizes[3] = {40, 40, 48};

// One full state of the body (200 bytes in the original).
struct S_box_state {
  S_vector position{0.0f, 0.0f, 0.0f};
  S_matrix orientation = S_matrix::MakeIdentity();
  S_vector velocity{0.0f, 0.0f, 0.0f};
  S_vector angular_momentum{0.0f, 0.0f, 0.0f};
  S_vector force{0.0f, 0.0f, 0.0f};
  S_vector torque{0.0f, 0.0f, 0.0f};
  S_matrix inv_inertia_world = S_matrix::MakeIdentity();
  S_vector angular_velocity{0.0f, 0.0f, 0.0f};
};

// The scene parameters (20 bytes in the chunk after its version word).
struct S_box_params {
  float density = 50.0f;
  float friction = 0.4f;
  float rolling_coefficient = 2.5f;
  float restitution = 0.6f;
  uint8_t cylinder = 0;
};

struct S_box_plane {
  S_vector normal{0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  C_actor* owner = nullptr;
};

struct S_box_contact {
  int32_t plane = 0;
  S_vector point{0.0f, 0.0f, 0.0f};
};

class C_box : public C_actor {
public:
  C_box();
  ~C_box() override;

  int32_t RecordSample(int32_t time_ms) override;
  void ReplayAnim(int32_t time_ms) override;
  void ReplayStep(int32_t dt_ms) override;
  void GetRecordedPos(int32_t time_ms, S_vector* out) override;
  void GetRecordedRot(int32_t time_ms, S_quat* out) override;
  bool RecRegister() override;
  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  void UpdateAlt(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  void GameInit() override;
  void GameDone() override;
  // A human pushes (a force of at most 100 at walking speed); a car, a train
  // or another box passes its impulse in vec.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  void ApplyForce(const S_vector& point, const S_vector& force);
  void ApplyImpulse(const S_vector& point, const S_vector& impulse);
  // The box's terms for a two-body impulse at a world point: offset from its
  // centre, the point's velocity (v + w x offset), its mass and the inertia
  // term Iinv (offset x normal). Changes nothing.
  void GetContactTerms(const S_vector& point, const S_vector& normal, S_vector* offset,
                       S_vector* point_velocity, float* mass, S_vector* term) const;
  // The same for the train, with the world inverse inertia whole.
  void GetPointState(const S_vector& point, S_vector* offset, S_vector* point_velocity,
                     float* mass, S_matrix* inv_inertia_world) const;
  // Separating-axis test of this box against the other body's oriented box.
  bool OverlapsBox(C_actor* other) const;
  // Drops a dependant that goes away.
  void ForgetActor(C_actor* actor);
  void ComputeMass();

  const S_box_state& Current() const { return states[cur_state]; }
  bool IsAwake() const { return awake != 0; }

  // ---- state ----
  S_vector half_extents{0.0f, 0.0f, 0.0f};
  int32_t status = 2;
  int32_t cur_state = 0;
  int32_t next_state = 1;
  S_vector vertices[8] = {};
  C_box* dependants[kBoxMaxDependants] = {};
  int32_t dependant_count = 0;
  uint8_t awake_latch = 0;
  int32_t sleep_countdown = 0;
  int32_t step_counter = 0;
  int32_t support_plane = -1;
  float inv_mass = 0.0f;
  float mass = 0.0f;
  S_vector inv_inertia{0.0f, 0.0f, 0.0f};
  S_vector inertia{0.0f, 0.0f, 0.0f};
  S_box_state states[3];
  float linear_drag = 0.32f;
  float angular_drag = 0.5f;
  S_vector force_acc{0.0f, 0.0f, 0.0f};
  S_vector torque_acc{0.0f, 0.0f, 0.0f};
  uint8_t on_support = 0;
  Y3D_frame* pusher_frame = nullptr;
  int32_t push_latch = 0;
  S_box_plane planes[kBoxPlanes];
  int32_t plane_start = 0;
  int32_t plane_count = 0;
  S_vector world_vertices[8] = {};
  S_vector next_vertices[8] = {};
  S_box_contact contacts[kBoxMaxContacts];
  int32_t contact_count = 0;
  float toi_fraction = -1.0f;
  S_vector touch_points[kBoxMaxTouchPoints] = {};
  int32_t touch_count = 0;
  uint8_t awake = 0;
  uint8_t woken = 0;
  S_matrix volume_matrix = S_matrix::MakeIdentity();
  S_matrix volume_inverse = S_matrix::MakeIdentity();
  S_coll_volume volume;
  Y3D_frame* volume_frame = nullptr;
  S_box_params params;
  float bounding_radius = 0.0f;
  S_vector wake_pos{0.0f, 0.0f, 0.0f};  // where it was last woken
  int32_t last_entry_ms = -100000;
  S_vector last_entry_pos{0.0f, 0.0f, 0.0f};
  S_matrix last_entry_rot = S_matrix::MakeIdentity();

private:
  void Wake();
  void WakeDependants();
  void ForceSleep();
  void AddForces(S_box_state& s);
  // A cylinder lying on its support rolls along the returned direction.
  bool RollsOnSupport(const S_box_state& s, S_vector* roll_dir) const;
  void IntegrateState(const S_box_state& from, S_box_state& to, float h);
  void RefreshPlanes(float h);
  int32_t AddPlane(const S_vector& normal, float distance, C_actor* owner);
  void ClassifyContacts(S_vector* push_out);
  void ResolveContacts();
  void WriteFrame(const S_box_state& s);
  void TransformVertices();
  bool SleepTest();
  float NextTestPoints(const S_vector& normal, int index, bool next, S_vector* out) const;
  int TestPointCount() const { return params.cylinder ? 2 : 8; }
  void BuildVolume();
  // Where the line from a point along a unit direction enters the box.
  S_vector EntryPoint(const S_vector& from, const S_vector& d) const;
  void ImpulseStatic(const S_vector& point, const S_vector& normal, const S_vector& vp);
  void ImpulseBody(C_actor* other, const S_vector& point, const S_vector& normal,
                   const S_vector& vp);
};

// The actor as a box (type 9), or null.
inline C_box* AsBox(C_actor* actor) {
  return actor && actor->type == kActorBox ? static_cast<C_box*>(actor) : nullptr;
}
inline const C_box* AsBox(const C_actor* actor) {
  return actor && actor->type == kActorBox ? static_cast<const C_box*>(actor) : nullptr;
}
