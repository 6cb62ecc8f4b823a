// The assault: the grace after the last sighting, a class-2 hunter whose
// hunt wants another car, the forced fire of state flag bit 4, the event
// after a failed plan, and the second route that leads from the enemy's own
// place away from the target.
#include <gtest/gtest.h>

#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_actions.h"
#include "game/ai/hunt_manager.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/navigation/collision_fixture.h"

namespace assault_actions_test {

constexpr uint16_t kPistol = 2;

class AssaultTest : public fixtures::EnemyPeopleTest<fixtures::CollisionTest> {
protected:
  void SetUp() override {
    EnemyPeopleTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-60, -60, 60, 60, 0);
    Load(b.Bytes(2, 8));
    mission->time_ms = 100000;
    g_game->GetWalkGraph()->Clear();
  }
  void TearDown() override {
    mission->hunts.hunts.clear();
    EnemyPeopleTest::TearDown();
  }
  // An armed enemy at the origin (its weapon model too) assaulting the target.
  C_enemy* Attacker(C_actor* target, uint32_t last_seen_ago, bool seen) {
    C_enemy* e = Enemy(S_vector(0, 0, 0), S_vector(0, 0, 1));
    e->inventory.hand.item = kPistol;
    e->arms.armed = 1;  // as the weapon choice leaves a drawn pistol
    e->arms.range = 30.0f;
    fixtures::RememberSeen(e, target, mission->time_ms - last_seen_ago, mission->time_ms, seen);
    C_action_queue& q = e->actions;
    q.PushMain(q.NewCloseFightAction(target, e, 5.0f, 0x13, 0));
    return e;
  }
  static S_close_fight_params* Block(C_enemy* e) {
    return e->actions.Top()->Params<S_close_fight_params>();
  }
  void Frame(C_enemy* e) {
    mission->time_ms += 20;
    e->RunActions(20);
  }
};

// A target seen 2.5 s ago still draws the enemy on and is fired at from the
// move; 3.5 s ago it is lost and the enemy watches.
TEST_F(AssaultTest, TheGraceAfterTheLastSighting) {
  struct Case {
    uint32_t ago;
    bool goes_on;
  } cases[] = {{2500, true}, {3500, false}};
  for (const Case& c : cases) {
    C_enemy* target = Enemy(S_vector(0, 0, 10));
    C_enemy* e = Attacker(target, c.ago, false);
    Frame(e);
    const uint32_t phase = Block(e)->words[1];
    EXPECT_EQ(e->combat.shots > 0, c.goes_on) << c.ago;
    EXPECT_EQ(phase, c.goes_on ? 0u : 10u) << c.ago << " (no route: plan again, or watch)";
  }
}

// State flag bit 4: the enemy shoots from any distance in the line of fire.
TEST_F(AssaultTest, StateFlagBitFourShootsFromAnyDistance) {
  for (uint32_t flag : {0u, 0x10u}) {
    C_enemy* target = Enemy(S_vector(0, 0, 55));
    C_enemy* e = Attacker(target, 0, true);
    e->state.state_flags = flag;
    Frame(e);
    EXPECT_EQ(e->combat.shots > 0, flag != 0) << flag;
  }
}

// A class-2 hunter whose hunt wants the target in another car treats it as
// unseen and goes to the hunt's last contact.
TEST_F(AssaultTest, AHunterWhoseHuntWantsAnotherCarSearchesTheHuntsContact) {
  C_enemy* target = Enemy(S_vector(0, 0, 10));
  C_enemy* e = Attacker(target, 0, true);
  S_hunt hunt;
  hunt.id = 3;
  hunt.known_on_foot = 0;
  hunt.known_vehicle = e;  // any actor but the target's (none)
  hunt.known_pos_time = mission->time_ms - 1000;
  hunt.last_known_pos = S_vector(7, 0, 7);
  mission->hunts.hunts.push_back(std::make_unique<S_hunt>(hunt));
  e->state.kind = 2;
  e->state.hunt_id = 3;
  Frame(e);
  EXPECT_EQ(e->combat.shots, 0u);
  EXPECT_EQ(Block(e)->words[1], 2u);
  EXPECT_FLOAT_EQ(Block(e)->executor[0].x, 7.0f);
}

// A class-2 hunter that finds no route tells its hunt (event 17) only once
// the re-plan time lies 4 s behind, never while it is still ahead.
TEST_F(AssaultTest, NoRouteRaisesTheEventOnlyFourSecondsAfterTheReplanTime) {
  C_enemy* target = Enemy(S_vector(0, 0, 10));
  struct Case {
    int32_t replan_from_now;
    bool raised;
  } cases[] = {{1500, false}, {-3000, false}, {-5000, true}};
  for (const Case& c : cases) {
    C_enemy* e = Attacker(target, 0, false);
    e->state.kind = 2;
    e->state.main_state = kEnemyHunt;
    e->state.sub_state = 1;
    auto hunt = std::make_unique<S_hunt>();
    hunt->target = target;
    hunt->members = {e};
    mission->hunts.hunts.clear();
    mission->hunts.hunts.push_back(std::move(hunt));
    Block(e)->words[1] = 0;
    Block(e)->clocks[0] = mission->time_ms + 20 + static_cast<uint32_t>(c.replan_from_now);
    Frame(e);
    EXPECT_EQ(e->state.sub_state != 1, c.raised) << c.replan_from_now;
  }
}

// The second route starts at the enemy and leads away from the target.
TEST_F(AssaultTest, TheSecondRouteLeadsFromTheEnemyAwayFromTheTarget) {
  C_walk_graph* graph = g_game->GetWalkGraph();
  const std::vector<S_vector> nodes = {S_vector(0, 0, -12), S_vector(0, 0, -6), S_vector(0, 0, 1),
                                       S_vector(0, 0, 12), S_vector(0, 0, 24)};
  for (const S_vector& n : nodes) graph->AddNode(n.x, n.y, n.z, 1);
  for (uint32_t i = 0; i + 1 < nodes.size(); ++i) graph->ToggleLink(i, i + 1);
  for (uint32_t i = 0; i < nodes.size(); ++i) graph->UpdateLinkLengths(i);
  C_enemy* target = Enemy(S_vector(0, 0, -7));
  C_enemy* e = Attacker(target, 0, false);
  Block(e)->words[1] = 9;
  Frame(e);
  ASSERT_EQ(Block(e)->words[1], 1u);
  const C_ai_path* path = Block(e)->path.get();
  ASSERT_TRUE(path && !path->points.empty());
  ASSERT_GE(path->current_point, 0);
  EXPECT_GT(path->points[static_cast<size_t>(path->current_point)].centre.z, -3.0f)
      << "heads on from the enemy's own place";
  EXPECT_GT(path->points.back().centre.z, 5.0f) << "ends away from the target";
  graph->Clear();
}

}  // namespace assault_actions_test
