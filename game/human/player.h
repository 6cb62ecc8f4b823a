// C_player: the human that the user steers (actor type 2). Its Update runs the
// human update and then turns the input actions of g_controls into human
// commands: on foot here (player_foot.cpp), in a car or another seat through
// the driving and passenger controls. It keeps the HUD informed and fades its
// own body out while the camera is at its head. Frames it does not own (the
// body visual, the weapon's visuals) are weak handles; shown_car is let go by
// ForgetActor.
#pragma once

#include <cstdint>
#include <vector>

#include "game/human/human.h"
#include "platform/y3d_frame_handle.h"

class ByteReader;
class ByteWriter;
class C_car;
class C_player;

// What the pickup screen is given and fills: the use entries offered (null
// when only a body's inventory is), a dead body's inventory, the slots that
// no longer fit and the items taken.
struct S_pickup_request {
  const std::vector<S_use_payload>* entries = nullptr;
  C_inventory* body = nullptr;
  S_drop_list drop;
  S_drop_list taken;
};

// Runs the pickup screen for the player's use: 168 everything was taken, 169
// + i entry i chosen, anything else nothing. Tests put scripted answers here.
extern int32_t (*g_pickup_chooser)(C_player& player, S_pickup_request& request);
// The pickup sound of items taken together (239, 238 for ids 6..14; ids past
// the item table keep the choice): the first decides; -1 for none.
int32_t PickupSoundOf(const std::vector<uint16_t>& taken_ids);

// Bytes of the player's part of its save blob (after the human's).
inline constexpr int32_t kPlayerBlobSize = 34;
inline constexpr uint8_t kPlayerBlobVersion = 1;

// Double-tap dodge: a second side tap within this many ms of the first.
inline constexpr int32_t kDodgeTapMs = 200;
// A raised weapon is lowered again after this many ms without a shot.
inline constexpr int32_t kPlayerAimMs = 3000;
// At most this many segments make up the search for the aim point.
inline constexpr int32_t kAimSegments = 10;

// Turning from the turn action (player_foot.cpp).
struct S_player_turn_state {
  float last_turn_input = 0.0f;  // last non-zero turn input
  float turn_idle_s = 0.0f;      // seconds since the last non-zero turn input
  float turn_backlog = 0.0f;     // radians still to turn
};

// The double tap that starts a sideways dodge (player_foot.cpp).
struct S_player_dodge_state {
  int32_t tap_state = 0;  // 0..3
  int32_t tap_ms = 0;     // mission time of the last change
  uint8_t tap_left = 0;   // the tapped side is left
};

// Aiming: the aim pitch, the spread of recent shots and the lowering timer.
struct S_player_aim_state {
  float look_height = 0.5f;  // aim pitch 0.1 .. 0.85; the mission's camera reads it
  float spread = 0.0f;       // 0..1 from recent shots
  int32_t aim_timer_ms = 0;  // until a raised weapon is lowered again
};

// The body's opacity while the camera is at the head (player_view.cpp).
struct S_player_fade_state {
  Y3D_frame_handle body_visual;  // the model's "base" when it is a skinned or morph visual
  float body_fade = 1.0f;
  float body_fade_target = 1.0f;
  std::vector<Y3D_frame_handle> fade_visuals;  // the hand weapon's visuals
};

// The driving controls' state (the car control keeps it).
struct S_player_drive_state {
  uint32_t drive_input_latch = 0xFFFF;  // 1 steering, 2 throttle, 4 brake, 8 clutch
  uint8_t horn_on = 0;
  uint8_t manual_gearbox = 0;
  // The run's log of a drive: the gear last logged and the best of the
  // drive since the car last stood.
  int32_t logged_gear = 0;
  int32_t top_gear = 0;
  float top_speed = 0.0f;
};

// Use areas and the look from a seat (the use control keeps them).
struct S_player_use_state {
  int32_t use_probe_ms = 0;
  int32_t use_probe_period_ms = 200;
  uint8_t use_key_wait = 0;
  uint8_t look_around = 0;
};

// What the HUD shows for a while (player_view.cpp).
struct S_player_hud_state {
  int32_t shown_car_ms = -1;  // -1 none
  C_car* shown_car = nullptr;
  int32_t shown_item = -1;  // hand item last announced, -1 none
};

// The whistle on the horn action (player_foot.cpp).
struct S_player_whistle_state {
  Y3D_frame* whistle_sound = nullptr;  // one reference, made on first use
  int32_t last_whistle_ms = 0;
};

class C_player : public C_human {
public:
  // Type 2, voice 3, health 200 and limbs 40.
  C_player();
  ~C_player() override;

