// The enemy's attack target, the cones of a shooter's aim and the check,
// twice a second, that it stands where a shooter aims; then it steps aside.
#include <algorithm>
#include <cmath>

#include "game/ai/enemy.h"
#include "game/framework/item_tables.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/noise_list.h"
#include "platform/y3d_frame.h"

namespace {

// Finds out whether this enemy stands in another shooter's line and queues an action that leaves
// it. CheckLineOfFire goes through the remembered actors, keeps those that fired lately or showed
// a weapon, and tests its own position against their cone. The line record is filled in two steps,
// reach and cones first, then shooter, direction and alignment on a hit, so an aim cone call must
// precede each test. The target lookup tells where another enemy is shooting and leaves out
// whoever this enemy attacks itself.
constexpr uint32_t kFireLineCheckMs = 500;
constexpr uint32_t kFireNoticedMs = 500;
constexpr uint32_t kWeaponNoticedMs = 2000;
// Closer than this the cones are widened to at most these cosines.
constexpr float kNearShooter = 10.0f;
constexpr float kNearInnerCone = 0.86f;
constexpr float kNearOuterCone = 0.94f;
constexpr float kNoConeReach = 4.0f;
constexpr float kEmptyHandReach = 1.5f;
constexpr float kInnerSpread = 0.0002546479f;
constexpr float kOuterSpread = 0.0005092958f;
constexpr float kConeMargin = 0.17f;

// Prefers the frame's world position to the stored one; a null actor gives the origin.
S_vector LinePosition(const C_actor* a) {
  S_vector p = a ? a->pos : S_vector(0.0f, 0.0f, 0.0f);
  if (a && a->frame) a->GetWorldPos(&p);
  return p;
}

void FillCones(float reach, float spread, S_ai_fire_line* line) {
  line->reach = reach;
  // A cosine of 0 makes the cone the whole half-space ahead of the shooter.
  if (reach < kNoConeReach) {
    line->inner_cone = line->outer_cone = 0.0f;
    return;
  }
  // A greater spread lowers the cosine and so widens the cone, the outer one twice as fast. Spread
  // 0 gives cos(0.17), about 0.985 or 10 degrees, for both.
  line->inner_cone = std::cos(spread * kInnerSpread + kConeMargin);
  line->outer_cone = std::cos(spread * kOuterSpread + kConeMargin);
}

// Steps 1, 3 and 4 shared by both tests, with the shot direction given.
bool InShotLine(const S_vector& own, const S_vector& shooter, const S_vector& shot,
                S_ai_fire_line* line) {
  const S_vector v = own - shooter;
  // The small addition avoids a division by zero when both stand on the same spot.
  const float d = v.Length() + 0.00001f;
  if (d > line->reach) return false;
  // A lower cosine is a wider cone: 0.985 becomes 0.86, from 10 to about 31 degrees. This alters
  // the caller's record, so it has to be refilled for each shooter.
  if (d < kNearShooter) {
    line->inner_cone = std::min(line->inner_cone, kNearInnerCone);
    line->outer_cone = std::min(line->outer_cone, kNearOuterCone);
  }
  const float a = (v * (1.0f / d)).Dot(shot);
  // Written as a negation so that a NaN is rejected too. The shooter's data is stored only past
  // this point.
  if (!(a > line->inner_cone)) return false;
  line->shooter = shooter;
  line->direction = shot;
  line->alignment = a;
  return true;
}

C_actor* ActionTarget(const S_ai_action* a) {
  if (!a) return nullptr;
  switch (a->type) {
    case kActionFire: {
      auto* p = a->Params<S_fire_params>();
      return p ? p->actor : nullptr;
    }
    case kActionCoverFight: {
      auto* p = a->Params<S_cover_fight_params>();
      return p ? p->target : nullptr;
    }
    case kActionRangeFight: {
      auto* p = a->Params<S_range_fight_params>();
      return p ? p->target : nullptr;
    }
    case kActionCloseFight: {
      auto* p = a->Params<S_close_fight_params>();
      return p ? p->target : nullptr;
    }
    default: return nullptr;
  }
}

}  // namespace

C_actor* C_enemy::GetAttackTarget() const {
  // The base action decides first; a fire action elsewhere in the queue counts only when the base
  // has no target.
  if (C_actor* t = ActionTarget(actions.CurrentBase())) return t;
  S_ai_action* fire = nullptr;
  if (actions.FindByType(kActionFire, &fire, true)) return ActionTarget(fire);
  return nullptr;
}

void C_enemy::GetAimCone(S_ai_fire_line* line) const { FillCones(arms.range, arms.spread, line); }

