// The police check: the HUD's police symbol, the whistle and call for units
// while the suspect walks away, where the pair stands for the fine or the
// arrest, and a check of the player freed in the middle of its scene that
// gives the player, the city and the other people back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_actions.h"
#include "game/human/player.h"
#include "game/navigation/walk_graph.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/navigation/collision_fixture.h"

namespace police_check_test {

constexpr uint32_t kArrest = 0, kFine = 1;

class PoliceCheckTest : public fixtures::EnemyPeopleTest<fixtures::CollisionTest> {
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
    const auto registered = [this](C_actor* a) {
      return std::find(registered_.begin(), registered_.end(), a) != registered_.end();
    };
    std::erase_if(mission->active_actors, registered);
    std::erase_if(mission->registered_actors, registered);
    mission->GetPoliceManager()->Reset();
    for (C_enemy* e : people) e->actions.Clear(false);
    for (C_player* pl : players_) {
      pl->GameDone();
      pl->Release();
    }
    g_game->GetWalkGraph()->Clear();
    EnemyPeopleTest::TearDown();
  }
  C_player* Player(const S_vector& at) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("pl" + std::to_string(players_.size())).c_str());
    SetFramePos(model, at);
    model->Update();
    for (const char* part : {"base", "back1", "back2", "neck"})
      AddFrame(Y3DFRAME_JOINT, part, model);
    auto* pl = new C_player;
    players_.push_back(pl);
    EXPECT_TRUE(pl->SetFrame(model));
    pl->GameInit();
    pl->alive = 1;
    return pl;
  }
  // An officer at the point who sees the suspect and checks it in the mode.
  C_enemy* Officer(const S_vector& at, C_actor* suspect, uint32_t mode, bool seen = true) {
    C_enemy* e = Enemy(at, S_vector(0, 0, 1));
    fixtures::RememberSeen(e, suspect, mission->time_ms, mission->time_ms, seen);
    C_action_queue& q = e->actions;
    q.PushMain(q.NewHuntDownAction(suspect, mode, 0.0f, 0x13, 0));
    return e;
  }
  static S_hunt_down_params* Check(C_enemy* e) {
    return e->actions.Top()->Params<S_hunt_down_params>();
  }
  void Frame(C_enemy* e, uint32_t dt = 20) {
    mission->time_ms += dt;
    if (S_ai_memory_entry* m = e->perception.memory.entries.empty()
                                   ? nullptr
                                   : &e->perception.memory.entries.front())
      m->last_seen = mission->time_ms;
    e->RunActions(static_cast<int32_t>(dt));
  }
  void Register(C_actor* a) {
    mission->registered_actors.push_back(a);
    mission->active_actors.push_back(a);  // the arrest stands the mission's people still
    registered_.push_back(a);
  }
  std::vector<C_player*> players_;
  std::vector<C_actor*> registered_;
};

// The symbol shows only for an arrest by an officer of a class other than
// 2: opaque while the suspect is seen, at 0.4 otherwise.
TEST_F(PoliceCheckTest, TheHudSymbolShowsOnlyForAnArrest) {
  struct Case {
    const char* what;
    uint32_t mode;
    int32_t kind;
    bool seen;
    bool shown;
    uint32_t alpha;
  } cases[] = {{"arrest, seen", kArrest, 1, true, true, 255},
               {"arrest, unseen", kArrest, 1, false, true, 102},
               {"fine", kFine, 1, true, false, 0},
               {"arrest by class 2", kArrest, 2, true, false, 0}};
  for (const Case& c : cases) {
    C_enemy* suspect = Enemy(S_vector(0, 0, 20));
    C_enemy* e = Officer(S_vector(0, 0, 0), suspect, c.mode, c.seen);
    e->state.kind = c.kind;
    g_hud.SetShowFlags(0);
    g_hud.SetPoliceSymbol(0, 0.0f);
    Frame(e);
    EXPECT_EQ(g_hud.IsShown(kHudPoliceSymbol), c.shown) << c.what;
    if (c.shown) EXPECT_EQ(g_hud.police.colour >> 24, c.alpha) << c.what;
    e->actions.Clear(false);
  }
  g_hud.SetShowFlags(0);
}

