// Script commands on the mission and the world, and a whole mission program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/ai/hunt_manager.h"
#include "game/framework/engine_handles.h"
#include "game/human/player.h"
#include "game/objects/detector.h"
#include "game/objects/shell_case.h"
#include "game/shell/frame_loop.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/menu_screen.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/input_script.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph.h"
#include "tests/game/script/command_fixture.h"
#include "tests/support/car_model.h"
#include "tests/support/tree_klz_builder.h"

namespace {

using fixtures::Slots;

// Runs mission and world commands in two ways: RunMission runs a text at once as a mission
// program, while a C_detector's program is driven by Steps, for commands that wait over several
// frames for a fade, a race or the hunt manager. A waiting command keeps pc on itself, so the
// tests read pc to see whether it has finished. Results are read from the mission, the game and
// the debug log. The input feed is a global and is reset after each test.
class MissionCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    debug_log::Clear();
  }
  void TearDown() override {
    GetInputFeed().Reset();
    CommandTest::TearDown();
  }
  // A detector program run one step per frame; the HUD's frame runs fades
  // a second at a time.
  static void Steps(C_detector& d, int n) {
    for (int i = 0; i < n; ++i) {
      // The program runs before the HUD, so a fade that ends in this step's tick is seen by the
      // program only in the next step.
      d.program.Run(30);
      g_hud.Tick(1000);
    }
  }
};

TEST_F(MissionCommands, SubtitleRollsTheCredits) {
  C_detector detector;
  Compile(detector.program, "SUBTITLE\nEND");
  Steps(detector, 1);
  EXPECT_TRUE(debug_log::Contains("ShowCredits: "));
  EXPECT_EQ(detector.program.pc, 1u);
}

TEST_F(MissionCommands, EndOfMissionFadesOutThenEnds) {
  C_detector detector;
  Compile(detector.program, "ENDOFMISSION 1, 0, \"bell.wav\"\nEND");
  Steps(detector, 1);
  // The first run only starts the fade-out; the command stays current and end_state is untouched.
  EXPECT_EQ(detector.program.pc, 0u);
  EXPECT_TRUE(g_hud.GetFadeState());
  EXPECT_EQ(mission->end_state, 0);
  EXPECT_TRUE(debug_log::Contains("PlaySoundAt(bell.wav)"));
  // The game-over music fades in over the same second.
  ASSERT_EQ(mission->music_streams.size(), 1u);
  EXPECT_EQ(mission->music_streams[0].file_name, "sounds\\music\\13 - Game Over.mp3");
  ASSERT_EQ(mission->stream_fades.size(), 1u);
  EXPECT_EQ(mission->stream_fades[0].duration, 1000);
  EXPECT_FLOAT_EQ(mission->stream_fades[0].end, 1.0f);
  // The end waits while the fade still has time to run.
  g_hud.FadeScreen(true, 1000, 0);
  detector.program.Run(30);
  // 500 of the 1000 ms have passed, so the next run must still find the command waiting.
  g_hud.Tick(500);
  detector.program.Run(30);
  EXPECT_EQ(detector.program.pc, 0u);
  EXPECT_EQ(mission->end_state, 0);
  Steps(detector, 1);  // the fade has ended by this step's HUD frame
  // The run in the step before came ahead of the HUD tick that ended the fade. This one sees it
  // finished and ends the mission.
  Steps(detector, 1);
  EXPECT_EQ(detector.program.pc, 1u);
  EXPECT_EQ(mission->end_state, 1);
  EXPECT_EQ(mission->script_ended, 1);
  EXPECT_FALSE(g_hud.GetFadeState());  // faded in again over the end screens
}

