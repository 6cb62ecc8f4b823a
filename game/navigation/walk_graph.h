// The mission's graph of walking and rail waypoints (check.bin).
#pragma once

#include <cstdint>

class C_chunk_file;

// One node, as stored in check.bin (30 bytes there).
struct S_walk_node {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  uint16_t flags = 0;
  uint16_t id = 0;
  uint16_t width_cm = 50;
  uint8_t inner_extent = 0;
  uint8_t outer_extent = 0;
  uint32_t attributes = 0;
  struct S_walk_link* links = nullptr;
  uint8_t link_capacity = 0;
  uint8_t link_count = 0;
};

struct S_walk_link {
  uint16_t target = 0;
  uint16_t flags = 0;
  float length = 0.0f;
};

class C_walk_graph {
public:
  // Empty: no node storage, growth step 50 nodes.
  C_walk_graph();
  virtual ~C_walk_graph();
  C_walk_graph(const C_walk_graph&) = delete;
  C_walk_graph& operator=(const C_walk_graph&) = delete;

  // Reads the graph from the open chunk file's position (check.bin layout);
  // discards the nodes it holds first.
  bool Load(C_chunk_file* file);
  // Node count 0, node storage freed, flag byte cleared.
  void Clear();
  // Clears the run-time block bits 0x50 of every node and link.
  void ResetDynamicFlags();

  uint32_t GetNodeCount() const { return node_count; }
  S_walk_node* GetNodes() const { return nodes; }

  S_walk_node* nodes = nullptr;
  uint32_t capacity = 0;
  uint32_t node_count = 0;
  uint32_t growth_step = 50;
  uint8_t flag = 0;
};
