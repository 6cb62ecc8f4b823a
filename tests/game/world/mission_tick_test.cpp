// The mission tick: its order of steps, the actor pass and the removal queue,
// mode changes, the failure screens and the tick's own per-frame work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/human/player.h"
#include "game/objects/glass.h"
#include "game/racing/race_manager.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_control.h"
#include "game/vehicle/car.h"
#include "game/world/fire_effect.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/input_script.h"
#include "platform/vorpak.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph.h"
#include "tests/game/world/mission_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_folder.h"

namespace mission_test {
namespace {

// Runs the mission tick and checks what it leaves in the call log, the mission's lists and the
// frames. A test typically writes straight into the mission's lists, timers and counters, calls
// Tick with a dt in milliseconds and reads the same fields back. NoteActor objects put their calls
// into the log, and their hooks let a test act in the middle of a tick. Objects a test made itself
// are given up after the mission has let go of them, so GameDone comes before the deletes and
// releases at the end of several tests.
bool IsListed(const std::vector<C_actor*>& list, const C_actor* actor) {
  return std::find(list.begin(), list.end(), actor) != list.end();
}

TEST_F(MissionTest, TickCallsTheServicesInTheirFixedOrder) {
  // A comes in with the scene before the mission starts, B is added to the running mission. Both
  // are ticked, in that order.
  AddSceneActor("A");
  ASSERT_TRUE(StartMission(false));
  NoteActor* b = AddMissionActor("B");
  // B is queued before the tick and still gets its own tick, because the queue is emptied after
  // the actor pass. ApplyModeChanges takes B off its list in between, hence the OnModeChange
  // before its GameDone.
  mission->RemoveActorLater(b);

  // Every step that runs only on a condition is made to run.
  g_glass_count = 21;
  mission->animated_humans.push_back(b);
  mission->pending_corpses.push_back(b);
  mission->clear_diff_request = 1;
  // An elapsed time equal to the period makes a pass due in this tick. The same is done below for
  // the one-shot, shadow and light step timers.
  mission->pedestrian_timer.elapsed = mission->pedestrian_timer.period;
  mission->one_shot_timer.elapsed = mission->one_shot_timer.period;
  mission->shadow_templates.push_back({});
  mission->shadow_timer.elapsed = mission->shadow_timer.period;
  mission->light_cache.push_back(nullptr);
  // This timer counts down, so it is due at 0 and not at a period. The tick winds it up again,
  // which the check for 2023 shows.
  mission->light_cache_timer.left = 0;
  mission->detector_effects.push_back({});
  mission->scream_zones.push_back({});
  mission->blink_count = 3;
  mission->actor_lightness_on = 1;
  mission->lit_visuals.push_back({});
  mission->light_step_timer.elapsed = mission->light_step_timer.period;
  g_game->race_manager = std::make_unique<C_race_manager>();
  mission->race6_state = 2;
  // Cleared last, so that the calls made by the mission start and by adding B stay out of the
  // comparison.
  log.Clear();

  mission->Tick(16);

  // The whole log is compared, so a step that is added, dropped or moved fails here and this list
  // has to be changed with it.
  const std::vector<std::string> expected = {
      "CullGlassPieces",
      "A tick",
      "B tick",
      "C_mission::UpdateAnimatedHumans",
      "C_traffic_person::Tick",
      "C_mission::ProcessPendingCorpses",
      "C_mission::UndoDiff",
      "C_mission::ApplyModeChanges",
      "B OnModeChange",
      "C_game_camera::Update",
      "removal queue",
      "B GameDone",
      "B Release",
      "UpdateSpeech",
      "ChooseActivePedestrianManager",
      "C_mission::UpdateShots",
      "C_loose_objects::Tick",
      "C_debris::Tick",
      "one-shot sounds",
      "shadow pass",
      "C_rmorph::Tick",
      "C_chase_manager::Tick",
      "C_effects::Tick",
      "C_drop_list::Update",
      "C_force_feedback::Tick",
      "C_police_manager::Tick",
      "C_mission::UpdateLightFlashes",
      "C_mission::UpdateLightCache",
      "C_hunt_manager::Tick",
      "C_ai_group_manager::Tick",
      "C_ai_car_trips::Tick",
      "C_ai_car_crews::Tick",
      "detector effects",
      "C_mission::UpdateScreamZones",
      "C_mission::StepBlinker",
      "C_mission::UpdateStreamFades",
      "C_mission::UpdateLoopingStreams",
      "C_mission::UpdateLitVisuals",
      "C_mission::UpdateTrafficLights",
      "C_mission::CheckCityMusic",
      "C_race_manager::Update",
      "RunScriptRace",
      "C_collision_world::Tick",
      "C_text_console::Tick",
  };
  EXPECT_EQ(log.Calls(), expected);
  EXPECT_EQ(mission->race6_state, 10);
  EXPECT_EQ(mission->light_cache_timer.left, 2023);
  EXPECT_EQ(mission->scream_timer.left, 513);
  EXPECT_EQ(mission->light_phase_a, 1);
  EXPECT_EQ(mission->light_phase_b, 6);
}

TEST_F(MissionTest, TickDoesNothingWhileTheMissionIsNotRunning) {
  NoteActor* a = AddSceneActor("A");
  // Put on the list by hand, as no mission start does it. With an actor waiting to be ticked, the
  // empty log shows that the pass did not run.
  mission->active_actors.push_back(a);
  // A running tick turns a request of 0 into -1, so a 0 that is still there afterwards shows that
  // the weather step was skipped too.
  mission->weather_request = 0;
  log.Clear();

  mission->Tick(16);

  EXPECT_TRUE(log.Calls().empty());
  EXPECT_EQ(mission->time_ms, 0u);
  EXPECT_EQ(mission->ticks, 0u);
  EXPECT_EQ(mission->weather_request, 0);
  mission->active_actors.clear();
}

TEST_F(MissionTest, ClocksAdvanceOncePerTick) {
  ASSERT_TRUE(StartMission(false));
  mission->Tick(16);
  mission->Tick(40);
  // The clock adds up the dt values, 16 + 40 = 56, while both tick counters go up by one for each
  // call whatever the dt.
  EXPECT_EQ(mission->time_ms, 56u);
  EXPECT_EQ(mission->ticks, 2u);
  EXPECT_EQ(mission->saved_ticks, 2u);
}

TEST_F(MissionTest, ActorAppendedDuringTheActorPassIsTickedInTheSameFrame) {
  NoteActor* a = AddSceneActor("A");
  ASSERT_TRUE(StartMission(false));
  NoteActor* spawned = nullptr;
  // The hook makes the actor list grow while the pass walks it. Appending can move a vector's
  // storage, so a pass that kept iterators or a fixed end would break or miss C.
  a->on_update = [&](NoteActor*) {
    if (!spawned) spawned = AddMissionActor("C");
  };
  log.Clear();

  mission->Tick(16);

  int spawned_at = log.IndexOf("C GameInit");
  ASSERT_GE(spawned_at, 0);
  EXPECT_LT(log.IndexOf("A tick"), spawned_at);
  EXPECT_GT(log.IndexOf("C tick"), spawned_at);
  EXPECT_LT(log.IndexOf("C tick"), log.IndexOf("C_mission::UpdateShots"));
}

TEST_F(MissionTest, ActorQueuedDuringThePassLeavesBothListsBeforeItIsDestroyed) {
  NoteActor* a = AddSceneActor("A");
  ASSERT_TRUE(StartMission(false));
  NoteActor* b = AddMissionActor("B");
  a->on_update = [&](NoteActor*) { mission->RemoveActorLater(b); };
  // Starts as true, so the check below also fails if the hook is never called.
  bool listed_at_done = true;
  // The lists are read inside GameDone, the last moment at which B still exists and its place in
  // them matters.
  b->on_done = [&](NoteActor* self) {
    listed_at_done = IsListed(mission->active_actors, self) || IsListed(mission->idle_actors, self);
  };
  log.Clear();

  mission->Tick(16);

  int moved = log.IndexOf("B OnModeChange");
  int done = log.IndexOf("B GameDone");
  ASSERT_GE(moved, 0);
  ASSERT_GE(done, 0);
  EXPECT_LT(log.IndexOf("C_mission::ApplyModeChanges"), moved);
  EXPECT_LT(moved, done);
  EXPECT_LT(done, log.IndexOf("B Release"));
  EXPECT_FALSE(listed_at_done);
  // B has been destroyed by now: its pointer may be compared but no longer followed.
  EXPECT_FALSE(IsLiveActor(b));
  EXPECT_TRUE(mission->removal_queue.empty());
}

TEST_F(MissionTest, ActorQueuedTwiceIsDestroyedOnce) {
  ASSERT_TRUE(StartMission(false));
  NoteActor* b = AddMissionActor("B");
  mission->RemoveActorLater(b);
  mission->RemoveActorLater(b);
  // Taking a queued actor out at once leaves it to the queue.
  mission->RemoveActor(b);
  // Three calls leave one entry: a second RemoveActorLater adds nothing, and RemoveActor leaves a
  // queued actor registered until the queue is worked off.
  EXPECT_EQ(mission->removal_queue.size(), 1u);
  EXPECT_TRUE(IsListed(mission->registered_actors, b));
  log.Clear();

  mission->Tick(16);
  // A second tick would show an entry left behind in the queue, as another GameDone or Release in
  // the log.
  mission->Tick(16);

  EXPECT_EQ(log.Count("B GameDone"), 1);
  EXPECT_EQ(log.Count("B Release"), 1);
  EXPECT_FALSE(IsLiveActor(b));
}

TEST_F(MissionTest, ActorQueuedWhileAnotherIsDestroyedGoesInTheSameStep) {
  ASSERT_TRUE(StartMission(false));
  NoteActor* b = AddMissionActor("B");
  NoteActor* c = AddMissionActor("C");
  // C is queued while the queue is being worked off, so the loop must also reach entries added
  // behind the current one. ApplyModeChanges has already run in this tick and cannot take C off
  // its list any more.
  b->on_done = [&](NoteActor*) { mission->RemoveActorLater(c); };
  mission->RemoveActorLater(b);
  log.Clear();

  mission->Tick(16);

  EXPECT_FALSE(IsLiveActor(b));
  EXPECT_FALSE(IsLiveActor(c));
  // UpdateSpeech is the step right after the removal queue, so this ties the release of C to the
  // same run of the queue.
  EXPECT_LT(log.IndexOf("C Release"), log.IndexOf("UpdateSpeech"));
  EXPECT_FALSE(IsListed(mission->active_actors, c));
}

TEST_F(MissionTest, ModeChangesMoveActorsBetweenTheTickLists) {
  // kNone means that the actor is in neither list after the call.
  enum { kActive = 0, kIdle = 1, kNone = -1 };
  struct Case {
    int from;
    int32_t mode;
    int to;
    int mode_change_calls;
  };
  // An actor whose mode fits the list it is in stays there and is not called. Mode 3 ends in the
  // active list from either side: an idle actor is called once, an active one twice, as if it left
  // the active list and came back within the same call.
  const Case cases[] = {
      {kActive, kModeActive, kActive, 0}, {kActive, kModeIdle, kIdle, 1},
      {kActive, kModeHeld, kNone, 1},     {kActive, 3, kActive, 2},
      {kIdle, kModeActive, kActive, 1},   {kIdle, kModeIdle, kIdle, 0},
      {kIdle, kModeHeld, kNone, 1},       {kIdle, 3, kActive, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " mode " << c.mode);
    NoteActor* actor = AddSceneActor("X");
    (c.from == kActive ? mission->active_actors : mission->idle_actors).push_back(actor);
    actor->mode = c.mode;
    // Writing the mode directly does not raise this flag, so the test does it. ApplyModeChanges
    // clears it again.
    mission->modes_changed = 1;
    log.Clear();

    mission->ApplyModeChanges();

    EXPECT_EQ(mission->modes_changed, 0);
    EXPECT_EQ(log.Count("X OnModeChange"), c.mode_change_calls);
    EXPECT_EQ(IsListed(mission->active_actors, actor), c.to == kActive);
    EXPECT_EQ(IsListed(mission->idle_actors, actor), c.to == kIdle);
    // Both lists are emptied so that the next case starts with its own actor alone.
    mission->active_actors.clear();
    mission->idle_actors.clear();
  }
}

TEST_F(MissionTest, FailureScreenFollowsDeathOrDrowningAfterTheDelayAndTheFade) {
  struct Case {
    const char* name;
    bool race;
    bool dead;
    bool drowned;
    const char* keys;  // the player's choice on the screen
    int fade_tick;     // tick of the fade out, 0 never
    int screen_tick;   // tick of the "gamefailed" screen, 0 never
    int32_t end_state;
  };
  // dt 500: the 7000 ms of a death run out at tick 15, the fade starts at
  // tick 16 and the screen follows once its second has run out (tick 18).
  // Restart (1277) has the focus first; Right moves to leave (1275).
  const char* const kLeave = "frame key=RIGHT\nframe key=ENTER\n";
  const char* const kRestart = "frame key=ENTER\n";
  // A drowning has no 7000 ms wait: its fade starts at tick 1 and its screen comes two ticks
  // later, the same distance as from 16 to 18 after a death. In a race neither brings up the fade
  // or the screen, and the end state stays kEndNone.
  const Case cases[] = {
      {"death", false, true, false, kLeave, 16, 18, kEndLeave},
      {"drowning", false, false, true, kRestart, 1, 3, kEndReload},
      {"death in a race", true, true, false, kLeave, 0, 0, kEndNone},
      {"drowning in a race", true, false, true, kLeave, 0, 0, kEndNone},
  };
  TempFolder data("failedscreen");
  {
    const uint32_t shown = kMenuVisible | kMenuEnabled;
    // The two items lie side by side, at x 100 and x 400, so that the Right key has a neighbour to
    // move to.
    const std::vector<S_mnu_record> menu = {{1, kMenuTagComp, 0, 0, 800, 600, 0, shown},
                                            {1000, MenuTag("item"), 100, 300, 200, 30, 0, shown},
                                            {1002, MenuTag("item"), 400, 300, 200, 30, 0, shown}};
    const std::vector<uint8_t> bytes = SerializeMnu(menu);
    data.Write("tables/menu/gamefailed.mnu",
               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  dtaResetAll();
  dtaSetDataRoot(data.Str());
  g_ygraph = GetYGraph();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S_input_script script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(c.keys, script, error)) << error;
    GetInputFeed().SetScript(script);
    C_player* player = new C_player;
    // The player has to be in the game before the mission starts, because the start is what fills
    // in mission->player.
    g_game->AddActor(player, 0);
    ASSERT_TRUE(StartMission(false));
    ASSERT_EQ(mission->player, player);
    // Having a race manager is all that makes this case a race; it is dropped again at the end of
    // the case.
    if (c.race) g_game->race_manager = std::make_unique<C_race_manager>();
    player->dead = c.dead ? 1 : 0;
    mission->failed_request = c.drowned ? 1 : 0;

    int fade_tick = 0, screen_tick = 0;
    // Thirty ticks of 500 ms reach well past tick 18, so a screen_tick still at 0 means that the
    // screen stayed away and was not just late.
    for (int tick = 1; tick <= 30 && !screen_tick; ++tick) {
      // Cleared in each round, so that a call found in the log belongs to this tick.
      log.Clear();
      mission->Tick(500);
      g_hud.Tick(500);  // the frame loop's HUD tick runs the fade
      if (!fade_tick && log.IndexOf("C_hud::FadeScreen") >= 0) fade_tick = tick;
      if (log.IndexOf("RunMenu") >= 0) {
        screen_tick = tick;
        EXPECT_LT(log.IndexOf("StopAllActors"), log.IndexOf("RunMenu"));
      }
    }
    EXPECT_EQ(fade_tick, c.fade_tick);
    EXPECT_EQ(screen_tick, c.screen_tick);
    EXPECT_EQ(mission->end_state, c.end_state);

    mission->GameDone();
    g_game->race_manager.reset();
    // The HUD outlives the case, so a fade still on it would carry over into the next one.
    g_hud.HideElements(kHudScreenFade);
    g_game->DeleteActor(player);
    GetInputFeed().Reset();
    GetInputFeed().SetFrameLimit(50);
  }
  g_ygraph = nullptr;
  dtaResetAll();
  dtaSetDataRoot(".");
}

TEST(MissionEndState, ResultsOfTheFailedScreen) {
  struct Case {
    int32_t result;
    int32_t current;
    int32_t expected;
  };
  // 1277 and 19 both reload. A result that stands for no choice keeps the current state: -1 leaves
  // kEndLeave as it is and 0 leaves kEndNone.
  const Case cases[] = {
      {1275, kEndNone, kEndLeave}, {1276, kEndNone, kEndFailedChoice}, {1277, kEndNone, kEndReload},
      {19, kEndNone, kEndReload},  {-1, kEndLeave, kEndLeave},         {0, kEndNone, kEndNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FailedScreenEndState(c.result, c.current), c.expected) << c.result;
}

TEST_F(MissionTest, PlayerSpeedIsTheDistanceOfOneTickPerSecond) {
  struct Case {
    int32_t dt;
    S_vector moved;
    float speed;
  };
  // The speed is the distance x 1000 / dt, so 5 units in 250 ms give 20 per second. A dt of 0
  // counts as 1 ms and gives 5000 instead of a division by zero.
  const Case cases[] = {
      {250, S_vector(0.0f, 0.0f, 5.0f), 20.0f},
      {0, S_vector(0.0f, 0.0f, 5.0f), 5000.0f},
      {100, S_vector(1.0f, 0.0f, 0.0f), 10.0f},
      {100, S_vector(0.0f, 0.0f, 0.0f), 0.0f},
  };
  C_player* player = new C_player;
  g_game->AddActor(player, 0);
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
  player->frame = frame;
  ASSERT_TRUE(StartMission(false));
  // Frozen, the person's own movement leaves the frame where the test puts it.
  player->move.frozen_ms = 1 << 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    // Each step is added to the last position, since the speed comes from the distance to where
    // the player was one tick before.
    SetFramePos(frame, frame->pos + c.moved);
    frame->Update();
    mission->Tick(c.dt);
    EXPECT_FLOAT_EQ(mission->player_speed, c.speed);
  }
  mission->GameDone();
  g_game->DeleteActor(player);
  frame->Release();
}

TEST_F(MissionTest, SteeringWheelFollowsTheCarsSteering) {
  struct Case {
    float steering;
    float max_steering;
    int32_t time;
  };
  // The range from -max to +max maps onto 0 to 1000: 0.25 of 0.5 is half way to the right, (0.5 +
  // 1) / 2 x 1000 = 750.
  const Case cases[] = {
      {-0.5f, 0.5f, 0},
      {0.0f, 0.5f, 500},
      {0.25f, 0.5f, 750},
      {0.5f, 0.5f, 1000},
      // A car without a steering range holds the wheel straight.
      {0.3f, 0.0f, 500},
  };
  // Outside the tick lists: its own update would steer the wheels first.
  auto car = std::make_unique<C_car>();
  Y3D_model* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  Y3D_anim_set* set = new Y3D_anim_set;
  set->SetLength(1000);
  ASSERT_GE(model->SetAnimation(set, 2, 1.0f), 0);
  ASSERT_TRUE(StartMission(false));
  // Set by hand to the length given to the animation set above, since the wheel's time is scaled
  // by it.
  mission->wheel_anim_length[0] = 1000.0f;
  mission->steering_wheels.push_back({model, car.get(), 2, 0});
  for (const Case& c : cases) {
    car->vehicle.controls.steer_angle = c.steering;
    car->vehicle.controls.steer_max = c.max_steering;
    mission->Tick(16);
    EXPECT_EQ(model->GetAnimTime(2), c.time) << c.steering << " of " << c.max_steering;
  }
  // The record in steering_wheels holds plain pointers to the model and the car, so the mission
  // ends before either of them goes.
  mission->GameDone();
  model->Release();
  set->Release();
}

TEST_F(MissionTest, GrowingMarkReachesItsSizeAndSettles) {
  ASSERT_TRUE(StartMission(false));
  S_mark& mark = mission->marks[5];
  mark.visual = Y3DNewVisual(Y3DVISUAL_PROJECTOR);
  // This is the scale at growth 0.1, so the full size is 2 by 3. The depth of 1.5 takes no part in
  // the growth.
  mark.visual->SetScale(S_vector(0.2f, 0.3f, 1.5f));
  mark.volume_in_use = 1;
  mark.growing = 1;
  mark.growth = 0.1f;
  mission->growing_marks = 1;
  // The oldest mark of the ring, next to be reused, is not the one that settles.
  mission->next_mark = 9;
  S_mark& oldest = mission->marks[9];
  oldest.visual = Y3DNewVisual(Y3DVISUAL_PROJECTOR);
  oldest.volume_in_use = 1;

  mission->Tick(1500);  // growth 0.1 + 1500 x 0.0003 = 0.55
  EXPECT_NEAR(mark.growth, 0.55f, 1e-5f);
  EXPECT_NEAR(mark.visual->scale.x, 1.1f, 1e-4f);
  EXPECT_EQ(mark.visual->GetBlendStage(), 0u);

  // 0.55 + 2000 x 0.0003 would be 1.15. The growth stops at 1, so x ends at 2.0 and not at 2.3.
  mission->Tick(2000);
  EXPECT_EQ(mark.growing, 0);
  EXPECT_EQ(mission->growing_marks, 0);
  EXPECT_FLOAT_EQ(mark.growth, 1.0f);
  EXPECT_NEAR(mark.visual->scale.x, 2.0f, 1e-4f);
  EXPECT_NEAR(mark.visual->scale.y, 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(mark.visual->scale.z, 1.5f);
  EXPECT_EQ(mark.visual->GetBlendStage(), 3u);
  EXPECT_EQ(oldest.visual->GetBlendStage(), 0u);
}

TEST_F(MissionTest, FadingSoundThatEndsByItselfStopsTheEveryTickPass) {
  ASSERT_TRUE(StartMission(false));
  S_one_shot_sound record;
  record.sound = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));  // has no file: not playing
  record.fading = 1;
  record.rate = -0.001f;
  mission->one_shot_sounds.push_back(record);
  // This counter has to match the records that have fading set, because the pass runs in each tick
  // while it is above 0. A fading sound that ends early must be taken off the count, or the pass
  // would go on for nothing.
  mission->fading_sounds = 1;

