// The racing mode's loops: the racing menu, a race mission's runs, the race's
// frame loop and the script race. They call the game through the shell's
// services, as the mission frame loop does.
#include <cstdio>
#include <memory>
#include <string>

#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/presentation/controls.h"
#include "game/racing/race_end.h"
#include "game/racing/race_manager.h"
#include "game/racing/race_menus.h"
#include "game/racing/race_replay.h"
#include "game/shell/frame_loop.h"
#include "game/shell/shell_services.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/ygraph.h"

namespace {

constexpr int32_t kRaceMinFrameMs = 1;
constexpr int32_t kRaceMaxFrameMs = 83;
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeySpace = 57;
// Frames the loop still runs once no manager is left.
constexpr uint32_t kRaceEndFrames = 20;
// The mission value every race mission starts with.
constexpr int32_t kRaceMissionNumber = 30131;
// Control value that puts the player's car back on the track.
constexpr int32_t kControlBackOnTrack = 59;

// The game owns the manager, so the pointer is good only until the game lets it go. The loops
// below ask again after calls that may end the racing mode.
C_race_manager* Race() { return g_game ? g_game->race_manager.get() : nullptr; }

std::string RaceMissionName(const C_race_manager& race) {
  std::string name = race.circuit ? race.circuit->mission : std::string();
  // A circuit mission "abc" becomes "abc_mirror" when mirrored.
  if (race.mirror) name += "_mirror";
  return name;
}

// The end of the player's race: true when the loop ends; the end sequence
// and the loop's result as the podium or the movie leave them.
bool PlayerFinished(C_race_manager& race, bool& end_sequence, int32_t& result) {
  race.RaceFinished();
  race.watch_acc = race.watch_period = 0;
  // Script races, repeated runs, practice and qualification end the loop at once, without places
  // for the others, podium or movie.
  if (race.script_race || race.run_again || race.mode != kRaceModeRace) return true;
  uint32_t place = race.player.place;
  if (race.kind == kRaceKindChampionship && race.championship && race.IsLastRound()) {
    end_sequence = true;
    // In the last championship round the place in the standings replaces the place in the race:
    // fourth in the race but first overall plays the movie, while a race win with second overall
    // just ends the loop.
    place = GetStandingPlace(race.championship->standings, &race.player);
  }
  race.AssignRemainingPlaces();
  if (end_sequence) {
    if (place == 1) result = PlayChampionshipMovie();
    return true;
  }
  // Place 0 means that the player did not finish, so it is turned away along with places below
  // third.
  if (place > 3 || place == 0) return true;
  race.CreatePodium();
  StartPodium();
  end_sequence = true;
  // False keeps the loop running, so that the podium can play; RunRaceLoop ends it through
  // end_sequence once the recorder stops.
  return false;
}

}  // namespace

void LoadMenuMission() {
  C_shell_services& s = Shell();
  // LoadMission reports success as 0. On failure the manager has not been moved yet and stays with
  // the game.
  if (s.LoadMission("00menu", 0, 1) != 0) return;
  // The menu room between races holds no race: set up with the manager, it
  // would get racers without start marks, whose cars fall through its floor
  // and whose figures nobody lets go once racing is left.
  std::unique_ptr<C_race_manager> held = g_game ? std::move(g_game->race_manager) : nullptr;
  s.MissionGameInit();
  // The manager goes back only after the init has run without it, so the menus find the same
  // circuit, kind and progress as before the race.
  if (g_game) g_game->race_manager = std::move(held);
}

E_race_screen NextRaceScreen(int32_t mode, uint32_t kind, const C_race_manager& race) {
  if (mode == kRaceModePractice || mode == kRaceModeQualification)
    return kind == kRaceKindChampionship ? E_race_screen::kChampionshipRace
                                         : E_race_screen::kSingleRaceSecond;
  if (mode != kRaceModeRace) return E_race_screen::kNone;
  if (kind == kRaceKindChampionship) {
    // The last round leads back to the championship screen only when the championship's state is
    // done; otherwise the player returns to the round selection.
    const bool won = race.championship && race.championship->state == kRaceStateDone;
    return race.IsLastRound() && won ? E_race_screen::kChampionship : E_race_screen::kSelectInRound;
  }
  if (kind == kRaceKindReplay) return E_race_screen::kSingleRaceSecond;
  return E_race_screen::kSingleRace;
}