// While the suspect walks away the officer whistles or shouts every 4000
// to 6999 ms, each time calling units.
TEST_F(PoliceCheckTest, TheWhistleRepeatsWhileTheSuspectWalksAway) {
  C_walk_graph* graph = g_game->GetWalkGraph();
  for (float z : {-2.0f, 10.0f, 24.0f}) graph->AddNode(0, 0, z, 1);
  graph->ToggleLink(0, 1);
  graph->ToggleLink(1, 2);
  for (uint32_t i = 0; i < 3; ++i) graph->UpdateLinkLengths(i);
  C_enemy* suspect = Enemy(S_vector(0, 0, 20));
  C_enemy* e = Officer(S_vector(0, 0, 0), suspect, kFine);
  std::vector<uint32_t> calls;
  C_police_manager* police = mission->GetPoliceManager();
  police->active = 1;
  police->AddSuspect(suspect);
  int32_t& dispatched = police->dispatches;
  dispatched = 0;
  for (int i = 0; i < 1500; ++i) {  // 30 s
    suspect->move.velocity = S_vector(0, 0, 1.5f);
    const int32_t before = dispatched;
    Frame(e);
    if (dispatched != before) calls.push_back(mission->time_ms);
  }
  ASSERT_GE(calls.size(), 5u);
  for (size_t i = 1; i < calls.size(); ++i) {
    EXPECT_GE(calls[i] - calls[i - 1], 4000u) << i;
    EXPECT_LT(calls[i] - calls[i - 1], 7000u + 40u) << i;
  }
}

// Face to face the pair is placed: the officer at 1.16636 m from the suspect
// for an arrest, 1.569289 m for a fine, facing it.
TEST_F(PoliceCheckTest, ThePairStandsApartByTheMode) {
  struct Case {
    uint32_t mode;
    float spacing;
  } cases[] = {{kArrest, 1.16636f}, {kFine, 1.569289f}};
  for (const Case& c : cases) {
    const float x = static_cast<float>(people.size()) * 5.0f;
    C_enemy* suspect = Enemy(S_vector(x, 0, 0.8f));
    C_enemy* e = Officer(S_vector(x, 0, 0), suspect, c.mode);
    Check(e)->one = 10;
    Check(e)->clocks[2] = mission->time_ms;
    Frame(e);
    EXPECT_EQ(Check(e)->one, 11u);
    const S_vector off = e->pos - suspect->pos;
    EXPECT_NEAR(std::sqrt(off.x * off.x + off.z * off.z), c.spacing, 1e-3f) << c.mode;
    EXPECT_LT(e->dir.Dot(off), 0.0f) << "the officer faces the suspect";
  }
}

// A check of the player freed in the middle of the scene (the officer shot,
// the queue cleared) gives back what the scene took: the controls, the
// collision, the other people, the city and the police's mark.
TEST_F(PoliceCheckTest, ASceneFreedBeforeItsEndGivesEverythingBack) {
  C_player* player = Player(S_vector(0, 0, 0.6f));
  C_enemy* bystander = Enemy(S_vector(10, 0, 10));
  Register(bystander);
  C_enemy* e = Officer(S_vector(0, 0, 0), player, kFine);
  const uint32_t state_before = bystander->state.main_state;
  Frame(e);
  ASSERT_EQ(Check(e)->one, 10u);
  C_police_manager* police = mission->GetPoliceManager();
  EXPECT_EQ(player->controls_locked, 1);
  EXPECT_EQ(police->check_in_progress, 1);
  EXPECT_EQ(g_city_traffic_on, 1) << "city life hidden";
  EXPECT_EQ(bystander->state.main_state, state_before + kEnemyExtraState);
  e->actions.Clear(false);
  EXPECT_EQ(player->controls_locked, 0);
  EXPECT_EQ(police->check_in_progress, 0);
  EXPECT_EQ(g_city_traffic_on, 0);
  EXPECT_EQ(bystander->state.main_state, state_before);
  EXPECT_FALSE(mission->hunts.GetPoliceItch());
}

}  // namespace police_check_test
