// Least form until the navigation subsystem is built: the graph stays empty.
#include "game/navigation/walk_graph.h"

C_walk_graph::C_walk_graph() = default;

C_walk_graph::~C_walk_graph() { Clear(); }

bool C_walk_graph::Load(C_chunk_file*) {
  Clear();
  return false;
}

void C_walk_graph::Clear() {
  if (nodes) {
    for (uint32_t i = 0; i < node_count; ++i) delete[] nodes[i].links;
    delete[] nodes;
  }
  nodes = nullptr;
  capacity = 0;
  node_count = 0;
  flag = 0;
}

void C_walk_graph::ResetDynamicFlags() {
  for (uint32_t i = 0; i < node_count; ++i) {
    nodes[i].flags &= static_cast<uint16_t>(~0x50u);
    for (uint32_t j = 0; j < nodes[i].link_count; ++j)
      nodes[i].links[j].flags &= static_cast<uint16_t>(~0x50u);
  }
}
