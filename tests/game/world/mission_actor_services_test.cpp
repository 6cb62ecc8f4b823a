// The mission's actor services: bodies that fell out of a car play out their
// animation on their own player until they lie still, then offer the player
// a use area at their back.
#include <gtest/gtest.h>

#include "game/ai/enemy.h"
#include "game/human/motion_cache.h"
#include "game/human/player.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "tests/game/world/mission_fixture.h"

namespace mission_test {
namespace {

class AnimatedHumansTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    // A fall of 500 ms that slides the root 1 m along x.
    S_motion fall;
    fall.name = "fall.tck";
    fall.track.length = 500;
    fall.track.interval = 250;
    fall.track.positions = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}};
    g_motion_cache.push_back(fall);
    set = new Y3D_anim_set;
    set->SetLength(500);
    set->play_mode = 1;
  }
  void TearDown() override {
    set->Release();
    MissionTest::TearDown();
  }

  // A dead body in the game's list whose model plays the fall from `at`.
  C_player* AddFallingBody(const S_vector& at) {
    C_player* h = new C_player;
    g_game->AddActor(h, 0);
    Y3D_model* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
    Y3D_frame* back = Y3DNewFrame(Y3DFRAME_DUMMY);
    back->SetName("back1");
    back->LinkTo(model);
    SetFramePos(back, S_vector(0, 0.2f, 0));
    back->Release();
    h->frame = model;
    h->SetPos(at);
    SetFramePos(model, at);
    model->Update();
    C_anim_player& p = h->anim.anim_player;
    p.BindActor(h);
    model->SetAnimation(set, 0, 1.0f, 0);
    p.stage0_on = p.stage0_once = 1;
    p.motion = 0;
    p.motion_base = at;
    return h;
  }
  void Remove(C_player* h) {
    Y3D_frame* model = h->frame;
    mission->ForgetActor(h, false);
    g_game->DeleteActor(h);
    model->Release();
  }

  Y3D_anim_set* set = nullptr;
};

TEST_F(AnimatedHumansTest, ABodyFollowsItsFallThenOffersItselfAtItsBack) {
  ASSERT_TRUE(StartMission(false));
  C_player* h = AddFallingBody(S_vector(10, 0, 5));
  EXPECT_EQ(mission->AddAnimatedHuman(h), 0);
  EXPECT_EQ(mission->AddAnimatedHuman(h), 0);  // listed once
  ASSERT_EQ(mission->animated_humans.size(), 1u);

  mission->UpdateAnimatedHumans(250);
  // The frame is ticked first, then follows the root along the track.
  EXPECT_EQ(h->frame->GetPos(), S_vector(10.5f, 0, 5));
  EXPECT_EQ(mission->animated_humans.size(), 1u);
  EXPECT_TRUE(mission->use_areas.Areas().empty());

  mission->UpdateAnimatedHumans(300);  // the fall has ended
  EXPECT_TRUE(mission->animated_humans.empty());
  ASSERT_EQ(mission->use_areas.Areas().size(), 1u);
  const S_use_area* area = mission->use_areas.Areas()[0];
  EXPECT_EQ(area, &h->body.corpse_areas[0]);
  EXPECT_EQ(area->pos, S_vector(11, 0.7f, 5));
  EXPECT_FLOAT_EQ(area->radius2, 0.7f);
  EXPECT_EQ(area->owner, h);
  EXPECT_EQ(area->flags, 0u);
  EXPECT_EQ(area->payload.Kind(), 1u);
  EXPECT_EQ(area->payload.Id(), 2012u);
  EXPECT_EQ(area->payload.area, area);

  // The person going takes its area out of the list.
  Remove(h);
  EXPECT_TRUE(mission->use_areas.Areas().empty());
  mission->GameDone();
}

TEST_F(AnimatedHumansTest, ABodyStillInACarOrWithoutABackOffersNothing) {
  ASSERT_TRUE(StartMission(false));
  C_car* car = new C_car;
  g_game->AddActor(car, 0);
  C_player* seated = AddFallingBody(S_vector(0, 0, 0));
  seated->car.vehicle = car;
  C_player* plain = AddFallingBody(S_vector(5, 0, 0));
  plain->frame->FindChildFrame("back1")->LinkTo(nullptr);
  mission->AddAnimatedHuman(seated);
  mission->AddAnimatedHuman(plain);
  mission->UpdateAnimatedHumans(600);
  EXPECT_TRUE(mission->animated_humans.empty());
  EXPECT_TRUE(mission->use_areas.Areas().empty());
  EXPECT_EQ(seated->body.corpse_areas[0].payload.Id(), 2012u);  // filled, not offered
  EXPECT_EQ(plain->body.corpse_areas[0].payload.Id(), 0u);

  mission->AddAnimatedHuman(seated);
  mission->AddAnimatedHuman(plain);
  mission->RemoveAnimatedHuman(seated);
  ASSERT_EQ(mission->animated_humans.size(), 1u);
  EXPECT_EQ(mission->animated_humans[0], plain);
  seated->car.vehicle = nullptr;
  Remove(seated);
  Remove(plain);
  mission->GameDone();
}

TEST_F(MissionTest, QueuedDeathsMakeOnlyPlayersAndEnemiesCorpses) {
  ASSERT_TRUE(StartMission(false));
  auto* h = new C_player;
  g_game->AddActor(h, 0);
  h->alive = 1;
  NoteActor* plain = AddSceneActor("plain");
  EXPECT_EQ(mission->QueueDeath(h), 0);
  EXPECT_EQ(mission->QueueDeath(plain), 1);
  EXPECT_EQ(mission->QueueDeath(h), 0);
  ASSERT_EQ(mission->pending_corpses.size(), 2u);
  mission->ProcessPendingCorpses();
  EXPECT_EQ(h->alive, 0);
  EXPECT_TRUE(mission->pending_corpses.empty());
  mission->ForgetActor(h, false);
  g_game->DeleteActor(h);
}

// ENEMY_BLOCK and ENEMY_UNBLOCK reach the enemies of both tick lists only.
TEST_F(MissionTest, BlockingReachesOnlyTheEnemiesOfTheTickLists) {
  C_enemy* active = new C_enemy;
  C_enemy* idle = new C_enemy;
  C_enemy* held = new C_enemy;
  for (C_enemy* e : {active, idle, held}) g_game->AddActor(e, 0);
  NoteActor* plain = AddSceneActor("plain");
  mission->active_actors = {plain, active};
  mission->idle_actors = {idle};
  C_program p;
  ASSERT_EQ(p.CompileText("ENEMY_BLOCK\nEND\n"), 0);
  p.Restart();
  EXPECT_EQ(active->state.main_state, kEnemyBlockedState);
  EXPECT_EQ(idle->state.main_state, kEnemyBlockedState);
  EXPECT_EQ(held->state.main_state, 0u);
  ASSERT_EQ(p.CompileText("ENEMY_UNBLOCK\nEND\n"), 0);
  p.Restart();
  EXPECT_EQ(active->state.main_state, 0u);
  EXPECT_EQ(idle->state.main_state, 0u);
  mission->active_actors.clear();
  mission->idle_actors.clear();
}

}  // namespace
}  // namespace mission_test
