// The action executor and the movement and quiet actions: queued actions
// walk an enemy along planned paths over a walk graph and a floor built by
// the test, wait after a failed plan, remember a blocked link once and plan
// round it, and the side actions run or keep still by the current action's
// answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_actions.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/door.h"
#include "game/world/game.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

constexpr uint16_t kMask = 0x13;

class EnemyActionsTest : public fixtures::EnemyPeopleTest<fixtures::CollisionTest> {
protected:
  void SetUp() override {
    EnemyPeopleTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-30, -30, 30, 30, 0);
    Load(b.Bytes(2, 8));
    mission->time_ms = 10000;
  }
  // Nodes of the walk graph with two-way links between the listed pairs.
  static void Graph(const std::vector<S_vector>& nodes,
                    const std::vector<std::pair<uint32_t, uint32_t>>& links) {
    C_walk_graph* graph = g_game->GetWalkGraph();
    graph->Clear();
    for (const S_vector& n : nodes) graph->AddNode(n.x, n.y, n.z, 1);
    for (auto [a, b] : links) graph->ToggleLink(a, b);
    for (uint32_t i = 0; i < nodes.size(); ++i) graph->UpdateLinkLengths(i);
  }
  static uint32_t LinkIndex(uint32_t a, uint32_t b) {
    const S_walk_node& n = g_game->GetWalkGraph()->GetNodes()[a];
    for (uint32_t i = 0; i < n.LinkCount(); ++i)
      if (n.links[i].target == b) return i;
    return kBlockedWholeNode;
  }
  static std::vector<int32_t> Nodes(const C_ai_path* path) {
    std::vector<int32_t> out;
    if (path)
      for (const S_path_point& p : path->points) out.push_back(p.node);
    return out;
  }
  // A planned path from the enemy to the point.
  static S_ai_path_ptr PathTo(C_enemy* e, const S_vector& to) {
    if (!g_path_planner.FindPath(e->pos, to, kMask, false)) return nullptr;
    S_ai_path_ptr path(g_path_planner.BuildPath());
    if (path) path->NextPoint(e->pos, false);
    return path;
  }
  // One frame of 20 ms: the clock, the action step, the person's own step.
  void Frame(C_enemy* e) {
    mission->time_ms += 20;
    e->RunActions(20);
    e->UpdateLate(20);
  }
  int RunUntilIdle(C_enemy* e, int max) {
    int frames = 0;
    for (; frames < max && !e->actions.main.empty(); ++frames) Frame(e);
    return frames;
  }
  uint32_t Now() const { return mission->time_ms; }
  // The floor again, with boxes standing on it.
  void LoadWithBoxes(const std::vector<std::pair<S_vector, S_vector>>& boxes) {
    fixtures::TreeKlzBuilder b;
    b.Floor(-30, -30, 30, 30, 0);
    for (const auto& [lo, hi] : boxes) b.AddBox(lo, hi);
    Load(b.Bytes(2, 8));
  }

};

// ---- the executor's frame ----

TEST_F(EnemyActionsTest, ActionsWithoutBehaviourStayInTheQueue) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  for (int32_t type : {2, 4, 15}) {
    auto a = std::make_unique<S_ai_action>();
    a->type = type;
    a->id = e->actions.NextId();
    a->params = std::make_unique<S_ai_action_params>();
    e->actions.PushMain(std::move(a));
    for (int i = 0; i < 5; ++i) Frame(e);
    ASSERT_EQ(e->actions.main.size(), 1u) << "type " << type;
    EXPECT_EQ(e->actions.Top()->result, kActionResultIdle) << "type " << type;
    e->actions.Clear(false);
  }
}

