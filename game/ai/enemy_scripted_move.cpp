// The script's walk and turn commands carried out frame by frame: the turn
// toward the look target, or the walk along a planned path to the walk
// target, planned again (round the passages found blocked) when the path
// says so.
#include "game/ai/enemy.h"
#include "game/ai/enemy_path_follower.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "platform/y3d_frame.h"

namespace {

// Carries out a scripted order a little per call, with state.move_mode choosing between turning
// (0) and walking (1). While a walk has a path, the path's state picks the action, and the local
// helpers advance it, replace it or end the order. Ending returns to mode 0 and raises
// kEnemyMoveEnded. A failed plan keeps mode 1 with no path, so a later call tries again.
constexpr uint16_t kScriptedPlannerFlags = 0x13;
constexpr uint32_t kReplanWaitMs = 5500;
constexpr float kCornerLookAhead = 0.5f;

}  // namespace

void C_enemy::UpdateScriptedMove(int32_t dt_ms) {
  const int32_t m = move.move_state;
  if (!alive || (m != kMoveStanding && m != kMoveWalking)) return;
  if (anim.anim_player.overlay_on && anim.anim_player.overlay_ramping) return;
  Y3D_frame* model = GetFrame();
  const S_vector at = model ? model->GetWorldPos() : pos;
  const bool run = (state.behaviour_flags & kEnemyWalkRuns) != 0;
  C_enemy_path_follower follower(*this);
  S_ai_path_ptr& path = state.scripted_path;

  const auto finish = [&] {
    state.move_mode = 0;
    state.behaviour_flags |= kEnemyMoveEnded;
    Stop();
  };
  // Plans to the walk target; with the avoid list for this one request.
  const auto plan = [&](bool avoid) {
    path.reset();
    // The planner is shared, so the pointer to this enemy's list is cleared right after the
    // search; otherwise the next request would still see it.
    g_path_planner.blocked = avoid ? &obstacles.avoid : nullptr;
    const bool found = g_path_planner.FindPath(at, state.walk_target, kScriptedPlannerFlags, avoid);
    g_path_planner.blocked = nullptr;
    if (found) path.reset(g_path_planner.BuildPath());
    if (path) {
      path->NextPoint(at, false);
      return;
    }
    // With the clock at 10000, the next attempt comes once it passes 15500.
    state.replan_time = AiClock() + kReplanWaitMs;
    Stop();
  };
  const auto advance = [&] {
    path->NextPoint(at, false);
    if (path->state == kPathIdle) {
      finish();
      return;
    }
    if (path->state == kPathToPoint && path->Follow(at, true, &follower) == 2) path->NextCorner();
  };

  if (state.move_mode == 0) {
    if ((state.behaviour_flags & kEnemyTurnPending) &&
        !TurnTo(state.look_target, dt_ms, true, true)) {
      state.behaviour_flags &= ~kEnemyTurnPending;
      state.behaviour_flags |= kEnemyMoveEnded;
      Stop();
    }
  } else if (state.move_mode == 1 && path) {
    switch (path->state) {
      case kPathToPoint: {
        // Points before the last count as reached anywhere inside their zone: with zone_radius_sq
        // 4, nearer than 2 units. The last must be walked to.
        const bool inside =
            !path->IsLastPoint() && (at - path->zone_centre).LengthSquared() < path->zone_radius_sq;
        if (inside || !WalkTo(path->target, dt_ms, run, 0, true, true)) advance();
        break;
      }
      case kPathIdle: finish(); break;
      case kPathToCorner:
        if (!WalkTo(path->target, dt_ms, run, 0, true, true)) {
          path->NextCorner();
          if (path->state == kPathIdle) {
            // The corners are used up, so the path is probed half a unit ahead of the body to
            // choose between refreshing the point and taking another corner.
            S_vector ahead = model ? model->GetWorldDir() : dir;
            ahead.Normalize();
            const int32_t r = path->Follow(at + ahead * kCornerLookAhead, true, &follower);
            if (r == 1) path->RefreshPoint(at);
            if (r == 2) path->NextCorner();
          }
        }
        break;
      case kPathBlocked:
        // Must precede the plan, which reads this list to avoid the passage.
        if (path->pending_block.expiry > 0) AddAvoidEntry(path->pending_block);
        plan(true);
        break;
      case kPathStuck: plan(false); break;
      default: break;
    }
  } else if (state.move_mode == 1 && AiClock() > state.replan_time) {
    plan(false);
  }
  // Tested again because planning above may have left no path.
  if (path) path->Steer(&follower);
}
