// The walk graph (check.bin) read through the chunk reader, then searched and
// edited as people, trains and turnouts use it, written and appended again.
#include "game/navigation/walk_graph.h"

#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/navigation/road_graph.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("missions\\m\\check.bin", data, size);
  // The file is opened once for the load and again at the end for the append; an image the graph
  // refuses ends the run before any search.
  C_chunk_file f;
  if (!f.Open("missions\\m\\check.bin")) return 0;
  C_walk_graph graph;
  C_road_graph no_roads;
  // The graph is given an empty road graph before Load.
  graph.road_graph = &no_roads;
  const bool loaded = graph.Load(&f);
  f.Close();
  if (!loaded) return 0;
  const uint32_t n = graph.GetNodeCount();
  std::vector<uint32_t> route;
  // The cost of a link is its stored length; the target node is ignored.
  auto length = [&graph](uint32_t from, uint32_t, uint32_t link) {
    return graph.GetNodes()[from].links[link].length;
  };
  // The goal is the highest index only: with n = 5, node 4 answers 1 and node 3 answers 0.
  auto last = [n](uint32_t v) { return v + 1 == n ? 1 : 0; };
  for (uint32_t s = 0; s < n && s < 8; ++s) {
    const S_walk_node& node = graph.GetNodes()[s];
    graph.FindNearestNode(node.Position(), 1.0f, node.flags);
    // Starts are paired with ends from the other side: with n = 5, 0 goes to 4, 1 to 3, and 2 to
    // itself.
    graph.FindPath(s, n - 1 - s, route, 0xffff);
    graph.FindPathWithCost(s, n / 2, route, length, 0xffff);
    graph.FindPathToGoal(s, last, route, length, 0xffff);
    graph.SearchGoalDepthFirst(s, last, route, length);
    graph.GetNodeById(node.id);
  }
  graph.ResetExclusions();
  int32_t a = -1, b = -1;
  graph.FindMarkedLink(a, b);
  // Both ends start at -1, so a search that sets no link skips the edits.
  if (a >= 0) {
    graph.SetLinkDirection(static_cast<uint32_t>(a), static_cast<uint32_t>(b), false);
    graph.ToggleLink(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    graph.ToggleLink(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    graph.SplitLink(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    graph.RefreshLinks(static_cast<uint32_t>(a));
    graph.UpdateLinkLengths(static_cast<uint32_t>(b));
  }
  graph.ClearLinkMarks();
  graph.SortByX();
  if (n > 0) graph.RemoveNode(n / 2);
  ByteWriter out;
  graph.Serialize(out);
  // Appending the same file again doubles the graph.
  if (f.Open("missions\\m\\check.bin")) {
    graph.Append(&f);
    f.Close();
  }
  return 0;
}
