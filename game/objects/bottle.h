// C_bottle: a small object on a ballistic path (actor type 10, "Bottle"): it
// flies, bounces off the collision world keeping 0.4 of its speed, tumbles,
// and comes to rest on flat ground (mode 1; mode 2 once it fell out of the
// world). The base of grenades, stones and shell cases, which reuse its
// flight step. The actor's pos is the object's position, dir its forward axis.
#pragma once

#include <cstdint>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"

// Save blob of the flight state (after the actor's own).
inline constexpr uint8_t kBottleSaveVersion = 1;
inline constexpr int32_t kBottleSaveSize = 83;
inline constexpr float kBottleBounce = 0.4f;
// Slower than this on ground flatter than kBottleFlatAngle, a bottle stops.
inline constexpr float kBottleRestSpeed = 3.0f;
inline constexpr float kBottleFlatAngle = 0.5f;
// Falling faster than this, it has left the world.
inline constexpr float kBottleLostFallSpeed = 50.0f;
inline constexpr uint32_t kBottleVolumeKind = 0x400;

class C_bottle : public C_actor {
public:
  C_bottle();
  ~C_bottle() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  // The player, an enemy or another bottle kicks it along by vec.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  // Shots, blows and blasts throw it along their direction, always upwards.
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  // Starts the flight with the velocity.
  void Throw(const S_vector* velocity);
  // Drops the reference to an actor that goes away.
  void ForgetActor(C_actor* actor) {
    if (hit_actor == actor) hit_actor = nullptr;
  }
  // True while it moves.
  bool Flying() const { return flight_speed > 1e-8f || fall_speed > 1e-8f; }

  S_vector flight_dir{0.0f, 0.0f, 0.0f};
  float flight_speed = 0.0f;
  float fall_speed = 0.0f;
  uint8_t uses_modes = 1;
  float bounce_factor = kBottleBounce;
  S_vector last_normal{0.0f, 0.0f, 0.0f};
  S_vector spin_axis{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  S_vector up_axis{0.0f, 1.0f, 0.0f};
  S_coll_volume volume;
  uint8_t has_volume = 1;
  int32_t hit_count = 0;
  uint8_t hit_this_step = 0;
  uint32_t hit_material = 0;
  C_actor* hit_actor = nullptr;
  uint8_t ignore_moving = 0;

protected:
  // The flight step every kind runs (no mode change for the derived kinds).
  void FlightStep(int32_t dt_ms);
  void NewSpinAxis();
  // Adds a velocity to the flight and takes it off the surface it lies on.
  void Kick(const S_vector& add);
  bool SaveFlight(ByteWriter& out) const;
  bool LoadFlight(ByteReader& in);
};

// The actor as a thrown object (types 10, 14, 15, 16), or null.
C_bottle* AsBottle(C_actor* actor);
