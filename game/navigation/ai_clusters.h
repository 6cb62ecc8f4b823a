// The AI clusters of a mission (clusters.seg): groups of walk-graph nodes
// with their placed objects.
#pragma once

#include <cstdint>

class C_ai_clusters {
public:
  C_ai_clusters();
  ~C_ai_clusters();
  C_ai_clusters(const C_ai_clusters&) = delete;
  C_ai_clusters& operator=(const C_ai_clusters&) = delete;

  // Frees the previous clusters and reads the current mission's file; false
  // when its header does not match (nothing loaded).
  bool Load();
  // Frees every cluster and its lists.
  void Clear();

  uint32_t page_count = 0;
};

extern C_ai_clusters g_ai_clusters;
