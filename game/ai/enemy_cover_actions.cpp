// Fighting from a corner: the cover fight walks to a cover point beside the
// corner, faces the enemy, and from there peeks, fires round the corner with
// one of two fire animations, stays, or leaves by a jump or a strafe. It
// pushes the take-cover and corner steps over itself and tells the combat
// planner how it goes. A corner is claimed by one enemy at a time.
#include <bit>
#include <cmath>

#include "game/ai/enemy_actions.h"
#include "game/navigation/ai_clusters.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/vehicle/car.h"
#include "platform/y3d_frame.h"

namespace {

constexpr uint32_t kClaimMs = 5000;
constexpr float kCoverSearch = 1000.0f;
constexpr uint32_t kCoverReplanMs = 2000;
// Compared with a squared flat distance, so the enemy counts as arrived within about 0.35 m of the
// cover point.
constexpr float kCoverArrived2 = 0.12f;
// Also squared: the target must be more than 3 m from where it stood at planning time before a new
// cover point is sought.
constexpr float kCoverTargetMoved2 = 9.0f;
constexpr uint32_t kCoverStuckSteps = 30;
constexpr uint32_t kCoverPlanner = 3;
constexpr uint32_t kSubActionGapMs = 2000;
constexpr float kWalkBackSpeed = 1.2f;  // m/s
constexpr uint32_t kWalkBackMarginMs = 1500;
constexpr uint32_t kControlAimAtCar = 0x200000;
// Flag word of the cover fight.
constexpr uint32_t kCoverCrouch = 0x1, kCoverMayStrafe = 0x2, kCoverMayJump = 0x4;
constexpr uint32_t kCoverStandUp = 0x8;
// Phases of the cover fight.
enum : uint32_t {
  kFightFire2 = 0,
  kFightFire = 1,
  kFightPeek = 2,
  kFightDecide = 3,
  kFightTakeCover = 4,
  kFightBack = 5,
  kFightFaceOut = 7,
  kFightReplan = 8,
  kFightLeave = 9,
  kFightJumpOut = 10,
  kFightStrafeOut = 11,
};

// Guards the cast to C_human in CoverFight; other actor types must not be read as a human.
bool CoverIsPerson(const C_actor* a) { return a->type == kActorPlayer || a->type == kActorEnemy; }

// The take-cover block keeps its side code, planned target position,
// re-plan time and phase in the words after the corner.
struct S_take_cover_view {
  // Integers are stored in float fields bit for bit, not converted, so they must be read back
  // through the same accessors. The planned position straddles two vectors: z of the first, then x
  // and y of the second.
  S_cover_params& c;
  int32_t SideCode() const { return std::bit_cast<int32_t>(c.executor_b[0].x); }
  void SetSideCode(int32_t v) { c.executor_b[0].x = std::bit_cast<float>(v); }
  S_vector Planned() const {
    return S_vector(c.executor_b[0].z, c.executor_b[1].x, c.executor_b[1].y);
  }
  void SetPlanned(const S_vector& v) {
    c.executor_b[0].z = v.x;
    c.executor_b[1].x = v.y;
    c.executor_b[1].y = v.z;
  }
  uint32_t Replan() const { return std::bit_cast<uint32_t>(c.executor_b[1].z); }
  void SetReplan(uint32_t t) { c.executor_b[1].z = std::bit_cast<float>(t); }
  uint32_t& Phase() { return c.executor_c; }
};

// The signed difference keeps the test right when the millisecond clock wraps. With when =
// 0xFFFFFFF0 and now = 0x10 the difference is 32, so the time has passed, though now is the
// smaller number. Equal times don't count as passed.
bool CoverPassed(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) > 0; }

float CoverClamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

// ---- the corner's claim ----

bool C_action_frame::ClaimCorner(S_ai_sub_object* corner) {
  if (!corner) return false;
  const uint32_t now = Now();
  // The arguments are swapped on purpose: this asks whether the expiry time still lies ahead of
  // now. A claim made at 10000 blocks others until 14999 and is free from 15000 on.
  if (corner->claimant && corner->claimant != &enemy_ && CoverPassed(corner->claim_time + kClaimMs, now))
    return false;
  corner->claimant = &enemy_;
  corner->claim_time = now;
  return true;
}