  mission->Tick(16);
  EXPECT_TRUE(mission->one_shot_sounds.empty());
  EXPECT_EQ(mission->fading_sounds, 0);

  log.Clear();
  mission->Tick(16);
  EXPECT_EQ(log.Count("one-shot sounds"), 0);
}

TEST_F(MissionTest, OneShotSoundsFadeAndLeaveWhenTheyEndOrStartAgain) {
  TempFolder data("oneshot");
  {
    const std::vector<uint8_t> wave = fixtures::SilentWave(8000);  // one second
    data.Write("s.wav", std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
  }
  dtaResetAll();
  dtaSetDataRoot(data.Str());
  ASSERT_TRUE(StartMission(false));
  auto playing = [](float volume, uint32_t position) {
    Y3D_sound* s = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));
    EXPECT_EQ(s->Open("s.wav", 0, nullptr, nullptr), Y3D_OK);
    s->SetPosition(position);
    s->Play(1, 0);
    s->SetVolume(volume);
    return s;
  };
  S_one_shot_sound in, out, restarted;
  // In 100 ms this one goes from 0.45 to 0.55, past its target, and is held at 0.5. The one fading
  // out would go from 0.05 to -0.05; it is stopped and its volume stays at 0.05.
  in.sound = playing(0.45f, 100);
  in.fading = 1;
  in.rate = 0.001f;
  in.target_volume = 0.5f;
  out.sound = playing(0.05f, 100);
  out.fading = 1;
  out.rate = -0.001f;
  restarted.sound = playing(1.0f, 200);
  restarted.last_position = 900;  // it was further on: it started again
  Y3D_sound* in_sound = in.sound;
  Y3D_sound* out_sound = out.sound;
  mission->one_shot_sounds = {in, out, restarted};
  mission->fading_sounds = 2;
  // With no time elapsed on the timer, the running fades are what makes the first pass happen.
  mission->one_shot_timer.elapsed = 0;

