// Jumping, climbing and crouching: a jump first looks for a ledge in front
// of the person and climbs it when one fits; standing up is refused under a
// low ceiling.
#include <cmath>

#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/navigation/collision_world.h"
#include "platform/y3d_frame.h"

namespace {

constexpr float kJumpPi = 3.14159265f;

bool JumpCarrying(const C_human& h) { return h.carry.carried_box || h.carry.carried_body; }

// Clears what a new full-body state cuts short, then applies the request.
void JumpApplyState(C_human& h) {
  h.weapon.throw_charging = 0;
  h.anim.idle_timer_ms = h.anim.anim_remaining_ms = -1;
  if (IsMissionPlayer(&h)) g_input_mode &= ~0x1000u;
  h.anim.anim_player.StopOverlay(4.0f);
  h.ResetWeaponParts();
  h.weapon.reload_wanted = 0;
  h.SetAnimState(0.0f, 1, 0);
}

// A line query that skips the person's own volumes.
void* JumpLine(C_human& h, const S_vector& from, const S_vector& dir, S_vector* point,
               S_vector* normal, bool grid) {
  C_collision_world* world = HumanCollisionWorld();
  if (!world) return nullptr;
  h.ApplyCollisionIgnores();
  void* hit = grid ? world->TestLineGrid(&from, &dir, point, normal, 2, 0)
                   : world->TestLine(&from, &dir, point, normal, 2, 0);
  world->SetIgnoredFrame(nullptr, nullptr);
  return hit;
}

void* JumpSphere(C_human& h, const S_vector& from, const S_vector& motion) {
  C_collision_world* world = HumanCollisionWorld();
  if (!world) return nullptr;
  h.ApplyCollisionIgnores();
  void* hit = world->TestSphere(from, motion, 0.3f, nullptr, nullptr, 2, 0);
  world->SetIgnoredFrame(nullptr, nullptr);
  return hit;
}

}  // namespace

bool C_human::TryClimb() {
  if (JumpCarrying(*this)) return false;
  S_vector f = dir;
  f.Normalize();
  const S_vector ahead = f;  // rays of 1 m along the facing
  // 1. The wall in front, low or at knee height.
  S_vector origin = pos + S_vector(0.0f, 0.3f, 0.0f);
  S_vector w, n;
  void* wall = JumpLine(*this, origin, ahead, &w, &n, true);
  if (!wall) {
    origin = pos + S_vector(0.0f, 0.7f, 0.0f);
    wall = JumpLine(*this, origin, ahead, &w, &n, true);
  }
  if (!wall) return false;
  S_vector c(-n.x, 0.0f, -n.z);
  c.Normalize();
  const S_vector e = w - origin;
  // 2. People are not climbed.
  if (CollHitIsVolume(wall)) {
    if (AsPlayerOrEnemy(static_cast<S_coll_volume*>(wall)->owner)) return false;
  }
  // 3. Too high.
  if (JumpLine(*this, pos + S_vector(0.0f, 1.2f, 0.0f), ahead, nullptr, nullptr, true))
    return false;
  // 4. The top surface.
  S_vector top, top_normal;
  if (!JumpLine(*this, pos + f * 0.8f + S_vector(0.0f, 1.2f, 0.0f), S_vector(0.0f, -1.2f, 0.0f),
                &top, &top_normal, false))
    return false;
  if (top_normal.AngleTo(S_vector(0.0f, 1.0f, 0.0f)) > 0.5f) return false;
  const float h = top.y - pos.y;
  if (h < 0.3f || h > 1.1f) return false;
  // 5. Head room above the person.
  if (JumpSphere(*this, pos + S_vector(0.0f, 0.5f, 0.0f), S_vector(0.0f, h + 1.0f, 0.0f)))
    return false;
  // 6. Room on top, ahead or along the wall's direction.
  if (JumpSphere(*this, pos + f * 0.5f + S_vector(0.0f, h + 0.5f, 0.0f),
                 S_vector(0.0f, 1.0f, 0.0f))) {
    if (JumpSphere(*this, pos + c * 0.5f + S_vector(0.0f, h + 0.5f, 0.0f),
                   S_vector(0.0f, 1.0f, 0.0f)))
      return false;
    dir = c;
    if (frame) {
      frame->SetDir(c, 0.0f);
      frame->Update();
    }
  }
  // 7, 8. The climb's scales.
  const float el = e.Length();
  anim.motion_scale[1] = e.LengthSquared() < 1e-8f || el < 0.5f ? 1.0f : 2.5f * el;
  if (h < 0.8f) {
    anim.req_anim_state = 104;
    anim.motion_scale[0] = h * 1.6667f;
  } else {
    anim.req_anim_state = 105;
    anim.motion_scale[0] = h;
  }
  // 9.
  if ((anim.anim_state & 0x1FF) != anim.req_anim_state) {
    if (sounds.reload_sound) sounds.reload_sound->SetOn(false);
    if (sounds.pump_sound) sounds.pump_sound->SetOn(false);
    move.velocity = move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
    move.speed_blend = 0.0f;
    JumpApplyState(*this);
  }
  return true;
}

void C_human::Jump() {
  if (JumpCarrying(*this) || car.vehicle || car.pending_vehicle) return;
  weapon.fire_held = 0;
  const int32_t a = anim.anim_state & 0x1FF;
  const bool long_gun = weapon.weapon_kind == 2 || weapon.weapon_kind == 3;
  // The force direction of the jump effect; none for a climb.
  float force = -1.0f;
  if (a == 5) {
    if (!move.crouched && !TryClimb()) {
      int32_t time = 0, length = 0;
      anim.anim_player.GetTime(&time, &length);
      anim.left_side = time < length / 2 ? 1 : 0;
      anim.req_anim_state = 97;
      move.move_state = kMoveJump;
      move.fall_speed = -6.0f;
      force = 0.0f;
    }
  } else if ((a >= 1 && a <= 4) || a == 6 || a == 8 || a == 9) {
    if (move.crouched) return;
    if (!TryClimb()) {
      anim.req_anim_state = 95;
      force = 0.0f;
    }
  } else if (a == 11 || a == 13) {
    anim.req_anim_state = long_gun ? 100 : 98;
    force = kJumpPi / 2.0f;
  } else if (a == 12 || a == 14) {
    anim.req_anim_state = long_gun ? 101 : 99;
    force = 3.0f * kJumpPi / 2.0f;
  }
  if (force >= 0.0f) PlayJumpFeedback(force);
  if ((anim.req_anim_state & 0x1FF) != a) JumpApplyState(*this);
}

void C_human::SetCrouch(bool on) {
  if (JumpCarrying(*this)) {
    move.crouched = 0;
    return;
  }
  if (move.crouched && !on) {
    const S_vector base = frame ? frame->GetPos() : pos;
    if (JumpSphere(*this, base + S_vector(0.0f, 1.0f, 0.0f), S_vector(0.0f, 0.55f, 0.0f))) return;
  }
  move.crouched = on ? 1 : 0;
}
