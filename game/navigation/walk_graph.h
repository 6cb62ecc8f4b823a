// The mission's graph of walking and rail waypoints (check.bin): nodes sorted
// by x with their links, the routes characters and trains search over it, and
// the edits turnouts make at run time.
//
// Node and link indices are u32 here and u16 in the file (0xffff: none), so a
// graph holds at most 65,535 nodes and a node at most 255 links; edits beyond
// either are refused. docs/walk-graph-format.md gives the file layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/math3d.h"

class ByteWriter;
class C_chunk_file;
class C_road_graph;

constexpr uint32_t kWalkGraphMagic = 0x01ABCEDF;
constexpr uint32_t kWalkNodeSize = 30;
constexpr uint32_t kWalkLinkSize = 8;
constexpr uint32_t kWalkMaxNodes = 0xffff;
constexpr uint32_t kWalkMaxLinks = 0xff;
constexpr uint32_t kWalkGrowthStep = 50;
// A plain or costed search gives up after this many sweeps that relax a link.
constexpr uint32_t kWalkMaxSweeps = 100;
// Searches farther than 500 m (squared) go along the road graph.
constexpr float kWalkRoadSearchDistanceSq = 250000.0f;

// Node flag word: type bits of the walking family and of the rail family
// (trains search with 0x0c), and run-time exclusions that GameInit clears.
constexpr uint16_t kWalkWalkingBits = 0x13;
constexpr uint16_t kWalkRailBits = 0x0c;
constexpr uint16_t kWalkExcludedA = 0x1000;
constexpr uint16_t kWalkExcluded = 0x4000;  // nearest-node and depth-first searches skip it
// Link flag word: the low byte the link type (1, 2, 4 or 16) with these bits.
constexpr uint16_t kWalkLinkMark = 0x40;
constexpr uint16_t kWalkLinkBlocked = 0x80;  // this direction is not walked
constexpr uint16_t kWalkLinkSkip = kWalkExcluded | kWalkLinkBlocked;

// One link of a node (8 bytes in check.bin).
struct S_walk_link {
  uint16_t target = 0;  // node index
  uint16_t flags = 0;
  float length = 0.0f;  // straight distance between the two nodes, metres
};

// One node (30 bytes in check.bin).
struct S_walk_node {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  uint16_t flags = 0;
  uint16_t id = 0;           // scripts and objects name nodes by it
  uint16_t width_cm = 50;    // radius of the node's disc, centimetres
  uint8_t inner_extent = 0;  // quarter metres
  uint8_t outer_extent = 0;  // quarter metres
  uint32_t attributes = 0;   // class bits 24..31, kind bits 20..23
  // Bytes 24..28 of the file record (a pointer and a capacity where the
  // file was made), written back as read.
  uint32_t file_link_word = 0;
  uint8_t file_link_capacity = 0;
  std::vector<S_walk_link> links;  // at most kWalkMaxLinks

  uint32_t LinkCount() const { return static_cast<uint32_t>(links.size()); }
  S_vector Position() const { return S_vector(x, y, z); }
};

// Per-node scratch of the searches.
struct S_walk_search_entry {
  uint16_t previous = 0xffff;
  float cost = 1e10f;
};

// Cost of walking link `link` of node `from` to node `to`.
using WalkCostFn = std::function<float(uint32_t from, uint32_t to, uint32_t link)>;
// 0 not a goal, 1 a goal, 2 a goal left out of the route, 3 not expanded.
using WalkGoalFn = std::function<int32_t(uint32_t node)>;

class C_walk_graph {
public:
  // Empty: no node storage, growth step 50 nodes.
  C_walk_graph();
  virtual ~C_walk_graph();
  C_walk_graph(const C_walk_graph&) = delete;
  C_walk_graph& operator=(const C_walk_graph&) = delete;

  // ---- edits (editors and turnouts) ----
  // Appends a node without links; the new node count (unchanged when the
  // graph is full).
  virtual uint32_t AddNode(float x, float y, float z, uint16_t flags);
  // Removes node k, moving the last node into its place; the new count.
  virtual uint32_t RemoveNode(uint32_t k);
  // Puts a node in the middle of the link between a and b.
  virtual void SplitLink(uint32_t a, uint32_t b);
  // Removes the links between a and b, or adds them when there are none.
  virtual void ToggleLink(uint32_t a, uint32_t b);
  // Gives k's links the types of their ends; removes those no type allows.
  virtual void RefreshLinks(uint32_t k);
  // Clears the mark of every link; the node count.
  virtual uint32_t ClearLinkMarks();
  // The first marked link (node, target); both -1 when there is none.
  virtual void FindMarkedLink(int32_t& node, int32_t& target) const;
  // Restores the order by x, renumbering every link.
  virtual void SortByX();
  // Reads another graph behind the nodes held. False for another magic or
  // damaged data, the graph then as before.
  virtual bool Append(C_chunk_file* file);
  // Sets the lengths of k's links and of their reverse links.
  virtual void UpdateLinkLengths(uint32_t k);
  // Opens both directions between a and b, or turns the one-way direction.
  virtual void SetLinkDirection(uint32_t a, uint32_t b, bool two_way);

