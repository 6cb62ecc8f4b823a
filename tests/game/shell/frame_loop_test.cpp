// RunFrameLoop: one frame's calls, the clamped frame time, Escape, Space and
// Enter around cut-scenes, the pause menu's results, typed codes and the
// mission's end states; the scene callback; the input devices.
#include <gtest/gtest.h>

#include "game/ui/game_menu_screen.h"
#include "game/ui/load_progress_screen.h"
#include "tests/game/shell/shell_fixture.h"

namespace {

class FrameLoopTest : public ShellTest {
public:
  void SetUp() override {
    ShellTest::SetUp();
    InitGraphics();
    MakeScene()->SetCallback(SceneEventCallback, 6);
    g_game->Init();
    shell_.MissionGameInit();
    // GameInit holds back the first frames; these tests look at presented ones.
    g_game->SetSkipFrames(0);
    shell_.log.clear();
  }
  // The loop leaves after the given tick.
  void EndAtTick(int n) {
    shell_.on_tick = [n](int tick) {
      if (tick == n) g_game->GetMission()->end_state = 1;
    };
  }
};

}  // namespace

TEST_F(FrameLoopTest, OneFrameInOrderWithItsTimeClamped) {
  Feed("device name=A\ndevice name=B\nframe ms=200\nframe ms=5\n");
  InputStartup(nullptr);
  auto* first = g_input_devices[0];
  EndAtTick(2);
  shell_.log.clear();
  RunFrameLoop();

  const Log frame = {
      "YGraph::ProcessMessages",
      "YGraph::UpdateMedia",
      "YGraph::ReadInput",
      "YGraph::GetKey",
      "YGraph::GetTimeDelta 16 83",
      "YJoy_device::Update 1",
      "YJoy_device::Update 1",  // the last created first
      "C_controls::Update 0",
      "YGraph::GetKey",
      "C_recorder::AdvanceTime 83",
      "C_game::Tick 83",  // 200 ms are simulated as 83
      "C_recorder::Tick 83",
      "C_hud::Tick 83",
      "Y3D_scene::Render",
      "DrawDebugLines",
      "ClearDebugLines",
      "C_hud::Draw",
      "DrawTextConsoles",  // from the scene's callback
      "YGraph::Flip",
      "ResetFpState",
  };
  EXPECT_EQ(shell_.Slice("YGraph::ProcessMessages", "YGraph::ProcessMessages"), frame);
  // The second frame took 5 ms and counts as 16; the end state leaves before drawing.
  EXPECT_EQ(shell_.Slice("C_recorder::AdvanceTime 16"),
            Log({"C_recorder::AdvanceTime 16", "C_game::Tick 16", "C_recorder::Tick 16"}));
  EXPECT_EQ(first, g_input_devices[0]);
  InputShutdown();
  EXPECT_EQ(YJoy_device::LiveCount(), 0);
  EXPECT_EQ(YJoy_base::LiveCount(), 0);
}

