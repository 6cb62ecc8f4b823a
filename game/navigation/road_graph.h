// The mission's road network (road.bin): nodes with up to four links and the
// points of the polylines between them.
//
// References between records are 16-bit: bit 15 set names a point (low 15
// bits), clear names a node, 0xffff names nothing. docs/road-graph-format.md
// gives the file layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_chunk_file;
struct S_driver_waypoint;

constexpr uint16_t kRoadNone = 0xffff;
constexpr uint16_t kRoadPointBit = 0x8000;

// One link of a node (52 bytes in road.bin). The words the graph does not use
// itself are kept so that a saved graph holds every byte that was read; the
// car driver reads them.
struct S_road_link {
  uint16_t target = kRoadNone;  // node at the end of the chain
  uint16_t extra_2 = 0;
  float length = 0.0f;       // metres along the chain
  float angular_gap = 0.0f;  // radians to the previous link around the node
  uint32_t extra_12 = 0;
  // Four 8-byte entries; byte 6 non-zero marks an entry as present.
  uint8_t entries[4][8] = {};
  uint32_t extra_48 = 0;

  // True when at least one entry is present.
  bool HasEntries() const;
};

// One node (236 bytes in road.bin).
struct S_road_node {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float extra_12 = 0.0f;
  float speed = 0.0f;  // m/s
  // The first point of each link's chain.
  uint16_t first_point[4] = {kRoadNone, kRoadNone, kRoadNone, kRoadNone};
  S_road_link links[4];
};

// One point of a chain (24 bytes in road.bin), position first.
struct S_road_point {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float speed = 0.0f;  // m/s
  uint16_t neighbour_a = kRoadNone;
  uint16_t neighbour_b = kRoadNone;
  // The nodes at both ends of the point's chain, derived on loading.
  uint16_t end_node_a = kRoadNone;
  uint16_t end_node_b = kRoadNone;
};

constexpr uint32_t kRoadGraphVersion = 2;
constexpr uint32_t kRoadNodeSize = 236;
constexpr uint32_t kRoadLinkSize = 52;
constexpr uint32_t kRoadPointSize = 24;

// Record codecs; a short reader leaves the reader failed.
S_road_node ReadRoadNode(ByteReader& in);
void WriteRoadNode(ByteWriter& out, const S_road_node& node);
S_road_point ReadRoadPoint(ByteReader& in);
void WriteRoadPoint(ByteWriter& out, const S_road_point& point);

class C_road_graph {
public:
  C_road_graph();
  virtual ~C_road_graph();

  // Sorts the points by x (nearest-point lookups rely on it), changing every
  // reference to a moved point.
  virtual void SortPointsByX();
  // Writes the graph as held (derived fields included) to a chunk file open
  // for writing; false when it is not or a write fails. An editing function:
  // the game never calls it.
  virtual bool Save(C_chunk_file* file) const;
  // Reads another graph behind the records held, moving its references and
  // link targets past them. False for another version or short data; the
  // graph is then as before.
  virtual bool Append(C_chunk_file* file);
  // Walks every link's chain: link targets, lengths, the points' end nodes,
  // the links' order around each node and their angular gaps.
  virtual void DeriveLinks();

  // Reads the graph from the open chunk file's position (road.bin layout).
  // Another version: false, the graph as before. Short or oversized data:
  // false with the graph empty.
  bool Load(C_chunk_file* file);
  // Empties the node and point arrays.
  void Clear();
  // The road.bin bytes of the graph as held (what Save writes).
  void Serialize(ByteWriter& out) const;

  // Index of the point nearest to the position; 0xffff when there is none.
  // The points must be sorted by x.
  uint16_t FindNearestPoint(float x, float y, float z) const;
  // The node reached along the chain through point r entered from the
  // reference from; a node r is returned as it is; 0xffff at an open end.
  uint16_t FollowChainToNode(uint16_t r, uint16_t from) const;
  // The link of node n whose target is the node target, -1 when none. Of
  // several, the shortest (the first of equals) when a point r is given, the
  // last when r is 0xffff.
  int32_t FindLinkTo(uint16_t n, uint16_t target, uint16_t r) const;
  // The node of point reference p's chain to go to (arriving false) or to
  // come from (arriving true), and the side (0: towards neighbour A, 1: B)
  // on which it lies; 0xffff when the chain reaches no usable node.
  uint16_t GetPointNode(uint16_t p, int32_t& side, bool arriving) const;
  // The cheapest node route from s to g by link lengths, [s, ..., g]; false
  // for s = g, an unknown node or no route.
  bool FindNodeRoute(uint16_t s, uint16_t g, std::vector<uint16_t>& out) const;
  // Every reference driven from one node or point to another, both included;
  // false when there is no way (out then holds no route).
  bool FindRoute(uint16_t from, uint16_t to, std::vector<uint16_t>& out) const;
  // Waypoints from point p to the end of its chain that the heading points
  // to, p first; false (nothing appended) when p's chain has no such end.
  bool AppendDriveWaypoints(uint16_t p, const S_vector& heading,
                            std::vector<S_driver_waypoint>& out) const;
  // Waypoints along link j of node n, its points and the node reached; the
  // last record held is given the link too. False (nothing changed) for an
  // empty vector, an unknown link or a chain that ends open.
  bool AppendLinkWaypoints(uint16_t n, int32_t j, std::vector<S_driver_waypoint>& out) const;

  // The position a node or point reference names; false for none.
  bool PositionOf(uint16_t ref, float& x, float& y, float& z) const;

  std::vector<S_road_node> nodes;
  std::vector<S_road_point> points;

private:
  // Reads N nodes and M points into the two arrays (appended behind what
  // they hold); false on short or oversized data, with the arrays unchanged.
  bool ReadRecords(C_chunk_file* file, std::vector<S_road_node>& out_nodes,
                   std::vector<S_road_point>& out_points) const;
  void DropEmptyLinks();
  // Index of the point a reference names, -1 for none, a node or a point
  // out of range.
  int32_t PointOf(uint16_t ref) const;
  // Index of the node a reference names, -1 for none, a point or a node out
  // of range.
  int32_t NodeOf(uint16_t ref) const;
  // The neighbour of a node's first point on the far side from the node,
  // 0xffff when that point lacks a neighbour.
  uint16_t FarNeighbour(uint16_t node, const S_road_point& first) const;
  void OrderLinks(size_t ni);
  // The node reached from point from by its neighbour next (0xffff at an
  // open end) and the sum of the squared segment lengths on the way.
  uint16_t ChainEnd(uint16_t from, uint16_t next, float& length_sq) const;
  // The neighbour of point p on a side (0: A, 1: B); 0xffff for none.
  uint16_t Neighbour(uint16_t p, int32_t side) const;
  // The reference after point p along its chain when previous was left:
  // neighbour A unless that is previous or none, else B; 0xffff at an end.
  uint16_t NextAlong(uint16_t p, uint16_t previous) const;
  // The references from point p on through next along the chain: p, the
  // points on the way and the node at the end, or up to stop. False at an
  // open end (out then holds what was met).
  bool CollectChain(uint16_t p, uint16_t next, uint16_t stop, std::vector<uint16_t>& out) const;
  // The reference naming node i; 0xffff for a node past what 15 bits name.
  static uint16_t NodeRef(size_t i);
};