// Goes through the three action lists and clears claims held through either kind of cover block.
// The claimant test matters because another enemy may have taken the corner over after this one's
// claim ran out.
void C_enemy::ReleaseCornerClaims() {
  const auto release = [this](S_ai_sub_object* corner) {
    if (corner && corner->claimant == this) corner->claimant = nullptr;
  };
  for (const auto* list : {&actions.main, &actions.side, &actions.look})
    for (const S_ai_action_ptr& a : *list) {
      if (const auto* c = a->Params<S_cover_params>()) release(c->cover_point);
      if (const auto* f = a->Params<S_cover_fight_params>()) release(f->cover.point);
    }
}

void C_action_frame::ForceNextRun() {
  flags_ |= kActionDriverForce;
  flags_ &= ~(kActionDriverStop | kActionDriverForceSeen);
}

// ---- taking cover ----

int32_t C_action_frame::TakeCover() {
  auto* c = action_.Params<S_cover_params>();
  if (!c) return kActionResultIdle;
  S_take_cover_view v{*c};
  C_ai_tactics& tactics = enemy_.tactics;
  // When lost is set, the range tactic gains weight as well. The flag raised here is taken at the
  // top of CoverFight, which then restarts the planner.
  const auto fail = [&](bool lost) {
    if (lost) tactics.Boost(kTacticRange, 1.0f);
    tactics.Boost(kTacticCover, -5.0f);
    tactics.SetFlag(kTacticCover);
    return kActionResultDone;
  };
  C_actor* t = c->actor;
  if (!ClaimCorner(c->cover_point)) return fail(false);
  if (!t) return fail(true);
  const uint32_t now = Now();
  const int32_t dt = static_cast<int32_t>(dt_);
  const S_vector p = Position();
  const S_vector tp = ActionActorPosition(t);
  S_vector& cover = c->executor_a[0];
  S_vector& cover_dir = c->executor_a[1];
  switch (v.Phase()) {
    case 0: {
      enemy_.SetAiming(false);
      // Kept as the reference for phase 1, which measures how far the target has moved since, and
      // for phase 2, which turns towards this spot.
      v.SetPlanned(tp);
      int32_t side = 0;
      if (!g_path_planner.FindCornerCover(c->cover_point, tp, &cover, &cover_dir, &side,
                                          enemy_.move.crouched != 0, kCoverSearch))
        return fail(true);
      v.SetSideCode(side);
      // A path already present is kept; phase 1 discards it before returning here, which forces a
      // new plan.
      if (!c->path && !PlanTo(c->path, cover, kCoverPlanner, false)) return fail(false);
      v.Phase() = 1;
      v.SetReplan(now + kCoverReplanMs);
      KeepMoving();
      return kActionResultRunSideB;
    }
    case 1: {
      const S_vector aim = tp + S_vector(0.0f, 1.0f, 0.0f);
      const bool seen = enemy_.perception.senses.IsSeen(t);
      bool raise = false;
      if (seen) {
        Y3D_frame* wf = enemy_.weapon.weapon_model;
        S_vector to = wf ? aim - wf->GetWorldPos() : aim - p;
        if (to.LengthSquared() > 1e-12f) to.Normalize();
        // The weapon is raised only if the target lies within about 45 degrees of the facing
        // direction, so the enemy doesn't aim sideways or backwards while walking.
        raise = to.Dot(Facing()) > 0.7f;
      }
      enemy_.SetAiming(raise);
      if (seen && enemy_.weapon.weapon_ready && enemy_.HasLineOfFire(t, 1, 0) &&
          (!enemy_.weapon.weapon_model || WeaponDot(aim) > 0.707f))
        Shoot(aim, t);
      if (FlatDistance2(p, cover) < kCoverArrived2) {
        v.Phase() = 2;
        KeepMoving();
        return kActionResultRunSideB;
      }
      // Both conditions are needed: the movement limit ignores small steps of the target, and the
      // time limit stops a running target from causing a new search on every run.
      if ((tp - v.Planned()).LengthSquared() > kCoverTargetMoved2 && CoverPassed(now, v.Replan())) {
        KeepMoving();
        DiscardPath(c->path);
        v.Phase() = 0;
        return kActionResultRunSideB;
      }
      if (!c->path || c->path->state == kPathBlocked || c->path->state == kPathStuck ||
          c->path->stuck_counter > kCoverStuckSteps)
        return fail(true);
      enemy_.SetCrouch(false);
      FollowPath(*c->path, true, false);
      KeepMoving();
      // Following the path may change its state, so it is read again here; an idle path ends the
      // walk even if the arrival distance was not met.
      if (c->path && c->path->state == kPathIdle) v.Phase() = 2;
      return kActionResultRunSideB;
    }
    case 2: {
      enemy_.SetAiming(true);
      S_vector dir = v.Planned() - p;
      dir.y = 0.0f;
      if (dir.LengthSquared() > 1e-12f) dir.Normalize();
      // More than about 96 degrees off, the enemy starts a turn and looks again on the next run;
      // smaller angles are closed step by step with TurnTo, which returns true while it still has
      // turning to do.
      if (Facing().Dot(dir) < -0.1f) {
        enemy_.StartTurn();
        return kActionResultRunSideB;
      }
      if (enemy_.TurnTo(p + dir, dt, true, false))
        KeepMoving();
      else
        v.Phase() = 5;
      return kActionResultRunSideB;
    }
    case 5:
      if (enemy_.IsFreeAhead()) enemy_.SetAiming(true);
      KeepMoving();
      return kActionResultDone;
    default: return kActionResultIdle;
  }
}