TEST_F(EnemyActionsTest, ABusyPersonRunsNoActionUnlessForced) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewWaitAction(Now() - 1, 0, 0));  // due: finishes when run
  e->move.move_state = kMoveReaction;
  e->RunActions(20);
  EXPECT_EQ(q.main.size(), 1u) << "not ready, not forced";
  e->executor.driver_flags = kActionDriverForce;
  e->RunActions(20);
  EXPECT_TRUE(q.main.empty()) << "forced";
  // The force holds for one frame only.
  EXPECT_TRUE(e->executor.driver_flags & kActionDriverForceSeen);
  q.PushMain(q.NewWaitAction(Now() - 1, 0, 0));
  e->RunActions(20);
  EXPECT_EQ(q.main.size(), 1u);
  EXPECT_EQ(e->executor.driver_flags & (kActionDriverForce | kActionDriverForceSeen), 0u);
}

// Answer 2 lets both side lists run, 3 only list B (the queue's side list):
// a side look that runs turns to its looking phase.
TEST_F(EnemyActionsTest, TheCurrentActionsAnswerDecidesWhichSideActionsRun) {
  struct Case {
    const char* what;
    bool answers_two;
    bool list_a_runs;
  } cases[] = {{"wait-until answers 2", true, true}, {"watch answers 3", false, false}};
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(static_cast<float>(people.size()) * 3, 0, 0));
    C_enemy* other = Enemy(S_vector(static_cast<float>(people.size()) * 3, 0, 5));
    C_action_queue& q = e->actions;
    q.PushMain(c.answers_two ? q.NewWaitAction(Now() + 5000, 0, 0)
                             : q.NewWatchActorAction(other, 0));
    const uint32_t owner = q.Top()->id;
    q.PushLook(q.NewSideLookAction(S_vector(1, 0, 0), 1, 1000, owner));
    q.PushSide(q.NewSideLookAction(S_vector(-1, 0, 0), 1, 1000, owner));
    Frame(e);
    EXPECT_EQ(q.look.back()->Params<S_side_look_params>()->executor == 1, c.list_a_runs) << c.what;
    EXPECT_EQ(q.side.back()->Params<S_side_look_params>()->executor, 1u) << c.what;
  }
}

// ---- walking to a point ----

TEST_F(EnemyActionsTest, AQueuedMoveWalksThePersonToTheTarget) {
  Graph({S_vector(0, 0, -8), S_vector(0, 0, 0), S_vector(6, 0, 8)}, {{0, 1}, {1, 2}});
  C_enemy* e = Enemy(S_vector(0, 0, -9));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewMoveAction(S_vector(6, 0, 8), 0, kMask, 0, 0.0f, nullptr, 0));
  const int frames = RunUntilIdle(e, 2000);
  EXPECT_LT(frames, 2000) << "the move never ended";
  EXPECT_GT(frames, 200) << "about 19 m at a walk takes seconds";
  EXPECT_NEAR(e->pos.x, 6.0f, 0.6f);
  EXPECT_NEAR(e->pos.z, 8.0f, 0.6f);
}

TEST_F(EnemyActionsTest, WithoutARouteTheMoveWaitsTwoSecondsAndTriesAgain) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewMoveAction(S_vector(5, 0, 5), 0, kMask, 0, 0.0f, nullptr, 0));
  Frame(e);
  ASSERT_EQ(q.main.size(), 2u);
  EXPECT_EQ(q.Top()->type, kActionWait);
  const uint32_t until = q.Top()->Params<S_wait_params>()->word_a;
  EXPECT_EQ(until, Now() + 2000);
  const uint32_t first_wait = q.Top()->id;
  while (Now() + 20 < until) Frame(e);
  EXPECT_EQ(q.Top()->id, first_wait) << "still waiting before the end time";
  Frame(e);  // the wait ends at its time
  EXPECT_EQ(q.Top()->type, kActionMove);
  Frame(e);  // the move plans again and fails again
  ASSERT_EQ(q.main.size(), 2u);
  EXPECT_NE(q.Top()->id, first_wait);
  EXPECT_EQ(q.Top()->Params<S_wait_params>()->word_a, Now() + 2000);
  EXPECT_NEAR(e->pos.x, 0.0f, 0.01f) << "nobody walked";
}