  mission->Tick(100);

  // Fading in ends at the target; fading out stops the sound at its volume.
  ASSERT_EQ(mission->one_shot_sounds.size(), 2u);
  EXPECT_EQ(mission->fading_sounds, 0);
  EXPECT_FLOAT_EQ(in_sound->volume, 0.5f);
  EXPECT_TRUE(in_sound->IsPlaying(0));
  EXPECT_FLOAT_EQ(out_sound->volume, 0.05f);
  EXPECT_FALSE(out_sound->IsPlaying(0));

  // With no fade running the pass waits for its period.
  mission->Tick(16);
  EXPECT_EQ(mission->one_shot_sounds.size(), 2u);
  mission->Tick(static_cast<int32_t>(mission->one_shot_timer.period));
  ASSERT_EQ(mission->one_shot_sounds.size(), 1u);
  EXPECT_EQ(mission->one_shot_sounds[0].sound, in_sound);
  EXPECT_EQ(mission->one_shot_sounds[0].last_position, 100u);

  mission->GameDone();
  dtaResetAll();
  dtaSetDataRoot(".");
}

TEST_F(MissionTest, EndedDetectorEffectIsDroppedWithItsSound) {
  ASSERT_TRUE(StartMission(false));
  S_detector_effect ended;
  ended.sound = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));
  mission->detector_effects.push_back(ended);

  mission->Tick(16);

  // The effect service runs nothing yet, so the record goes with its sound.
  EXPECT_TRUE(mission->detector_effects.empty());
}

