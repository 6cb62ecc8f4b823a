// C_player: the human that the user steers (actor type 2).
#pragma once

#include <cstdint>

#include "game/human/human.h"

class C_car;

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

  // The fields other subsystems use so far.
  float look_height = 0.5f;  // 0.1 .. 0.85
  float recoil = 0.0f;       // of the current weapon, 0..1
  float transparency[2] = {1.0f, 1.0f};
  C_car* stealing_car = nullptr;
  C_actor* remembered_actor = nullptr;
  uint8_t controls_locked = 0;
};

// The actor as the user's human (type 2), or null.
inline C_player* AsPlayer(C_actor* actor) {
  return actor && actor->type == kActorPlayer ? static_cast<C_player*>(actor) : nullptr;
}
inline const C_player* AsPlayer(const C_actor* actor) {
  return actor && actor->type == kActorPlayer ? static_cast<const C_player*>(actor) : nullptr;
}
