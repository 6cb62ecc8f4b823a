// C_human: every person of the game (the player and the AI persons derive
// from it).
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/human/anim_player.h"
#include "game/human/position_trail.h"
#include "game/human/waypoint_tracker.h"
#include "game/ui/inventory.h"

class C_car;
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

class C_human : public C_actor {
public:
  // Type 3; the subtype stays the base's 1 (only a truck differs).
  C_human();
  ~C_human() override;

  // ---- operations other subsystems call ----
  void ChangeAnim(const char* slot_name, const char* file_name);
  void ChangeModel(const char* model_file);
  void Deactivate();
  void Reactivate();
  void DropItems(std::vector<S_inventory_item>& items);
  C_car* GetCar() const;
  void Holster();
  void InsertCollisionVolumes(bool all);
  void RemoveCollisionVolumes(bool skip_flagged);
  bool IsReady() const;
  void LeaveCarAt(Y3D_frame* frame);
  bool LookAt(const S_vector& point);
  // Whether a human shooter's bullets may hurt the target human.
  static bool MayHurt(const C_human* shooter, const C_human* target);
  bool PlaceWeaponModel();
  int32_t PlayAnim(const S_play_anim& anim);
  void Reset();
  void ResetLook();
  void ResetWeaponAction();
  void RideOnTruck(C_car* truck, bool on);
  void SetDead();
  void SetIdleAnims(bool on) { idle_enabled = on ? 1 : 0; }
  void SetLookFrame(Y3D_frame* frame) { look_target_frame = frame; }
  void SetNoHitAnim(bool on) { no_hit_anim = on ? 1 : 0; }
  void SetSilent(bool on) { shut_up = on ? 1 : 0; }
  void SitInCar(C_car* car, int32_t seat);
  void Stop();
  void StopAnim();
  bool ThrowGrenade(const S_vector& velocity);
  void UpdateWeaponModel();

  // ---- fields ----
  // The fields other subsystems use so far; the full set is added here as
  // the human subsystem is built.
  int32_t anim_state = 0;
  uint32_t human_flags = 0;
  C_actor* vehicle = nullptr;  // car, rail vehicle or truck; null on foot
  int32_t seat = -1;
  C_anim_player anim_player;
  int32_t move_state = kMoveStanding;
  float fall_speed = 0.0f;
  C_inventory inventory;
  Y3D_frame* look_target_frame = nullptr;
  int32_t human_class = 0;
  float params[16] = {};
  float live[16] = {};
  int32_t voice = 12;
  uint8_t shut_up = 0;
  int32_t hud_indicator = -1;
  C_actor* fire_target = nullptr;
  void* carried_box = nullptr;
  int32_t carried_box_id = 0;
  void* carried_body = nullptr;
  uint8_t no_hit_anim = 0;
  uint8_t idle_enabled = 0;
  uint8_t weapon_place_request = 0;
  uint16_t scream_mask = 1;
  int32_t wingman_slot = -1;
  // Set by SetAnimState, consumed by UpdateLate.
  int32_t anim_restart = 0;
  // The model of the item in the hand; none with an empty hand.
  Y3D_frame* weapon_frame = nullptr;
  S_position_trail trail;
  S_waypoint_tracker tracker;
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
