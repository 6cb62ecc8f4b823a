// The street grid the city benchmarks drive on: two-way streets every
// `block` metres over [-half, half], one driving lane each way, four road
// points between each pair of crossings.
#pragma once

#include <cstdint>

#include "game/navigation/road_graph.h"

// Lays the crossings first, then joins neighbours along x and z with chains of points, and last
// sorts the points and derives the links. Whatever the graph held is cleared. Indices are 16-bit
// and kRoadPointBit marks a point rather than a crossing, so both counts must leave that bit free.
inline void BuildBenchStreets(C_road_graph& g, float half, int blocks, float block) {
  g.Clear();
  auto node = [&](int i, int j) { return static_cast<uint16_t>(i * (blocks + 1) + j); };
  for (int i = 0; i <= blocks; ++i)
    for (int j = 0; j <= blocks; ++j) {
      S_road_node n;
      // With half 600, block 100 and 11 blocks, crossings run from -550 to 550.
      n.x = static_cast<float>(i) * block - half + block / 2;
      n.z = static_cast<float>(j) * block - half + block / 2;
      n.speed = 12.0f;
      g.nodes.push_back(n);
    }
  auto link = [&](uint16_t n, uint16_t first, uint16_t target) {
    S_road_node& nd = g.nodes[n];
    // Takes the first free slot; a crossing inside the grid fills all four.
    for (int k = 0; k < 4; ++k)
      if (nd.first_point[k] == kRoadNone) {
        nd.first_point[k] = first;
        nd.links[k].target = target;
        SetLane(nd.links[k], 0, kLaneDriving, 3.5f);
        return;
      }
  };
  auto chain = [&](uint16_t a, uint16_t b) {
    const S_road_node &na = g.nodes[a], &nb = g.nodes[b];
    const size_t first = g.points.size();
    const int count = 4;
    for (int p = 1; p <= count; ++p) {
      S_road_point pt;
      // Fifths of the street: 20, 40, 60 and 80 m along a 100 m block.
      const float t = static_cast<float>(p) / (count + 1);
      pt.x = na.x + (nb.x - na.x) * t;
      pt.z = na.z + (nb.z - na.z) * t;
      pt.speed = 12.0f;
      const size_t i = g.points.size();
      pt.neighbour_a = p == 1 ? a : static_cast<uint16_t>((i - 1) | kRoadPointBit);
      // Until the last point, i + 1 names the one the next pass appends.
      pt.neighbour_b = p == count ? b : static_cast<uint16_t>((i + 1) | kRoadPointBit);
      g.points.push_back(pt);
    }
    link(a, static_cast<uint16_t>(first | kRoadPointBit), b);
    link(b, static_cast<uint16_t>((g.points.size() - 1) | kRoadPointBit), a);
  };
  for (int i = 0; i <= blocks; ++i)
    for (int j = 0; j <= blocks; ++j) {
      // Forward neighbours only, so each street is laid once; chain links both ends.
      if (i < blocks) chain(node(i, j), node(i + 1, j));
      if (j < blocks) chain(node(i, j), node(i, j + 1));
    }
  // Chains number points by append position, so sorting waits for the last chain.
  g.SortPointsByX();
  g.DeriveLinks();
}