  // ---- the player as an actor (player.cpp) ----
  void Update(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  // The human's blob, then the 34 bytes; false for another version or too few
  // bytes (the player's fields are then left as they were).
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  // Ignored while the controls are locked and no hunt includes the player.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& v, const S_vector& extra,
                 float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float damage, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  // Locking completes a running car or rail transition and stands the
  // player still.
  void LockControls(bool lock);
  void ForgetActor(C_actor* actor);
  // ---- use and pick-up (player_use.cpp) ----
  // On foot: the use areas ahead offered in the pickup screen, the choice
  // carried out; carrying a body, it is laid down.
  void UseNearby();
  // The pickup screen's answer on the entries it was given.
  void ApplyPickupResult(int32_t result, const std::vector<S_use_payload>& entries,
                         S_pickup_request& request);
  // The use code of an entry (doors, cars, rail vehicles, car-jacking, boxes).
  void UseEntry(const S_use_payload& entry, size_t entry_count);
  // In a car: lowers a raised weapon, stops the engine, or leaves.
  void UseInCar();
  // The timed break-in of a locked car (movement state 10).
  void StartBreakIn(C_car* car, int32_t seat);
  // Update step 12: a break-in is abandoned once both use keys (held values)
  // are let go after its first 750 ms; the car stays locked.
  void CheckBreakInRelease(const float* held);
  // A passenger's map, weapon and drive-by control.
  void HandleInputPassenger(int32_t dt_ms, const float* held, const float* pressed);
  // Where the scene camera looks: 100 m out or the first thing in the way.
  static S_vector CameraAimPoint();
  // ---- driving (player_driving.cpp) ----
  // The driver's seat: the input actions into the car's controls, the HUD's
  // instruments and the weapon commands of the seat.
  void HandleInputDriving(int32_t dt_ms, const float* held, const float* pressed);
  // The driver's gear display and instruments (also while controls are locked).
  void ShowDrivingInstruments();
  // The weapon commands of a car seat (inventory, next, previous, holster,
  // reload); nothing handed back is dropped from a car.
  void SeatWeaponCommands(const float* pressed);
  // A seat's map key (held 31), a ready gun fired where the camera looks (the
  // HUD's ammunition follows), and a weapon raised to look around with.
  void SeatMapKey(const float* held);
  void SeatFireReadyGun();
  void SeatRaiseWeapon();
  // The run's log of the drive: each gear reached under way, and the stop.
  void LogDrive(const C_car& c, float brake);
  // The view key: the camera's next view; the body is shown, and a car the
  // player sits in keeps the view, by the camera's hide-body byte.
  void NextCameraView();

  // ---- on foot (player_foot.cpp) ----
  // held and pressed are the two value sets of g_controls (kActionCount each).
  void HandleInputOnFoot(int32_t dt_ms, const float* held, float* pressed);
  // Where the scene camera's line of sight meets the world (through at most
  // 10 segments); the sniper view and a rail vehicle aim from the muzzle.
  S_vector FindAimPoint(bool skip_own_body);
  void AddRecoil(const C_def_record& item);
  // A raised weapon stays up 3000 ms; each shot recoils.
  void OnWeaponRaised() override { aim.aim_timer_ms = kPlayerAimMs; }
  void OnShotFired() override;
  void SetSniperMode(bool on);
  // Whistles when 2000 ms have passed since the last one.
  void Whistle();

  // ---- the body's opacity and the HUD (player_view.cpp) ----
  void SetFade(float alpha);
  void ResetFade();
  void AddFadeVisuals(Y3D_frame* frame);
  void RemoveFadeVisuals(Y3D_frame* frame);
  // The model's "base" visual again (GameInit, a model change).
  void FindBodyVisual();
  void OnModelChanged() override;
  void UpdateHudFlags();
  void ShowHandItemName();
  void RememberCar(C_car* car);
  void ApplySteeringOption();
  void SetBigHands(bool on);
  // The HUD's compass points at the actor's frame (none for null).
  void SetCompassTarget(C_actor* actor);
  // Shows health / tuning health in percent, at least 1 while alive.
  void ShowHealth();

  // ---- fields by area ----
  S_player_turn_state turn;
  S_player_dodge_state dodge;
  S_player_aim_state aim;
  S_player_fade_state fade;
  S_player_drive_state drive;
  S_player_use_state use;
  S_player_hud_state hud;
  S_player_whistle_state whistle;
  uint8_t always_run = 0;
  uint8_t controls_locked = 0;
  C_car* stealing_car = nullptr;  // the car being broken into

private:
  void AbandonBreakIn();
  void ShowFrameByCamera();
  // On-foot steps (player_foot.cpp).
  void FootDoubleTap(bool left, bool right, bool forward, bool back, float* pressed);
  void FootTurn(int32_t dt_ms, const float* held, float pitch);
  void FootMove(bool left, bool right, bool forward, bool back, bool run);
  void FootCommands(const float* held, const float* pressed);
  void FootAttack(const float* held);
};

// The actor as the user's human (type 2), or null.
inline C_player* AsPlayer(C_actor* actor) {
  return actor && actor->type == kActorPlayer ? static_cast<C_player*>(actor) : nullptr;
}
inline const C_player* AsPlayer(const C_actor* actor) {
  return actor && actor->type == kActorPlayer ? static_cast<const C_player*>(actor) : nullptr;
}
