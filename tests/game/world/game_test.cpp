// The world container: its actor lists, ticked objects, fades, named events
// and view settings.
#include "game/world/game.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/script/program.h"
#include "game/ui/load_progress_screen.h"
#include "game/world/city_cache.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"
#include "tests/support/service_call_log.h"
#include "tests/support/world_fixture.h"

namespace {

class GameTest : public fixtures::WorldTest {
protected:
  // The new actor's reference passes to the game with AddActor. A test that takes the actor out
  // with RemoveActor has to release it itself. Without a name the actor gets no frame.
  C_actor* NewActor(const char* frame_name = nullptr) {
    C_actor* a = new C_actor;
    if (frame_name) a->SetFrame(AddFrame(Y3DFRAME_DUMMY, frame_name));
    return a;
  }
};

TEST_F(GameTest, InitASecondTimeChangesNothing) {
  Y3D_scene* first = g_game->GetScene();
  C_mission* m = g_game->GetMission();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->game, g_game);
  g_game->Init();
  EXPECT_EQ(g_game->GetScene(), first);
  EXPECT_EQ(g_game->GetMission(), m);
}

TEST_F(GameTest, ActorListsKeepEachActorOnceAndOwnIt) {
  C_actor* a = NewActor();
  C_actor* b = NewActor();
  C_actor* c = NewActor();
  g_game->AddActor(a, 0);
  g_game->AddActor(a, 1);  // already listed: the temporary flag of the second call changes nothing
  g_game->AddActor(b, 1);
  g_game->AddActor(c, 1);
  EXPECT_EQ(g_game->GetActors().size(), 3u);
  EXPECT_EQ(g_game->GetTemporaryActors().size(), 2u);
  EXPECT_TRUE(g_game->IsPermanentActor(a));
  EXPECT_FALSE(g_game->IsPermanentActor(b));

  // RemoveActor hands the reference back instead of dropping it, which is why c is still live
  // below and needs the explicit Release.
  EXPECT_TRUE(g_game->RemoveActor(c));  // out of both lists, not released
  EXPECT_FALSE(g_game->RemoveActor(c));
  EXPECT_TRUE(IsLiveActor(c));
  // The refusal must leave c's reference alone, or the Release that follows would be one too many.
  EXPECT_FALSE(g_game->DeleteActor(c));  // not listed
  c->Release();

  // Only b is still temporary here. The permanent actor a must survive, which also shows that its
  // second AddActor call did not make it temporary.
  g_game->DeleteTemporaryActors();
  EXPECT_FALSE(IsLiveActor(b));
  EXPECT_EQ(g_game->GetActors(), std::vector<C_actor*>{a});
  EXPECT_TRUE(g_game->DeleteActor(a));
  EXPECT_FALSE(IsLiveActor(a));
  EXPECT_TRUE(g_game->GetActors().empty());
}

TEST_F(GameTest, ActorListKeepsTheOrderOfRegistration) {
  C_actor* a = NewActor();
  C_actor* b = NewActor();
  C_actor* c = NewActor();
  C_actor* d = NewActor();
  C_actor* e = NewActor();
  C_actor* f = NewActor();
  for (C_actor* x : {a, b, c, d, e, f}) g_game->AddActor(x, x == b || x == e ? 1 : 0);
  using List = std::vector<C_actor*>;

  EXPECT_TRUE(g_game->DeleteActor(a));
  // Deleting the first entry tells an ordered erase from one that moves the last entry into the
  // gap, which would give f, b, c, d, e.
  EXPECT_EQ(g_game->GetActors(), (List{b, c, d, e, f}));
  EXPECT_TRUE(g_game->RemoveActor(c));
  EXPECT_EQ(g_game->GetActors(), (List{b, d, e, f}));
  c->Release();
  g_game->DeleteTemporaryActors();  // b and e
  EXPECT_EQ(g_game->GetActors(), (List{d, f}));
}

TEST_F(GameTest, DeletingAnActorFreesItsFrameCell) {
  C_actor* a = NewActor("lamp");
  Y3D_frame* frame = a->GetFrame();
  g_game->AddActor(a, 0);
  // Linking stores the actor in the frame's user data. The frame outlives the actor, so a cell
  // that was not cleared would point to freed memory.
  LinkFrameToActor(frame, a);
  C_actor* b = NewActor("bench");
  g_game->AddActor(b, 1);
  LinkFrameToActor(b->GetFrame(), b);
  EXPECT_TRUE(g_game->DeleteActor(a));
  EXPECT_EQ(frame->GetUserData(), nullptr);
  g_game->DeleteAllActors();
  EXPECT_TRUE(g_game->GetActors().empty());
  EXPECT_TRUE(g_game->GetTemporaryActors().empty());
}

