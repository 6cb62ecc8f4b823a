// Least form until the player character is built.
#include "game/human/player.h"

C_player::C_player() {
  type = kActorPlayer;
  live[1] = params[1] = 200.0f;
  for (int i = 2; i <= 5; ++i) live[i] = params[i] = 40.0f;
  live[10] = params[10] = 1.0f;
  speech.voice = 3;
}

C_player::~C_player() = default;

void C_player::ApplySteeringOption() {}
void C_player::ForgetActor(C_actor* actor) {
  if (remembered_actor == actor) remembered_actor = nullptr;
}
void C_player::LockControls(bool lock) { controls_locked = lock ? 1 : 0; }
void C_player::RegisterVisuals(Y3D_frame*) {}
void C_player::SetSniperView(bool) {}
void C_player::SetTransparency(float value) { transparency[0] = value; }
void C_player::ResetFade() {
  transparency[1] = 1.0f;
  SetTransparency(1.0f);
}
void C_player::UpdateHudFlags() {}
