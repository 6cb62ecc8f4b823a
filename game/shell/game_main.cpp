#include "game/shell/game_main.h"

#include <vector>

#include "game/shell/frame_loop.h"
#include "game/shell/game_setup.h"
#include "game/shell/game_startup.h"
#include "game/shell/shell_services.h"
#include "game/ui/carcyclopedia_screen.h"
#include "game/ui/main_menu_screen.h"
#include "game/world/game.h"
#include "platform/debug_print.h"

const char kSingleInstanceName[] = "Kavra Launcher Super Mutex Shit";
const char kSetupProgramName[] = "setup.exe";

namespace {

constexpr char kMenuMission[] = "00menu";

// Closes the current mission and loads another with its collision tree; false
// (after shutting the game down) when it does not load.
bool EnterMission(C_shell_services& s, const char* mission) {
  s.CloseMission();
  if (s.LoadMission(mission, 0, 1) != 0) {
    dbgPrintf("GameMain: mission \"%s\" failed to load", mission);
    GameShutdown();
    return false;
  }
  s.LoadTree(MissionTreePath(mission).c_str(), 1);
  s.ClearMissionCounters();
  dbgPrintf("GameMain: mission \"%s\" loaded", mission);
  return true;
}

enum class RunKind { kStory, kFreeRide };

// A mission run from the menu: load, start, play, close.
bool PlayMission(C_shell_services& s, const char* mission, RunKind kind) {
  if (!EnterMission(s, mission)) return false;
  s.ProfileResetGameState();
  if (kind == RunKind::kFreeRide) s.StartFreeRide();
  s.MissionGameInit();
  if (kind == RunKind::kFreeRide) s.StartFreeRideCar();
  RunFrameLoop();
  s.CloseMission();
  return true;
}

bool PlayIntro(C_shell_services& s) {
  if (!EnterMission(s, "intro")) return false;
  s.MissionGameInit();
  g_intro_running = true;
  RunFrameLoop();
  g_intro_running = false;
  s.CloseMission();
  return true;
}

// Runs the action of a main-menu result; false when the game had to end.
bool RunMenuChoice(C_shell_services& s, int32_t result, bool& reload) {
  switch (result) {
    case kMenuTutorial: return PlayMission(s, "tutorial", RunKind::kStory);
    case kMenuNewGame: return PlayIntro(s) && PlayMission(s, "mise01", RunKind::kStory);
    case kMenuLoadGame:
      s.CloseMission();
      s.ClearMissionCounters();
      // A save that cannot be read leaves nothing to run; the menu comes back.
      if (s.ProfileLoadGame()) RunFrameLoop();
      s.CloseMission();
      return true;
    case kMenuRacing:
      s.RaceManagerCreate();
      s.RunRaceMenu();
      s.RaceManagerDestroy();
      reload = false;
      return true;
    case kMenuIntro: return PlayIntro(s);
    case kMenuCredits:
      s.ShowCredits();
      reload = false;
      return true;
    case kMenuCarcyclopedia: {
      if (!EnterMission(s, "autosalon")) return false;
      s.MissionGameInit();
      s.HudSetCinemaMode(true);
      C_carcyclopedia_screen screen;
      s.RunMenu(&screen, 0, 1);
      s.HudSetCinemaMode(false);
      s.CloseMission();
      return true;
    }
    case kMenuExtreme: return PlayMission(s, "extreme", RunKind::kStory);
    case kMenuFreeItaly: return PlayMission(s, "freeitaly", RunKind::kFreeRide);
    case kMenuFreeRide: return PlayMission(s, "freeride", RunKind::kFreeRide);
    case kMenuFreeRideNight: return PlayMission(s, "freeridenoc", RunKind::kFreeRide);
    case kMenuFreeCountry: return PlayMission(s, "freekrajina", RunKind::kFreeRide);
    case kMenuFreeCountryNight: return PlayMission(s, "freekrajinanoc", RunKind::kFreeRide);
    default: return true;  // 20, 24, 26 and unknown results start nothing here
  }
}

// The run's last line.
void LogPlayTotals() {
  dbgPrintf("GameMain: the game ended after %u mission%s and %llu frames of play",
            static_cast<unsigned>(g_play_totals.missions), g_play_totals.missions == 1 ? "" : "s",
            static_cast<unsigned long long>(g_play_totals.frames));
}

}  // namespace

bool RunMainMenu() {
  C_shell_services& s = Shell();
  ApplySetupGameOptions(g_setup, g_game->GetOptions());
  g_intro_running = false;
  s.MissionGameInit();
  for (;;) {
    int32_t result = 0;
    bool reload = false;
    while (result != kMenuProfiles) {
      g_game->mission_change.player_car = nullptr;
      g_game->mission_change.player = nullptr;
      s.GraphResetTimer(g_ygraph);
      if (reload) {
        if (s.LoadMission(kMenuMission, 0, 1) != 0) {
          dbgPrintf("GameMain: mission \"%s\" failed to load", kMenuMission);
          GameShutdown();
          return false;
        }
        s.MissionGameInit();
      }
      reload = true;
      C_main_menu_screen menu;
      result = s.RunMenu(&menu, 1, 1);
      dbgPrintf("GameMain: main menu result %d (%s)", static_cast<int>(result),
                menu.AnswerName(result));
      if (!RunMenuChoice(s, result, reload)) return false;
      if (result == kMenuQuit) return true;
    }
    if (!s.ProfileReselect()) return true;
  }
}

int GameMain(InstanceHandle instance) {
  C_shell_services& s = Shell();
  const LockResult lock = s.AcquireNamedLock(kSingleInstanceName);
  if (lock == LockResult::kAlreadyExists) {
    dbgPrintf("GameMain: another copy of the game is running");
    return 0;
  }
  // The lock goes with the process; letting it go on every return also
  // leaves GameMain runnable again within one process.
  struct LockRelease {
    C_shell_services& s;
    bool held;
    ~LockRelease() {
      if (held) s.ReleaseNamedLock(kSingleInstanceName);
    }
  } release{s, lock == LockResult::kAcquired};

  std::vector<uint8_t> stored;
  if (!s.ReadSettings(stored)) stored.clear();
  S_setup_record record = DefaultSetupRecord();
  if (!IsSetupRecordValid(stored) || !record.FromBytes(stored.data(), stored.size())) {
    dbgPrintf("GameMain: no valid settings record (%u bytes), starting %s",
              static_cast<unsigned>(stored.size()), kSetupProgramName);
    const bool started = s.StartProgram(kSetupProgramName);
    // From a terminal, setup has run in the foreground and ended by now.
    stored.clear();
    if (!started)
      dbgPrintf("GameMain: %s could not be started", kSetupProgramName);
    else if (s.ReadSettings(stored) && IsSetupRecordValid(stored))
      dbgPrintf("GameMain: %s saved the settings; the game starts at the next run",
                kSetupProgramName);
    return 0;
  }
  g_setup = record;
  s.SetCursorNone();

  bool quit = false;
  if (!GameStartup(instance, quit)) return 0;
  if (quit) {
    GameShutdown();
    LogPlayTotals();
    return 0;
  }
  if (!RunMainMenu()) {
    LogPlayTotals();
    return 0;
  }
  const bool written = WriteBackSetup();
  dbgPrintf("GameMain: settings %s", written ? "written back" : "could not be written back");
  GameShutdown();
  LogPlayTotals();
  return 0;
}