// ---- the corner steps: peeking and the two fire animations ----

int32_t C_action_frame::CornerPeek() {
  auto* s = action_.Params<S_cover_step_params>();
  if (!s) return kActionResultIdle;
  uint32_t& phase = s->words[1];
  const int32_t side = static_cast<int32_t>(s->words[2]);
  switch (phase) {
    case 0:
      enemy_.CornerPeek(side);
      phase = 1;
      ForceNextRun();
      return kActionResultRunSideB;
    case 1:
      ForceNextRun();
      if (enemy_.IsReady()) {
        phase = 2;
        return kActionResultRunSideB;
      }
      if ((s->words[0] & 1u) && s->actor && enemy_.perception.senses.IsSeen(s->actor)) {
        enemy_.move.move_state = kMoveStanding;  // the pose ends
        return kActionResultDone;
      }
      return kActionResultRunSideB;
    case 2: return kActionResultDone;
    default: return kActionResultIdle;
  }
}

// Shared by both fire animations; second_set picks the animation, the aim height and whether the
// hold can end early. Without a weapon model phase 0 skips straight to the end, as there is
// nothing to aim.
int32_t C_action_frame::CornerFire(bool second_set) {
  auto* s = action_.Params<S_cover_step_params>();
  if (!s) return kActionResultIdle;
  uint32_t& phase = s->words[1];
  const int32_t side = static_cast<int32_t>(s->words[2]);
  Y3D_frame* wf = enemy_.weapon.weapon_model;
  if (enemy_.IsFreeAhead()) enemy_.SetAiming(true);
  switch (phase) {
    case 0:
      if (wf) {
        if (second_set)
          enemy_.CornerFireHold(side);
        else
          enemy_.CornerFire(side);
        phase = 1;
      } else {
        phase = 2;
      }
      ForceNextRun();
      return kActionResultRunSideB;
    case 1: {
      ForceNextRun();
      C_actor* t = s->actor;
      if (wf && t) {
        const S_vector tp = ActionActorPosition(t);
        if (enemy_.perception.senses.IsSeen(t)) {
          enemy_.weapon.aim_point = tp + S_vector(0.0f, second_set ? 0.7f : 0.8f, 0.0f);
        } else {
          // An unseen target is not aimed at directly: the aim goes to a point ahead of the
          // muzzle, 0.6 above the target's base height. The second set takes the midpoint between
          // that and the target's position, so its height comes to 0.3 above the base.
          S_vector g = wf->GetWorldPos() + wf->GetWorldDir();
          g.y = tp.y + 0.6f;
          enemy_.weapon.aim_point = second_set ? (g + tp) * 0.5f : g;
        }
      }
      // For the second set, bit 0 lets the step end as soon as fire is held; clearing the hold
      // first keeps the trigger from staying down after the step.
      if (second_set && enemy_.weapon.fire_held && (s->words[0] & 1u)) {
        enemy_.weapon.fire_held = 0;
        phase = 2;
        return kActionResultRunSideB;
      }
      if (enemy_.IsReady()) phase = 2;
      return kActionResultRunSideB;
    }
    case 2: KeepMoving(); return kActionResultDone;
    default: return kActionResultIdle;
  }
}