TEST_F(MissionTest, BurntOutFiresAreRemoved) {
  ASSERT_TRUE(StartMission(false));
  // The fire that lasts stands between two that burn out in the same tick, so removing one must
  // not upset the walk to the next. It has 5000 - 200 = 4800 ms left.
  for (int32_t duration : {100, 5000, 50}) {
    mission->fires.push_back(std::make_unique<C_fire_effect>());
    mission->fires.back()->Start(S_vector(0.0f, 0.0f, 0.0f), nullptr, duration, 1.0f, 1.0f, false);
  }
  mission->Tick(200);
  ASSERT_EQ(mission->fires.size(), 1u);
  EXPECT_EQ(mission->fires[0]->remaining_ms, 4800);
}

TEST_F(MissionTest, AutoHiddenActorSwitchesModeAtMostOnceInSixTicks) {
  ASSERT_TRUE(StartMission(false));
  NoteActor* actor = AddSceneActor("H");
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
  actor->frame = frame;
  actor->in_current_sector = 0;
  mission->auto_hide_actors.push_back({actor, 0});

  // Out of the camera's sector it goes idle once more than 5 ticks have
  // passed; a plain frame (neither model nor visual) brings it back.
  std::vector<int32_t> modes;
  for (int tick = 1; tick <= 12; ++tick) {
    mission->Tick(16);
    modes.push_back(actor->mode);
  }
  // The actor goes idle in tick 6 and comes back in tick 12, six ticks later, although the
  // condition for coming back holds all along.
  const std::vector<int32_t> expected = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0};
  EXPECT_EQ(modes, expected);
  // auto_hide_actors still points to the actor, so the mission is ended before the actor is
  // deleted.
  mission->GameDone();
  g_game->DeleteActor(actor);
  frame->Release();
}

