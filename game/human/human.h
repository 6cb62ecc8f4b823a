// C_human: every person of the game (the player and the AI persons derive
// from it).
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/human/anim_player.h"
#include "game/human/body_limbs.h"
#include "game/human/position_trail.h"
#include "game/human/waypoint_tracker.h"
#include "game/ui/inventory.h"

class C_car;
struct S_coll_volume;
struct S_inventory_item;

// Movement states of a human.
enum : int32_t {
  kMoveStanding = 1,
  kMoveWalking = 2,
  kMoveSeated = 9,
};

// What a full-body animation request names.
struct S_play_anim {
  const char* name = nullptr;
  uint8_t simple = 0;
  uint8_t flag = 0;
};

// The fields of a person, grouped by area; each area's operations live in
// their own file (human_<area>.cpp). The fields other subsystems use so far;
// the full set joins its area as the human subsystem is built.

// Animation states and notifications (human_anim.cpp).
struct S_human_anim_state {
  int32_t anim_state = 0;
  // Set by SetAnimState, consumed by UpdateLate.
  int32_t anim_restart = 0;
  C_anim_player anim_player;
  uint8_t idle_enabled = 0;
  uint8_t no_hit_anim = 0;
};

// Movement commands and the movement step (human_moves.cpp).
struct S_human_move_state {
  int32_t move_state = kMoveStanding;
  float fall_speed = 0.0f;
};

// Getting into, riding and leaving cars (human_cars.cpp).
struct S_human_car_state {
  C_actor* vehicle = nullptr;  // car, rail vehicle or truck; null on foot
  int32_t seat = -1;
};

// Weapons in hand, firing and throwing (human_weapons.cpp).
struct S_human_weapon_state {
  // The model of the item in the hand; none with an empty hand.
  Y3D_frame* weapon_frame = nullptr;
  uint8_t weapon_place_request = 0;
  C_actor* fire_target = nullptr;
};

// Head and torso turning (human_look.cpp).
struct S_human_look_state {
  Y3D_frame* look_target_frame = nullptr;
};

// The body that shots and blows meet (human_hits.cpp): the limb set of the
// limb hit test and the person's collision volumes, which the person's own
// shots pass through.
struct S_human_body_state {
  S_body_limbs limbs;
  std::vector<S_coll_volume*> volumes;
};

// Carrying boxes and bodies.
struct S_human_carry_state {
  void* carried_box = nullptr;
  int32_t carried_box_id = 0;
  void* carried_body = nullptr;
};

// Speech lines, reuse and put-down (human_speech.cpp).
struct S_human_speech_state {
  int32_t voice = 12;
  uint8_t shut_up = 0;
  uint16_t scream_mask = 1;
};

class C_human : public C_actor {
public:
  // Type 3; the subtype stays the base's 1 (only a truck differs).
  C_human();
  ~C_human() override;

  // ---- the person as a whole (human.cpp) ----
  C_car* GetCar() const;
  void InsertCollisionVolumes(bool all);
  void RemoveCollisionVolumes(bool skip_flagged);
  bool IsReady() const;
  void Reset();
  // ---- animation (human_anim.cpp) ----
  void ChangeAnim(const char* slot_name, const char* file_name);
  int32_t PlayAnim(const S_play_anim& anim);
  void SetIdleAnims(bool on) { anim.idle_enabled = on ? 1 : 0; }
  void SetNoHitAnim(bool on) { anim.no_hit_anim = on ? 1 : 0; }
  // ---- movement (human_moves.cpp) ----
  void Stop();
  void StopAnim();
  // ---- cars (human_cars.cpp) ----
  void LeaveCarAt(Y3D_frame* frame);
  void RideOnTruck(C_car* truck, bool on);
  void SitInCar(C_car* car, int32_t seat);
  // ---- weapons (human_weapons.cpp) ----
  void DropItems(std::vector<S_inventory_item>& items);
  void Holster();
  bool PlaceWeaponModel();
  void ResetWeaponAction();
  bool ThrowGrenade(const S_vector& velocity);
  void UpdateWeaponModel();
  // ---- looking (human_look.cpp) ----
  bool LookAt(const S_vector& point);
  void ResetLook();
  void SetLookFrame(Y3D_frame* frame) { look.look_target_frame = frame; }
  // ---- hits, damage and death (human_hits.cpp) ----
  // Whether a human shooter's bullets may hurt the target human.
  static bool MayHurt(const C_human* shooter, const C_human* target);
  // ---- model change and instant death (human_model.cpp) ----
  void ChangeModel(const char* model_file);
  void SetDead();
  // ---- speech, reuse and put-down (human_speech.cpp) ----
  void Deactivate();
  void Reactivate();
  void SetSilent(bool on) { speech.shut_up = on ? 1 : 0; }

  // ---- fields of the person as a whole ----
  uint32_t human_flags = 0;
  C_inventory inventory;
  int32_t human_class = 0;
  float params[16] = {};
  float live[16] = {};
  int32_t hud_indicator = -1;
  int32_t wingman_slot = -1;
  S_position_trail trail;
  S_waypoint_tracker tracker;
  // ---- fields by area ----
  S_human_anim_state anim;
  S_human_move_state move;
  S_human_car_state car;
  S_human_weapon_state weapon;
  S_human_look_state look;
  S_human_carry_state carry;
  S_human_speech_state speech;
  S_human_body_state body;
};

// The actor as a human, or null. Every person counts: the player (2), the
// enemy (27) and a bare C_human (3); the factory never makes the last, but
// only C_human's constructor gives that type word.
inline bool IsHumanType(int32_t type) {
  return type == kActorPlayer || type == kActorHuman || type == kActorEnemy;
}
inline C_human* AsHuman(C_actor* actor) {
  return actor && IsHumanType(actor->type) ? static_cast<C_human*>(actor) : nullptr;
}
inline const C_human* AsHuman(const C_actor* actor) {
  return actor && IsHumanType(actor->type) ? static_cast<const C_human*>(actor) : nullptr;
}