E_race_screen RunRaceMission() {
  C_shell_services& s = Shell();
  C_race_manager* race = Race();
  if (!race || !race->circuit) return E_race_screen::kNone;
  const std::string name = RaceMissionName(*race);
  if (s.LoadMission(name.c_str(), 0, 1) != 0) {
    dbgPrintf("RunRaceMission: \"%s\" did not load", name.c_str());
    LoadMenuMission();
    return E_race_screen::kNone;
  }
  g_game->SetNextMissionNumber(kRaceMissionNumber);
  g_game->CommitMissionNumber();
  // The mission is loaded once; a repeated run reloads just its tree and goes through init, loop
  // and done again.
  const std::string tree = MissionTreePath(name.c_str());
  race->run_again = 1;
  bool recorded = false;
  while (race->run_again) {
    // Cleared at the start of a run, so that only a request made during this run starts another.
    // The 1 set above just gets the loop going.
    race->run_again = 0;
    const bool playback = race->replay_playback != 0;
    // A run either records or plays back a replay, not both, and only a recorded one is saved
    // below.
    g_race_replay.SetReplayMode(!playback, playback);
    recorded = !playback;
    s.LoadTree(tree.c_str(), 1);
    // The setup is taken before MissionGameInit and the race can change the manager, and is kept
    // until the replay is saved after the run.
    const std::vector<uint8_t> setup = RaceReplaySetup();
    s.MissionGameInit();
    RunRaceLoop();
    s.MissionGameDone();
    // The run may have dropped the manager, so the old pointer must not be used past this point.
    // With none left there is no replay to save and no next screen.
    race = Race();
    if (recorded && race) SaveRaceReplay(setup);
    g_race_replay.SetReplayMode(false, false);
    if (!race) return E_race_screen::kNone;
  }
  LoadMenuMission();
  return NextRaceScreen(race->mode, race->kind, *race);
}

void RunRaceMenu() {
  C_shell_services& s = Shell();
  C_menu_screen* screen = CreateRaceMenuScreen("racing");
  while (screen) {
    const int32_t result = s.RunMenu(screen, 1, 1);
    screen = nullptr;
    C_race_manager* race = Race();
    // The manager is fetched after the menu has run, since leaving racing there can remove it.
    if (!race || result == kRaceMenuLeave) break;
    switch (result) {
      case kRaceMenuPractice:
        race->mode = kRaceModePractice;
        // The chosen lap count must be saved before it is overwritten: with laps 3, practice
        // leaves saved_laps 3 and laps 99.
        race->saved_laps = race->laps;
        race->laps = kPracticeLaps;
        break;
      case kRaceMenuQualification:
        race->mode = kRaceModeQualification;
        race->saved_laps = race->laps;
        race->laps = kQualificationLaps;
        break;
      case kRaceMenuRace: race->mode = kRaceModeRace; break;
      case kRaceMenuReplay:
        if (!g_race_replay.LoadReplay(g_profile.Header().number, race->GetCircuitIndex())) {
          dbgPrintf("RunRaceMenu: no replay of circuit %d", race->GetCircuitIndex());
          return;
        }
        race->kind = kRaceKindReplay;
        race->replay_playback = 1;
        break;
      default: return;
    }
    dbgPrintf("RunRaceMenu: code %d, mode %d, %u laps on \"%s\"", result, race->mode, race->laps,
              race->circuit ? race->circuit->name.c_str() : "no circuit");
    // A mission that does not load gives kNone, which becomes a null screen and ends the menu
    // loop.
    screen = CreateNextRaceScreen(RunRaceMission());
  }
}

