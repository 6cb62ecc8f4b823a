// Race set-up and clean-up at the race mission's start and end: the circuit's
// race path, edge lines and camera points from the mission's walk graph, the
// racing lines, the race list on the grid, and the player's view and HUD.
#include "game/framework/resource_cache.h"
#include "game/human/anim_table.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_manager.h"
#include "game/racing/race_progress.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_model.h"

namespace {

// The racers' marks on the radar.
constexpr uint32_t kRacerMarkColour = 0xFFFFD020u;
// The HUD of a race: dashboard, status panel, radar and race texts, no crosshair.
constexpr uint32_t kRaceHudShown = kHudDashboard | kHudStatusPanel | kHudRadar | kHudRaceTexts;

// The indices are used unchecked, so the line has to come from this same graph, as BuildEdgeLine's
// does. The order is kept: point k of the result belongs to entry k of the line.
std::vector<S_vector> Positions(const C_walk_graph& graph, const std::vector<uint32_t>& line) {
  std::vector<S_vector> out;
  out.reserve(line.size());
  for (uint32_t n : line) out.push_back(graph.GetNodes()[n].Position());
  return out;
}

}  // namespace

// Builds the race from nothing in dependent steps: the walk graph gives the path and the edge
// lines, the racing lines may be built from those edges, and the racers need the path for their
// first segment and the edges for their lane. RaceDone takes it all down again and has to run
// before the next RaceInit, because the builders append to the circuit's lists.
void C_race_manager::RaceInit() {
  // 1.
  speed_adjust_acc = 0;
  speed_adjust_period = kSpeedAdjustFirstMs;
  podium_actors = {};
  watch_acc = watch_period = 0;
  // 2. The circuit from the walk graph; the race cameras take their stretches.
  const C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (circuit && graph) {
    BuildRacePath(*graph, *circuit);
    BuildEdgeLine(*graph, kEdgeLineAStartId, circuit->edge_line_a);
    BuildEdgeLine(*graph, kEdgeLineBStartId, circuit->edge_line_b);
    circuit->edge_points_a = Positions(*graph, circuit->edge_line_a);
    circuit->edge_points_b = Positions(*graph, circuit->edge_line_b);
    // Runs after BuildRacePath, which finds the camera points but can't attach them until the
    // segments exist. The cameras are assigned last, once the points know their segments.
    LinkCameraPoints(*graph, *circuit);
    if (mission) mission->GetCamera()->AssignRaceCameras();
    dbgPrintf("RaceInit: \"%s\", %zu segment%s, edge lines %zu and %zu, %zu camera point%s",
              circuit->name.c_str(), circuit->race_path.size(),
              circuit->race_path.size() == 1 ? "" : "s", circuit->edge_line_a.size(),
              circuit->edge_line_b.size(), circuit->camera_points.size(),
              circuit->camera_points.size() == 1 ? "" : "s");
  }
  // 3.
  countdown_acc = 0;
  countdown_period = kCountdownFirstMs;
  race_time = 0;
  countdown_step = 0;
  race_started = 0;
  run_again = 0;
  bonus_car = 0;
  // 4. The racing lines: the circuit's file, else built from the edge lines.
  const bool loaded = LoadLapSegments();
  // Without a stored file the lines are cleared before the build, so that nothing already held
  // mixes with the new ones.
  if (!loaded) {
    ClearLapSegments();
    BuildLapSegments();
  }
  lap_tracker.segment = lap_tracker.point = 0;
  lap_tracker.work.time = 0;
  // 5.
  SetupRacers();
  PlaceRacers();
  // 6.
  ResetLapTracker();
  // The player's car exists only since PlaceRacers, so the tracker's starting position can't be
  // taken earlier. Without a car the tracker keeps what the reset gave it.
  if (player.car) lap_tracker.last_position = player.car->GetPos();
  if (circuit)
    dbgPrintf("RaceInit: racing lines %s, %u racer%s on the grid", loaded ? "read" : "built",
              racers_in_race, racers_in_race == 1 ? "" : "s");
}

// Fills the front of the racers array without gaps: the player first, then the opponents in race
// mode, after which the start list is sorted. In the other modes the player is alone on the track.
// Race positions follow from the array order, so they are given out last.
void C_race_manager::SetupRacers() {
  racers = {};
  racers_in_race = 1;
  ranked_racers = 1;
  racers[0] = &player;
  player.is_player = 1;
  player.done = 0;
  // Retire returns at once for a racer that is done, so done has to be cleared first for this call
  // to reset the retired mark. With 0 it does nothing more.
  player.Retire(0);
  // Qualification ranks the opponents too although they don't drive: with 7 opponents
  // ranked_racers is 8 while racers_in_race stays 1.
  if (mode == kRaceModeQualification || mode == kRaceModeRace)
    ranked_racers = std::min(opponent_count + 1, kMaxRacers);
  if (mode == kRaceModeRace) {
    // The second bound keeps one slot for the player. An empty opponent slot is skipped and the
    // next opponent closes the gap, so racers_in_race can end below opponent_count + 1.
    for (uint32_t i = 0; i < opponent_count && i + 1 < kMaxRacers; ++i) {
      C_racer* o = opponents[i];
      if (!o) continue;
      o->done = 0;
      o->Retire(0);
      // In a scripted race the keys come from the opponents' order, 0, 1, 2 and so on, and the
      // player gets 5, the same key as the opponent with index 5.
      if (script_race) o->grid_key = static_cast<int32_t>(i);
      racers[racers_in_race++] = o;
    }
    if (script_race) player.grid_key = 5;
    SortStartList(racers_in_race);
  } else {
    player.grid_key = -1;
  }
  // Null when there is no circuit or its path wasn't built; the racers then start without a
  // segment and PlaceOnTrack leaves them alone.
  S_race_segment* first = circuit ? GetFirstSegment(*circuit) : nullptr;
  for (uint32_t i = 0; i < racers_in_race; ++i) {
    C_racer& r = *racers[i];
    r.laps = 0;
    r.position = static_cast<int32_t>(i) + 1;
    r.race_segment = first;
    r.best_lap_record.reset();
    r.result_record.reset();
    r.done = 0;
    r.start_lane = 1;
    r.lap_start = 0;
    r.finish_time = 0;
    r.place = 0;
  }
  wrong_way_since = 0;
}

