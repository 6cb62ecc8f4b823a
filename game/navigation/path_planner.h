// C_path_planner: turns a character's request (go to a point, flee, approach
// a person, find a good spot nearby) into a route over the walk graph, with
// the exact start and end positions and the flags that say whether they still
// need joining to the first and last node.
//
// A request is synchronous and must not nest: the caller sets `blocked`, calls
// one Find* operation and reads `route` (or hands the planner to BuildPath).
// Temporary exclusion bits (0x4000) set on the graph are cleared before the
// request returns. A node's width is the radius of its disc (cm).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_ai_path;
class C_human;
class C_walk_graph;
struct S_ai_sub_object;
struct S_walk_link;
struct S_walk_node;

// Link index of a blocked entry that stands for node B as a whole.
constexpr uint32_t kBlockedWholeNode = 666;

// A link or node a character found blocked; dropped once the mission time
// passes its expiry.
struct S_blocked_link {
  uint32_t node_a = 0;
  uint32_t node_b = 0;
  uint32_t link = 0;  // index in node A's links, or kBlockedWholeNode
  uint32_t expiry = 0;
};

// A passage of an AI cluster and the point before it to walk to.
struct S_passage_choice {
  S_vector point{0.0f, 0.0f, 0.0f};
  S_vector direction{0.0f, 0.0f, 0.0f};
  S_ai_sub_object* passage = nullptr;
  int32_t side = 0;
  float distance = 0.0f;  // FindNearestPassage only
};

// The spot search of FindSpotPath; the caller starts best_score low and
// best_node at -1.
struct S_spot_query {
  S_vector origin{0.0f, 0.0f, 0.0f};
  S_vector second_point{0.0f, 0.0f, 0.0f};
  S_vector direction{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;         // a factor on entry, the squared search radius after
  float second_radius = 0.0f;  // squared
  float best_score = 0.0f;
  int32_t best_node = -1;
};

// Options of FindSpotPath.
enum : uint32_t {
  kSpotWithinRadius = 1,
  kSpotNearSecondPoint = 2,
  kSpotAhead = 4,
};

// End flags.
enum : uint32_t {
  kPathJoinStart = 1,
  kPathJoinEnd = 2,
};

// The three length fields of a node, in metres.
struct S_node_extents {
  float radius = 0.0f;
  float inner = 0.0f;
  float outer = 0.0f;
};
S_node_extents UnpackNodeExtents(const S_walk_node& node);
// Fields of a node's attribute word: class bits 24-31, kind 20-23, then
// bits 16-19, 8-15 and 0-7.
struct S_node_attributes {
  uint32_t node_class = 0, kind = 0, a = 0, b = 0, c = 0;
};
S_node_attributes UnpackNodeAttributes(uint32_t word);

class C_path_planner {
public:
  // ---- node choice ----
  // Start position, start node (-1: none) and possibly kPathJoinStart.
  void FindStartNode(const S_vector& p, uint16_t mask, bool honour_blocked);
  // End position, end node and possibly kPathJoinEnd.
  void FindEndNode(const S_vector& p, uint16_t mask);
  // The start node of a position (without the blocked list) and its flags;
  // the route stays as it is.
  void LocateNode(const S_vector& p, int32_t& node, uint32_t& flags, uint16_t mask);

  // ---- requests: false with an empty route when there is no way ----
  bool FindPath(const S_vector& from, const S_vector& to, uint16_t mask, bool honour_blocked);
  // To the near side of a cluster passage that leads toward the target.
  bool FindPathByClusters(const S_vector& from, const S_vector& target, uint16_t mask,
                          S_passage_choice* out, bool honour_blocked);
  // The nearest usable passage within 10 m of p that serves target.
  bool FindNearestPassage(const S_vector& p, const S_vector& target, S_passage_choice& out);
  bool TestPassage(const S_ai_sub_object& passage, const S_vector& p, S_vector& point,
                   S_vector& direction, int32_t& side, bool narrow, float max_distance) const;
  // Away from a threat, at most 20 m.
  bool FindFleePath(const S_vector& threat, const S_vector& own, float distance, uint16_t mask,
                    bool honour_blocked);
  // Where to stand at a corner (an AI cluster object of kind 2) for cover
  // against a target: the point a little way out along the side turned
  // away from the target, facing toward the target, and the side's code
  // (0 or 1). False when both sides face the target or the corner lies
  // farther than max_distance from it. Least form until the corner search
  // is built: the crouched flag is not read.
  bool FindCornerCover(const S_ai_sub_object* corner, const S_vector& target, S_vector* point,
                       S_vector* direction, int32_t* side, bool crouched,
                       float max_distance) const;
  // Toward a target until within the radius limit (m²).
  bool FindApproachPath(const S_vector& own, const S_vector& target, float radius_limit,
                        uint16_t mask, bool honour_blocked);
  // Toward a person, ending at the node (or link) their tracker holds.
  bool FindPathToHuman(const S_vector& own, const S_vector& target, const C_human* unused,
                       const C_human* target_human, float min_radius_limit, uint16_t mask,
                       bool honour_blocked);
  // To the best-scored node around q.origin.
  bool FindSpotPath(S_spot_query& q, uint16_t mask, uint32_t options, bool honour_blocked);
  // The spot search from node n (parent p), depth first; visited has one
  // byte a node.
  void ScoreSpots(S_spot_query& q, std::vector<uint8_t>& visited, uint32_t n, uint32_t p,
                  uint16_t mask, uint32_t options);

  // ---- search callbacks (state in the fields below) ----
  float ClusterPathCost(uint32_t from, uint32_t to, uint32_t link);
  float FleeCost(uint32_t from, uint32_t to, uint32_t link) const;
  int32_t FleeGoal(uint32_t node);
  float ApproachCost(uint32_t from, uint32_t to, uint32_t link);
  int32_t ApproachGoal(uint32_t node) const;

  // The planner's last route as a path to follow; null when the route is
  // empty. The caller owns it.
  C_ai_path* BuildPath() const;

  // The graph searched; null: the game's.
  C_walk_graph* graph = nullptr;

  S_vector point_a{0.0f, 0.0f, 0.0f};
  S_vector point_b{0.0f, 0.0f, 0.0f};
  S_vector direction{0.0f, 0.0f, 0.0f};
  S_vector goal_position{0.0f, 0.0f, 0.0f};
  float radius_limit = 0.0f;   // m²
  float distance_mark = 0.0f;  // m²
  int32_t goal_status = 0;
  int32_t target_node1 = -1;
  int32_t target_node2 = -1;
  uint8_t approach_flag = 0;  // not read
  std::vector<uint32_t> route;
  std::vector<S_blocked_link>* blocked = nullptr;
  S_vector start_position{0.0f, 0.0f, 0.0f};
  S_vector end_position{0.0f, 0.0f, 0.0f};
  uint32_t end_flags = 0;
  int32_t start_node = -1;
  int32_t end_node = -1;

private:
  C_walk_graph* Graph() const;
  // Drops expired and stale entries, then marks the links of the rest.
  void ApplyBlocked();
  // Clears the link marks ApplyBlocked set.
  void ClearBlocked();
  // The start and end node searches; join_flag is set when p lies outside
  // the chosen node's disc and those of its neighbours.
  int32_t NearestVisibleNode(const S_vector& p, uint16_t mask, float node_raise,
                             bool mark_blocked_nodes, uint32_t join_flag);
  // Empties the route and clears the flags.
  void Reset();

  std::vector<S_walk_link*> marked_links_;
};

// The AI's one planner.
extern C_path_planner g_path_planner;