void C_enemy::GetItemAimCone(C_human* human, S_ai_fire_line* line) {
  // No human is treated like an empty hand.
  const uint16_t item = human ? human->inventory.hand.item : kItemNone;
  if (item == kItemNone) {
    line->reach = kEmptyHandReach;
    line->inner_cone = line->outer_cone = 0.0f;
    return;
  }
  const C_def_record row = GetItemRecord(item);
  FillCones(row.F32(item_field::kAiValue116), row.F32(item_field::kAiValue136), line);
}

bool C_enemy::IsInShotLine(C_actor* shooter, C_actor* shooter_target, S_ai_fire_line* line) const {
  const S_vector from = LinePosition(shooter);
  // The shot is taken to run from the shooter to its target, whatever the weapon's present
  // direction.
  const S_vector shot = EnemyUnitAxis(LinePosition(shooter_target) - from);
  return InShotLine(LinePosition(this), from, shot, line);
}

bool C_enemy::IsInPlayerAim(C_human* player, S_ai_fire_line* line) const {
  if (!player || !player->weapon.weapon_model || !player->frame) return false;
  const S_vector body = EnemyUnitAxis(player->frame->GetWorldDir());
  const S_vector gun = EnemyUnitAxis(player->weapon.weapon_model->GetWorldDir());
  // The player's target is not known here, so the direction joins the body's heading with the
  // gun's vertical part.
  const S_vector shot = EnemyUnitAxis(S_vector(body.x, gun.y, body.z));
  return InShotLine(LinePosition(this), LinePosition(player), shot, line);
}

// Only shots count. One heard at 1000 with a window of 500 is recent up to 1499.
bool C_enemy::HeardNoiseRecently(uint32_t now, uint32_t window) const {
  for (const S_ai_heard_slot& h : perception.senses.heard)
    if (h.kind == static_cast<uint32_t>(kNoiseShot) && h.time + window > now) return true;
  return false;
}

void C_enemy::CheckLineOfFire(uint32_t now) {
  const int32_t m = move.move_state;
  if (car.vehicle || !alive || (m != kMoveStanding && m != kMoveWalking && m != kMoveSeated)) return;
  if (anim.anim_player.overlay_on && anim.anim_player.overlay_ramping) return;
  if (now < arms.next_fire_line_check) return;
  // Stamped after the tests above, so time spent in a car or an overlay does not use up a check.
  arms.next_fire_line_check = now + kFireLineCheckMs;
  // Returns before the flag below is cleared, so it stays set while the enemy is leaving the line.
  if (actions.FindByType(kActionLeaveFireLine, nullptr, true)) return;

  state.state_flags &= ~kEnemyStateLeftFireLine;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  C_actor* player = mission ? mission->player : nullptr;
  C_actor* own_target = GetAttackTarget();
  S_ai_fire_line line;
  for (const S_ai_memory_entry& e : perception.memory.entries) {
    if (!e.Running() || !e.actor) continue;
    uint32_t fire_time = e.seen_shooting;
    uint32_t weapon_time = e.seen_armed;
    if (const C_human* h = AsPlayerOrEnemy(e.actor)) {
      // The weapon's own last shot can be newer than the remembered one; the later counts.
      fire_time = std::max(fire_time, static_cast<uint32_t>(h->weapon.last_shot_ms));
      if (h->weapon.weapon_ready) weapon_time = now;
    }
    // At 10000, a shot at 9600 is a threat by itself, while a weapon seen at 8500 is one only if
    // the in-fire-line flag was set by an event.
    const bool threat = now - fire_time < kFireNoticedMs ||
                        ((state.state_flags & kEnemyStateInFireLine) && now - weapon_time < kWeaponNoticedMs);
    if (!threat) continue;
    bool hit = false;
    // The player is tested unless it is this enemy's own target; other enemies must also not be
    // hostile and must have a target.
    if (e.actor == player && e.actor != own_target) {
      C_human* shooter = AsHuman(e.actor);
      GetItemAimCone(shooter, &line);
      hit = IsInPlayerAim(shooter, &line);
    } else if (C_enemy* other = AsEnemy(e.actor); other && e.kind != kRelHostile &&
                                                   other != own_target) {
      C_actor* their_target = other->GetAttackTarget();
      if (!their_target) continue;
      other->GetAimCone(&line);
      hit = IsInShotLine(other, their_target, &line);
    }
    if (!hit) continue;
    // The hit uses up the flag, so a weapon merely shown needs a new event to count again.
    state.state_flags &= ~kEnemyStateInFireLine;
    state.state_flags |= kEnemyStateLeftFireLine;
    if (line.alignment > line.outer_cone) {
      // Interrupts the current base action, or becomes the main one when there is none.
      S_ai_action_ptr step = actions.NewLeaveFireLineAction(line, 0, 0);
      if (actions.CurrentBase())
        actions.PushInterrupt(std::move(step));
      else
        actions.PushMain(std::move(step));
    }
    // The first shooter that hits ends the search, so a check queues at most one action.
    return;
  }
}
