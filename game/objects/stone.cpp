/*
 * Flies a stone with the bottle's motion and hands it to the mission for removal once it stops
 * flying or falls too fast; pushes, hits and saving do nothing.
 */
#include "game/objects/stone.h"

#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

C_stone::C_stone() {
  type = kActorStone;
  has_volume = 0;
}
C_stone::~C_stone() = default;

void C_stone::GameInit() {
  C_bottle::GameInit();
  up_axis = S_vector(0.0f, 1.0f, 0.0f);
  uses_modes = 0;
  radius = kStoneRadius;
  ignore_moving = 1;
  SetTransient(1);
}

void C_stone::GameDone() {
  // The base finishes first, so switched off and unlinked is the state the frame is left in.
  C_bottle::GameDone();
  if (!frame) return;
  frame->SetOn(false);
  frame->LinkTo(nullptr, 0);
}

void C_stone::Update(int32_t dt_ms) {
  C_bottle::Update(dt_ms);
  // Tested after the base has moved the stone. Without a mission nothing is removed, and the test
  // repeats on the next Update.
  if (!Flying() || fall_speed > kBottleLostFallSpeed) {
    // Back to the mission's pool.
    if (C_mission* mission = g_game ? g_game->GetMission() : nullptr) {
      mission->ForgetActor(this, false);
      mission->RemoveActorLater(this);
    }
  }
}

void C_stone::UpdateLate(int32_t dt_ms) {
  C_bottle::UpdateLate(dt_ms);
  if (frame) frame->Tick(dt_ms);
}

void C_stone::UpdateAlt(int32_t) {}

int32_t C_stone::GetSaveSize() { return 0; }
bool C_stone::SaveToBuffer(ByteWriter&) { return true; }
bool C_stone::LoadFromBuffer(ByteReader&) { return true; }

bool C_stone::OnContact(C_actor*, const S_vector&, const S_vector&, const S_vector&, float,
                        int32_t) {
  return false;
}

bool C_stone::Hit(int32_t, const S_vector*, const S_vector*, const S_vector*, float, C_actor*,
                  int32_t, Y3D_frame*) {
  return false;
}
