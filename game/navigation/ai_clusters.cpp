// Least form until the navigation subsystem is built: no cluster is loaded.
#include "game/navigation/ai_clusters.h"

C_ai_clusters g_ai_clusters;

C_ai_clusters::C_ai_clusters() = default;
C_ai_clusters::~C_ai_clusters() { Clear(); }

bool C_ai_clusters::Load() {
  Clear();
  return false;
}

void C_ai_clusters::Clear() { page_count = 0; }
