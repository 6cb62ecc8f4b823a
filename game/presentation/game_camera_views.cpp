// The camera's state stack and its scripted views: lock, two-shot, look-to,
// sniper scope, swing and the dialog between characters.
#include <cstddef>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

void C_game_camera::PushState() {
  Y3D_camera* camera = GetCameraFrame();
  if (!camera) return;
  stack.push_back({state.mode, camera->fov, camera->range_near, camera->range_far});
}

void C_game_camera::PopState(bool clear_snap) {
  Y3D_camera* camera = GetCameraFrame();
  if (!camera || stack.empty()) return;
  const S_camera_saved_state saved = stack.back();
  SetMode(saved.mode, true);
  camera->SetFov(saved.fov);
  camera->SetRange(saved.near_range, saved.far_range);
  camera->Update();
  if (clear_snap) state.snap = 0;
  // SetMode may not touch the stack; the entry read is still the top.
  stack.pop_back();
}

void C_game_camera::PopAllStates() {
  while (GetCameraFrame() && !stack.empty()) PopState(false);
}

void C_game_camera::Lock(const S_vector& pos, const S_vector& dir) {
  Y3D_frame* frame = links.frame.Get();
  if (!frame) return;
  if (state.mode != kCamLocked) {
    PushState();
    SetMode(kCamLocked, true);
  }
  SetFramePos(frame, pos);
  frame->SetDir(dir, 0.0f);
  frame->Update();
  const S_vector at = frame->GetWorldPos();
  dbgPrintf("C_game_camera::Lock: %zu saved states, the camera stands at (%.2f, %.2f, %.2f)",
            stack.size(), at.x, at.y, at.z);
}

void C_game_camera::Unlock(bool clear_snap) {
  if (state.mode != kCamLocked || !GetCameraFrame() || stack.empty()) return;
  PopState(clear_snap);
  dbgPrintf("C_game_camera::Unlock: back to mode %d", state.mode);
}

void C_game_camera::LockBetween(C_actor* a, C_actor* b) {
  if (!links.frame.Get() || !a || !b) return;
  if (state.mode != kCamLocked) {
    PushState();
    SetMode(kCamLocked, true);
  }
  PlaceBetween(a, b);
}

// The two-shot: beside the pair when the view there is free, else behind one
// of them; each fall-back is taken only when the way from the midpoint to the
// previous point is blocked, and the last one is not tested itself.
void C_game_camera::PlaceBetween(C_actor* a_actor, C_actor* b_actor) {
  Y3D_frame* frame = links.frame.Get();
  const S_vector raise(0.0f, 0.75f, 0.0f);
  const S_vector a = a_actor->GetPos() + raise;
  const S_vector b = b_actor->GetPos() + raise;
  const S_vector m = (a + b) * 0.5f;
  const S_vector d = b - a;
  const S_vector n(d.z, 0.0f, -d.x);
  const S_vector up(0.0f, 1.55f, 0.0f);
  const S_vector candidates[4] = {m + n * 4.0f + up, m - n * 4.0f + up, m + (a - b) * 4.0f + up,
                                  m + (b - a) * 4.0f + up};
  S_vector at = candidates[0];
  for (size_t i = 1; i < 4; ++i) {
    S_vector hit_point;
    if (!CollTestSphere(m, candidates[i - 1] - m, 0.2f, &hit_point, nullptr, 256, 0)) break;
    at = candidates[i];
  }
  SetFramePos(frame, at);
  S_vector look = m - at;
  frame->SetDir(look, 0.0f);
  g_hud.SetCameraFov(frame, kMathPi * 0.25f);
  frame->Update();
}

void C_game_camera::LookTo(const S_vector& pos, Y3D_frame* frame_to_look_at) {
  Y3D_frame* frame = links.frame.Get();
  if (!frame) return;
  look_to_frame = frame_to_look_at;
  SetMode(kCamLookTo, true);
  SetFramePos(frame, pos);
  frame->Update();
}

void C_game_camera::SetSniper(bool on) {
  if (!links.frame.Get()) return;
  if (on) {
    if (state.mode == kCamSniper) return;
    PushState();
    SetMode(kCamSniper, true);
  } else if (state.mode == kCamSniper) {
    PopState(false);
  }
}

void C_game_camera::SetSniperZoom(float zoom) {
  view.sniper_zoom = zoom;
  Y3D_frame* frame = links.frame.Get();
  if (!frame || state.mode != kCamSniper) return;
  g_hud.SetCameraFov(frame, zoom);
  frame->Update();
}

void C_game_camera::SetSwing(bool on, float amplitude, Y3D_frame* frame) {
  swing.on = on ? 1 : 0;
  swing.amplitude = amplitude;
  swing.frame = frame;
  if (on || !frame) return;
  // The rocked backdrop and frame stand straight again.
  const S_vector ahead(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (Y3D_frame* backdrop = scene ? scene->GetBackdropSector() : nullptr) {
    SetFrameDir(backdrop, ahead, up);
    backdrop->Update();
  }
  SetFrameDir(frame, ahead, up);
  frame->Update();
}

void C_game_camera::DialogBegin(C_actor* const* actors, int32_t count) {
  if (!links.frame.Get() || state.mode == kCamTrain) return;
  PushState();
  SetMode(kCamDialog, true);
  dialog.speaker = dialog.listener = nullptr;
  dialog.list.clear();
  for (int32_t i = 0; actors && i < count; ++i) dialog.list.push_back({actors[i], 1 + (i & 1)});
}

void C_game_camera::DialogSwitch(C_actor* speaker, C_actor* listener) {
  if (!links.frame.Get() || state.mode == kCamTrain) return;
  dialog.speaker = speaker;
  dialog.listener = listener;
  dialog.side = ChooseDialogSide(dialog.list, speaker, listener);
}

void C_game_camera::DialogEnd() {
  Y3D_frame* frame = links.frame.Get();
  // Only the dialog's own state is popped: an end without its begin must not
  // take a lock's or the scope's saved state.
  if (!frame || state.mode != kCamDialog) return;
  frame->Update();
  PopState(false);
  dialog.speaker = dialog.listener = nullptr;
}
