// The attack control: throwing (charge and release) and the throw command.
// Firearms and hand weapons go through the same control once built.
#include <cstdint>

#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "platform/y3d_model.h"

namespace {

constexpr int32_t kAttackThrowCancelMs = 400;
constexpr int32_t kAttackThrowCapMs = 2000;
constexpr uint32_t kAttackThrowHudBit = 0x1000;
constexpr int32_t kAttackThrowState = 163;

void AttackPlayOverlay(C_human& h, const char* file, float weight, float rate, uint32_t once) {
  Y3D_anim_set* set = nullptr;
  g_anim_cache.Get(file, &set, nullptr, nullptr);
  if (!set) return;
  h.anim.anim_player.PlayOverlay(set, weight, rate, once);
  set->Release();
}

}  // namespace

bool C_human::Attack(bool pressed, const S_vector* aim) {
  const int32_t now = static_cast<int32_t>(HumanMissionTime());
  if (pressed) {
    if (carry.carried_box || carry.carried_body) return true;
    if (weapon.putting_away) UpdateWeaponModel();
    if (weapon.auto_reload) {
      anim.anim_player.StopOverlay(4.0f);
      weapon.auto_reload = 0;
    }
    if (weapon.weapon_kind == 4) {
      if (car.seat != -1) return true;
      if (aim) weapon.aim_point = *aim;
      if (!weapon.throw_charging) {
        weapon.throw_start_ms = now;
        AttackPlayOverlay(*this, "hod vrchem mix75.y3d", 0.75f, 4.0f, 0);
      }
      weapon.throw_charging = 1;
    }
    return true;
  }
  if (weapon.weapon_kind == 4 && weapon.throw_charging) {
    weapon.throw_charging = 0;
    if (IsMissionPlayer(this)) g_input_mode &= ~kAttackThrowHudBit;
    int32_t held = now - weapon.throw_start_ms;
    anim.anim_player.StopOverlay(4.0f);
    if (held > kAttackThrowCancelMs) {
      if (held > kAttackThrowCapMs) held = kAttackThrowCapMs;
      S_vector d = weapon.aim_point;
      d.Normalize();
      weapon.aim_point = d * (static_cast<float>(held) * 0.015f * live[0]);
      anim.req_anim_state = kAttackThrowState;
      SetAnimState(0.0f, 1, 0);
      weapon.last_shot_ms = now;
    }
  }
  weapon.fire_held = 0;
  return true;
}

bool C_human::ThrowAt(const S_vector& throw_vector) {
  if (!alive) return false;
  const int32_t ms = move.move_state;
  if (ms != kMoveStanding && ms != kMoveWalking && ms != kMoveSeated) return false;
  if (!IsReady()) return false;
  const uint16_t item = inventory.GetRightHandItem();
  if (item != 5 && item != 15) return false;
  weapon.aim_point = throw_vector;
  weapon.throw_charging = 0;
  if (IsMissionPlayer(this)) g_input_mode &= ~kAttackThrowHudBit;
  anim.anim_player.StopOverlay(4.0f);
  anim.req_anim_state = kAttackThrowState;
  SetAnimState(0.0f, 1, 0);
  weapon.last_shot_ms = static_cast<int32_t>(HumanMissionTime());
  return true;
}
