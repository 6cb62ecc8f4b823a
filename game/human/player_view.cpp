// The player's body opacity (faded out while the camera is at its head) and
// what the player keeps the HUD told: crosshair and ammunition bits, the hand
// item's name, a touched car's damage, the compass.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/framework/profile.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_visual.h"

namespace {

// The frame as a visual of one of the kinds, else null.
Y3D_visual* PlayerViewVisual(Y3D_frame* frame, uint32_t kind_a, uint32_t kind_b) {
  if (!frame || frame->GetType() != Y3DFRAME_VISUAL) return nullptr;
  Y3D_visual* visual = static_cast<Y3D_visual*>(frame);
  const uint32_t kind = visual->GetVisualType();
  return kind == kind_a || kind == kind_b ? visual : nullptr;
}

// Every 'OBJ_' visual of the subtree: the frame first, then its children from
// the last.
void PlayerViewCollect(Y3D_frame* frame, std::vector<Y3D_frame*>& out) {
  if (!frame) return;
  if (PlayerViewVisual(frame, Y3DVISUAL_OBJECT, Y3DVISUAL_OBJECT)) out.push_back(frame);
  const std::vector<Y3D_frame*>& children = frame->Children();
  for (size_t i = children.size(); i-- > 0;) PlayerViewCollect(children[i], out);
}

bool PlayerViewSniper() {
  C_mission* m = HumanMission();
  return m && m->GetCamera()->GetMode() == kCamSniper;
}

}  // namespace

// ---- the body's opacity ----

void C_player::SetFade(float alpha) {
  if (Y3D_visual* body =
          PlayerViewVisual(fade.body_visual.Get(), Y3DVISUAL_SINGLEMESH, Y3DVISUAL_SINGLEMORPH))
    body->SetAlpha(alpha);
  for (size_t i = fade.fade_visuals.size(); i-- > 0;) {
    if (Y3D_visual* v =
            PlayerViewVisual(fade.fade_visuals[i].Get(), Y3DVISUAL_OBJECT, Y3DVISUAL_OBJECT))
      v->SetAlpha(alpha);
  }
}

void C_player::ResetFade() {
  fade.body_fade = fade.body_fade_target = 1.0f;
  SetFade(1.0f);
}

void C_player::AddFadeVisuals(Y3D_frame* subtree) {
  std::vector<Y3D_frame*> found;
  PlayerViewCollect(subtree, found);
  // Visuals that went away leave no entry behind.
  std::erase_if(fade.fade_visuals, [](const Y3D_frame_handle& h) { return !h.Get(); });
  for (Y3D_frame* v : found) {
    const bool listed = std::any_of(fade.fade_visuals.begin(), fade.fade_visuals.end(),
                                    [v](const Y3D_frame_handle& h) { return h.Get() == v; });
    if (!listed) fade.fade_visuals.push_back(v);
  }
  if (fade.body_fade != 1.0f) SetFade(fade.body_fade);
}

void C_player::RemoveFadeVisuals(Y3D_frame* subtree) {
  std::vector<Y3D_frame*> found;
  PlayerViewCollect(subtree, found);
  std::erase_if(fade.fade_visuals, [&found](const Y3D_frame_handle& h) {
    Y3D_frame* f = h.Get();
    return !f || std::find(found.begin(), found.end(), f) != found.end();
  });
}

void C_player::FindBodyVisual() {
  Y3D_frame* base = frame ? frame->FindChildFrame("base", Y3DMASK_ANY) : nullptr;
  fade.body_visual =
      PlayerViewVisual(base, Y3DVISUAL_SINGLEMESH, Y3DVISUAL_SINGLEMORPH) ? base : nullptr;
}

void C_player::OnModelChanged() {
  fade.body_fade = 1.0f;
  FindBodyVisual();
}

// ---- the HUD ----

void C_player::UpdateHudFlags() {
  const int32_t kind = weapon.weapon_kind;
  if (kind < 1 || kind > 3) {
    g_input_mode &= ~(0x20u | 0x8000000u);
    return;
  }
  if (PlayerViewSniper() || carry.carried_box || carry.carried_body) {
    g_input_mode &= ~0x20u;
  } else if ((!car.vehicle && !car.pending_vehicle) || (AsTruck(car.vehicle) && car.seat == -1)) {
    g_input_mode |= 0x20u;
  }
  g_input_mode |= 0x8000000u;
}

void C_player::ShowHandItemName() {
  const int32_t item = inventory.hand.item;
  // The hand item went to the spare slot while seated: nothing new to say.
  if (car.vehicle && item == 0 && inventory.spare_slot.item != 0) return;
  if (item == hud.shown_item) return;
  hud.shown_item = item;
  g_hud.ShowText(3300u + static_cast<uint32_t>(item), 0xFFFFFFu);
}

void C_player::RememberCar(C_car* touched) {
  if (!touched || !touched->damage.show_damage) return;
  hud.shown_car = touched;
  hud.shown_car_ms = 3000;
  g_input_mode |= 0x10000u;
}

void C_player::ApplySteeringOption() {
  const C_mission* m = HumanMission();
  C_car* driven = AsCar(car.vehicle);
  if (!m || !m->running || !driven || car.seat != 0) return;
  driven->vehicle.SetSteeringLinearity(g_profile.Options().steer_linearity);
}

void C_player::SetBigHands(bool on) {
  if (!frame) return;
  const float s = on ? 2.0f : 1.0f;
  for (const char* name : {"r_hand", "l_hand"}) {
    if (Y3D_frame* hand = frame->FindChildFrame(name, Y3DMASK_ANY)) {
      hand->SetScale(S_vector(s, s, s));
      hand->Update();
    }
  }
}

void C_player::SetCompassTarget(C_actor* actor) {
  g_hud.SetCompassTarget(actor ? actor->GetFrame() : nullptr);
}