// Arriving within the radius with flag bit 1: height differences below 2 m
// do not count, larger ones do.
TEST_F(EnemyActionsTest, AMoveWithinTheRadiusIgnoresSmallHeightDifferences) {
  Graph({S_vector(0, 0, -2), S_vector(0, 0, 12)}, {{0, 1}});
  struct Case {
    float dy;
    bool arrives;
  } cases[] = {{1.5f, true}, {-1.9f, true}, {3.0f, false}, {-2.5f, false}};
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(static_cast<float>(people.size()) * 0.01f, 0, 0));
    C_action_queue& q = e->actions;
    q.PushMain(q.NewMoveAction(S_vector(0, c.dy, 0.5f), 0, kMask, 2, 1.0f,
                               PathTo(e, S_vector(0, 0, 12)), 0));
    ASSERT_NE(q.Top()->start_time, 0u);
    Frame(e);
    EXPECT_EQ(q.main.empty(), c.arrives) << "dy " << c.dy;
    e->actions.Clear(false);
    e->GameDone();
  }
}

// A path blocked at a link leaves the link in the enemy's avoid list once;
// the next plan goes round it; a failed path is dropped without a record.
TEST_F(EnemyActionsTest, ABlockedLinkIsRememberedOnceAndAvoidedByTheNextPlan) {
  // Two ways from node 0 to node 3: by node 1 (shorter) or by node 2.
  Graph({S_vector(0, 0, -8), S_vector(-3, 0, 0), S_vector(5, 0, 0), S_vector(0, 0, 8)},
        {{0, 1}, {1, 3}, {0, 2}, {2, 3}});
  C_enemy* e = Enemy(S_vector(0, 0, -9));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewMoveAction(S_vector(0, 0, 9), 0, kMask, 0, 0.0f, nullptr, 0));
  Frame(e);
  auto* m = q.Top()->Params<S_move_params>();
  ASSERT_TRUE(m->path);
  std::vector<int32_t> nodes = Nodes(m->path.get());
  ASSERT_NE(std::find(nodes.begin(), nodes.end(), 1), nodes.end()) << "the short way first";

  const S_blocked_link block{0, 1, LinkIndex(0, 1), Now() + 20000};
  for (int round = 0; round < 2; ++round) {
    m->path->state = kPathBlocked;
    m->path->pending_block = block;
    Frame(e);
    ASSERT_EQ(e->obstacles.avoid.size(), 1u) << "round " << round;
    ASSERT_TRUE(m->path) << "round " << round;
    nodes = Nodes(m->path.get());
    EXPECT_EQ(std::find(nodes.begin(), nodes.end(), 1), nodes.end()) << "round " << round;
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), 2), nodes.end()) << "round " << round;
  }
  m->path->state = kPathStuck;
  m->path->pending_block = {0, 2, LinkIndex(0, 2), Now() + 20000};
  Frame(e);
  EXPECT_EQ(e->obstacles.avoid.size(), 1u) << "a failed path leaves no record";
  // And the walk still ends at the target, round the blocked link.
  EXPECT_LT(RunUntilIdle(e, 3000), 3000);
  EXPECT_NEAR(e->pos.z, 9.0f, 1.0f);
}

