// C_player: the human that the user steers (actor type 2).
#pragma once

#include <cstdint>

#include "game/human/human.h"

class C_car;

// The player's driving, passenger and use controls (player_driving.cpp,
// player_use.cpp).
struct S_player_drive_state {
  // Bits 1 steering, 2 throttle, 4 brake, 8 clutch: the control follows its
  // first binding until the second one moves by more than 0.5.
  uint32_t drive_input_latch = 0xffff;
  uint8_t horn_on = 0;
  uint8_t manual_gearbox = 0;
  int32_t aim_timer_ms = 0;
  uint8_t look_around = 0;
  // The use was chosen among several entries: the use key is released before
  // a break-in can be abandoned.
  uint8_t use_key_wait = 0;
};

class C_player : public C_human {
public:
  C_player();
  ~C_player() override;

  void ApplySteeringOption();
  void ForgetActor(C_actor* actor);
  void LockControls(bool lock);
  void RegisterVisuals(Y3D_frame* frame);
  void SetSniperView(bool on);
  void SetTransparency(float value);
  // Full body opacity again (the camera leaves a first-person view).
  void ResetFade();
  void UpdateHudFlags();
  void UseNearby();
  // ---- driving (player_driving.cpp) ----
  // The driver's seat: the input actions into the car's controls, the HUD's
  // instruments and the weapon commands of the seat.
  void HandleInputDriving(int32_t dt_ms, const float* held, const float* pressed);
  // The driver's gear display and instruments (also while controls are locked).
  void ShowDrivingInstruments();

  // The fields other subsystems use so far.
  float look_height = 0.5f;  // 0.1 .. 0.85
  float recoil = 0.0f;       // of the current weapon, 0..1
  float transparency[2] = {1.0f, 1.0f};
  C_car* stealing_car = nullptr;
  C_actor* remembered_actor = nullptr;
  uint8_t controls_locked = 0;
  S_player_drive_state driving;
};

// The actor as the user's human (type 2), or null.
inline C_player* AsPlayer(C_actor* actor) {
  return actor && actor->type == kActorPlayer ? static_cast<C_player*>(actor) : nullptr;
}
inline const C_player* AsPlayer(const C_actor* actor) {
  return actor && actor->type == kActorPlayer ? static_cast<const C_player*>(actor) : nullptr;
}