// One pose is fetched for all racers and its reference given back after the last Setup. Without
// the animation row or its file the pose stays null, and Setup leaves the figures unposed.
void C_race_manager::PlaceRacers() {
  Y3D_anim_set* pose = nullptr;
  const int32_t row = FindAnimRow(kRacerPoseAnim);
  if (row >= 0 && g_anim_table && g_anim_table[row].file)
    g_anim_cache.Get(g_anim_table[row].file, &pose, nullptr, nullptr);
  for (uint32_t i = 0; i < racers_in_race; ++i)
    if (racers[i]) racers[i]->Setup(pose, static_cast<int32_t>(i));
  if (pose) pose->Release();
  SetupRaceView();
}

// Points the mission, the camera and the HUD at the player and the grid. It reads the car and
// figure that C_racer::Setup makes, so it runs after the placing; a player without one of them
// skips that part.
void C_race_manager::SetupRaceView() {
  for (uint32_t i = 0; i < racers_in_race; ++i)
    if (racers[i]) racers[i]->position = static_cast<int32_t>(i) + 1;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (mission) {
    C_game_camera& camera = *mission->GetCamera();
    if (player.player) {
      mission->player = player.player;
      mission->view_actor = player.player;
      camera.SetTarget(player.player);
    }
    if (player.car) {
      camera.SetCar(player.car);
      player.car->UpdatePlayerDriven();
    }
    camera.RequestSnap();
  }
  // The list is kept fastest first, so its front is the record to beat; 0 stands for no record
  // yet.
  g_hud.SetRaceTimeC(circuit && !circuit->best_laps.empty() ? circuit->best_laps.front()->time_ms
                                                             : 0);
  // laps counts the finished ones, so the first lap of three is passed as 1 and 3.
  g_hud.SetRaceCountB(player.laps + 1, static_cast<int32_t>(laps));
  g_hud.SetRaceCountA(player.position, static_cast<int32_t>(racers_in_race));
  g_hud.SetRaceTimeA(race_time);
  g_hud.SetRaceTimeB(race_time - player.lap_start);
  g_hud.ClearMapMarks();
  g_hud.SetShownCar(player.car);
  // The old marks were cleared above, so a racer has one radar mark from here, and the car counts
  // the marks it holds.
  for (uint32_t i = 0; i < racers_in_race; ++i) {
    C_car* car = racers[i] ? racers[i]->car : nullptr;
    if (!car) continue;
    g_hud.AddMapMark(car, static_cast<int32_t>(kRacerMarkColour));
    ++car->race.map_marks;
  }
  if (circuit) {
    g_hud.SetRacePath(circuit->edge_points_a.data(), circuit->edge_points_a.size());
    g_hud.SetRacePath2(circuit->edge_points_b.data(), circuit->edge_points_b.size());
  }
  // Only the race's bits are switched on and the crosshair's off; other bits of the input mode
  // stay as they are.
  g_input_mode = (g_input_mode | kRaceHudShown) & ~static_cast<uint32_t>(kHudCrosshair);
  if (car_damage) {
    g_hud.car_display.damage = 0.0f;
    g_input_mode |= kHudCarDamage;
  } else {
    g_input_mode &= ~static_cast<uint32_t>(kHudCarDamage);
  }
}

// Takes down what RaceInit built. The racing lines are written before ClearLapSegments drops them,
// and only when the circuit really had a path.
void C_race_manager::RaceDone() {
  // A mission without the circuit's ring (the menu mission between races,
  // the championship movie) rebuilt empty lines: they must not replace the
  // ones the races learnt.
  const bool raced = circuit && !circuit->race_path.empty();
  const bool saved = raced && SaveLapSegments();
  if (circuit)
    dbgPrintf("RaceDone: \"%s\", the racing lines %s %s", circuit->name.c_str(),
              saved ? "written to" : "not written to",
              LapSegmentFileName(GetCircuitIndex(), mirror != 0).c_str());
  if (circuit) {
    // The camera points hold plain pointers into the race path, so they go before it.
    FreeCameraPoints(*circuit);
    FreeRacePath(*circuit);
  }
  player.Release();
  for (uint32_t i = 0; i < opponent_count; ++i)
    if (opponents[i]) opponents[i]->Release();
  // The path is gone: no racer points into it.
  player.race_segment = nullptr;
  // Covers the whole array and not just the first opponent_count slots, so an opponent left out of
  // this race can't keep a dangling segment either.
  for (C_racer* o : opponents)
    if (o) o->race_segment = nullptr;
  ClearLapSegments();
  if (circuit) ClearEdgeLines(*circuit);
}
