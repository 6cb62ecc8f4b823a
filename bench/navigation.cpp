// The navigation graphs' lookups on graphs of a city's size: a walk graph of
// 10 000 nodes on a 1 km square (a 100 x 100 grid, 4 m jitter, each node
// linked to its right and lower neighbours), and a road graph of a 10 x 10
// grid of junctions 100 m apart with a point every 10 m. Every human looks up
// its nearest walk node each frame; planned walks and traffic routes come
// less often.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/ai/car_driver.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"

namespace {

constexpr int kGrid = 100;
constexpr float kStep = 10.0f;

// A small deterministic generator, so every run asks the same things.
struct Rng {
  uint32_t s = 12345;
  float Next(float lo, float hi) {
    s = s * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(s >> 8) / 16777216.0f;
  }
};

struct Fixture {
  C_walk_graph walk;
  C_road_graph road;
  std::vector<S_vector> probes;

  Fixture() {
    Rng rng;
    std::vector<uint32_t> at(kGrid * kGrid);
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        at[i * kGrid + j] = walk.GetNodeCount();
        walk.AddNode(i * kStep + rng.Next(-2, 2), 0, j * kStep + rng.Next(-2, 2),
                     static_cast<uint16_t>(1 << (i * j % 2)));
      }
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        if (i + 1 < kGrid) walk.ToggleLink(at[i * kGrid + j], at[(i + 1) * kGrid + j]);
        if (j + 1 < kGrid) walk.ToggleLink(at[i * kGrid + j], at[i * kGrid + j + 1]);
      }
    walk.SortByX();
    walk.road_graph = &road;

    // Junctions 100 m apart, chains of nine points between neighbours.
    constexpr int kJunctions = 10;
    road.nodes.resize(kJunctions * kJunctions);
    for (int i = 0; i < kJunctions; ++i)
      for (int j = 0; j < kJunctions; ++j) {
        road.nodes[i * kJunctions + j].x = i * 100.0f;
        road.nodes[i * kJunctions + j].z = j * 100.0f;
      }
    auto chain = [&](uint16_t a, uint16_t b) {
      const S_road_node &na = road.nodes[a], &nb = road.nodes[b];
      const size_t first = road.points.size();
      for (int k = 1; k <= 9; ++k) {
        S_road_point p;
        p.x = na.x + (nb.x - na.x) * k / 10;
        p.z = na.z + (nb.z - na.z) * k / 10;
        p.neighbour_a =
            k == 1 ? a : static_cast<uint16_t>((road.points.size() - 1) | kRoadPointBit);
        p.neighbour_b =
            k == 9 ? b : static_cast<uint16_t>((road.points.size() + 1) | kRoadPointBit);
        road.points.push_back(p);
      }
      auto link = [&](uint16_t n, uint16_t point, uint16_t target) {
        for (int j = 0; j < 4; ++j)
          if (road.nodes[n].first_point[j] == kRoadNone) {
            road.nodes[n].first_point[j] = point;
            road.nodes[n].links[j].target = target;
            return;
          }
      };
      link(a, static_cast<uint16_t>(first | kRoadPointBit), b);
      link(b, static_cast<uint16_t>((road.points.size() - 1) | kRoadPointBit), a);
    };
    for (int i = 0; i < kJunctions; ++i)
      for (int j = 0; j < kJunctions; ++j) {
        const uint16_t n = static_cast<uint16_t>(i * kJunctions + j);
        if (i + 1 < kJunctions) chain(n, static_cast<uint16_t>(n + kJunctions));
        if (j + 1 < kJunctions) chain(n, static_cast<uint16_t>(n + 1));
      }
    road.SortPointsByX();
    road.DeriveLinks();

    for (int i = 0; i < 1024; ++i) probes.push_back({rng.Next(-50, 1050), 0, rng.Next(-50, 1050)});
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

// What every human asks each frame.
void BM_FindNearestWalkNode(benchmark::State& state) {
  Fixture& f = Data();
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(f.walk.FindNearestNode(f.probes[i++ & 1023], -1.0f, 0x03));
}
BENCHMARK(BM_FindNearestWalkNode);

// A walk of up to 140 m over the plain sweeps.
void BM_FindWalkPath(benchmark::State& state) {
  Fixture& f = Data();
  std::vector<uint32_t> route;
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const S_vector& p = f.probes[i++ & 1023];
    const int32_t a = f.walk.FindNearestNode(p, -1.0f, 0xffff);
    const int32_t b = f.walk.FindNearestNode({p.x + 100, 0, p.z + 100}, -1.0f, 0xffff);
    found += f.walk.FindPath(a, b, route, 0xffff);
  }
  // The share of searches that found a route: a benchmark of failures says little.
  state.counters["found"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindWalkPath);

// A character's walk as the AI asks for it: start and end nodes, the route
// with its blocked list, the path built from it, and the path stepped
// through to its end (no mission: every line of sight is free).
void BM_PlanAndBuildPath(benchmark::State& state) {
  Fixture& f = Data();
  C_path_planner planner;
  planner.graph = &f.walk;
  std::vector<S_blocked_link> blocked;
  planner.blocked = &blocked;
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const S_vector& p = f.probes[i++ & 1023];
    if (!planner.FindPath(p, {p.x + 60, 0, p.z + 60}, 0xffff, true)) continue;
    C_ai_path* path = planner.BuildPath();
    if (!path) continue;
    ++found;
    for (size_t k = 0, n = path->points.size() + 1; k < n && !path->points.empty(); ++k)
      path->NextPoint(path->target, false);
    delete path;
  }
  state.counters["found"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlanAndBuildPath);

// A traffic route between two road points and the waypoints of a car.
void BM_FindRoadRoute(benchmark::State& state) {
  Fixture& f = Data();
  std::vector<uint16_t> route;
  std::vector<S_driver_waypoint> waypoints;
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const S_vector& a = f.probes[i++ & 1023];
    const S_vector& b = f.probes[(i * 7) & 1023];
    const uint16_t from = f.road.FindNearestPoint(a.x, a.y, a.z);
    const uint16_t to = f.road.FindNearestPoint(b.x, b.y, b.z);
    found += f.road.FindRoute(static_cast<uint16_t>(from | kRoadPointBit),
                              static_cast<uint16_t>(to | kRoadPointBit), route);
    waypoints.clear();
    found += f.road.AppendDriveWaypoints(from, {1, 0, 0}, waypoints);
  }
  // Two answers an iteration, both found on a connected grid.
  state.counters["found"] =
      benchmark::Counter(static_cast<double>(found) / 2, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindRoadRoute);

}  // namespace