// Two actors share the name Door01 and the later one, b, is expected. The other cases show that
// case matters, that a prefix does not match, and that an empty or null name finds nothing.
TEST_F(GameTest, FindActorByNameIsExactAndTakesTheLastListed) {
  C_actor* a = NewActor("Door01");
  C_actor* b = NewActor("Door01");
  C_actor* c = NewActor("Gate");
  for (C_actor* x : {a, b, c}) g_game->AddActor(x, 0);
  struct Case {
    const char* name;
    C_actor* want;
  } cases[] = {{"Door01", b}, {"door01", nullptr}, {"DOOR01", nullptr}, {"Door0", nullptr},
               {"Gate", c},   {"", nullptr},       {nullptr, nullptr}};
  for (const Case& k : cases)
    EXPECT_EQ(g_game->FindActorByName(k.name), k.want) << (k.name ? k.name : "null");
}

TEST_F(GameTest, TickedObjectsAreModelsWithAnAnimation) {
  auto* playing = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "fan"));
  auto* idle = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "still"));
  auto* keep = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "keep"));
  Y3D_anim_set* set = driver->CreateAnimSet();
  set->SetLength(1000);
  playing->SetAnimation(set, 0, 1.0f);
  keep->SetAnimation(set, 0, 1.0f);
  g_game->AddTicked(playing, 1);
  // The second call neither lists the model twice, since one tick of 100 moves it to 100 and not
  // 200, nor changes its flag to 0, since the purge below still removes it.
  g_game->AddTicked(playing, 0);  // already there
  g_game->AddTicked(idle, 1);     // no animation: not added
  g_game->AddTicked(keep, 0);
  g_game->Tick(100);
  EXPECT_EQ(playing->GetAnimTime(0), 100);
  EXPECT_EQ(keep->GetAnimTime(0), 100);
  // Drops the entries added with flag 1 and keeps those added with 0, so only keep advances to 200
  // in the next tick.
  g_game->PurgeTicked();
  g_game->Tick(100);
  EXPECT_EQ(playing->GetAnimTime(0), 100);  // purged
  EXPECT_EQ(keep->GetAnimTime(0), 200);
  g_game->RemoveTicked(keep);
  g_game->Tick(100);
  EXPECT_EQ(keep->GetAnimTime(0), 200);
  set->Release();
}

// ---- fades ----

class FadeTest : public GameTest {
protected:
  Y3D_visual* NewVisual(const char* name) {
    return static_cast<Y3D_visual*>(AddFrame(Y3DFRAME_VISUAL, name));
  }
};

TEST_F(FadeTest, ShortFadesAreRefusedAndTheVisualLeftAlone) {
  Y3D_visual* v = NewVisual("tree");
  int32_t refs = v->ref_count;
  // 82 ms is still too short, while the next test shows that 83 ms is accepted. A refused fade
  // must take no reference and must not set the alpha to 0.
  EXPECT_EQ(g_game->AddFade(v, 82), nullptr);
  EXPECT_EQ(g_game->AddFade(nullptr, 500), nullptr);
  EXPECT_EQ(v->ref_count, refs);
  EXPECT_EQ(v->GetAlpha(), 1.0f);
  EXPECT_TRUE(g_game->GetFades().empty());
}

TEST_F(FadeTest, AFadeRisesToOneOverItsDurationAndLetsGo) {
  Y3D_visual* v = NewVisual("tree");
  int32_t refs = v->ref_count;
  // An accepted fade holds a reference to its visual and makes it fully transparent at once,
  // before the first tick.
  S_fade* f = g_game->AddFade(v, 83);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(v->ref_count, refs + 1);
  EXPECT_EQ(v->GetAlpha(), 0.0f);
  struct Step {
    int32_t dt;
    float alpha;
    // Elapsed time adds up over the steps: 40, then 82, then 83 of 83 ms. Only the last reaches
    // the full duration, so the entry goes and its reference is given back there.
    size_t left;
  } steps[] = {{40, 40.0f / 83.0f, 1}, {42, 82.0f / 83.0f, 1}, {1, 1.0f, 0}};
  for (const Step& s : steps) {
    g_game->Tick(s.dt);
    EXPECT_FLOAT_EQ(v->GetAlpha(), s.alpha);
    EXPECT_EQ(g_game->GetFades().size(), s.left);
  }
  EXPECT_EQ(v->ref_count, refs);
}

