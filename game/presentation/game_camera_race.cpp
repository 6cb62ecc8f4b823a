// The race cameras registered with the game camera and their segment ranges.
#include <algorithm>
#include <cstddef>

#include "game/presentation/game_camera.h"
#include "game/racing/race_camera.h"
#include "game/racing/race_manager.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"

void C_game_camera::AddRaceCamera(S_race_camera_record* record) {
  if (!record || std::find(race.cameras.begin(), race.cameras.end(), record) != race.cameras.end())
    return;
  race.cameras.push_back(record);
}

void C_game_camera::RemoveRaceCamera(S_race_camera_record* record) {
  if (race.current == record) race.current = nullptr;
  std::erase(race.cameras, record);
}

void C_game_camera::AssignRaceCameraSegments() {
  const C_race_manager* manager = g_game ? g_game->race_manager.get() : nullptr;
  if (!manager || manager->segments.empty()) return;
  for (S_race_camera_record* record : race.cameras) {
    if (!record->frame) continue;
    const S_vector at = record->frame->GetWorldPos();
    // The nearest reference point; the first of equal ones.
    const S_race_camera_stretch* nearest = &manager->segments[0];
    float best = (nearest->ref_point - at).LengthSquared();
    for (size_t i = 1; i < manager->segments.size(); ++i) {
      const float d = (manager->segments[i].ref_point - at).LengthSquared();
      if (d < best) {
        best = d;
        nearest = &manager->segments[i];
      }
    }
    // The stretch across the start line covers the segments -1 < s <= 0.
    if (nearest->start_node == 0 && nearest->end_node == manager->node_count - 1) {
      record->first_segment = -1;
      record->last_segment = 0;
    } else {
      record->first_segment = nearest->start_node;
      record->last_segment = nearest->end_node;
    }
  }
}
