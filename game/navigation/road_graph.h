// The mission's road network (road.bin): nodes with up to four links and the
// points of the polylines between them.
#pragma once

#include <cstdint>
#include <vector>

class C_chunk_file;

struct S_road_link {
  uint16_t target = 0xffff;
  float length = 0.0f;
  float angular_gap = 0.0f;
};

struct S_road_node {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float speed = 0.0f;
  uint16_t first_point[4] = {0xffff, 0xffff, 0xffff, 0xffff};
  S_road_link links[4];
};

// One point of a chain (24 bytes in road.bin), position first.
struct S_road_point {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float speed = 0.0f;
  uint16_t neighbour_a = 0xffff;
  uint16_t neighbour_b = 0xffff;
  uint16_t end_node_a = 0xffff;
  uint16_t end_node_b = 0xffff;
};

class C_road_graph {
public:
  C_road_graph();
  virtual ~C_road_graph();

  // Reads the graph from the open chunk file's position (road.bin layout).
  bool Load(C_chunk_file* file);
  // Empties the node and point arrays.
  void Clear();
  // Index of the point nearest to the position; 0xffff when there is none.
  uint16_t FindNearestPoint(float x, float y, float z) const;

  std::vector<S_road_node> nodes;
  std::vector<S_road_point> points;
};