TEST_F(MissionTest, ShadowPassSwitchesOnTheNearestShadows) {
  ASSERT_TRUE(StartMission(false));
  g_game->GetOptions().SetDensityIndex(2);
  mission->shadow_templates.push_back({});
  struct Caster {
    float distance;
    bool on;
  };
  // The distances are out of order on purpose: the two nearest casters, 4 and 10, stand in the
  // middle and the pass has to sort them to the front.
  const Caster casters[] = {{30.0f, false}, {4.0f, true}, {10.0f, true}, {50.0f, false}};
  std::vector<Y3D_frame*> frames, standbys;
  for (const Caster& c : casters) {
    S_shadow_record r;
    r.frame = Y3DNewFrame(Y3DFRAME_DUMMY);
    SetFramePos(r.frame, S_vector(0.0f, 0.0f, c.distance));
    r.frame->Update();
    r.shadow = static_cast<Y3D_shadow*>(Y3DNewFrame(Y3DFRAME_SHADOW));
    r.standby = Y3DNewFrame(Y3DFRAME_DUMMY);
    r.standby->SetOn(true);
    frames.push_back(r.frame);
    standbys.push_back(r.standby);
    mission->player_shadows.push_back(r);
  }
  mission->shadow_list_toggle = 1;
  mission->shadow_timer.elapsed = mission->shadow_timer.period;

  mission->Tick(16);

  EXPECT_EQ(mission->shadow_list_toggle, 0);
  ASSERT_EQ(mission->player_shadows.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(casters[i].distance);
    const S_shadow_record* r = nullptr;
    // Looked up by frame, because the pass has reordered the records and an index no longer names
    // the same caster.
    for (const S_shadow_record& x : mission->player_shadows)
      if (x.frame == frames[i]) r = &x;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->active != 0, casters[i].on);
    EXPECT_EQ(r->shadow->GetParent() == frames[i], casters[i].on);
    // The standby frame is the counterpart of the shadow: it is on when the shadow is off, so a
    // caster has one of the two and not both.
    EXPECT_EQ(standbys[i]->IsOn(), !casters[i].on);
  }
  // Nearest first after the pass.
  EXPECT_EQ(mission->player_shadows[0].frame, frames[1]);

  mission->GameDone();
  for (Y3D_frame* f : frames) f->Release();
  for (Y3D_frame* f : standbys) f->Release();
}

