// The game's walk graph built by a test: nodes with ids and type flags, links
// both ways (or one blocked with flag bit 7), sorted by x as a loaded graph is.
#pragma once

#include <cstdint>
#include <vector>

#include "game/navigation/walk_graph.h"
#include "game/world/game.h"

namespace walk_fixture {

struct S_node {
  float x, y, z;
  uint16_t flags;
  uint16_t id;
};

inline C_walk_graph& Graph() { return *g_game->GetWalkGraph(); }

// Nodes in the order given, then links between the given positions in that
// order (a to b both ways; blocked_back marks b's way back with bit 7). The
// graph is sorted by x afterwards: look nodes up by id.
inline void Build(const std::vector<S_node>& nodes, const std::vector<std::pair<int, int>>& links,
                  bool blocked_back = false) {
  C_walk_graph& g = Graph();
  g.Clear();
  for (const S_node& n : nodes) {
    g.AddNode(n.x, n.y, n.z, n.flags);
    g.GetNodes()[g.GetNodeCount() - 1].id = n.id;
  }
  S_walk_node* all = g.GetNodes();
  for (const auto& [a, b] : links) {
    const float len = (all[b].Position() - all[a].Position()).Length();
    all[a].links.push_back({static_cast<uint16_t>(b), 1, len});
    all[b].links.push_back(
        {static_cast<uint16_t>(a), static_cast<uint16_t>(blocked_back ? 1 | kWalkLinkBlocked : 1),
         len});
  }
  g.SortByX();
}

// A closed loop through the points (type flags as given), ids from 1.
inline void Loop(const std::vector<S_vector>& points, uint16_t flags) {
  std::vector<S_node> nodes;
  std::vector<std::pair<int, int>> links;
  for (size_t i = 0; i < points.size(); ++i) {
    nodes.push_back({points[i].x, points[i].y, points[i].z, flags, static_cast<uint16_t>(i + 1)});
    links.emplace_back(static_cast<int>(i), static_cast<int>((i + 1) % points.size()));
  }
  Build(nodes, links);
}

inline int32_t ById(uint16_t id) { return Graph().GetNodeById(id); }

}  // namespace walk_fixture