TEST_F(EnemyActionsTest, AMoveAwayFromAPointWalksAway) {
  Graph({S_vector(0, 0, -12), S_vector(0, 0, -6), S_vector(0, 0, 0), S_vector(0, 0, 6),
         S_vector(0, 0, 12)},
        {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
  C_enemy* e = Enemy(S_vector(0, 0, 1));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewMoveAction(S_vector(0, 0, -6), 2, kMask, 0, 10.0f, nullptr, 0));
  Frame(e);
  ASSERT_EQ(q.Top()->type, kActionMove) << "a route away, not a wait";
  for (int i = 0; i < 300 && !q.main.empty(); ++i) Frame(e);
  EXPECT_GT(e->pos.z, 3.0f);
}

// ---- following ----

// Unseen, a follower counts as arrived within 2 m of its leader: it walks up
// to about that distance and ends there.
TEST_F(EnemyActionsTest, AFollowerThatDoesNotSeeItsLeaderStopsWithinTwoMetres) {
  Graph({S_vector(0, 0, -2), S_vector(0, 0, 12)}, {{0, 1}});
  C_enemy* leader = Enemy(S_vector(0, 0, 10));
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewFollowAction(leader, 1.0f, kMask, 4, nullptr, 0));
  EXPECT_LT(RunUntilIdle(e, 2000), 2000);
  const float gap = leader->pos.z - e->pos.z;
  EXPECT_LT(gap, 2.05f);
  EXPECT_GT(gap, 1.3f) << "not walked up to the follow distance unseen";
}

// Actors that leave the mission are forgotten by every block (the mission
// reaches each queue); the actions that need them end instead of reading a
// stale pointer.
TEST_F(EnemyActionsTest, ActionsWhoseActorWasForgottenEnd) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_enemy* other = Enemy(S_vector(0, 0, 5));
  C_action_queue& q = e->actions;
  std::vector<std::pair<const char*, S_ai_action_ptr>> made;
  made.emplace_back("follow", q.NewFollowAction(other, 1.0f, kMask, 0, nullptr, 0));
  made.emplace_back("turn to", q.NewFaceAction(other, 0));
  made.emplace_back("watch", q.NewWatchActorAction(other, 0));
  made.emplace_back("run away", q.NewRunAwayAction(other, 10.0f, 0, 1000, kMask, nullptr, 0));
  made.emplace_back("run closer", q.NewRunCloserAction(other, 10.0f, 1.0f, 0, kMask, nullptr, 0));
  made.emplace_back("step away", q.NewStepAwayAction(other, 0));
  for (auto& entry : made) {
    q.PushMain(std::move(entry.second));
    mission->ForgetActor(other, false);
    Frame(e);
    EXPECT_TRUE(q.main.empty()) << entry.first;
    q.Clear(false);
  }
}

// ---- closing in ----

TEST_F(EnemyActionsTest, ARunnerClosesInToItsDistanceAndStops) {
  Graph({S_vector(0, 0, -2), S_vector(0, 0, 6), S_vector(0, 0, 14)}, {{0, 1}, {1, 2}});
  C_enemy* target = Enemy(S_vector(0, 0, 14));
  C_enemy* e = Enemy(S_vector(0, 0, -1));
  C_action_queue& q = e->actions;
  // Bit 0 runs, bit 1 finishes once within 3 m.
  q.PushMain(q.NewRunCloserAction(target, 30.0f, 3.0f, 3, kMask, nullptr, 0));
  const int frames = RunUntilIdle(e, 2000);
  EXPECT_LT(frames, 2000);
  const float gap = target->pos.z - e->pos.z;
  EXPECT_LT(gap, 3.0f);
  EXPECT_GT(gap, 2.0f) << "stopped at the distance, not on the target";
}

// ---- fleeing ----

TEST_F(EnemyActionsTest, ARunAwayThatIsNotAwareKeepsItsRoute) {
  Graph({S_vector(0, 0, -2), S_vector(0, 0, 14)}, {{0, 1}});
  C_enemy* threat = Enemy(S_vector(0, 0, -40));
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_action_queue& q = e->actions;
  // Bit 3: finish once out of range, which only an aware runner checks.
  q.PushMain(q.NewRunAwayAction(threat, 5.0f, 8, 1000, kMask, PathTo(e, S_vector(0, 0, 14)), 0));
  for (int i = 0; i < 150; ++i) Frame(e);
  ASSERT_FALSE(q.main.empty());
  EXPECT_EQ(q.Top()->type, kActionRunAway);
  EXPECT_GT(e->pos.z, 3.0f) << "the runner kept following its route";
  EXPECT_EQ(e->executor.move_style, 3);
}

// ---- stepping, strafing, jumping ----