TEST_F(MissionCommands, AFailedEndLeavesTheChoiceToTheFailedScreen) {
  // Restart (1000) has the focus first; Right moves to leave (1002).
  const std::vector<S_mnu_record> menu = {
      {1, kMenuTagComp, 0, 0, 800, 600, 0, kMenuVisible | kMenuEnabled},
      {1000, MenuTag("item"), 100, 300, 200, 30, 0, kMenuVisible | kMenuEnabled},
      {1002, MenuTag("item"), 400, 300, 200, 30, 0, kMenuVisible | kMenuEnabled}};
  const std::vector<uint8_t> bytes = SerializeMnu(menu);
  // The screen is built from this file, so each choice below depends on whether it is there.
  data_.Write("tables/menu/gamefailed.mnu",
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  g_ygraph = GetYGraph();
  const struct {
    const char* keys;
    bool menu;
    int32_t end_state;
  } choices[] = {
      {"frame key=ENTER\n", true, 3},                   // 1277: restart
      {"frame key=RIGHT\nframe key=ENTER\n", true, 1},  // 1275: leave
      {"frame key=ESC\nframe key=ENTER\n", true, 3},    // Escape does nothing here
      {"frame key=ENTER\n", false, 7},                  // no menu: -1 keeps the state
  };
  for (const auto& c : choices) {
    SCOPED_TRACE(c.keys);
    // The file is not written again, so the case without a menu has to be the last.
    if (!c.menu) std::filesystem::remove(data_.Path() / "tables/menu/gamefailed.mnu");
    S_input_script script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(c.keys, script, error)) << error;
    GetInputFeed().SetScript(std::move(script));
    C_detector detector;
    Compile(detector.program, "ENDOFMISSION 0, 5980003\nEND");
    // 7 is none of the values the screen's choices set, so a state that was kept can be told from
    // one that was chosen.
    mission->end_state = 7;
    Steps(detector, 2);
    EXPECT_EQ(detector.program.pc, 1u);
    EXPECT_EQ(mission->end_state, c.end_state);
    // Unlike a successful end, a failed one does not mark the script as ended.
    EXPECT_EQ(mission->script_ended, 0);
    EXPECT_FALSE(g_hud.GetFadeState());
    EXPECT_EQ(C_menu_screen::LiveCount(), 0);
  }
  g_ygraph = nullptr;
  GetInputFeed().Reset();
}

TEST(FailedScreen, ItsCodesChooseTheMissionsEnd) {
  const struct {
    // 1275, 1276 and 1277 give 1, 2 and 3, and 19 gives 3 like 1277. Other results, here 36 and
    // -1, return the state passed in, which is 7.
    int32_t result, end_state;
  } choices[] = {{1275, 1}, {1276, 2}, {1277, 3}, {19, 3}, {36, 7}, {-1, 7}};
  for (const auto& c : choices)
    EXPECT_EQ(FailedScreenEndState(c.result, 7), c.end_state) << c.result;
}

TEST_F(MissionCommands, ChangeMissionWithoutAnEntryFrameOnlyRequestsTheSwitch) {
  // The next number becomes the current one when the switch is requested, which the check of
  // GetMissionNumber below reads.
  g_game->SetNextMissionNumber(7);
  RunMission("CHANGE_MISSION \"mise05-a-very-long-name-that-does-not-fit\", \"\", 30\nEND");
  EXPECT_TRUE(g_game->mission_change.pending);
  EXPECT_STREQ(g_game->mission_change.next_mission,
               "mise05-a-very-long-name-that-do");  // 31 characters
  EXPECT_EQ(g_game->mission_change.entry_frame_name[0], '\0');
  EXPECT_FLOAT_EQ(g_game->mission_change.carried_speed, 30.0f);
  EXPECT_EQ(g_game->GetMissionNumber(), 7);
  EXPECT_EQ(mission->script_ended, 1);
  // With an empty entry frame name no player is taken along.
  EXPECT_EQ(g_game->mission_change.player_car, nullptr);
}