TEST_F(FadeTest, AnEntryMovedIntoAFreedPlaceIsAdvancedInTheSameFrame) {
  Y3D_visual* done = NewVisual("a");
  Y3D_visual* moved = NewVisual("b");
  g_game->AddFade(done, 100);
  g_game->AddFade(moved, 1000);
  // The loop has to visit the freed place again. If it stepped on, the moved entry would miss this
  // tick and stay at 0 ms instead of 100 of 1000, an alpha of 0.1.
  g_game->Tick(100);  // the first ends and the second takes its place
  ASSERT_EQ(g_game->GetFades().size(), 1u);
  EXPECT_EQ(done->GetAlpha(), 1.0f);
  EXPECT_EQ(g_game->GetFades()[0].elapsed_ms, 100);
  EXPECT_FLOAT_EQ(moved->GetAlpha(), 0.1f);
}

TEST_F(FadeTest, LongFadesEndAndTheFactorStaysWithinZeroToOne) {
  // A 16-bit clock would wrap past 32767 ms and the fade would never end.
  Y3D_visual* slow = NewVisual("slow");
  g_game->AddFade(slow, 32767);
  int ticks = 0;
  // The limit of 1000 ticks turns a fade that never ends into a failed test instead of a hang.
  while (!g_game->GetFades().empty() && ticks < 1000) {
    g_game->Tick(83);
    ++ticks;
    EXPECT_GE(slow->GetAlpha(), 0.0f);
    EXPECT_LE(slow->GetAlpha(), 1.0f);
  }
  // 394 ticks of 83 ms make 32702, still short of 32767. Tick 395 brings 32785, which ends the
  // fade and is itself more than a signed 16-bit value can hold.
  EXPECT_EQ(ticks, 395);
  EXPECT_EQ(slow->GetAlpha(), 1.0f);

  Y3D_visual* odd = NewVisual("odd");
  g_game->AddFade(odd, 500);
  // Elapsed time of -100 over 500 ms would give -0.2, so the factor has to be held at 0.
  g_game->Tick(-100);  // a backwards step never gives a negative factor
  EXPECT_EQ(odd->GetAlpha(), 0.0f);
  g_game->FinishFades();
  EXPECT_EQ(odd->GetAlpha(), 1.0f);
  EXPECT_TRUE(g_game->GetFades().empty());
}

// ---- named events ----

TEST_F(GameTest, NamedEventRestartsOneProgramPreferringTheDifferenceFile) {
  auto named = [](const char* name) {
    auto* p = new C_program;
    p->SetName(name);
    return p;
  };
  C_program* mission_a = named("GameInitStart");
  C_program* mission_b = named("GameInitStart");
  C_program* only_mission = named("Intro");
  C_program* unnamed = named(nullptr);
  for (C_program* p : {mission_a, mission_b, only_mission, unnamed}) g_game->AddProgram(p);
  // These two live on the stack, so the mission's list must be emptied before the test returns.
  // The clear further down does that as well as setting up the last check.
  C_program diff_a, diff_b;
  diff_a.SetName("gameinitstart");
  diff_b.SetName("Other");
  mission->diff_programs = {&diff_a, &diff_b};

  struct Case {
    const char* name;
    C_program* restarted;  // the one program that restarts, or none
  } cases[] = {
      {"GAMEINITSTART", &diff_a},  // in both: only the difference file's
      {"intro", only_mission},
      {"Missing", nullptr},
      {"", nullptr},
  };
  // Checking the whole set after each event catches a second program restarting as well as the
  // wrong one. The block is set to 0 first, so a 1 can only come from this event.
  std::vector<C_program*> all = {mission_a, mission_b, only_mission, unnamed, &diff_a, &diff_b};
  for (const Case& c : cases) {
    for (C_program* p : all) p->command_block = 0;
    g_game->FireNamedEvent(c.name);
    for (C_program* p : all)
      EXPECT_EQ(p->command_block, p == c.restarted ? 1 : 0) << c.name << " " << p->name;
  }
  // Without a difference-file match the last listed mission program restarts.
  mission->diff_programs.clear();
  for (C_program* p : all) p->command_block = 0;
  g_game->FireNamedEvent("GameInitStart");
  EXPECT_EQ(mission_b->command_block, 1);
  EXPECT_EQ(mission_a->command_block, 0);
}

// ---- view settings ----