// Someone right in front: the enemy steps to its right, or to its left when
// a wall stands on the right, and stops a metre from where it stood.
TEST_F(EnemyActionsTest, StepAwayTakesTheFirstFreeSide) {
  struct Case {
    const char* what;
    bool wall_on_right;
    float side;  // sign of the x the enemy ends at
  } cases[] = {{"free", false, 1.0f}, {"wall on the right", true, -1.0f}};
  for (const Case& c : cases) {
    if (c.wall_on_right) LoadWithBoxes({{S_vector(0.6f, 0, -3), S_vector(1.0f, 2.5f, 3)}});
    C_enemy* e = Enemy(S_vector(0, 0, 0));
    C_enemy* other = Enemy(S_vector(0, 0, 0.8f));
    C_action_queue& q = e->actions;
    q.PushMain(q.NewStepAwayAction(other, 0));
    const int frames = RunUntilIdle(e, 200);
    EXPECT_LE(frames, 95) << c.what << ": a metre or 1.8 s";
    EXPECT_GT(e->pos.x * c.side, 0.3f) << c.what;
    EXPECT_LT(std::fabs(e->pos.z), 0.3f) << c.what << ": sideways";
    other->GameDone();
    e->GameDone();
  }
}

TEST_F(EnemyActionsTest, AStrafeEndsAtItsTimeOrAtAnObstacle) {
  LoadWithBoxes({{S_vector(-1.0f, 0, 8), S_vector(-0.6f, 2.5f, 12)}});
  struct Case {
    const char* what;
    float z;
    int max_frames;
  } cases[] = {{"free: 1 s", 0.0f, 52}, {"wall on the left: the first check", 10.0f, 2}};
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, c.z));
    C_action_queue& q = e->actions;
    // Bit 3 left, bit 7 checks the way, bit 8 stands up at the end.
    q.PushMain(q.NewStrafeAction(e, 1000, 0x8u | 0x80u | 0x100u, 0.0f, 0));
    const int frames = RunUntilIdle(e, 200);
    EXPECT_LE(frames, c.max_frames) << c.what;
    EXPECT_GE(frames, c.max_frames - 2) << c.what;
    e->GameDone();
  }
}

// With the landing tested first, a wall beside the enemy keeps it from
// jumping: it does not set off to the side, and the action ends on the next
// frame it is ready. Without the wall it sets off to the left.
TEST_F(EnemyActionsTest, AJumpWithTheLandingBlockedDoesNotJump) {
  LoadWithBoxes({{S_vector(-1.2f, 0, 8), S_vector(-0.8f, 2.5f, 12)}});
  struct Case {
    const char* what;
    float z;
    bool sets_off;
  } cases[] = {{"free", 0.0f, true}, {"wall on the left", 10.0f, false}};
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, c.z));
    C_action_queue& q = e->actions;
    q.PushMain(q.NewJumpAction(0x1u | 0x8u, 0));
    mission->time_ms += 20;
    e->RunActions(20);
    EXPECT_EQ(e->move.velocity.x < -0.5f, c.sets_off) << c.what;
    ASSERT_FALSE(q.main.empty()) << c.what;
    EXPECT_TRUE(q.Top()->Params<S_jump_params>()->word & 0x80u) << c.what << ": started";
    e->UpdateLate(20);
    if (!c.sets_off) {
      Frame(e);
      EXPECT_TRUE(q.main.empty()) << c.what;
    }
    e->GameDone();
  }
}

// ---- the evasive steps ----

