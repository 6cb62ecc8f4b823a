// Least form until the navigation subsystem is built: loading reads nothing;
// the nearest-point search scans the points it holds.
#include "game/navigation/road_graph.h"

#include <cstddef>

C_road_graph::C_road_graph() = default;
C_road_graph::~C_road_graph() = default;

bool C_road_graph::Load(C_chunk_file*) { return false; }

void C_road_graph::Clear() {
  nodes.clear();
  points.clear();
}

uint16_t C_road_graph::FindNearestPoint(float x, float y, float z) const {
  uint16_t best = 0xffff;
  float best_d = 0.0f;
  for (size_t i = 0; i < points.size() && i < 0xffff; ++i) {
    float dx = points[i].x - x, dy = points[i].y - y, dz = points[i].z - z;
    float d = dx * dx + dy * dy + dz * dz;
    if (best == 0xffff || d < best_d) {
      best = static_cast<uint16_t>(i);
      best_d = d;
    }
  }
  return best;
}