TEST_F(GameTest, ViewFactorARaisesToOneWhileTheCityCacheIsOff) {
  auto* camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
  scene->SetCamera(camera);
  camera->Release();
  S_game_options& o = g_game->GetOptions();
  // Far range is this distance times factor a: 300 x 0.5 = 150 with the cache on, and 300 x 1 with
  // it off. Factor b is 0.5 too, yet the 300 shows that it does not enter the range.
  o.view_distance = 300.0f;
  o.SetFloat1(0.5f);
  o.SetFloat2(0.5f);
  struct Case {
    uint8_t cache;
    float state20;
    float far_range;
  } cases[] = {{0, 1.0f, 300.0f}, {1, 0.5f, 150.0f}};
  for (const Case& c : cases) {
    g_game->city_cache.enabled = c.cache;
    g_game->ApplyViewSettings();
    // The driver keeps the state as a plain word, so its bits are read back as a float before
    // comparing.
    EXPECT_EQ(Y3D_arg::Word(static_cast<uint32_t>(driver->GetState(20))).AsFloat(), c.state20);
    EXPECT_EQ(camera->range_far, c.far_range);
    EXPECT_EQ(camera->range_near, 0.05f);
  }
  g_game->city_cache.enabled = 0;
  // The options still hold 0.5 and the camera was last set to 150, so the reset has to restore the
  // full range itself.
  g_game->ResetViewSettings();
  EXPECT_EQ(Y3D_arg::Word(static_cast<uint32_t>(driver->GetState(20))).AsFloat(), 1.0f);
  EXPECT_EQ(camera->range_far, 300.0f);
}

TEST_F(GameTest, MissionNumbersAndSkippedFrames) {
  g_game->SetNextMissionNumber(7);
  EXPECT_EQ(g_game->GetMissionNumber(), 0);
  // Until the commit the new number is only pending and the current one stays 0. The commit moves
  // 7 across and sets the pending number back to 0.
  g_game->CommitMissionNumber();
  EXPECT_EQ(g_game->GetMissionNumber(), 7);
  EXPECT_EQ(g_game->GetNextMissionNumber(), 0);
  g_game->SetSkipFrames(2);
  EXPECT_EQ(g_game->GetSkipFrames(), 2);
}

}  // namespace

// Code 8 fills the first half of the bar and code 10000 the second. Progress is drawn only once it
// has moved far enough: 0.03 x 0.5 = 0.015 draws nothing, while 0.05 x 0.5 = 0.025 is passed on in
// thousandths as 25.
TEST_F(GameTest, LoadingProgressIsDrawnInStepsOfTwoPercent) {
  ServiceCallLog log;
  // The loader's own screen, when there is one.
  C_load_progress_screen loading(0, 0.7f, nullptr);
  g_loading_screen = &loading;
  C_game::LoadProgressCallback(8, 0.0f, 0, 0);
  C_game::LoadProgressCallback(8, 0.03f, 1, 0);     // 0.015: below the step
  C_game::LoadProgressCallback(8, 0.05f, 1, 0);     // 0.025
  C_game::LoadProgressCallback(8, 0.1f, 2, 0);      // phase 2 of the scene file counts: 0.05
  C_game::LoadProgressCallback(10000, 0.0f, 1, 0);  // 0.5
  C_game::LoadProgressCallback(7, 1.0f, 1, 0);      // ignored
  EXPECT_EQ(log.Calls(),
            std::vector<std::string>(
                {"C_menu_screen::Open loadprogress", "C_load_progress_screen::DrawFrame",
                 "YGraph::SetRenderMode 0 1", "C_load_progress_screen::SetPhaseProgress 25",
                 "C_load_progress_screen::DrawFrame", "YGraph::SetRenderMode 0 1",
                 "C_load_progress_screen::SetPhaseProgress 50", "C_load_progress_screen::DrawFrame",
                 "YGraph::SetRenderMode 0 1", "C_load_progress_screen::SetPhaseProgress 500",
                 "C_load_progress_screen::DrawFrame"}));
  // With a loader's screen set, the callback draws on that one and must not open one of its own.
  EXPECT_EQ(g_game->progress_screen, nullptr);
  C_game::LoadProgressCallback(10000, 1.0f, 2, 0);
  // The screen is a local of this test, so the global pointer has to be cleared before it goes
  // away. It also leads into the case without a loader's screen.
  g_loading_screen = nullptr;

  // Without one the callback opens its own and frees it at the end; a
  // screen left by an unfinished load is freed when the next load starts.
  C_game::LoadProgressCallback(10000, 0.0f, 0, 0);
  ASSERT_NE(g_game->progress_screen, nullptr);
  C_game::LoadProgressCallback(10000, 0.0f, 0, 0);
  C_game::LoadProgressCallback(10000, 0.5f, 1, 0);
  // Halfway through the second half: 0.5 + 0.5 x 0.5 = 0.75.
  EXPECT_FLOAT_EQ(g_game->progress_screen->progress, 0.75f);
  C_game::LoadProgressCallback(10000, 1.0f, 2, 0);
  EXPECT_EQ(g_game->progress_screen, nullptr);
}
