// C_rail_rider: a person carried and animated by a train (a pedestrian who
// boards at a stop, a seated passenger, the driver). Its walk target and
// facing are in world coordinates until it is linked to its car, car-local
// after. The train owns its riders; a rider owns its animation player and its
// box volume, not its model frame.
#pragma once

#include <cstdint>
#include <memory>

#include "game/human/anim_player.h"
#include "game/navigation/collision_world.h"
#include "game/rail/wagon_places.h"
#include "platform/math3d.h"

class C_railway;
class Y3D_frame;

// Rider steps.
enum : int32_t {
  kRiderChooseEntry = 0,
  kRiderWalkToEntry = 1,
  kRiderFaceCar = 2,
  kRiderClimbIn = 3,
  kRiderWalkIn = 4,
  kRiderJoinCar = 5,
  kRiderToAisle = 6,
  kRiderAlongAisle = 7,
  kRiderToPlace = 8,
  kRiderSeated = 9,
  kRiderStandUp = 10,
  kRiderToDoor = 11,
  kRiderFaceDoor = 12,
  kRiderClimbOut = 13,
  kRiderWalkOut = 14,
  kRiderLeaveCar = 15,
  kRiderStepOff = 16,
  kRiderDying = 17,
  kRiderDead = 18,
  kRiderDriver = 19,
  kRiderDeadDriver = 20,
  kRiderSeatedPanic = 21,
  kRiderStandingPanic = 22,
};

// One animation a rider plays: climbing ones move the figure along their
// motion track, one-shot ones play once.
struct S_rider_anim {
  int32_t index;
  const char* file;
  uint8_t climb;
  uint8_t once;
};
inline constexpr int32_t kRiderAnimCount = 27;
extern const S_rider_anim g_rider_anims[kRiderAnimCount];
// Roles in the table.
enum : int32_t {
  kRiderAnimStand = 0,
  kRiderAnimWalk = 1,
  kRiderAnimClimbIn = 2,
  kRiderAnimClimbOut = 3,
  kRiderAnimSit = 4,
  kRiderAnimTurnRight = 5,
  kRiderAnimTurnLeft = 6,
  kRiderAnimDriver = 14,
};
// Walking 1.7 m/s, turning 2 rad/s; a target within 2 degrees is walked to.
inline constexpr float kRiderWalkSpeed = 1.7f;
inline constexpr float kRiderTurnSpeed = 2.0f;
inline constexpr float kRiderAimTolerance = 0.034906585f;

class C_rail_rider {
public:
  C_rail_rider() = default;
  ~C_rail_rider() { ReleaseResources(); }
  C_rail_rider(const C_rail_rider&) = delete;
  C_rail_rider& operator=(const C_rail_rider&) = delete;

  // Starts the wanted animation when it changed, lets a finished one-shot end
  // the busy wait, and moves the model on by dt.
  void UpdateAnimation(int32_t dt_ms);
  // One step toward the target in the model's parent space; false on arrival.
  bool WalkTo(const S_vector& target, int32_t dt_ms);
  // One turning step toward the direction; false once facing it.
  bool TurnTo(const S_vector& direction, int32_t dt_ms);
  // Riders on their way inside the car stop and panic for the duration.
  void Panic(uint32_t duration_ms);
  void Kill(C_railway& train);
  void CreateVolume(C_railway& train);
  void UpdateVolume();
  void ReleaseResources();
  // The model carries the alternative seated pose ("back1" with a user text
  // starting with B).
  bool HasAltSeatPose() const;
  // A seated pose for this model.
  int32_t SeatedAnimation() const;

  int32_t state = kRiderChooseEntry;
  Y3D_frame* model = nullptr;
  std::unique_ptr<C_anim_player> player;
  int32_t stops_left = 0;
  // Index of the animation last started, -1 none; until state 0 has used it,
  // the entry the rider was sent to (-1 none).
  int32_t current_anim = -1;
  int32_t wanted_anim = kRiderAnimStand;
  uint32_t car = 0;
  uint32_t place = kNoPlace;
  uint8_t busy = 0;
  S_vector target{0, 0, 0};
  S_vector target_dir{0, 0, 1};
  uint32_t timer = 0;
  uint32_t timer_limit = 0;
  int32_t saved_state = kRiderDead;
  int32_t saved_anim = -1;
  S_matrix inverse = S_matrix::MakeIdentity();
  std::unique_ptr<S_coll_volume> volume;
};