TEST_F(FrameLoopTest, KeysCutScenesAndThePauseMenu) {
  struct Case {
    const char* what;
    const char* key;
    bool intro, playing;
    std::deque<int32_t> pause_answers;
    Log calls;  // the calls of the first frame that matter here
  };
  const Case cases[] = {
      {"Escape in the intro's cut-scene skips it",
       "ESC",
       true,
       true,
       {},
       {"C_recorder::Skip", "C_hud::Tick 33"}},
      {"Escape in another mission's cut-scene pauses",
       "ESC",
       false,
       true,
       {36},
       {"C_mission::PauseSounds", "RunMenu gamemenu 0", "C_mission::ResumeSounds 1",
        "C_hud::Tick 33"}},
      {"Escape in the intro without a cut-scene pauses",
       "ESC",
       true,
       false,
       {36},
       {"C_mission::PauseSounds", "RunMenu gamemenu 0", "C_mission::ResumeSounds 1",
        "C_hud::Tick 33"}},
      {"leaving stops and unloads the cut-scene",
       "ESC",
       false,
       true,
       {33},
       {"C_mission::PauseSounds", "RunMenu gamemenu 0", "C_mission::ResumeSounds 0",
        "C_recorder::Skip", "C_recorder::Unload"}},
      {"leaving without a cut-scene",
       "ESC",
       false,
       false,
       {33},
       {"C_mission::PauseSounds", "RunMenu gamemenu 0", "C_mission::ResumeSounds 0"}},
      {"changed options",
       "ESC",
       false,
       false,
       {34},
       {"C_mission::PauseSounds", "RunMenu gamemenu 0", "C_mission::ResumeSounds 1",
        "C_mission::RefreshPlayers", "C_hud::Tick 33"}},
      {"loading a game",
       "ESC",
       false,
       false,
       {19},
       {"C_mission::PauseSounds", "RunMenu gamemenu 0", "C_mission::ResumeSounds 1",
        "C_profile::LoadGame", "C_hud::Tick 33"}},
      {"Space skips a cut-scene",
       "SPACE",
       false,
       true,
       {},
       {"C_recorder::Skip", "C_hud::Tick 33"}},
      {"Enter skips a cut-scene",
       "ENTER",
       true,
       true,
       {},
       {"C_recorder::Skip", "C_hud::Tick 33"}},
      {"Space without a cut-scene", "SPACE", false, false, {}, {"C_hud::Tick 33"}},
  };
  const auto kept = {"C_recorder::Skip", "C_recorder::Unload",  "C_mission::",
                     "RunMenu",          "C_profile::LoadGame", "C_hud::Tick"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NextCase();
    Feed(std::string("frame key=") + c.key + "\n");
    g_intro_running = c.intro;
    shell_.recorder_playing = c.playing;
    shell_.menu_answers["gamemenu"] = c.pause_answers;
    EndAtTick(2);
    RunFrameLoop();
    Log calls;
    for (const auto& line : shell_.Slice("YGraph::ProcessMessages", "YGraph::ProcessMessages"))
      for (const char* k : kept)
        if (line.rfind(k, 0) == 0 && line.rfind("C_mission::MatchTypedCode", 0) != 0)
          calls.push_back(line);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(FrameLoopTest, TypedCodeMatchSwallowsTheKey) {
  Feed("frame key=ESC\n");
  shell_.typed_match = true;
  EndAtTick(2);
  RunFrameLoop();
  EXPECT_EQ(shell_.Only({"YGraph::GetShiftState", "YGraph::GetCharForShift",
                         "C_mission::MatchTypedCode", "C_controls::ZeroValues", "RunMenu"}),
            Log({"YGraph::GetShiftState", "YGraph::GetCharForShift 1 0",
                 "C_mission::MatchTypedCode 27", "C_controls::ZeroValues"}));
}

TEST_F(FrameLoopTest, EndStatesSkippedFramesAndFramesWithoutKeys) {
  // End state 3 loads the last save again; frames not to present are counted down.
  g_game->SetSkipFrames(1);
  shell_.on_tick = [](int tick) {
    g_game->GetMission()->end_state = tick == 1 ? 3 : tick == 3 ? 1 : 0;
  };
  RunFrameLoop();
  EXPECT_EQ(shell_.Only({"ClearMissionCounters", "C_profile::LoadGame", "C_game::SetSkipFrames",
                         "YGraph::Flip", "YGraph::GetCharForShift", "C_game::Tick"}),
            Log({"C_game::Tick 33", "ClearMissionCounters", "C_profile::LoadGame",
                 "C_game::SetSkipFrames 0", "C_game::Tick 33", "YGraph::Flip", "C_game::Tick 33"}));
}

TEST_F(FrameLoopTest, ReloadWithoutAReadableSaveLeavesTheMission) {
  // End state 3 asks for the last save; when it cannot be read the request
  // would repeat every frame, so the loop ends instead.
  shell_.load_game_ok = false;
  shell_.on_tick = [](int) { g_game->GetMission()->end_state = 3; };
  RunFrameLoop();
  EXPECT_EQ(shell_.Only({"C_profile::LoadGame", "C_game::Tick"}),
            Log({"C_game::Tick 33", "C_profile::LoadGame"}));
}

TEST_F(FrameLoopTest, FailedLoadFromThePauseMenu) {
  // An unreadable save keeps the mission running; a saved mission that did
  // not load leaves none, and the loop ends before drawing the closed world.
  for (bool stops : {false, true}) {
    SCOPED_TRACE(stops ? "the saved mission did not load" : "unreadable save");
    NextCase();
    Feed("frame key=ESC\n");
    shell_.menu_answers["gamemenu"] = {19};
    shell_.load_game_ok = false;
    shell_.load_game_stops_mission = stops;
    EndAtTick(2);
    RunFrameLoop();
    Log expected = {"C_game::Tick 33", "C_profile::LoadGame"};
    if (!stops) expected.insert(expected.end(), {"Y3D_scene::Render", "C_game::Tick 33"});
    EXPECT_EQ(shell_.Only({"C_profile::LoadGame", "C_game::Tick", "Y3D_scene::Render"}), expected);
  }
}

TEST_F(FrameLoopTest, ClosedWindowLeavesThroughThePauseMenu) {
  // The stand-in menu answers "leave" once the window is closed.
  SetShellServices(nullptr);
  GetInputFeed().RequestQuit();
  RunFrameLoop();
  SetShellServices(&shell_);
  EXPECT_EQ(GetInputFeed().FramesLatched(), 1u);
}

TEST_F(FrameLoopTest, SceneCallbackDrawsForEvent2WithTheOpenMenus) {
  EXPECT_EQ(SceneEventCallback(1, 0, 0), 0);
  EXPECT_TRUE(shell_.log.empty());
  C_game_menu_screen menu;
  g_menu_top = &menu;
  EXPECT_EQ(SceneEventCallback(2, 0, 0), 0);
  g_menu_top = nullptr;
  EXPECT_EQ(shell_.log, Log({"DrawDebugLines", "ClearDebugLines", "C_hud::Draw",
                             "C_menu_screen::DrawControls -1", "DrawTextConsoles"}));
}