TEST_F(MissionCommands, ChangeMissionCarriesThePlayerRelativeToTheProgramsFrame) {
  auto* player = new C_player;
  Y3D_frame* body = AddFrame(Y3DFRAME_MODEL, "player");
  ASSERT_TRUE(player->SetFrame(body));
  SetFramePos(body, S_vector(10, 0, 5));
  body->Update();
  g_game->AddActor(player, 0);
  mission->player = player;

  C_detector gate;
  Y3D_frame* gate_frame = AddFrame(Y3DFRAME_DUMMY, "gate");
  ASSERT_TRUE(gate.SetFrame(gate_frame));
  SetFramePos(gate_frame, S_vector(10, 0, 0));
  gate_frame->SetDir(S_vector(1, 0, 0), 0.0f);  // its x axis points to world -z
  gate_frame->Update();
  Compile(gate.program, "CHANGE_MISSION \"mise06\", \"start\", -1\nEND");

  // The player's mission waits while the hunt manager is busy, and goes on
  // once it is idle again.
  mission->hunts.counter = 1;
  // Three steps show that the command really waits; a single one could not tell waiting from a
  // late start.
  Steps(gate, 3);
  EXPECT_EQ(gate.program.pc, 0u);
  EXPECT_FALSE(g_game->mission_change.pending);

  mission->hunts.counter = 0;
  Steps(gate, 1);
  EXPECT_EQ(gate.program.pc, 1u);
  EXPECT_TRUE(g_game->mission_change.pending);
  EXPECT_STREQ(g_game->mission_change.entry_frame_name, "start");
  // A player on foot is carried in player_car, the same field a car would use, and the player
  // field stays null.
  EXPECT_EQ(g_game->mission_change.player_car, player);
  EXPECT_EQ(g_game->mission_change.player, nullptr);
  auto& actors = g_game->GetActors();
  // The carried player has left the game's actor list, which is why the test releases him itself
  // at the end.
  EXPECT_EQ(std::find(actors.begin(), actors.end(), player), actors.end());
  const S_vector* got[] = {&g_game->mission_change.carried_pos, &g_game->mission_change.carried_dir,
                           &g_game->mission_change.carried_up};
  // The player stands 5 along world z from the gate, and the gate's x axis points to world -z, so
  // his place in the gate's space is x = -5. His direction, world +z, becomes (-1, 0, 0) in the
  // same way; up does not change.
  const S_vector want[] = {{-5, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[i]->x, want[i].x, 1e-5f) << i;
    EXPECT_NEAR(got[i]->y, want[i].y, 1e-5f) << i;
    EXPECT_NEAR(got[i]->z, want[i].z, 1e-5f) << i;
  }
  player->Release();
}

TEST_F(MissionCommands, MissionNumbers) {
  // The value is rounded by adding 0.5 and cutting the fraction: 2.49 gives 2.99 and so 2, 6.6
  // gives 7.1 and so 7, and -2.5 gives -2.0 and so -2. An index outside the array counts as 0.
  struct {
    const char* operand;
    int32_t next;
  } cases[] = {{"2.5", 3}, {"2.49", 2}, {"flt[0]", 7}, {"flt[9]", 0}, {"-0.4", 0}, {"-2.5", -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operand);
    // 99 is no expected result, so a command that stored nothing would fail.
    g_game->SetNextMissionNumber(99);
    std::string text =
        std::string("DIM_FLT 1\nLET flt[0] = 6.6\nSETMISSIONNUMBER ") + c.operand + "\nEND";
    RunMission(text.c_str());
    EXPECT_EQ(g_game->GetNextMissionNumber(), c.next);
  }
  g_game->SetMissionNumber(4);
  // The second command names a variable outside the array of one, and must leave the first result
  // as it is.
  C_program& p = RunMission("DIM_FLT 1\nGETMISSIONNUMBER 0\nGETMISSIONNUMBER 3\nEND");
  EXPECT_FLOAT_EQ(p.flt[0], 4.0f);
}

