// The nearest walk-graph node of a person and the AI clusters it stands in.
// The late update refreshes it; a fresh search waits until the person moved
// 2 m or 5 s of mission time passed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_human;

// Flags of the tracker.
enum : uint32_t {
  kTrackerValid = 0x1,
  kTrackerFound = 0x2,
  kTrackerOnLink = 0x10,
};

// A cluster part the person was seen in. The cluster is kept by its index
// (g_ai_clusters.GetCluster), so a cleared cluster list leaves nothing dangling.
struct S_tracker_entry {
  int32_t cluster = -1;
  uint32_t last_seen_ms = 0;
  int32_t count = 0;
  int32_t key = 0;  // index of the cluster's sub-object
};

struct S_waypoint_tracker {
  // Binds the tracker to the human and takes its position.
  void Bind(C_human* human);
  void Update();
  void FreeList() { entries.clear(); }

  S_vector pos{0.0f, 0.0f, 0.0f};
  int32_t node = -1;
  int32_t second_node = -1;
  int32_t link = -1;
  uint32_t flags = 0;
  uint32_t time_ms = 0;
  std::vector<S_tracker_entry> entries;
  C_human* owner = nullptr;
};
