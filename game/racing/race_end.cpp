#include "game/racing/race_end.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/presentation/game_camera.h"
#include "game/presentation/recorder.h"
#include "game/racing/race_manager.h"
#include "game/racing/screens/result_screens.h"
#include "game/shell/frame_loop.h"
#include "game/shell/shell_services.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

uint8_t g_podium_running = 0;

namespace {

// Podium places, and the two halves of the podium actors: drivers, then cars.
constexpr uint32_t kPodiumPlaces = 3;
constexpr float kRunOutSeatLoad = 10.0f;

C_mission* Mission() { return g_game ? g_game->GetMission() : nullptr; }

// A won or placed round opens the next; a won last round while the player
// leads the standings wins the championship and opens the next one.
void AdvanceChampionship(C_race_manager& race) {
  S_championship* ch = race.championship;
  if (!ch || !race.round) return;
  SetRoundState(*race.round, kRaceStateDone);
  for (size_t i = 0; i + 1 < ch->rounds.size(); ++i)
    if (ch->rounds[i].get() == race.round && ch->rounds[i + 1]->state != kRaceStateDone)
      SetRoundState(*ch->rounds[i + 1], kRaceStateOpen);
  if (!race.IsLastRound() || ch->standings[0].racer != &race.player) return;
  const int32_t index = race.GetChampionshipIndex();
  if (index >= 0 && static_cast<size_t>(index) + 1 < race.championships.size()) {
    S_championship& next = *race.championships[static_cast<size_t>(index) + 1];
    if (next.state != kRaceStateDone) next.state = kRaceStateOpen;
    if (!next.rounds.empty() && next.rounds.front()->state != kRaceStateDone)
      SetRoundState(*next.rounds.front(), kRaceStateOpen);
  }
  ch->state = kRaceStateDone;
  race.bonus_car = ch->bonus_car;
  dbgPrintf("RaceFinished: championship %d won, bonus car %u", index,
            static_cast<unsigned>(race.bonus_car));
}

// The result screens one after another; what each code asks of the next run.
void RunResultScreens(C_race_manager& race) {
  C_menu_screen* screen = new (std::nothrow) C_single_race_results_screen(0, kResultsCreatorWord);
  while (screen) {
    const int32_t code = Shell().RunMenu(screen, 1, 1);
    screen = nullptr;
    switch (code) {
      case kResultContinue:
        // Only a run that forced its own laps has laps to give back.
        if (race.mode != kRaceModeRace) race.laps = race.saved_laps;
        if (race.mode == kRaceModeQualification) {
          race.mode = kRaceModeRace;
          race.run_again = 1;
        } else if (race.kind == kRaceKindChampionship) {
          screen = new (std::nothrow) C_championship_results_screen(0, kResultsCreatorWord);
        } else {
          race.run_again = 0;
        }
        break;
      case kResultRaceAgain: race.run_again = 1; break;
      case kResultAcceptStandings:
        if (race.round) race.AssignRoundPlaces(*race.round);
        race.UpdateStandings();
        race.SaveProgress();
        if (race.bonus_car != 0 && race.bonus_car != kNoCar) {
          g_profile.UnlockCar(race.bonus_car);
          screen = new (std::nothrow) C_bonus_car_screen(race.bonus_car);
        } else {
          race.run_again = 0;
        }
        break;
      case kResultLeave: race.run_again = 0; break;
      default: break;  // 48, 49 and the rest end the screens as they are
    }
  }
}

// The podium actors' places: drivers 0..2, cars 3..5.
size_t PodiumSlot(uint32_t place, bool car) { return (car ? kPodiumPlaces : 0) + place - 1; }

// A model frame under the scene's primary sector with the model loaded; null
// when the model is found in no model folder.
Y3D_frame* PodiumModel(const std::string& file, const char* name) {
  Y3D_frame* frame =
      g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : Y3DNewFrame(Y3DFRAME_MODEL);
  if (!frame) return nullptr;
  if (file.empty() || g_model_cache.Load(frame, file.c_str(), 0, nullptr, nullptr) < 0) {
    dbgPrintf("CreatePodium: %s has no model \"%s\"", name, file.c_str());
    frame->Release();
    return nullptr;
  }
  frame->SetName(name);
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr) {
    frame->LinkTo(scene->GetPrimarySector());
    frame->Update();
  }
  return frame;
}

