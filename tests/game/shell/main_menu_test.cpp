// The main-menu loop: what each result starts, the profile screen again,
// the write-back of the settings at the end, and what a mission that does not
// load leads to.
#include <gtest/gtest.h>

#include <cstring>

#include "game/racing/race_manager.h"
#include "game/shell/game_main.h"
#include "platform/vorpak_writer.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/support/tree_klz_builder.h"

namespace {

// Runs RunMainMenu on a game that StartGame has already brought up, so the log holds the loop's
// own calls. Tests script it through shell_.menu_answers, one result for each time the menu opens,
// and read the calls back from the shell's log.
class MainMenuTest : public ShellTest {
public:
  void SetUp() override {
    ShellTest::SetUp();
    StartGame();
    g_game->SetMissionLoaded(true);  // the menu mission, as the profile screen leaves it
    // Every mission the menu starts ends after its first frame.
    shell_.on_tick = [](int) { g_game->GetMission()->end_state = 1; };
  }
};

// Builds the log one mission should leave, from closing the mission before it to closing itself
// after a single tick. The before_init lines go between ClearMissionCounters and GameInit, and
// after_init goes between GameInit and the tick. MissionRun("tutorial",
// {"C_profile::ResetGameState"}) gives eight lines: four for close, load, tree and counters, then
// the reset, GameInit, the tick and the close.
Log MissionRun(const char* name, const Log& before_init, const char* after_init = nullptr) {
  Log e = {"C_game::CloseMission", std::string("C_game::LoadMission ") + name,
           std::string("C_collision_world::LoadTree missions\\") + name + "\\tree.klz",
           "ClearMissionCounters"};
  e.insert(e.end(), before_init.begin(), before_init.end());
  e.push_back("C_mission::GameInit");
  // Null means no extra line. It must not reach push_back, because a std::string cannot be built
  // from a null pointer.
  if (after_init) e.push_back(after_init);
  e.insert(e.end(), {"C_game::Tick 33", "C_game::CloseMission"});
  return e;
}

// Joins the parts in the order given. The result is compared as a whole with the recorded calls,
// so the order of the parts is part of what a test checks.
Log Concat(std::initializer_list<Log> parts) {
  Log out;
  for (const Log& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Has no CloseMission of its own: where a mission ran before, MissionRun already ends with that
// line.
const Log kReloadMenu = {"C_game::LoadMission 00menu", "C_mission::GameInit"};
// Passed as before_init, so the state is reset and the free ride set up before GameInit.
// StartFreeRideCar is passed as after_init and has to follow it.
const Log kFreeRide = {"C_profile::ResetGameState", "StartFreeRide"};

}  // namespace

TEST_F(MainMenuTest, EachResultRunsItsAction) {
  struct Case {
    int32_t result;
    Log calls;  // between this result's menu and the next one
  };
  // Results that leave the menu mission end in kReloadMenu; 21, 23 and 26 do not, as their screens
  // run over the mission already loaded. Result 18 runs two missions and resets the game state
  // just before the second. Result 25 loads a mission but lists no C_game::Tick, so a frame run
  // there would fail the case. Result 99 starts nothing and gives the same calls as 20.
  const Case cases[] = {
      {17, Concat({MissionRun("tutorial", {"C_profile::ResetGameState"}), kReloadMenu})},
      {18, Concat({MissionRun("intro", {}), MissionRun("mise01", {"C_profile::ResetGameState"}),
                   kReloadMenu})},
      {19, Concat({{"C_game::CloseMission", "ClearMissionCounters", "C_profile::LoadGame",
                    "C_game::CloseMission"},
                   kReloadMenu})},
      {20, kReloadMenu},
      {21,
       {"C_race_manager::C_race_manager", "RunRaceMenu", "RunMenu racing 1",
        "C_race_manager::~C_race_manager"}},
      {22, Concat({MissionRun("intro", {}), kReloadMenu})},
      {23, {"ShowCredits"}},
      {25, Concat({{"C_game::CloseMission", "C_game::LoadMission autosalon",
                    "C_collision_world::LoadTree missions\\autosalon\\tree.klz",
                    "ClearMissionCounters", "C_mission::GameInit", "C_hud::SetCinemaMode 1",
                    "RunMenu carcyclopedia 0", "C_hud::SetCinemaMode 0", "C_game::CloseMission"},
                   kReloadMenu})},
      {26, {"ProfileReselect"}},  // the menu mission stays as the profile screen left it
      {27, Concat({MissionRun("extreme", {"C_profile::ResetGameState"}), kReloadMenu})},
      {28, Concat({MissionRun("freeitaly", kFreeRide, "StartFreeRideCar"), kReloadMenu})},
      {29, Concat({MissionRun("freeride", kFreeRide, "StartFreeRideCar"), kReloadMenu})},
      {30, Concat({MissionRun("freeridenoc", kFreeRide, "StartFreeRideCar"), kReloadMenu})},
      {31, Concat({MissionRun("freekrajina", kFreeRide, "StartFreeRideCar"), kReloadMenu})},
      {32, Concat({MissionRun("freekrajinanoc", kFreeRide, "StartFreeRideCar"), kReloadMenu})},
      {99, kReloadMenu},
  };
  // Prefixes of the calls worth comparing; log lines matching none are dropped, so the expected
  // lists need not follow every helper call. "Start" covers both StartFreeRide and
  // StartFreeRideCar, and "C_race" covers the race manager's constructor and destructor. A new
  // kind of call shows up in the cases once its prefix is added here.
  const auto kept = {"C_game::CloseMission",
                     "C_game::LoadMission",
                     "C_collision_world",
                     "ClearMissionCounters",
                     "C_profile::",
                     "Start",
                     "C_mission::GameInit",
                     "C_game::Tick",
                     "C_race",
                     "RunRaceMenu",
                     "ShowCredits",
                     "C_hud::SetCinemaMode",
                     "RunMenu",
                     "ProfileReselect"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    NextCase();
    // The quit answers the second menu, which is also where the slice below stops.
    shell_.menu_answers["mainmenu"] = {c.result, kMenuQuit};
    // Read by result 26: true brings the menu back, where false would end the loop before the
    // second menu.
    shell_.profile_reselect = {true};
    EXPECT_TRUE(RunMainMenu());
    Log calls;
    // The end mark has the same text as the opening line, so the slice runs from the first menu to
    // the second and leaves the second out.
    for (const auto& line : shell_.Slice("RunMenu mainmenu", "RunMenu mainmenu 1"))
      for (const char* k : kept)
        if (line.rfind(k, 0) == 0) {
          calls.push_back(line);
          break;
        }
    // Stops here if nothing was recorded, since erasing the first element of an empty vector is
    // undefined.
    ASSERT_FALSE(calls.empty());
    calls.erase(calls.begin());  // the menu itself
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(g_intro_running);
    // Matters for result 21, which creates a race manager: its destructor must have run and the
    // pointer must be cleared.
    EXPECT_EQ(g_game->race_manager, nullptr);
  }
}

TEST_F(MainMenuTest, IntroRunsWithItsFlagSet) {
  shell_.menu_answers["mainmenu"] = {kMenuIntro, kMenuQuit};
  std::vector<bool> seen;
  // Replaces the fixture's handler, because the flag can be seen set just while the intro runs.
  // The new handler must therefore end the mission itself.
  shell_.on_tick = [&](int) {
    seen.push_back(g_intro_running);
    g_game->GetMission()->end_state = 1;
  };
  RunMainMenu();
  // One element means one tick ran, and the flag was already set in it.
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_FALSE(g_intro_running);
}

TEST_F(MainMenuTest, StartAppliesTheRecordsOptions) {
  g_setup.option_float1 = 1.5f;
  g_setup.option_level2 = 7;   // clamped to 2
  g_setup.option_density = 4;  // density 9
  RunMainMenu();
  const S_game_options& o = g_game->GetOptions();
  EXPECT_FLOAT_EQ(o.view_factor_a, 1.5f);
  EXPECT_EQ(o.detail_level2, 2);
  EXPECT_EQ(o.density, 9);
  // SetUp marks the menu mission as loaded, so the loop begins with its GameInit and no load comes
  // first.
  EXPECT_EQ(shell_.log.front(), "C_mission::GameInit");
}

TEST_F(MainMenuTest, ProfilesAgainThenQuitThere) {
  // No quit is scripted: the second visit to the profile screen answers false, and that ends the
  // loop, still with a true result.
  shell_.menu_answers["mainmenu"] = {kMenuProfiles, kMenuProfiles};
  shell_.profile_reselect = {true, false};
  EXPECT_TRUE(RunMainMenu());
  EXPECT_EQ(
      shell_.Only({"RunMenu", "ProfileReselect", "C_game::LoadMission"}),
      Log({"RunMenu mainmenu 1", "ProfileReselect", "RunMenu mainmenu 1", "ProfileReselect"}));
}

// The ends of GameMain: a quit writes the game's options back; a mission that
// does not load is told and the menu comes back, and only a menu mission that
// does not load ends the game, without writing.
class GameEndTest : public ShellTest {
public:
  // Does not call StartGame as MainMenuTest does: GameMain goes through start-up itself, from the
  // data set and the stored record prepared here.
  void SetUp() override {
    ShellTest::SetUp();
    WriteDataSet();
    S_setup_record r = DefaultSetupRecord();
    r.width = 1024;
    r.height = 768;
    StoreRecord(r);
    shell_.on_tick = [](int) { g_game->GetMission()->end_state = 1; };
  }
};

TEST_F(GameEndTest, QuitWritesTheCurrentOptionsBack) {
  shell_.menu_answers["mainmenu"] = {kMenuFreeRide, kMenuQuit};
  // GameMain returns after the write-back, so the options have to change from inside a mission's
  // tick. The free ride is there to supply that tick.
  shell_.on_tick = [](int) {
    S_game_options& o = g_game->GetOptions();
    o.SetFloat2(0.5f);
    o.SetLevel3(0);
    o.SetDensityIndex(5);
    g_game->GetMission()->end_state = 1;
  };
  EXPECT_EQ(GameMain(nullptr), 0);
  S_setup_record back = DefaultSetupRecord();
  const auto stored = StoredRecord();
  ASSERT_TRUE(back.FromBytes(stored.data(), stored.size()));
  // The tick does not touch the size, so finding 1024 shows that the write-back keeps the rest of
  // the record.
  EXPECT_EQ(back.width, 1024u);
  EXPECT_EQ(back.option_float2, 0.5f);
  EXPECT_EQ(back.option_level3, 0);
  // The record holds the index, not the density it stands for; in StartAppliesTheRecordsOptions
  // index 4 gives density 9.
  EXPECT_EQ(back.option_density, 5);
  EXPECT_EQ(back.option_float1, 1.0f);
  EXPECT_TRUE(debug_log::Contains("GameMain: settings written back"));
}

TEST_F(GameEndTest, FailedWriteBackIsLoggedAndTheGameStillEnds) {
  // Set after SetUp, which has to store its record first.
  store_.SetFailWrites(true);
  EXPECT_EQ(GameMain(nullptr), 0);
  EXPECT_TRUE(debug_log::Contains("GameMain: settings could not be written back"));
  EXPECT_EQ(shell_.log.back(), "ReleaseMutex Kavra Launcher Super Mutex Shit");
}

TEST_F(GameEndTest, AMissionThatDoesNotLoadIsToldAndTheMenuComesBack) {
  struct Case {
    const char* failing;
    bool locked;  // start-up left keyed archives locked
    Log calls;
    int exit_code;
    // Text to look for in the debug log, or null where the case checks none.
    const char* told;
  };
  // The RegSetValue line is the write-back, so its absence from the last case is what proves
  // nothing was written. In that case the first menu still opens, because the failing load of
  // 00menu comes after the tutorial has run.
  const Case cases[] = {
      {"tutorial",
       false,
       {"RunMenu mainmenu 1", "C_game::LoadMission tutorial",
        "MessageBox The mission tutorial could not be loaded: missions\\tutorial\\scene2.bin is "
        "missing.",
        "C_game::LoadMission 00menu", "RunMenu mainmenu 1", "RegSetValue VX3D_setup 63",
        "C_profile::ShutdownFree"},
       kExitOk,
       nullptr},
      {"tutorial",
       true,
       {"RunMenu mainmenu 1", "C_game::LoadMission tutorial",
        "MessageBox The mission tutorial could not be loaded: missions\\tutorial\\scene2.bin is "
        "missing. The data archives are locked: the settings store holds no matching keys for "
        "them.",
        "C_game::LoadMission 00menu", "RunMenu mainmenu 1", "RegSetValue VX3D_setup 63",
        "C_profile::ShutdownFree"},
       kExitOk,
       nullptr},
      // Without the menu mission there is no menu to come back to: the game
      // ends, without the write-back.
      {"00menu",
       false,
       {"RunMenu mainmenu 1", "C_game::LoadMission tutorial", "C_game::LoadMission 00menu",
        "MessageBox The main menu could not be loaded, so the game ends: "
        "missions\\00menu\\scene2.bin is missing.",
        "C_profile::ShutdownFree"},
       kExitMissionFailed,
       "GameMain: mission \"00menu\" failed to load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + (c.locked ? ", locked" : ""));
    NextCase();
    shell_.failing_missions = {c.failing};
    shell_.menu_answers["mainmenu"] = {kMenuTutorial, kMenuQuit};
    // An empty value replaces the keys; together with the keyed archive below it gives the locked
    // state.
    if (c.locked) store_.Write(kSetupKeyPath, kArchiveKeysValueName, {});
    // Keyed archives are what stays locked without keys.
    if (c.locked) {
      std::filesystem::remove_all(prog_.Path() / "a8.dta");
      std::string error;
      ASSERT_TRUE(vorpak_writer::WriteArchive((prog_.Path() / "a8.dta").string(),
                                              {{"x.txt", {'x'}}}, vorpak_writer::KeyPair{1, 2},
                                              &error))
          << error;
    }
    EXPECT_EQ(GameMain(nullptr), c.exit_code);
    EXPECT_EQ(shell_.Only({"C_game::LoadMission", "RunMenu", "MessageBox",
                           "C_profile::ShutdownFree", "RegSetValue"}),
              c.calls);
    if (c.told) {
      EXPECT_TRUE(debug_log::Contains(c.told));
    }
    ASSERT_FALSE(boxes_.Log().empty());
    EXPECT_EQ(boxes_.Log()[0].caption, "Kavra");
    EXPECT_EQ(boxes_.Log()[0].icon, BoxIcon::kError);
    EXPECT_EQ(g_ygraph, nullptr);  // shut down either way
  }
}

// A damaged collision tree refuses its mission as a damaged scene does: the
// player is told which file and what of it, and the menu comes back.
TEST_F(GameEndTest, AMissionWithADamagedCollisionTreeIsToldAndNotPlayed) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-20, -20, 20, 20, 0);
  b.AddBox({1, 0, 1}, {2, 1, 2});
  const std::vector<uint8_t> whole = b.Bytes();
  // Inverts 16 bytes, from 24 to 8 before the end, and keeps the size. The reader therefore gets
  // as far as the bad references instead of running out of file as in the other case.
  std::vector<uint8_t> flipped = whole;
  // The cell table ends the file: flipped bytes there name elements that are not.
  for (size_t i = flipped.size() - 24; i < flipped.size() - 8; ++i) flipped[i] ^= 0xFF;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* told;
  } cases[] = {
      {"cut in half", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2),
       "past the end of the file"},
      {"flipped bytes", flipped, "refers to no element"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NextCase();
    // Built from a range, so zero bytes in the tree do not cut the string short.
    prog_.Write("missions/tutorial/tree.klz", std::string(c.bytes.begin(), c.bytes.end()));
    shell_.menu_answers["mainmenu"] = {kMenuTutorial, kMenuQuit};
    EXPECT_EQ(GameMain(nullptr), kExitOk);
    // Not played: no frame ran, and the menu came back.
    EXPECT_EQ(shell_.ticks, 0);
    // Exactly one box: the failure is told once, and the text read next exists.
    ASSERT_EQ(boxes_.Log().size(), 1u);
    const std::string& text = boxes_.Log()[0].text;
    EXPECT_EQ(text.rfind("The mission tutorial could not be loaded: "
                         "missions\\tutorial\\tree.klz is damaged: ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
    EXPECT_EQ(shell_.Only({"C_game::LoadMission", "RunMenu"}),
              (Log{"RunMenu mainmenu 1", "C_game::LoadMission tutorial",
                   "C_game::LoadMission 00menu", "RunMenu mainmenu 1"}));
  }
}

TEST_F(GameEndTest, ProfilesAgainThenQuitWritesBack) {
  shell_.menu_answers["mainmenu"] = {kMenuProfiles};
  shell_.profile_reselect = {false};
  // Taken after SetUp, whose own writes must not count; the difference of one is GameMain's
  // write-back.
  const int writes = store_.WriteCount();
  GameMain(nullptr);
  EXPECT_EQ(store_.WriteCount(), writes + 1);
}