// The dodge tries the directions from the table, starting by the angle of
// the danger: ahead gives code 2 (a strafe right), behind code 1.
TEST_F(EnemyActionsTest, ADodgeChoosesItsFirstDirectionByTheDangersAngle) {
  struct Case {
    S_vector danger;
    uint32_t code;
  } cases[] = {{S_vector(0, 0, 1), 2}, {S_vector(0, 0, -1), 1}};
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(static_cast<float>(people.size()) * 4, 0, 0));
    const S_vector start = e->pos;
    S_ai_fire_line line;
    line.direction = c.danger;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewLeaveFireLineAction(line, 0, 0));
    Frame(e);
    ASSERT_FALSE(q.main.empty());
    EXPECT_EQ(q.Top()->Params<S_leave_fire_line_params>()->word, c.code | 0x10u);
    for (int i = 0; i < 10; ++i) Frame(e);
    EXPECT_GT((e->pos - start).LengthSquared(), 0.01f) << "the step plays";
    for (int i = 0; i < 40; ++i) Frame(e);
    EXPECT_TRUE(q.main.empty()) << "over after 800 ms";
  }
}

// ---- looking ----

// The sector watch turns the enemy toward the side where a watched actor
// stands.
TEST_F(EnemyActionsTest, TheSectorWatchTurnsTowardAWatchedActor) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_enemy* other = Enemy(S_vector(6, 0, 0));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewLookAroundAction(e, 1000, {other}, 0));
  for (int i = 0; i < 200; ++i) Frame(e);
  ASSERT_FALSE(q.main.empty()) << "the watch goes on";
  EXPECT_GT(e->GetFrame()->GetWorldDir().x, 0.9f);
}

TEST_F(EnemyActionsTest, TurningTowardAnActorEndsFacingIt) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_enemy* other = Enemy(S_vector(-5, 0, 0));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewFaceAction(other, 0));
  for (int i = 0; i < 100; ++i) Frame(e);
  ASSERT_FALSE(q.main.empty()) << "it keeps facing the actor";
  EXPECT_EQ(q.Top()->result, kActionResultRunAll) << "facing it";
  EXPECT_LT(e->dir.x, -0.95f);
}

// ---- strolling ----

TEST_F(EnemyActionsTest, AStrollerWandersRoundItsAnchorWithPauses) {
  Graph({S_vector(0, 0, 0), S_vector(4, 0, 0), S_vector(4, 0, 4), S_vector(0, 0, 4),
         S_vector(-4, 0, 0)},
        {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}});
  // The wander reach is twice a node's outer extent (quarter metres).
  for (uint32_t i = 0; i < 5; ++i) g_game->GetWalkGraph()->GetNodes()[i].outer_extent = 12;
  C_enemy* e = Enemy(S_vector(0.2f, 0, 0.2f));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewHoldAction(e, 6.0f, kMask, 0));
  float farthest = 0.0f;
  int paused = 0;
  for (int i = 0; i < 1500; ++i) {
    Frame(e);
    farthest = std::max(farthest, std::sqrt(e->pos.x * e->pos.x + e->pos.z * e->pos.z));
    if (q.Top()->Params<S_hold_params>()->words[1] == 4) ++paused;
  }
  EXPECT_EQ(q.Top()->type, kActionHold) << "a stroll never ends by itself";
  EXPECT_GT(farthest, 1.5f) << "it walked";
  EXPECT_LT(farthest, 8.0f) << "round its anchor";
  EXPECT_GT(paused, 50) << "with pauses";
}

// A wait interrupted by a step aside and popped again keeps its end time: it
// neither ends at once nor starts over.
TEST_F(EnemyActionsTest, AnInterruptedWaitStillEndsAtItsTime) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewDelayAction(1000, 0, 0));
  const uint32_t wait_id = q.Top()->id;
  const uint32_t end = Now() + 1000;
  Frame(e);
  q.PushInterrupt(q.NewJumpAction(0, 0));
  q.PopMain();
  ASSERT_EQ(q.Top()->id, wait_id);
  while (Now() + 20 < end) {
    Frame(e);
    ASSERT_FALSE(q.main.empty()) << "ended before its time at " << Now();
  }
  for (int i = 0; i < 3; ++i) Frame(e);
  EXPECT_TRUE(q.main.empty()) << "the wait ends at its time";
}

// ---- doors ----

