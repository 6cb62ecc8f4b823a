// The race cameras registered with the game camera and their segment ranges.
#include <algorithm>
#include <cstddef>
#include <string>

#include "game/presentation/game_camera.h"
#include "game/racing/race_camera.h"
#include "game/navigation/walk_graph.h"
#include "game/racing/race_manager.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

// Holds the race cameras as plain pointers, each at most once and none freed here, and gives those
// with a frame a range of circuit segments. AssignRaceCameras works on the records added so far,
// so it has to run after them and once the circuit and walk graph are there. UpdateRace later asks
// the same records which of them covers the followed car's segment.
void C_game_camera::AddRaceCamera(S_race_camera_record* record) {
  if (!record || std::find(race.cameras.begin(), race.cameras.end(), record) != race.cameras.end())
    return;
  race.cameras.push_back(record);
}

void C_game_camera::RemoveRaceCamera(S_race_camera_record* record) {
  // UpdateRace would otherwise go on using a record that has left the list; on null it starts
  // again from the front one.
  if (race.current == record) race.current = nullptr;
  std::erase(race.cameras, record);
}

void C_game_camera::AssignRaceCameras() {
  const C_race_manager* manager = g_game ? g_game->race_manager.get() : nullptr;
  const S_circuit* circuit = manager ? manager->circuit : nullptr;
  const C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!circuit || !graph || circuit->race_path.empty()) return;
  const S_race_segment* last = circuit->race_path.back().get();
  std::string told;
  for (S_race_camera_record* record : race.cameras) {
    if (!record->frame) continue;
    const S_vector at = record->frame->GetWorldPos();
    // The nearest camera point that lies between two segments; the first
    // of equal ones.
    const S_camera_point* nearest = nullptr;
    float best = 0.0f;
    for (const auto& point : circuit->camera_points) {
      // The node test keeps the index below inside the graph. A record for which no point passes
      // keeps the range it had.
      if (!point->before || !point->after || point->node >= graph->GetNodeCount()) continue;
      const float d = (graph->GetNodes()[point->node].Position() - at).LengthSquared();
      if (!nearest || d < best) {
        best = d;
        nearest = point.get();
      }
    }
    if (!nearest) continue;
    // Ranges are open at the start, as the trace prints them: segments 7 and 9 give (7, 9]. With
    // segment 0 before the point and the last one after it, the range becomes (-1, 0], which holds
    // segment 0 alone.
    if (nearest->before->index != 0) {
      record->first_segment = static_cast<int32_t>(nearest->before->index);
      record->last_segment = static_cast<int32_t>(nearest->after->index);
    } else if (nearest->after == last) {
      record->first_segment = -1;
      record->last_segment = 0;
    } else {
      record->first_segment = 0;
      record->last_segment = static_cast<int32_t>(nearest->after->index);
    }
    told += (told.empty() ? " (" : ", (") + std::to_string(record->first_segment) + ", " +
            std::to_string(record->last_segment) + "]";
  }
  dbgPrintf("C_game_camera::AssignRaceCameras: %zu race camera%s%s", race.cameras.size(),
            race.cameras.size() == 1 ? "" : "s", told.c_str());
}