TEST_F(MissionCommands, WeatherParameters) {
  // The parameter's type decides how a variable is sent: 7.9 goes to MAX_CNT as the integer 7, but
  // to DIR_X as the bits of the float 7.9. Names are found in lower case too, and an index outside
  // the array, 9 or -1, sends nothing.
  struct {
    const char* args;
    uint32_t parameter;
    uintptr_t value;  // 0: nothing sent
  } cases[] = {
      {"SPEED, 1.5", 5, Y3D_arg(1.5f).Bits()},
      {"MAX_CNT, flt[0]", 10, 7},  // an integer parameter truncates the variable
      {"DIR_X, flt[0]", 11, Y3D_arg(7.9f).Bits()},
      {"on, 3", 0, 3},
      {"COLORH, -2", 3, Y3D_arg(-2).Bits()},
      {"MODE, flt[9]", 14, 0},
      {"WIDTH, flt[-1]", 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Clears what the case before has sent, so that 0 stands for nothing sent.
    scene->ResetWeather();
    std::string text =
        std::string("DIM_FLT 1\nLET flt[0] = 7.9\nWEATHER_SETPARAM ") + c.args + "\nEND";
    RunMission(text.c_str());
    EXPECT_EQ(scene->GetWeatherParam(c.parameter), c.value);
  }
  RunMission("WEATHER_RESET\nEND");
  EXPECT_EQ(scene->GetWeatherParam(11), 0u);
}

TEST_F(MissionCommands, MissionSwitches) {
  // A pooled shell case lying in the scene.
  C_shell_case* shell = new C_shell_case;
  Y3D_frame* shell_frame = Y3DNewVisual(Y3DVISUAL_OBJECT);
  ASSERT_TRUE(shell->SetFrame(shell_frame));
  // Linked into the scene first, so that the null parent checked below is the work of
  // CARTRIDGE_INVALIDATE.
  shell_frame->LinkTo(g_game->GetScene()->GetPrimarySector());
  mission->shell_pool[0] = shell;
  RunMission(
      "GAME_NIGHTMISSION 2\nWEATHER_PREPAREBUFFER 12\nCLEARDIFFERENCES\nLOADDIFFERENCES "
      "\"m3.dif\"\n"
      "CARTRIDGE_INVALIDATE\nLOADCOLLTREE \"tree2.klz\"\nEND");
  // Any value other than 0 switches the night on: the 2 is stored as 1.
  EXPECT_EQ(mission->night_mission, 1);
  EXPECT_EQ(mission->weather_request, 12);
  EXPECT_EQ(mission->clear_diff_request, 1);
  EXPECT_TRUE(debug_log::Contains("SaveLoadDiff(m3.dif)"));
  EXPECT_EQ(shell_frame->GetParent(), nullptr);
  // The pool would keep a pointer to the shell that is released next.
  mission->shell_pool[0] = nullptr;
  shell->Release();
  shell_frame->Release();
  RunMission("GAME_NIGHTMISSION 0\nEND");
  EXPECT_EQ(mission->night_mission, 0);
}

TEST_F(MissionCommands, LoadCollTreeReloadsTheTreeWithoutAGridAndLetsFiledVolumesGo) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-10, -10, 10, 10, 0);
  const std::vector<uint8_t> bytes = b.Bytes();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  data_.Write("missions/yard/tree.klz", text);
  data_.Write("missions/yard/tree2.klz", text);
  g_game->SetMissionName("yard");
  C_collision_world& world = mission->collision_world;
  // Loaded with a moving-object grid, so there are cells and records for the command's reload,
  // which makes none, to let go of.
  world.LoadTree("missions\\yard\\tree.klz", true);
  ASSERT_NE(world.Grid(), nullptr);
  // One volume is still filed when the tree is replaced; the other has been removed but its record
  // not yet released. The reload has to deal with both.
  S_coll_volume filed, emptied;
  filed.shape = emptied.shape = kVolumeSphere;
  filed.radius = emptied.radius = 0.5f;
  emptied.centre = S_vector(5, 1, 5);
  world.InsertObject(&filed);
  world.InsertObject(&emptied);
  world.RemoveObject(&emptied);  // its record waits for the end of the frame

  RunMission("LOADCOLLTREE \"tree2.klz\"\nEND");
  EXPECT_TRUE(debug_log::Contains(
      "C_collision_world::LoadTree(missions\\yard\\tree2.klz): 2 triangles (0 disabled), 0 "
      "solids, 5 x 5 cells, no moving-object grid"));
  EXPECT_EQ(world.Grid(), nullptr);
  EXPECT_EQ(filed.cell, nullptr);
  // The owners go on with their volumes; nothing refers to a released record.
  world.UpdateObject(&filed);
  world.RemoveObject(&filed);
  world.EndFrame();
  // The line runs from y = 2 down to y = -2 and crosses the floor at 0: the new tree reports a
  // hit, while the test against moving objects finds none.
  const S_vector from(0, 2, 0), down(0, -4, 0);
  EXPECT_NE(world.TestLine(&from, &down, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(world.TestLineObjects(&from, &down, nullptr, nullptr, 0), nullptr);
}

TEST_F(MissionCommands, StealingTheRightCar) {
  C_player player;
  C_car wanted, other;
  C_actor door;
  door.type = kActorDoor;
  player.stealing_car = &wanted;
  C_program& p = RunMission("DIM_FLT 3\nDIM_ACT 3\nEND");
  p.act = {&wanted, &other, &door};
  // Filled with 5, so that a variable the command did not write can be told from a 0 or 1.
  p.flt.assign(3, 5.0f);
  RunKeeping(p, "IFPLAYERSTEALCAR 0, 0\nEND");
  EXPECT_EQ(Slots(p, 0, 3), (std::vector<float>{5, 5, 5}));  // no player yet
  mission->player = &player;
  RunKeeping(p, "IFPLAYERSTEALCAR 0, 0\nIFPLAYERSTEALCAR 1, 1\nIFPLAYERSTEALCAR 2, 2\nEND");
  // The car being stolen gives 1 and another car 0. The door is no car, so its variable keeps the
  // 5.
  EXPECT_EQ(Slots(p, 0, 3), (std::vector<float>{1, 0, 5}));
}

TEST_F(MissionCommands, TheRaceResultReachesAVariableThatStillExists) {
  C_detector detector;
  Compile(detector.program, "DIM_FLT 3\nRACING_MISSION6_START 2\nEND");
  Steps(detector, 3);
  // DIM_FLT is command 0; the program now waits on the race command while race6_state is 2.
  EXPECT_EQ(detector.program.pc, 1u);
  EXPECT_EQ(mission->race6_state, 2);
  // The program sizes its array anew while the race runs.
  detector.program.DimFlt(10);
  mission->WriteRaceResult(1.0f);
  // The command waits for this state; the next step lets the program go on to END.
  mission->race6_state = 10;
  Steps(detector, 1);
  EXPECT_EQ(detector.program.pc, 2u);
  EXPECT_FLOAT_EQ(detector.program.flt[2], 1.0f);

  // A program that is gone before the race ends gets nothing.
  auto* gone = new C_detector;
  Compile(gone->program, "DIM_FLT 3\nRACING_MISSION6_START 1\nEND");
  // Back to 0, so that the second program's command starts a race of its own.
  mission->race6_state = 0;
  Steps(*gone, 2);
  EXPECT_EQ(mission->race6_result.program, &gone->program);
  // Destroying the detector takes its program out of the stored target, which leaves the write
  // below nowhere to go.
  gone->Release();
  EXPECT_EQ(mission->race6_result.program, nullptr);
  mission->WriteRaceResult(2.0f);

  // An index outside the array names no target.
  mission->race6_state = 0;
  RunKeeping(detector.program, "RACING_MISSION6_START 40\nEND");
  EXPECT_EQ(mission->race6_result.program, nullptr);
  // The race starts even though its result has no target.
  EXPECT_EQ(mission->race6_state, 2);
}

TEST_F(MissionCommands, AutoInvisibleTakesTheOwnerOnce) {
  C_detector detector;
  Compile(detector.program, "RACING_AUTOINVISIBLE\nRACING_AUTOINVISIBLE\nEND");
  detector.program.command_block = 1;
  detector.program.Run(30);
  RunMission("RACING_AUTOINVISIBLE\nEND");
  // Neither the repeated command nor the one in the mission program has added a second entry.
  ASSERT_EQ(mission->auto_hide_actors.size(), 1u);
  EXPECT_EQ(mission->auto_hide_actors[0].actor, &detector);
  // The entry points at the local detector, which ends with this test.
  mission->auto_hide_actors.clear();
}

TEST_F(MissionCommands, TheInternalCarStandsAtItsPlace) {
  RunMission("RYL_INTERNAL_1\nEND");
  EXPECT_TRUE(mission->registered_actors.empty());  // no model file
  Y3D_writer car_model("model");
  // A bare model would not do for a car; the markers give it the named parts.
  fixtures::WriteCarMarkers(car_model.Root());
  data_.Write("models/thunderbird00.y3d", car_model.Text());
  RunMission("RYL_INTERNAL_1\nRYL_INTERNAL_2\nEND");
  ASSERT_EQ(mission->registered_actors.size(), 1u);
  C_actor* car = mission->registered_actors[0];
  ASSERT_NE(AsCar(car), nullptr);
  EXPECT_TRUE(car->IsTransient());
  EXPECT_EQ(AsCar(car)->state_flag, 1);
  ASSERT_NE(car->GetFrame(), nullptr);
  EXPECT_STREQ(car->GetFrame()->GetName(), "cheat_car");
  // It settles where it was put; with no ground below it, it falls straight down.
  const S_vector at = car->GetFrame()->GetWorldPos();
  EXPECT_EQ(at.x, -841.0f);
  EXPECT_EQ(at.z, -637.0f);
  // Only an upper bound, because the height depends on how far the car has already fallen.
  EXPECT_LE(at.y, -6.5f);
  mission->DestroyRegisteredActors();
}

// A mission program as the sample missions write them: it reads the scene,
// sets the mission up and ends the mission when its goal is met.
TEST_F(MissionCommands, AMissionProgramEndsItsMission) {
  WriteModel("flag.y3d");
  Y3D_frame* goal = AddFrame(Y3DFRAME_DUMMY, "goal");
  SetFramePos(goal, S_vector(3, 0, 4));
  goal->Update();
  auto* program = new C_program;
  program->SetName("GoalReached");
  program->SetText(
      "// the player has reached the goal\n"
      "DIM_FLT 8\n"
      "DIM_FRM 2\n"
      "FINDFRAME 0, \"goal\"\n"
      "FRM_GETWORLDPOS 0, 0\n"
      "VECT_MAGNITUDE 0, 3\n"
      "IF flt[3] > 4.9, near, far\n"
      "LABEL far\n"
      "END\n"
      "LABEL near\n"
      "MODEL_CREATE 1, \"flag.y3d\"\n"
      "FRM_LINKTO 1, 0\n"
      "GAME_NIGHTMISSION 1\n"
      "WEATHER_SETPARAM ON, 1\n"
      "GETMISSIONNUMBER 4\n"
      "LET flt[4] = flt[4] + 1\n"
      "SETMISSIONNUMBER flt[4]\n"
      "ENDOFMISSION 1, 0\n"
      "END\n");
  g_game->AddProgram(program);
  // The program has to be compiled before it can be started by its name.
  g_game->CompileAll();
  g_game->SetMissionNumber(2);
  g_game->FireNamedEvent("GoalReached");
  // The goal's position (3, 0, 4) goes into flt[0] to flt[2] and its length 5 into flt[3]. That is
  // more than 4.9, so the program takes the near branch.
  EXPECT_FLOAT_EQ(program->flt[3], 5.0f);
  Y3D_frame* flag = program->GetFrm(1);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->GetParent(), goal);
  EXPECT_EQ(mission->night_mission, 1);
  EXPECT_EQ(scene->GetWeatherParam(0), 1u);
  // Mission number 2 is read into flt[4], raised by 1 and stored as the next number.
  EXPECT_EQ(g_game->GetNextMissionNumber(), 3);
  // No HUD frame runs in this test: the end comes within the one call of FireNamedEvent, without
  // the wait that a detector's program goes through.
  EXPECT_EQ(mission->end_state, 1);
  EXPECT_EQ(mission->script_ended, 1);
  // The program stands on its last command, the END behind ENDOFMISSION.
  EXPECT_EQ(program->pc, static_cast<uint32_t>(program->GetCommands().size() - 1));
  // The model belongs to the mission until it ends.
  mission->RemoveCreatedModel(flag);
  flag->LinkTo(nullptr);
  flag->Release();
}

}  // namespace
