// Mission start: the order of GameInit, its refusal while running, the work
// kept for a fresh load, the loading progress, the player and the preloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/city/traffic_person.h"
#include "game/human/anim_table.h"
#include "game/human/player.h"
#include "game/objects/detector.h"
#include "game/shell/frame_loop.h"
#include "game/ui/load_progress_screen.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"
#include "tests/game/world/mission_fixture.h"

namespace mission_test {
namespace {

// One fresh start is compared with the complete call log, so a step that is added, dropped or
// moved fails here. StartMission(true) stands for a start after a load: it is the variant that
// logs "pools".
TEST_F(MissionTest, GameInitRunsItsStepsInOrder) {
  AddSceneActor("A");
  g_loading_screen = new C_load_progress_screen(0, 0.0f, nullptr);
  std::vector<float> progress;
  log.on_call = [&progress](const std::string& call) {
    // The screen's value is sampled at the moment of each report, because the screen itself is
    // gone once the start has finished. The null check keeps a report without a screen from being
    // dereferenced.
    if (call == "ReportInitProgress" && g_loading_screen)
      progress.push_back(g_loading_screen->progress);
  };
  log.Clear();

  ASSERT_TRUE(StartMission(true));

  const std::vector<std::string> expected = {
      "C_mission::ShowFreerideScore",
      "C_hunt_manager::GameInit",
      "C_ai_group_manager::GameInit",
      "C_ai_car_trips::GameInit",
      "C_ai_car_crews::GameInit",
      "ReportInitProgress",
      "RegisterSectorTree",
      "C_police_manager::Reset",
      "C_noise_list::Clear",
      "C_mission::ClearDetailVisuals",
      "C_hud::ResetRaceLists",
      "C_game::CompileAll",
      "GameInitStart",
      "C_hud::LoadDashboardTextures",
      "C_effects::LoadMissionEffects",
      "C_effects::GameInit",
      "C_force_feedback::GameInit",
      "C_ai_clusters::Load",
      "LoadTyres",
      "C_mission::ClearDetectorEffects",
      "shadow templates",
      "ReportInitProgress",
      "C_actor::GameInit",
      "A GameInit",
      "ReportInitProgress",
      "C_mission::CreateCityBoxes",
      "ChooseActivePedestrianManager",
      "motion preload",
      "C_chase_manager::InitBridges",
      "C_loose_objects::Init",
      "C_debris::Init",
      "C_mission::FindTrafficLights",
      "C_mission::UpdateTrafficLights",
      "C_mission::FindRoadblockPoints",
      "C_mission::FindAlarmsAndPhones",
      "C_mission::FindTrafficSigns",
      "C_mission::FindTaxiPoints",
      "C_mission::FindCityMusicFrames",
      "C_mission::FindScreamZones",
      "shadow pass",
      "ReportInitProgress",
      "mark textures",
      "ReportInitProgress",
      "pools",
      "ReportInitProgress",
      "ReportInitProgress",
      "ReportInitProgress",
      "ReportInitProgress",
      "props",
      "C_rmorph::Load",
      "C_profile::SpawnGarageCars",
      "ReportInitProgress",
      "C_game::SetWBuffer",
      "GameInitEnd",
      "ReportInitProgress",
      "running",
  };
  // The preload's files are checked on their own (MotionPreloadLoadsBothSides...).
  std::vector<std::string> calls;
  // rfind with position 0 can match only at the start, so it works as a prefix test. The "motion
  // preload" step has another prefix and stays in the list.
  for (const std::string& call : log.Calls())
    if (call.rfind("LoadMotionFile ", 0) != 0) calls.push_back(call);
  EXPECT_EQ(calls, expected);
  // The eleven values pair with the eleven ReportInitProgress entries above. 0.1 comes twice
  // because the single actor has index 0: 0.1 + 0 * 0.6 / 1 is still 0.1.
  const std::vector<float> expected_progress = {0.0f, 0.1f,  0.1f,  0.7f, 0.75f, 0.78f,
                                                0.8f, 0.83f, 0.86f, 0.9f, 1.0f};
  ASSERT_EQ(progress.size(), expected_progress.size());
  for (size_t i = 0; i < progress.size(); ++i)
    EXPECT_FLOAT_EQ(progress[i], expected_progress[i]) << i;
  EXPECT_EQ(g_loading_screen, nullptr);

  EXPECT_EQ(mission->running, 1);
  EXPECT_EQ(mission->fresh_load, 0);
  EXPECT_EQ(mission->resources_built, 1);
  EXPECT_EQ(mission->one_shot_timer.period, 813u);
  EXPECT_EQ(mission->shadow_timer.period, 823u);
  EXPECT_EQ(mission->pedestrian_timer.period, 6000u);
  EXPECT_EQ(mission->light_step_timer.period, 3000u);
  EXPECT_EQ(mission->death_countdown, 7000);
  // Phase b starts five phases ahead of phase a, half of the ten-phase cycle, so one group of
  // traffic lights shows green while the other shows red.
  EXPECT_EQ(mission->light_phase_b, 5);
  EXPECT_EQ(mission->anim_preload, 1);
}

TEST_F(MissionTest, SecondGameInitWithoutANewLoadIsRefused) {
  ASSERT_TRUE(StartMission(true));
  // The tick moves time_ms and ticks off zero. Without it, a refused GameInit that still reset the
  // counters would go unnoticed below.
  mission->Tick(16);
  log.Clear();

  EXPECT_FALSE(mission->GameInit());
  EXPECT_TRUE(log.Calls().empty());
  EXPECT_EQ(mission->time_ms, 16u);
  EXPECT_EQ(mission->ticks, 1u);

  // GameDone is guarded like GameInit: it succeeds once for a running mission and reports false
  // when there is nothing left to end.
  EXPECT_TRUE(mission->GameDone());
  EXPECT_FALSE(mission->GameDone());
}

TEST_F(MissionTest, RestartWithoutALoadKeepsThePools) {
  ASSERT_TRUE(StartMission(true));
  // One pointer from each pool is remembered. After the restart the same addresses must come back,
  // which shows that the pools were kept and not rebuilt with equal contents.
  Y3D_visual* mark = mission->marks[0].visual;
  Y3D_visual* contact = mission->contact_slots[99].visual;
  Y3D_visual* hole = mission->bullet_hole_pool[0];
  Y3D_sound* pooled = mission->sound_pool[9];
  Y3D_light* flash = mission->light_flashes[0].light;
  ASSERT_NE(mark, nullptr);
  ASSERT_NE(contact, nullptr);
  ASSERT_NE(hole, nullptr);
  ASSERT_NE(pooled, nullptr);
  ASSERT_NE(flash, nullptr);
  EXPECT_STREQ(hole->GetName(), "dUra_fiRe");
  EXPECT_FALSE(flash->IsOn());
  // No flash has been requested yet, so the slot has its light switched off and its time at -1.
  EXPECT_EQ(mission->light_flashes[0].time_left, -1);
  EXPECT_EQ(mission->whiz_sounds[2].ms, -1);

  ASSERT_TRUE(mission->GameDone());
  // The count is taken after GameDone, when only what survives the end of a mission is alive.
  // Taken earlier, it would include objects that belong to the running mission.
  const int32_t objects = Y3D_object::LiveCount();
  log.Clear();
  ASSERT_TRUE(StartMission(false));

  EXPECT_EQ(log.IndexOf("pools"), -1);
  EXPECT_EQ(mission->marks[0].visual, mark);
  EXPECT_EQ(mission->contact_slots[99].visual, contact);
  EXPECT_EQ(mission->bullet_hole_pool[0], hole);
  EXPECT_EQ(mission->sound_pool[9], pooled);
  EXPECT_EQ(mission->light_flashes[0].light, flash);
  // An unchanged count also rules out a second set of objects built beside the pools that were
  // kept.
  EXPECT_EQ(Y3D_object::LiveCount(), objects);
}

TEST_F(MissionTest, ReleasingMissionResourcesTwiceReleasesOnce) {
  const int32_t before = Y3D_object::LiveCount();
  ASSERT_TRUE(StartMission(true));
  EXPECT_GT(Y3D_object::LiveCount(), before);
  // GameDone ends the run but leaves the pools alive; ReleaseMissionResources is the step that
  // brings the object count back to its value before the start.
  ASSERT_TRUE(mission->GameDone());

  mission->ReleaseMissionResources();
  EXPECT_EQ(Y3D_object::LiveCount(), before);
  EXPECT_EQ(mission->resources_built, 0);
  EXPECT_EQ(mission->marks[0].visual, nullptr);
  EXPECT_EQ(mission->light_flashes[0].light, nullptr);

  log.Clear();
  // resources_built is already 0 here, so the second call must neither release an object again nor
  // log a step.
  mission->ReleaseMissionResources();
  EXPECT_EQ(Y3D_object::LiveCount(), before);
  EXPECT_TRUE(log.Calls().empty());
}

TEST_F(MissionTest, LoadingProgressDuringTheActorStart) {
  struct Case {
    int actors;
    // With up to 20 actors only the last one reports; from 21 on there are 20 reports. Five actors
    // give the single value 0.1 + 4 * 0.6 / 5 = 0.58.
    int reports;  // between 0.1 and 0.7
  };
  // 20 steps whatever the count: 45 actors report after actors 3, 5, 7, 9, 12, ...
  const Case cases[] = {{5, 1}, {20, 1}, {21, 20}, {39, 20}, {40, 20}, {45, 20}, {100, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actors);
    for (int i = 0; i < c.actors; ++i) AddSceneActor("S");
    // Each pass needs a screen of its own, since a finished start leaves g_loading_screen null.
    g_loading_screen = new C_load_progress_screen(0, 0.0f, nullptr);
    std::vector<float> progress;
    log.on_call = [&progress](const std::string& call) {
      if (call == "ReportInitProgress" && g_loading_screen)
        progress.push_back(g_loading_screen->progress);
    };
    ASSERT_TRUE(StartMission(false));
    // The hook holds a reference to this pass's vector, so it is taken off before that vector goes
    // out of scope.
    log.on_call = nullptr;

    std::vector<float> during;
    // The margins drop the fixed reports at exactly 0.1 and 0.7, which belong to the steps around
    // the actor loop. What remains comes from the actors alone.
    for (float v : progress)
      if (v > 0.1f + 1e-6f && v < 0.7f - 1e-6f) during.push_back(v);
    EXPECT_EQ(static_cast<int>(during.size()), c.reports);
    for (size_t i = 1; i < during.size(); ++i) EXPECT_GT(during[i], during[i - 1]);
    // back() on an empty vector is undefined, so the test stops here if no report was collected.
    ASSERT_FALSE(during.empty());
    // The last report is that of the last actor.
    EXPECT_NEAR(during.back(),
                0.1f + static_cast<float>(c.actors - 1) * 0.6f / static_cast<float>(c.actors),
                1e-5f);

    mission->GameDone();
    // The actors must go before the next pass, or they would add to its count and shift the
    // expected steps.
    g_game->DeleteAllActors();
  }
}

// The recorded player is added last, so a choice by list order alone would pick it. Its rec_flags
// rule it out and the earlier player is taken.
TEST_F(MissionTest, PlayerIsTheLastPlayerActorNotOfARecording) {
  C_player* first = new C_player;
  g_game->AddActor(first, 0);
  // live[1] starts above params[1], so the 100 expected after the start can only come from the
  // start itself: 150 becomes 100.
  first->live[1] = 150.0f;
  first->params[1] = 100.0f;
  C_player* recorded = new C_player;
  recorded->rec_flags = kRecRegistered;
  g_game->AddActor(recorded, 0);

  ASSERT_TRUE(StartMission(false));

  EXPECT_EQ(mission->player, first);
  EXPECT_EQ(mission->view_actor, first);
  EXPECT_FLOAT_EQ(first->live[1], 100.0f);
  EXPECT_FLOAT_EQ(first->fade.body_fade, 1.0f);
}

TEST_F(MissionTest, ActiveListHoldsTheSceneActorsByMode) {
  AddSceneActor("A");
  AddSceneActor("B");
  // An actor whose GameInit leaves it idle ends in the second list.
  struct IdleActor : NoteActor {
    using NoteActor::NoteActor;
    void GameInit() override {
      NoteActor::GameInit();
      // The mode is changed inside the actor's own GameInit, so the sorting into lists has to use
      // the mode the actor has after that call, not the one it was added with.
      SetMode(kModeIdle);
    }
  };
  IdleActor* idle = new IdleActor("I");
  g_game->AddActor(idle, 0);

  ASSERT_TRUE(StartMission(false));

  EXPECT_EQ(mission->active_actors.size(), 2u);
  ASSERT_EQ(mission->idle_actors.size(), 1u);
  EXPECT_EQ(mission->idle_actors[0], idle);
  EXPECT_TRUE(mission->registered_actors.empty());
}

TEST_F(MissionTest, MotionPreloadLoadsBothSidesAndCutsAtTheFirstDot) {
  // The table is static because g_anim_table keeps a pointer to it after the test body has
  // returned. The entry with the empty name and 0xffff ends the list, so "never" is not loaded.
  static const S_anim_table_entry table[] = {
      {"walk?.abc", 1}, {"run.a.b", 2}, {"idle", 3}, {"", 0xffff}, {"never", 4},
  };
  g_anim_table = table;
  ASSERT_TRUE(StartMission(false));

  std::vector<std::string> loaded;
  // The prefix "LoadMotionFile " is 15 characters long, so substr(15) leaves the file name.
  // "walk?.abc" is cut to "walk?", then "?" becomes L and R, giving walkL.tck and walkR.tck;
  // "run.a.b" becomes run.tck.
  for (const std::string& call : log.Calls())
    if (call.rfind("LoadMotionFile ", 0) == 0) loaded.push_back(call.substr(15));
  const std::vector<std::string> expected = {"walkL.tck", "walkR.tck", "run.tck", "idle.tck"};
  EXPECT_EQ(loaded, expected);
}

// A manager with is_default 0 counts only while the camera is within its zone_radius, and then
// beats any default one. Otherwise the nearest default manager is taken, even at 50 m. If neither
// kind fits, no manager is selected.
TEST_F(MissionTest, ActivePedestrianManagerChoice) {
  struct Manager {
    uint8_t is_default;
    float zone_radius;
    float distance;
  };
  struct Case {
    const char* name;
    std::vector<Manager> managers;
    int chosen;
  };
  const Case cases[] = {
      {"both zones hold the camera: the later listed", {{0, 10.0f, 5.0f}, {0, 10.0f, 3.0f}}, 1},
      {"by distance: the nearest", {{1, 0.0f, 5.0f}, {1, 0.0f, 3.0f}}, 1},
      {"a radius match beats a nearer one", {{1, 0.0f, 1.0f}, {0, 10.0f, 5.0f}}, 1},
      {"outside its radius: none by radius", {{0, 2.0f, 5.0f}, {1, 0.0f, 50.0f}}, 1},
      {"nothing in reach", {{0, 2.0f, 5.0f}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<C_traffic_person*> managers;
    std::vector<Y3D_frame*> frames;
    for (const Manager& m : c.managers) {
      C_traffic_person* p = new C_traffic_person;
      p->params.is_default = m.is_default;
      p->params.zone_radius = m.zone_radius;
      Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
      // The managers stand on the x axis, so the distance given in the case is the distance from
      // the origin.
      SetFramePos(frame, S_vector(m.distance, 0.0f, 0.0f));
      frame->Update();
      p->frame = frame;
      frames.push_back(frame);
      managers.push_back(p);
      g_game->AddActor(p, 0);
    }
    ASSERT_TRUE(StartMission(false));
    // A chosen value of -1 equals no index, so every manager is then expected to be unselected.
    for (size_t i = 0; i < managers.size(); ++i)
      EXPECT_EQ(managers[i]->selected, static_cast<int>(i) == c.chosen ? 1 : 0) << i;

    mission->GameDone();
    g_game->DeleteAllActors();
    // The frames were created by the test and only lent to the managers, so they are released
    // after the actors that point to them are deleted.
    for (Y3D_frame* f : frames) f->Release();
  }
}

TEST_F(MissionTest, SceneCameraStartsBehindAndAboveThePlayer) {
  Y3D_scene* scene = g_game->GetScene();
  ASSERT_NE(scene, nullptr);
  Y3D_camera* camera = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
  scene->SetCamera(camera);
  // The value is 3 and not 1 to show that the mission keeps only an on flag: any trace of the 3 is
  // gone when GameDone writes the parameter back as 1.
  scene->SetWeatherParam(0, 3);
  scene->SetWeatherParam(10, 40);
  C_player* player = new C_player;
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
  SetFramePos(frame, S_vector(10.0f, 0.0f, 0.0f));
  frame->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
  frame->Update();
  player->frame = frame;
  g_game->AddActor(player, 0);

  ASSERT_TRUE(StartMission(false));

  // The player stands at (10, 0, 0) and faces +z. Two metres up and two metres back give (10, 2,
  // -2), and the camera looks the same way as the player.
  S_vector p = camera->GetWorldPos();
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  EXPECT_NEAR(p.z, -2.0f, 1e-5f);
  EXPECT_NEAR(camera->GetWorldDir().z, 1.0f, 1e-5f);
  EXPECT_EQ(mission->camera.GetFrame(), camera);
  EXPECT_EQ(mission->weather_on, 1);
  EXPECT_EQ(mission->weather_count, 40);

  // The mission changes the weather; GameDone puts the scene's values back.
  scene->SetWeatherParam(0, 0);
  scene->SetWeatherParam(10, 2);
  ASSERT_TRUE(mission->GameDone());
  EXPECT_EQ(scene->GetWeatherParam(0), 1u);
  EXPECT_EQ(scene->GetWeatherParam(10), 40u);
  // The actor goes before the frame it points to, and the scene lets go of the camera before the
  // test releases it.
  g_game->DeleteActor(player);
  frame->Release();
  scene->SetCamera(nullptr);
  camera->Release();
}

TEST_F(MissionTest, CityCacheMissionGetsItsDetector) {
  g_game->city_cache.enabled = 1;
  ASSERT_TRUE(StartMission(false));

  ASSERT_EQ(mission->registered_actors.size(), 1u);
  C_actor* actor = mission->registered_actors[0];
  ASSERT_EQ(actor->type, kActorDetector);
  ASSERT_NE(actor->frame, nullptr);
  EXPECT_EQ(actor->frame->GetType(), Y3DFRAME_DUMMY);
  // The detector has no frame in the scene. It gets a dummy made for it, and the flag records that
  // the actor owns that frame.
  EXPECT_EQ(actor->owns_frame, 1);
  S_vector p = actor->frame->GetWorldPos();
  EXPECT_FLOAT_EQ(p.x, -1517.0f);
  EXPECT_FLOAT_EQ(p.y, 9.5f);
  EXPECT_FLOAT_EQ(p.z, -294.7f);
  // No scene actor was added, so the entry in one of the two mode lists must be the detector: it
  // is filed there as well as in registered_actors.
  EXPECT_FALSE(mission->active_actors.empty() && mission->idle_actors.empty());
}

}  // namespace
}  // namespace mission_test
