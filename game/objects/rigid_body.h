// C_rigid_body: the shared base of the small physical objects (glass, car
// parts, physical objects, dropped items, mass objects). One free body under
// gravity against the collision world: a box model (fourteen test points on
// the model's box) or a wheel model (a rolling disc). Metres, seconds inside
// the simulation, milliseconds at the tick. The velocity of a body point at
// offset r is v - w x r (the box actor, C_box, uses v + w x r).
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"

// Box-model set-up of a body.
struct S_rb_box_params {
  float mass = 0.0f;
  S_vector velocity{0.0f, 0.0f, 0.0f};
  float friction = 0.0f;
};

// Wheel-model set-up of a body (a torn-off wheel).
struct S_rb_wheel_params {
  float radius = 0.0f;
  float width = 0.0f;
  float mass = 0.0f;
  S_vector velocity{0.0f, 0.0f, 0.0f};
  float friction = 0.0f;
  float rolling_coefficient = 0.0f;
};

// An actor the body rests on, where it stood when recorded (20 bytes).
struct S_rb_support {
  S_vector position{0.0f, 0.0f, 0.0f};
  C_actor* actor = nullptr;
  int32_t timer_ms = 0;
};

inline constexpr int32_t kRbWheelModel = 1;
inline constexpr int32_t kRbBoxModel = 2;
inline constexpr int kRbTestPoints = 14;
inline constexpr uint16_t kRbSaveVersion = 4;
inline constexpr int32_t kRbSaveSize = 211;
// Longest frame the body simulates, and the longest sub-step.
inline constexpr int32_t kRbMaxFrameMs = 83;
inline constexpr float kRbMaxStep = 0.028f;
inline constexpr float kRbGravity = 10.0f;
inline constexpr float kRbRestThreshold = 0.6f;
inline constexpr uint32_t kRbStillMs = 4000;
// Hits on this material are not surfaces for a body.
inline constexpr uint32_t kRbIgnoredMaterial = 31;
inline constexpr uint32_t kRbVolumeKind = 0x800;
// Masses from data are never below this (a zero would divide by zero).
inline constexpr float kRbMinMass = 0.01f;
// Impact sounds: at most one new start per this many ms while one plays.
inline constexpr uint32_t kRbSoundRestartMs = 150;

