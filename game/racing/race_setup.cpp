// Race set-up and clean-up at the race mission's start and end. Least form
// until racers are placed on the grid: the circuit's race path, edge lines and
// camera points are built from the mission's walk graph and freed again.
#include "game/navigation/walk_graph.h"
#include "game/racing/race_manager.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "platform/debug_print.h"

namespace {

std::vector<S_vector> Positions(const C_walk_graph& graph, const std::vector<uint32_t>& line) {
  std::vector<S_vector> out;
  for (uint32_t n : line) out.push_back(graph.GetNodes()[n].Position());
  return out;
}

}  // namespace

void C_race_manager::RaceInit() {
  countdown_period = 500;
  watch_acc = watch_period = 0;
  speed_adjust_period = 2000;
  race_time = 0;
  race_started = 0;
  const C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!circuit || !graph) return;
  BuildRacePath(*graph, *circuit);
  BuildEdgeLine(*graph, kEdgeLineAStartId, circuit->edge_line_a);
  BuildEdgeLine(*graph, kEdgeLineBStartId, circuit->edge_line_b);
  LinkCameraPoints(*graph, *circuit);
  const std::vector<S_vector> a = Positions(*graph, circuit->edge_line_a);
  const std::vector<S_vector> b = Positions(*graph, circuit->edge_line_b);
  g_hud.SetRacePath(a.data(), a.size());
  g_hud.SetRacePath2(b.data(), b.size());
  // The race cameras' stretches: each camera point covers its two segments.
  segments.clear();
  node_count = static_cast<int32_t>(circuit->race_path.size());
  for (const auto& p : circuit->camera_points) {
    if (!p->before || !p->after) continue;
    segments.push_back({graph->GetNodes()[p->node].Position(),
                        static_cast<int32_t>(p->before->index),
                        static_cast<int32_t>(p->after->index)});
  }
  dbgPrintf("RaceInit: \"%s\", %zu segment%s, edge lines %zu and %zu, %zu camera point%s",
            circuit->name.c_str(), circuit->race_path.size(),
            circuit->race_path.size() == 1 ? "" : "s", circuit->edge_line_a.size(),
            circuit->edge_line_b.size(), circuit->camera_points.size(),
            circuit->camera_points.size() == 1 ? "" : "s");
}

void C_race_manager::RaceDone() {
  segments.clear();
  node_count = 0;
  racers.clear();
  if (!circuit) return;
  FreeCameraPoints(*circuit);
  FreeRacePath(*circuit);
  ClearEdgeLines(*circuit);
}