// ---- the cover fight ----

int32_t C_action_frame::CoverFight() {
  auto* f = action_.Params<S_cover_fight_params>();
  if (!f) return kActionResultIdle;
  C_ai_tactics& tactics = enemy_.tactics;
  C_action_queue& q = enemy_.actions;
  C_actor* t = f->target;
  uint32_t& phase = f->word_4;
  uint32_t& last_kind = f->word_8;
  uint32_t& flags = f->style;
  const uint32_t now = Now();
  const int32_t dt = static_cast<int32_t>(dt_);
  const auto lose = [&]() {
    tactics.Boost(kTacticRange, 1.0f);
    tactics.Boost(kTacticCover, -10.0f);
    tactics.Restart();
    return kActionResultDone;
  };
  if (tactics.TakeFlag(kTacticCover)) {
    tactics.Restart();
    return kActionResultDone;
  }
  if (!t) return lose();
  const C_human* th = CoverIsPerson(t) ? static_cast<const C_human*>(t) : nullptr;
  // This only shifts the weights towards closing in; the fight itself goes on in this run.
  if ((enemy_.state.behaviour_flags & kControlAimAtCar) && th && AsCar(th->car.vehicle)) {
    tactics.Boost(kTacticClose, 10.0f);
    tactics.Boost(kTacticCover, -10.0f);
  }
  enemy_.executor.move_style = 0;
  if (CarFollowRule()) return kActionResultRunSideB;
  if (HuntWantsOtherCar(t)) {
    enemy_.SetCrouch(false);
    tactics.Boost(kTacticCover, -5.0f);
    tactics.Boost(kTacticRange, -5.0f);
    tactics.Boost(kTacticClose, 5.0f);
    tactics.Restart();
    return kActionResultDone;
  }
  if (!ClaimCorner(f->cover.point)) {
    tactics.Restart();
    tactics.Boost(kTacticCover, -5.0f);
    return kActionResultDone;
  }
  const S_vector p = Position();
  const S_vector tp = ActionActorPosition(t);
  S_vector& cover = f->cover.position;
  const S_vector& cover_dir = f->cover.direction;
  const auto deadline_passed = [&]() {
    return f->return_deadline != 0 && CoverPassed(now, f->return_deadline);
  };
  switch (phase) {
    case kFightTakeCover:
      q.PushInterrupt(q.NewCoverAction(t, f->cover.point, 0));
      // Set before the pushed action runs, so the fight resumes by checking where the enemy ended
      // up.
      phase = kFightReplan;
      KeepMoving();
      return kActionResultRunSideB;
    case kFightReplan: {
      KeepMoving();
      if (!g_path_planner.FindCornerCover(f->cover.point, tp, &cover, &f->cover.direction,
                                          &f->cover.side, enemy_.move.crouched != 0,
                                          kCoverSearch))
        return lose();
      const float d = std::sqrt(FlatDistance2(p, cover));
      // A cover point more than 1 m away means the target's movement has made this spot useless,
      // so the enemy leaves rather than walks over.
      if (d > 1.0f) {
        phase = kFightLeave;
        tactics.Boost(kTacticCover, -10.0f);
        return kActionResultRunSideB;
      }
      phase = kFightBack;
      // Walking time plus a margin: 0.6 m at 1.2 m/s gives 500 ms, so the deadline is 2000 ms from
      // now. Zero means no deadline, as deadline_passed tests.
      f->return_deadline =
          now + static_cast<uint32_t>(d / kWalkBackSpeed * 1000.0f) + kWalkBackMarginMs;
      return kActionResultRunSideB;
    }
    case kFightBack: {
      // Too slow on the way back: the enemy turns outwards at double rate and then strafes out
      // instead of trying further.
      if (deadline_passed()) {
        if (enemy_.TurnTo(cover + cover_dir, 2 * dt, true, false)) {
          KeepMoving();
          return kActionResultRunSideB;
        }
        phase = kFightStrafeOut;
        return kActionResultRunSideB;
      }
      const float d = std::sqrt(FlatDistance2(p, cover));
      if (d > 1.5f) {
        phase = kFightTakeCover;
        return kActionResultRunSideB;
      }
      if (d < 0.3f) {
        phase = kFightFaceOut;
      } else {
        S_vector to = cover;
        if (!enemy_.WalkTo(to, dt, true, 0, true, false)) phase = kFightFaceOut;
      }
      KeepMoving();
      return kActionResultRunSideB;
    }
    case kFightFaceOut: {
      if (deadline_passed()) return lose();
      S_vector dir = cover_dir;
      dir.y = 0.0f;
      if (dir.LengthSquared() > 1e-12f) dir.Normalize();
      const float c = Facing().Dot(dir);
      // Within about 18 degrees counts as facing out. Beyond about 143 degrees a turn is started
      // and the decision follows at once; in between, TurnTo closes the gap.
      if (c > 0.95f) {
        phase = kFightDecide;
      } else if (c < -0.8f) {
        phase = kFightDecide;
        enemy_.StartTurn();
      } else if (enemy_.TurnTo(cover + cover_dir, 2 * dt, true, false)) {
        KeepMoving();
      } else {
        phase = kFightDecide;
      }
      return kActionResultRunSideB;
    }
    case kFightDecide: return DecideAtCover(*f);
    case kFightFire2:
    case kFightFire:
    case kFightPeek: {
      // Squared, so about 0.59 m: further from the cover point the animation would not fit the
      // corner, and the spot is found anew.
      if (FlatDistance2(p, cover) > 0.35f) {
        phase = kFightReplan;
        return kActionResultRunSideB;
      }
      KeepMoving();
      const uint32_t side = static_cast<uint32_t>(f->side);
      if (phase == kFightFire2)
        q.PushInterrupt(q.NewCoverPeekAction(t, 3, 0, side, 0));  // type 27
      else if (phase == kFightFire)
        q.PushInterrupt(q.NewCoverShootAction(t, 3, 0, side, 0));  // type 26
      else
        q.PushInterrupt(q.NewCoverAimAction(t, 0, 0, side, 0));  // type 25
      f->clock_a = now;
      // Must come before the phase is overwritten, since the sub-action just pushed is what
      // DecideAtCover marks down as a repeat.
      last_kind = phase;
      phase = kFightReplan;
      return kActionResultRunSideB;
    }
    case kFightLeave:
      // The first visit goes out by a jump, which wins over a strafe if both are allowed. Those
      // phases clear the flags and come back here, so the second visit falls through and ends the
      // fight.
      if (flags & (kCoverMayJump | kCoverMayStrafe)) {
        enemy_.StartTurn();
        phase = (flags & kCoverMayJump) ? kFightJumpOut : kFightStrafeOut;
        KeepMoving();
        return kActionResultRunSideB;
      }
      tactics.Boost(kTacticRange, 5.0f);
      tactics.Boost(kTacticCover, -5.0f);
      tactics.Restart();
      return kActionResultDone;
    case kFightJumpOut: {
      // Over the top the enemy jumps as from a corner on its left.
      uint32_t code = f->side == 1 ? 9u : 10u;
      // The bit is added to the side's code: 9 becomes 25 and 10 becomes 26.
      if (flags & kCoverStandUp) code |= 16u;
      q.PushInterrupt(q.NewJumpAction(code, 0));
      flags = 0;
      f->return_deadline = 0;
      phase = kFightLeave;
      return kActionResultRunSideB;
    }
    case kFightStrafeOut: {
      uint32_t strafe = f->side == 1 ? 139u : 147u;
      if (flags & kCoverStandUp) strafe |= 256u;
      q.PushInterrupt(q.NewStrafeAction(&enemy_, 2000, strafe, 1.5f, 0));
      flags = 0;
      f->return_deadline = 0;
      phase = kFightLeave;
      return kActionResultRunSideB;
    }
    default: return kActionResultIdle;
  }
}