class C_rigid_body : public C_actor {
public:
  C_rigid_body();
  ~C_rigid_body() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  void UpdateAlt(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  void OnModeChange() override;
  // Another actor (a vehicle, a human) pushes the body: 1.1 x the impulse at
  // the point, and the body's own contact sound when stronger than the
  // frame's impacts so far.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  // Wakes the body; velocity += impulse / mass, spin -= Iinv (r x impulse).
  void ApplyImpulse(const S_vector& impulse, const S_vector& point);
  // kind 0 a shot, 1 a blow, 2 an explosion (dir from the blast, point the
  // blast centre); every kind wakes the body. Always true.
  bool ApplyHit(int32_t kind, const S_vector* a, const S_vector* b, const S_vector* c,
                float strength);
  // The body's terms for a two-body impulse at a world point: offset from
  // the centre of mass, the point's velocity (velocity - angular_velocity x
  // offset), the mass and Iinv (offset x normal). Changes nothing.
  void GetContactTerms(const S_vector& point, const S_vector& normal, S_vector* offset,
                       S_vector* point_velocity, float* mass, S_vector* term) const;
  // Drops the support records that point to the actor.
  void ForgetActor(C_actor* actor);
  // Box-model set-up from the frame's box; a body slower than 0.003 m/s sleeps.
  void UpdateBoundVolume(const S_rb_box_params& params);
  // Wheel-model set-up.
  void SetMassParams(const S_rb_wheel_params& params);
  // After the glass swapped its model: one tiny step, then frozen on its
  // supports or asleep.
  void Settle();

  // World inverse inertia times x.
  S_vector InvInertiaTimes(const S_vector& x) const;

  // ---- state ----
  int32_t sim_kind = 0;
  uint8_t step_parity = 0;
  uint8_t reset_rest_on_wake = 0;
  uint8_t has_centre_offset = 0;
  S_vector centre_offset{0.0f, 0.0f, 0.0f};
  S_vector centre{0.0f, 0.0f, 0.0f};
  S_vector rest_anchor{0.0f, 0.0f, 0.0f};
  uint32_t still_ms = 0;
  S_vector axis_x{1.0f, 0.0f, 0.0f};
  S_vector axis_y{0.0f, 1.0f, 0.0f};
  S_coll_volume volume;
  S_vector contact_normal{0.0f, 1.0f, 0.0f};
  S_matrix world_matrix = S_matrix::MakeIdentity();
  S_matrix inv_world_matrix = S_matrix::MakeIdentity();
  S_matrix rotation = S_matrix::MakeIdentity();
  S_matrix inv_rotation = S_matrix::MakeIdentity();
  float max_step = kRbMaxStep;
  float mass = 0.0f;
  S_vector inv_inertia{0.0f, 0.0f, 0.0f};
  S_vector velocity{0.0f, 0.0f, 0.0f};
  S_vector angular_velocity{0.0f, 0.0f, 0.0f};
  float friction = 0.0f;
  float bounce = 0.0f;
  float skin = 0.0f;
  float contact_stiffness = 0.0f;
  S_vector gravity_force{0.0f, 0.0f, 0.0f};
  float gravity = kRbGravity;
  float box_reserve = 0.0f;
  float width = 0.0f;
  float radius = 0.0f;
  float rolling_coefficient = 0.0f;
  S_vector test_points[kRbTestPoints] = {};
  uint16_t contact_mask = 0;
  float contact_force = 0.0f;
  S_vector contact_point{0.0f, 0.0f, 0.0f};
  float last_depth = 0.0f;
  float rest_time = 0.0f;
  float rest_threshold = kRbRestThreshold;
  Y3D_frame* impact_sound = nullptr;
  S_vector impact_point{0.0f, 0.0f, 0.0f};
  int32_t sound_column = -1;
  int32_t contact_material = -1;
  uint16_t impact_materials[kRbTestPoints] = {};
  uint16_t impact_index = 0;
  float impact_strength = 0.0f;
  uint32_t sound_ms = 0;
  uint8_t sound_restart = 1;
  std::vector<S_rb_support> supports;

protected:
  void StepBox(float h);
  void StepWheel(float h);
  void Integrate(float h, const S_vector& d);
  void ContactImpulse(S_vector& v, S_vector& w, const S_vector& normal, const S_vector& point,
                      int index);
  // The hit unless it is on material 31; hit_car when it is a car's volume.
  void* FilterHit(void* hit, bool* hit_car) const;
  void SyncFromFrame();
  // Line query with the body's own volume ignored.
  void* TestLine(const S_vector& from, const S_vector& dir, S_vector* point, S_vector* normal);
  void PlayImpactSound(int32_t dt_ms);
  // The frame's local box, fresh.
  bool LocalBox(S_vector& lo, S_vector& hi) const;
  void Wake();
  // Wheel model: the rim point touching the ground plane through the hit;
  // the clearance into last_depth and the spring into contact_force.
  void WheelRimContact(const S_vector& ground_point);
  void WheelRestingImpact(const S_vector& old_pos, const S_vector& old_z, const S_vector& old_y,
                          const S_vector& old_x, float h);
};

// The actor as a rigid body, or null: car parts (17), glass (26), physical
// objects (32), mass objects (35) and dropped items (37).
inline bool IsRigidBodyType(int32_t type) {
  return type == kActorCarPart || type == kActorGlass || type == kActorPhysObject ||
         type == kActorMassObject || type == kActorDroppedItem;
}
inline C_rigid_body* AsRigidBody(C_actor* actor) {
  return actor && IsRigidBodyType(actor->type) ? static_cast<C_rigid_body*>(actor) : nullptr;
}
inline const C_rigid_body* AsRigidBody(const C_actor* actor) {
  return actor && IsRigidBodyType(actor->type) ? static_cast<const C_rigid_body*>(actor) : nullptr;
}

// Every rigid body alive; the mission's start empties it.
extern std::vector<C_rigid_body*> g_rigid_bodies;