int32_t RunRaceLoop() {
  C_shell_services& s = Shell();
  YGraph* graph = g_ygraph;
  // Restarting the timer keeps the time spent on loading out of the first frame's delta.
  s.GraphResetTimer(graph);
  bool end_sequence = false;
  bool finish_handled = false;
  uint32_t end_frames = 0;
  uint32_t frames = 0;
  int32_t result = 0;
  while (s.MissionRunning()) {
    ++frames;
    int32_t dt = s.GraphGetTimeDelta(graph, kRaceMinFrameMs, kRaceMaxFrameMs);
    s.GraphProcessMessages(graph);
    s.GraphReadInput(graph);
    // A closed window ends the race as it ends every other loop.
    if (graph && graph->QuitRequested()) {
      dbgPrintf("RunRaceLoop: the window was closed");
      break;
    }
    int32_t key = s.GraphGetKey(graph);
    // The test comes before the decrement, so the unsigned index stays valid: three devices are
    // updated as 2, 1, 0, and an empty list is skipped.
    for (size_t i = g_input_devices.size(); i-- > 0;) s.JoyDeviceUpdate(g_input_devices[i], 1);
    s.ControlsUpdate(0);
    if (key != 0) {
      const auto typed = static_cast<char>(
          s.GraphGetCharForShift(graph, key, s.GraphGetShiftState(graph, 0) & 15));
      if (s.MissionMatchTypedCode(typed)) {
        // The key that completes a typed code is used up here, so it cannot also open the pause
        // menu or skip the recorder further down.
        key = 0;
        s.ControlsZeroValues();
      }
    }
    if (C_race_manager* race = Race(); race && g_controls.GetValue(kControlBackOnTrack, 0) != 0)
      race->player.PlaceOnTrack();

    if (s.MissionRunning()) s.RecorderAdvanceTime(dt);
    g_race_replay.ReplayFrame(dt);
    s.GameTick(dt);

    C_race_manager* race = Race();
    // finish_handled lets the end of the race be dealt with once, although player.done stays set
    // in later frames while the podium plays.
    if (race && race->player.done && !finish_handled && !end_sequence) {
      finish_handled = true;
      if (PlayerFinished(*race, end_sequence, result)) break;
    }
    if (end_sequence || !race) {
      ++end_frames;
      // A playing recorder holds the loop open. Once it stops, the podium ends at once, while a
      // loop without a manager breaks when end_frames reaches 21.
      if (!s.RecorderIsPlaying()) {
        if (end_sequence) {
          EndPodium();
          if (race) race->DeletePodium();
          break;
        }
        if (end_frames > kRaceEndFrames) break;
      }
    }
    if (s.CityCacheActive()) s.CityCacheTick(dt);
    s.RecorderTick(dt);

    if (race) {
      // The pause brackets this part of the frame even when no menu opens. Quitting breaks out of
      // the loop before the common PauseEnd, so that branch calls its own.
      race->PauseBegin();
      if (key == kKeyEscape) {
        s.MissionPauseSounds();
        const int32_t answer = s.RunMenu(CreateRaceMenuScreen("gamemenuracing"), 0, 1);
        s.MissionResumeSounds(true);
        if (answer == kRacePauseRefresh) {
          s.MissionRefreshPlayers();
        } else if (answer == kRacePauseRetire) {
          race->player.Retire(1);
        } else if (answer == kRacePauseQuit) {
          g_race_replay.SetReplayMode(false, false);
          race->PauseEnd();
          // Leaving during the podium ends it as its own end does.
          if (end_sequence) {
            EndPodium();
            race->DeletePodium();
          }
          break;
        }
      }
      race->PauseEnd();
    } else if (key == kKeySpace) {
      s.RecorderSkip();
    }
    s.HudTick(dt);
    s.SceneRender(s.GameScene());
    // With two frames to skip, two passes draw the scene without flipping and count down to 0; the
    // third flips again.
    if (int32_t skip = s.GetSkipFrames(); skip > 0)
      s.SetSkipFrames(skip - 1);
    else
      s.GraphFlip(graph);
    if (race) {
      const C_mission* mission = g_game->GetMission();
      // A failed mission retires the player rather than breaking the loop, so the race still ends
      // through the finish handling above.
      if (mission && mission->failed_request) race->player.Retire(1);
    }
    s.ResetFpState();
  }
  dbgPrintf("RunRaceLoop: %u frame%s", frames, frames == 1 ? "" : "s");
  return result;
}

int32_t RunScriptRace() {
  C_race_manager* race = Race();
  if (!race || !race->script_race) return 3;
  g_race_replay.SetReplayMode(true, false);
  RunRaceLoop();
  // The script's mission may have dropped the manager during the loop; that counts as 0, the same
  // as finishing behind the winner.
  race = Race();
  if (!race) return 0;
  const uint32_t place = race->player.place;
  const int32_t result = place == 1 ? 1 : place == 0 ? 2 : 0;
  dbgPrintf("RunScriptRace: place %u, result %d", place, result);
  return result;
}