  // ---- the file ----
  // Discards the graph, then reads one from the open chunk file's position
  // (check.bin layout). False, with the graph empty, for another magic or
  // damaged data (counts beyond the data, a link to no node).
  bool Load(C_chunk_file* file);
  // The check.bin bytes of the graph.
  void Serialize(ByteWriter& out) const;
  // Node count 0, node storage freed, road-search guard cleared.
  void Clear();
  // Clears the run-time exclusions of every node and link (mission start).
  void ResetExclusions();

  // ---- queries ----
  uint32_t GetNodeCount() const { return node_count_; }
  // Links of all nodes (each direction counts).
  uint32_t GetLinkCount() const;
  S_walk_node* GetNodes() { return nodes_.data(); }
  const S_walk_node* GetNodes() const { return nodes_.data(); }
  // Index of the first node with the id, -1 when none.
  int32_t GetNodeById(uint16_t id) const;
  // The nearest node that the mask admits and that is not excluded, farther
  // than min_distance when that is positive; -1 when none.
  int32_t FindNearestNode(const S_vector& p, float min_distance, uint16_t mask) const;
  // Whether a and b may be linked, and the link type.
  bool LinkType(uint32_t a, uint32_t b, uint16_t& type) const;

  // ---- routes (out: node indices from start on) ----
  // By link lengths over links the mask admits; far routes go along roads.
  bool FindPath(uint32_t start, uint32_t goal, std::vector<uint32_t>& out, uint16_t mask);
  bool FindPathWithCost(uint32_t start, uint32_t goal, std::vector<uint32_t>& out,
                        const WalkCostFn& cost, uint16_t mask);
  // To the cheapest node the goal callback accepts.
  bool FindPathToGoal(uint32_t start, const WalkGoalFn& goal, std::vector<uint32_t>& out,
                      const WalkCostFn& cost, uint16_t mask);
  // Depth first over simple paths, to the cheapest goal below 666666;
  // appends the route to out.
  bool SearchGoalDepthFirst(uint32_t start, const WalkGoalFn& goal, std::vector<uint32_t>& out,
                            const WalkCostFn& cost);
  // Walks to the road nearest to start, along the road route, and from the
  // road nearest to goal.
  bool FindPathAlongRoads(uint32_t start, uint32_t goal, std::vector<uint32_t>& out, uint16_t mask);

  // The road graph long searches use; null: the game's.
  const C_road_graph* road_graph = nullptr;

private:
  // Grows the node storage in growth steps to hold n nodes.
  void ReserveNodes(uint32_t n);
  // Reads n nodes with their links behind the nodes held; targets get
  // first_target added. False (nothing changed) for damaged data.
  bool ReadNodes(C_chunk_file* file, uint32_t n, uint32_t first_target);
  // Index of a's link to b, -1 when none.
  int32_t LinkIndex(uint32_t a, uint32_t b) const;
  // Removes link i of node n, moving the last link into its place.
  void RemoveLinkAt(uint32_t n, uint32_t i);
  float Distance(uint32_t a, uint32_t b) const;
  bool Admits(const S_walk_link& l, uint16_t mask) const {
    return (l.flags & mask) != 0 && (l.flags & kWalkLinkSkip) == 0;
  }
  void ResetScratch();
  // What a sweep does with a link's target once the link lowered its cost.
  enum class E_sweep_visit { kQueue, kSkip, kQueueAndLeaveNode };
  // Breadth sweeps from start, one after another until nothing is lowered: a
  // link counts when it brings its target's cost below both best and what the
  // target had. False past kWalkMaxSweeps.
  template <class CostFn, class VisitFn>
  bool SweepFrom(uint32_t start, uint16_t mask, const float& best, const CostFn& cost,
                 const VisitFn& visit);
  // The plain and costed sweeps; goal is always set.
  bool Sweep(uint32_t start, uint32_t goal, std::vector<uint32_t>& out, const WalkCostFn* cost,
             uint16_t mask);
  // The chain of predecessors from start to end; false when broken.
  bool Route(uint32_t start, uint32_t end, std::vector<uint32_t>& out) const;
  struct S_depth_search;
  bool SearchGoalStep(S_depth_search& s, uint32_t a, float cost, uint32_t depth,
                      std::vector<uint32_t>& route);
  const C_road_graph* RoadGraph() const;

  std::vector<S_walk_node> nodes_;  // size = capacity; slots past the count keep their contents
  uint32_t node_count_ = 0;
  uint32_t growth_step_ = kWalkGrowthStep;
  std::vector<S_walk_search_entry> scratch_;  // made again when the node count changes
  std::vector<uint8_t> queued_;               // on the next frontier
  uint8_t road_guard_ = 0;                    // set while FindPathAlongRoads runs
};
