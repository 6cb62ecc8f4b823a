// The road graph (road.bin) read through the chunk reader, then walked as the
// traffic walks it, saved and read back.
#include "game/navigation/road_graph.h"
#include "fuzz/support/fuzz_support.h"
#include "game/ai/car_driver.h"
#include "game/framework/chunk_file.h"
#include "platform/bytes.h"

// Only input that opens and loads as a graph gets past the early returns; the queries then run on
// that one graph before it is enlarged and serialized.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("missions\\m\\road.bin", data, size);
  C_chunk_file f;
  if (!f.Open("missions\\m\\road.bin")) return 0;
  C_road_graph graph;
  bool loaded = graph.Load(&f);
  // Closed before the result is tested, so both outcomes release the file and f can be opened
  // again below.
  f.Close();
  if (!loaded) return 0;
  graph.FindNearestPoint(0, 0, 0);
  const size_t nodes = graph.nodes.size();
  for (size_t i = 0; i < graph.points.size() && i < 256; ++i) {
    // The bit marks the index as a point; references without it name nodes.
    const uint16_t r = static_cast<uint16_t>(i | kRoadPointBit);
    const S_road_point& p = graph.points[i];
    graph.FindNearestPoint(p.x, p.y, p.z);
    graph.FollowChainToNode(r, p.neighbour_a);
    graph.FollowChainToNode(r, p.neighbour_b);
  }
  for (size_t n = 0; n < nodes && n < 256; ++n)
    for (const S_road_link& l : graph.nodes[n].links)
      graph.FindLinkTo(static_cast<uint16_t>(n), l.target, graph.nodes[n].first_point[0]);
  // Routes and waypoints as traffic, police and walkers ask for them.
  std::vector<uint16_t> route;
  // Starts with one default element and is never cleared here, so both loops below append to the
  // same growing list.
  std::vector<S_driver_waypoint> waypoints(1);
  for (size_t i = 0; i < graph.points.size() && i < 32; ++i) {
    const uint16_t r = static_cast<uint16_t>(i | kRoadPointBit);
    int32_t side = 0;
    graph.GetPointNode(r, side, (i & 1) != 0);
    graph.FindRoute(r, static_cast<uint16_t>((graph.points.size() - 1 - i) | kRoadPointBit), route);
    // The modulus is nodes + 1, which avoids dividing by zero in a graph without nodes and also
    // yields one index past the end: with 3 nodes, i = 3 asks for node 3.
    graph.FindRoute(r, static_cast<uint16_t>(i % (nodes + 1)), route);
    graph.AppendDriveWaypoints(static_cast<uint16_t>(i), S_vector(1, 0, (i & 2) ? 1.0f : -1.0f),
                               waypoints);
  }
  for (size_t n = 0; n < nodes && n < 32; ++n) {
    // Pairs nodes from opposite ends; with 5 nodes, n = 2 asks for a route to itself.
    graph.FindNodeRoute(static_cast<uint16_t>(n), static_cast<uint16_t>(nodes - 1 - n), route);
    for (int32_t j = 0; j < 4; ++j)
      graph.AppendLinkWaypoints(static_cast<uint16_t>(n), j, waypoints);
  }
  // Appending the same file again doubles the graph.
  if (f.Open("missions\\m\\road.bin")) {
    graph.Append(&f);
    f.Close();
  }
  ByteWriter out;
  graph.Serialize(out);
  return 0;
}
