#include "game/shell/game_main.h"

#include <vector>

#include "game/shell/frame_loop.h"
#include "game/shell/game_setup.h"
#include "game/shell/game_startup.h"
#include "game/shell/player_messages.h"
#include "game/shell/shell_services.h"
#include "game/ui/carcyclopedia_screen.h"
#include "game/ui/main_menu_screen.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/entry.h"
#include "platform/program_folder.h"

const char kSingleInstanceName[] = "Kavra Launcher Super Mutex Shit";
const char kSetupProgramName[] = "setup.exe";
const char kSetupShownName[] = "setup";

namespace {

constexpr char kMenuMission[] = "00menu";

// Closes the current mission and loads another with its collision tree; false
// when it does not load: the player is told and the main menu comes back.
bool EnterMission(C_shell_services& s, const char* mission) {
  s.CloseMission();
  // A damaged collision tree refuses the mission as a damaged scene does:
  // played without it, everyone would fall through the street.
  if (s.LoadMission(mission, 0, 1) != 0 || s.LoadTree(MissionTreePath(mission).c_str(), 1) != 0) {
    dbgError("GameMain: mission \"%s\" failed to load", mission);
    TellMissionNotLoaded("GameMain", mission);
    return false;
  }
  s.ClearMissionCounters();
  dbgPrintf("GameMain: mission \"%s\" loaded", mission);
  return true;
}

enum class RunKind { kStory, kFreeRide };

// A mission run from the menu: load, start, play, close. False when it did not load.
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

// Runs the action of a main-menu result. A mission that does not load has
// been told to the player; the main menu comes back after it as after a game.
void RunMenuChoice(C_shell_services& s, int32_t result, bool& reload) {
  switch (result) {
    case kMenuTutorial: PlayMission(s, "tutorial", RunKind::kStory); return;
    case kMenuNewGame:
      if (PlayIntro(s)) PlayMission(s, "mise01", RunKind::kStory);
      return;
    case kMenuLoadGame:
      s.CloseMission();
      s.ClearMissionCounters();
      // A save that cannot be read leaves nothing to run; the menu comes back.
      if (s.ProfileLoadGame()) RunFrameLoop();
      s.CloseMission();
      return;
    case kMenuRacing:
      s.RaceManagerCreate();
      s.RunRaceMenu();
      s.RaceManagerDestroy();
      reload = false;
      return;
    case kMenuIntro: PlayIntro(s); return;
    case kMenuCredits:
      s.ShowCredits();
      reload = false;
      return;
    case kMenuCarcyclopedia: {
      if (!EnterMission(s, "autosalon")) return;
      s.MissionGameInit();
      s.HudSetCinemaMode(true);
      s.RunMenu(new C_carcyclopedia_screen, 0, 1);
      s.HudSetCinemaMode(false);
      s.CloseMission();
      return;
    }
    case kMenuExtreme: PlayMission(s, "extreme", RunKind::kStory); return;
    case kMenuFreeItaly: PlayMission(s, "freeitaly", RunKind::kFreeRide); return;
    case kMenuFreeRide: PlayMission(s, "freeride", RunKind::kFreeRide); return;
    case kMenuFreeRideNight: PlayMission(s, "freeridenoc", RunKind::kFreeRide); return;
    case kMenuFreeCountry: PlayMission(s, "freekrajina", RunKind::kFreeRide); return;
    case kMenuFreeCountryNight: PlayMission(s, "freekrajinanoc", RunKind::kFreeRide); return;
    default: return;  // 20, 24, 26 and unknown results start nothing here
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
        // Without the menu mission there is no menu to come back to.
        if (s.LoadMission(kMenuMission, 0, 1) != 0) {
          dbgError("GameMain: mission \"%s\" failed to load", kMenuMission);
          TellMissionNotLoaded("GameMain", nullptr);
          GameShutdown();
          return false;
        }
        s.MissionGameInit();
      }
      reload = true;
      result = s.RunMenu(new C_main_menu_screen, 1, 1);
      dbgPrintf("GameMain: main menu result %d (%s)", static_cast<int>(result),
                MainMenuAnswerName(result));
      RunMenuChoice(s, result, reload);
      if (result == kMenuQuit) return true;
    }
    if (!s.ProfileReselect()) return true;
  }
}

int GameMain(InstanceHandle instance) {
  C_shell_services& s = Shell();
  SetExitNote("");
  const LockResult lock = s.AcquireNamedLock(kSingleInstanceName);
  if (lock == LockResult::kAlreadyExists) {
    // The running copy is left alone; this one says why it ends.
    dbgPrintf("GameMain: another copy of the game is already running");
    return kExitAlreadyRunning;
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

  // What a crash left half written. Only files of processes that no longer
  // run go, so nothing a running program writes is touched.
  if (const int removed = s.RemoveStaleTempFiles(); removed > 0)
    dbgPrintf("GameMain: removed %d temporary file%s left by an earlier run", removed,
              removed == 1 ? "" : "s");

  std::vector<uint8_t> stored;
  if (!s.ReadSettings(stored)) stored.clear();
  S_setup_record record = DefaultSetupRecord();
  if (!IsSetupRecordValid(stored) || !record.FromBytes(stored.data(), stored.size())) {
    // Setup cannot help a folder without the game's data: that is what is missing.
    if (const char* missing = MissingDataArchive()) {
      dbgError("GameMain: no settings record, and the data archive %s is missing", missing);
      MissingArchiveBox(missing);
      SetExitNote(std::string("start-up failed: the data archive ") + missing +
                  " is not in the program folder " + GetProgramFolder());
      return kExitStartFailed;
    }
    dbgWarn("GameMain: no valid settings record (%u bytes), starting %s",
            static_cast<unsigned>(stored.size()), kSetupShownName);
    const bool started = s.StartProgram(kSetupProgramName);
    // From a terminal, setup has run in the foreground and ended by now.
    stored.clear();
    if (!started) {
      dbgError("GameMain: %s could not be started from %s", kSetupShownName,
               GetProgramFolder().c_str());
      SetExitNote(std::string("no valid settings record, and ") + kSetupShownName +
                  " could not be started from " + GetProgramFolder() + ": run it there");
    } else if (s.ReadSettings(stored) && IsSetupRecordValid(stored)) {
      dbgPrintf("GameMain: %s saved the settings; the game starts at the next run",
                kSetupShownName);
      SetExitNote(std::string("no valid settings record: ") + kSetupShownName +
                  " saved one, and the game starts at the next run");
    } else {
      dbgPrintf("GameMain: %s was started to make the settings; the game starts after it",
                kSetupShownName);
      SetExitNote(std::string("no valid settings record: ") + kSetupShownName +
                  " was started to make one; start the game again after it");
    }
    return kExitNoSettings;
  }
  g_setup = record;
  s.SetCursorNone();

  bool quit = false;
  if (!GameStartup(instance, quit)) return kExitStartFailed;
  if (quit) {
    GameShutdown();
    LogPlayTotals();
    return kExitOk;
  }
  if (!RunMainMenu()) {
    LogPlayTotals();
    return kExitMissionFailed;
  }
  const bool written = WriteBackSetup();
  if (written)
    dbgPrintf("GameMain: settings written back");
  else
    dbgError("GameMain: settings could not be written back");
  GameShutdown();
  LogPlayTotals();
  return kExitOk;
}