TEST_F(EnemyActionsTest, OpenDoorOpensAClosedDoorAndEndsWhenItIsOpen) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_door door;
  door.pos = S_vector(0, 0, 1);
  C_action_queue& q = e->actions;
  q.PushMain(q.NewOpenDoorAction(&door, 0));
  Frame(e);
  EXPECT_EQ(door.GetState(), kDoorOpening);
  ASSERT_FALSE(q.main.empty());
  door.Update(1000);  // swung open
  Frame(e);
  EXPECT_TRUE(q.main.empty());
}

// ---- waiting ----

TEST_F(EnemyActionsTest, AWaitHoldsItsPoseWhileShotsAreHeard) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_enemy* shooter = Enemy(S_vector(10, 0, 0));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewDelayAction(500, 0, 0));
  const uint32_t end = Now() + 3000;
  while (Now() < end) {
    e->perception.senses.heard[0] = {shooter->pos, Now(), 2, shooter, 1.0f, 0.0f};
    Frame(e);
  }
  ASSERT_FALSE(q.main.empty()) << "past its end while shots go on";
  EXPECT_EQ(e->executor.move_style, 3);
  for (int i = 0; i < 150 && !q.main.empty(); ++i) Frame(e);
  EXPECT_TRUE(q.main.empty()) << "two seconds after the last shot";
  EXPECT_EQ(e->executor.move_style, 0);
}

// ---- doors ----

TEST_F(EnemyActionsTest, CloseDoorLeavesTheDoorOpenWhenTheEnemyIsFar) {
  struct Case {
    float distance;
    bool closes;
    bool ends;
  } cases[] = {{4.0f, false, true}, {1.0f, false, false}, {2.0f, true, false}};
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 0));
    C_door door;
    door.pos = S_vector(0, 0, c.distance);
    door.door_state = kDoorOpen;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewCloseDoorAction(&door, 0));
    q.Top()->start_time = Now() - 3000;
    Frame(e);
    EXPECT_EQ(door.GetState() == kDoorClosing, c.closes) << c.distance;
    EXPECT_EQ(q.main.empty(), c.ends) << c.distance;
    q.Clear(false);
    e->GameDone();
  }
}

// ---- phone calls ----

TEST_F(EnemyActionsTest, ThePhoneCallReportsTheSuspectOnceThreeSecondsIntoTheDial) {
  Y3D_frame* phone = AddFrame(Y3DFRAME_MODEL, "phone");
  SetFramePos(phone, S_vector(0, 0, 6));
  phone->Update();
  mission->alarms.push_back({phone, nullptr, 1});
  Graph({S_vector(-1.3f, 0, -2), S_vector(-1.3f, 0, 5)}, {{0, 1}});
  C_enemy* suspect = Enemy(S_vector(10, 0, 0));
  mission->player = suspect;
  mission->police.SetActive(true, 0, 0);
  C_enemy* e = Enemy(S_vector(-1.3f, 0, 0));
  C_action_queue& q = e->actions;
  q.PushMain(q.NewPhoneCallAction(0, 40000, kMask, 0));
  auto* call = q.Top()->Params<S_phone_call_params>();
  uint32_t dial_start = 0, reported = 0;
  int reports = 0;
  for (int i = 0; i < 3000 && !q.main.empty(); ++i) {
    const uint32_t phase = call->zero_b;
    Frame(e);
    if (q.main.empty()) break;
    if (phase != 4 && call->zero_b == 4) dial_start = Now();
    if (mission->police.IsEscapeCountdownArmed(suspect)) {
      ++reports;
      reported = Now();
      mission->police.StopPursuit(suspect, false);
    }
  }
  mission->player = nullptr;
  mission->police.Reset();
  EXPECT_EQ(reports, 1);
  ASSERT_NE(dial_start, 0u) << "the enemy never dialled";
  EXPECT_NEAR(static_cast<double>(reported - dial_start), 3000.0, 40.0);
  EXPECT_TRUE(q.main.empty()) << "the caller walks off and the call ends";
}

}  // namespace