// The decision at the corner: fire (either set), peek, stay or leave, by the
// scores of the planner, the memory and the distance.
int32_t C_action_frame::DecideAtCover(S_cover_fight_params& f) {
  const uint32_t now = Now();
  const S_vector p = Position();
  C_actor* t = f.target;
  S_vector d = f.cover.position - p;
  d.y = 0.0f;
  // Falls with the squared distance: 0.75 at 5 m, and 0 from 10 m on.
  const float near = CoverClamp01(1.0f - 0.01f * (ActionActorPosition(t) - p).LengthSquared());
  KeepMoving();
  if (d.LengthSquared() > 0.25f) {
    f.word_4 = kFightReplan;
    return kActionResultRunSideB;
  }
  if (f.style & kCoverCrouch) enemy_.SetCrouch(true);
  enemy_.CornerStand(f.side);
  // Holds the stance for 2000 ms after the last sub-action was pushed; until then no new choice is
  // made.
  if (now - f.clock_a < kSubActionGapMs) return kActionResultRunSideB;
  const S_ai_memory_entry* e = enemy_.perception.memory.Find(t);
  if (!e) {  // nothing known of the target: the cover is lost
    enemy_.tactics.Boost(kTacticRange, 1.0f);
    enemy_.tactics.Boost(kTacticCover, -10.0f);
    enemy_.tactics.Restart();
    return kActionResultDone;
  }
  // The later of the two times, so the age below counts from the newest of them.
  f.word = e->episode_start > e->last_seen ? e->episode_start : e->last_seen;
  const float T = enemy_.tactics.GetBias(kTacticCover);
  // The ages are in units of ten seconds: 5000 ms gives 0.5. They have no upper limit, so after a
  // long wait they can outweigh the other terms.
  const float A = static_cast<float>(now - f.word) * 0.0001f;
  const float B = static_cast<float>(now - f.clock_a) * 0.0001f;
  const float Bo = static_cast<float>(now - f.clock_b) * 0.0001f + 0.25f;
  const float R = 2.1f * enemy_.GetAimReadiness();
  const float H = e->hostility, F = e->fear;
  struct S_row {
    uint32_t phase;
    float t, a, b, f, h, p, r, repeat;
  };
  // The r column is 0 for leaving, so good aim readiness favours the other four choices. The
  // decide row means staying: the phase is unchanged and the scores are worked out afresh next
  // run.
  static constexpr S_row kRows[] = {
      {kFightFire2, 0.65f, 0.0f, 0.7f, 0.8f, 1.0f, 1.0f, 1.0f, 0.25f},
      {kFightFire, 0.75f, 0.05f, 0.85f, 1.0f, 0.9f, 0.9f, 1.0f, 0.5f},
      {kFightPeek, 0.2f, 1.0f, 1.0f, 0.7f, 0.7f, 0.5f, 1.0f, 1.5f},
      {kFightDecide, 0.7f, 0.75f, 0.35f, 1.0f, 0.7f, 0.45f, 1.0f, 0.0f},
      {kFightLeave, 0.92f, 0.9f, 0.7f, 0.75f, 0.85f, 1.0f, 0.0f, 0.0f},
  };
  uint32_t best = kFightDecide;
  float best_score = 0.0f;
  bool first = true;
  for (const S_row& r : kRows) {
    float s = r.t * T + r.a * A + r.b * B + r.f * F + r.h * H + r.p * near + r.r * R;
    // Repeating the last sub-action costs its repeat weight times Bo. With the last choice 2500 ms
    // ago Bo is 0.5, so a second peek loses 0.75 but a second kFightFire2 just 0.125.
    if (r.phase == f.word_8) s -= r.repeat * Bo;
    // The first row is taken whatever its score, so negative sums still give a winner; on a tie
    // the earlier row stays.
    if (first || s > best_score) best = r.phase, best_score = s, first = false;
  }
  f.word_4 = best;
  // Staying doesn't reset the clock, so Bo keeps growing until something else is chosen.
  if (best != kFightDecide) f.clock_b = now;
  return kActionResultRunSideB;
}