// The driver model's file: its name after the last '\', a model file.
std::string DriverModelFile(int32_t driver_model) {
  if (driver_model < 0) return {};
  std::string name = g_game_tables.GetPlayerModel(static_cast<uint32_t>(driver_model));
  if (const size_t slash = name.rfind('\\'); slash != std::string::npos) name.erase(0, slash + 1);
  if (!name.empty() && name.find('.') == std::string::npos) name += ".y3d";
  return name;
}

}  // namespace

// ---- the end of a race ----

bool C_race_manager::RaceFinished() {
  if (racers_in_race > 0 && racers[0] && racers[0]->car) WatchRacer(0);
  if (player.car) {
    // The computer drives the player's car out while the results show.
    if (!player.retired) player.CreateDriver(0);
    C_mission* mission = Mission();
    C_player* p = player.player ? player.player : mission ? AsPlayer(mission->GetPlayer()) : nullptr;
    if (p) p->LockControls(true);
    player.car->SetSeatOccupant(nullptr, 0, 0.0f);
    player.car->SetSeatOccupant(nullptr, 1, kRunOutSeatLoad);
  }
  replay_playback = 0;
  SaveTimes();
  dbgPrintf("RaceFinished: mode %d, place %u%s", mode, static_cast<unsigned>(player.place),
            player.retired ? ", retired" : "");
  switch (mode) {
    case kRaceModePractice:
      laps = saved_laps;
      run_again = 0;
      return true;
    case kRaceModeQualification: {
      SimulateQualifying();
      if (player.retired) player.grid_key = -1;
      ranked_racers = std::min(opponent_count + 1, kMaxRacers);
      SortStartList(ranked_racers);
      for (uint32_t i = 0; i < ranked_racers; ++i) {
        if (!racers[i]) continue;
        racers[i]->position = static_cast<int32_t>(i + 1);
        racers[i]->place = i + 1;
        racers[i]->done = 1;
      }
      break;
    }
    case kRaceModeRace:
      // A retired player keeps a place but wins nothing.
      if (kind == kRaceKindChampionship && !player.retired && player.place >= 1 &&
          player.place <= kPodiumPlaces)
        AdvanceChampionship(*this);
      break;
    default: break;
  }
  RunResultScreens(*this);
  return true;
}

// ---- the podium ----

void C_race_manager::CreatePodium() {
  C_mission* mission = Mission();
  if (!g_game || !mission) return;
  for (bool cars : {false, true}) {
    for (uint32_t place = 1; place <= kPodiumPlaces; ++place) {
      const C_racer* it = nullptr;
      for (uint32_t i = 0; i < racers_in_race && !it; ++i)
        if (racers[i] && racers[i]->place == place) it = racers[i];
      if (!it) continue;
      char name[32];
      std::snprintf(name, sizeof name, cars ? "FMVcar0%u" : "FMVZavod0%u", place);
      std::string file;
      if (cars) {
        char car_file[64];
        if (g_game_tables.GetCarModelFile(it->car_id, car_file, sizeof car_file, false))
          file = car_file;
      } else {
        file = DriverModelFile(it->driver_model);
      }
      Y3D_frame* frame = PodiumModel(file, name);
      if (!frame) continue;
      // The factory makes no plain figures: the podium makes its own.
      C_actor* actor = cars ? g_game->CreateActor(kActorCar) : new (std::nothrow) C_human;
      if (!actor || !actor->SetFrame(frame)) {
        if (actor) actor->Release();
        frame->LinkTo(nullptr);
        frame->Release();
        continue;
      }
      LinkFrameToActor(frame, actor);
      const size_t slot = PodiumSlot(place, cars);
      podium_actors[slot] = actor;
      podium_models[slot] = frame;
      mission->AddActor(actor);
      g_game->AddActor(actor, 0);
    }
  }
  const auto made = std::count_if(podium_actors.begin(), podium_actors.end(),
                                  [](const C_actor* a) { return a != nullptr; });
  dbgPrintf("CreatePodium: %d of 6 podium figures and cars", static_cast<int>(made));
}