TEST_F(MissionTest, WeatherBufferIsOnForOneTick) {
  Y3D_scene* scene = g_game->GetScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(StartMission(false));
  // The request runs through three states. A value above 0 switches the buffer on and becomes 0,
  // the 0 switches it off in the next tick and becomes -1, and -1 asks for nothing.
  mission->weather_request = 5;

  mission->Tick(16);
  EXPECT_EQ(scene->GetWeatherParam(0), 1u);
  EXPECT_EQ(scene->GetWeatherParam(10), 5u);
  EXPECT_EQ(mission->weather_request, 0);

  mission->Tick(16);
  EXPECT_EQ(scene->GetWeatherParam(0), 0u);
  EXPECT_EQ(mission->weather_request, -1);

  // With the request at -1 the tick leaves the parameter alone, so a value set from elsewhere
  // survives.
  scene->SetWeatherParam(0, 7);
  mission->Tick(16);
  EXPECT_EQ(scene->GetWeatherParam(0), 7u);
}

TEST_F(MissionTest, WarmUpViewsTurnTheSceneCameraRound) {
  Y3D_scene* scene = g_game->GetScene();
  ASSERT_NE(scene, nullptr);
  Y3D_camera* camera = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
  scene->SetCamera(camera);
  ASSERT_TRUE(StartMission(false));
  const S_quat saved(0.7071068f, 0.0f, 0.7071068f, 0.0f);
  mission->camera_rot_saved = 1;
  mission->saved_camera_rot = saved;

  const S_vector expected[] = {
      S_vector(1.0f, 0.0f, 0.0f), S_vector(1.0f, 0.0f, 0.0f),  S_vector(-1.0f, 0.0f, 0.0f),
      S_vector(0.0f, 0.0f, 1.0f), S_vector(0.0f, 0.0f, -1.0f),
  };
  // Ticks 1 to 5 show one view each: +x twice, then -x, +z and -z. The sixth puts the saved
  // rotation back and clears camera_rot_saved.
  for (int tick = 1; tick <= 5; ++tick) {
    mission->Tick(16);
    S_vector d = camera->GetWorldDir();
    EXPECT_NEAR(d.x, expected[tick - 1].x, 1e-5f) << tick;
    EXPECT_NEAR(d.z, expected[tick - 1].z, 1e-5f) << tick;
  }
  mission->Tick(16);
  EXPECT_EQ(mission->camera_rot_saved, 0);
  // A quaternion and its negative are the same rotation, so the size of the dot product is
  // compared and not its sign.
  EXPECT_NEAR(std::fabs(camera->rot.Dot(saved)), 1.0f, 1e-5f);

  // From the seventh tick on the camera is the game camera's alone.
  camera->SetDir(S_vector(0.0f, 1.0f, 0.0f), 0.0f);
  camera->Update();
  mission->Tick(16);
  EXPECT_NEAR(camera->GetWorldDir().y, 1.0f, 1e-5f);
  // The scene lets go of the camera before the test gives up its own reference.
  scene->SetCamera(nullptr);
  camera->Release();
}

}  // namespace
}  // namespace mission_test