void C_race_manager::DeletePodium() {
  C_mission* mission = Mission();
  for (C_actor*& actor : podium_actors) {
    if (!actor) continue;
    if (mission) {
      mission->ForgetActor(actor, false);
      mission->RemoveActor(actor);
    }
    actor->GameDone();
    if (g_game) g_game->DeleteActor(actor);
    actor = nullptr;
  }
  for (Y3D_frame*& frame : podium_models) {
    if (!frame) continue;
    frame->LinkTo(nullptr);
    frame->Release();
    frame = nullptr;
  }
}

void StartPodium() {
  C_mission* mission = Mission();
  const C_race_manager* race = g_game ? g_game->race_manager.get() : nullptr;
  if (!mission) return;
  const bool own = race && race->circuit &&
                   std::strncmp(race->circuit->mission.c_str(), kPodiumOwnDiffMission, 16) == 0;
  mission->SaveLoadDiff(own ? kPodiumOwnDiff : kPodiumDiff);
  mission->GetCamera()->Lock(S_vector(1.0f, 0.0f, 0.0f), S_vector(0.0f, 1.0f, 0.0f));
  g_hud.PushShowFlags();
  g_hud.SetShowFlags(kPodiumHudFlags);
  const bool loaded = g_recorder.LoadFull(kPodiumRecording);
  g_hud.SetCinemaBars(kPodiumCinemaBars);
  g_hud.FadeBars(true, kPodiumBarFadeMs);
  g_game->SetSkipFrames(std::max(g_game->GetSkipFrames(), 1));
  g_podium_running = 1;
  dbgPrintf("StartPodium: %s%s", kPodiumRecording, loaded ? " plays" : " did not load");
}

void EndPodium() {
  C_mission* mission = Mission();
  if (mission) {
    mission->SetScriptEnded(true);
    mission->EndEffects();
  }
  Shell().RecorderUnload();
  if (mission) mission->GetCamera()->Unlock(false);
  g_hud.PopShowFlags();
  g_hud.FadeBars(false, kPodiumBarFadeMs);
  if (g_game) g_game->SetSkipFrames(std::max(g_game->GetSkipFrames(), 2));
  if (mission) mission->GetNoiseEvents()->Clear();
  g_podium_running = 0;
}

// ---- the championship movie ----

int32_t PlayChampionshipMovie() {
  C_shell_services& s = Shell();
  if (!g_game) return 0;
  s.MissionGameDone();
  s.CloseMission();
  if (s.LoadMission(kChampionshipMovieMission, 0, 1) != 0) {
    dbgPrintf("PlayChampionshipMovie: \"%s\" did not load", kChampionshipMovieMission);
    return 0;
  }
  s.LoadTree(MissionTreePath(kChampionshipMovieMission).c_str(), 1);
  // The movie runs as a mission of its own: no race in it. It ends before
  // the manager comes back, so the race's clean-up does not run again on it
  // (it would write the circuit's cleared lap segments over the saved ones).
  std::unique_ptr<C_race_manager> held = std::move(g_game->race_manager);
  s.MissionGameInit();
  const int32_t result = RunRaceLoop();
  s.MissionGameDone();
  g_game->race_manager = std::move(held);
  return result;
}
