// A train's save blob (docs/railway-format.md): the input is the whole blob
// (the actor's part, then the train's 80 bytes), read by
// C_railway::LoadFromBuffer into a train on a short rail line of the walk
// graph. The read stays within the input, whatever node it names, and a blob
// taken is written again as one that loads.
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "platform/bytes.h"

namespace {

// Four rail nodes 20 m apart, linked ahead and back, and one walking node.
void RailFuzzLine() {
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!graph || graph->GetNodeCount() > 0) return;
  for (int i = 0; i < 4; ++i) graph->AddNode(0.0f, 0.0f, 20.0f * static_cast<float>(i), 0x4);
  graph->AddNode(30.0f, 0.0f, 30.0f, 0x1);
  S_walk_node* n = graph->GetNodes();
  for (uint16_t i = 1; i < 4; ++i) {
    n[i - 1].links.push_back({i, 4, 20.0f});
    n[i].links.push_back({static_cast<uint16_t>(i - 1), 4 | kRailBackwardLink, 20.0f});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  RailFuzzLine();
  auto* train = new C_railway;
  ByteReader in(data, size);
  if (train->LoadFromBuffer(in)) {
    if (in.Pos() > size) __builtin_trap();
    if (train->track.trail.size() > kRailMaxNodes || train->track.plan.size() > kRailMaxNodes)
      __builtin_trap();
    train->Advance(20);
    ByteWriter out;
    if (!train->SaveToBuffer(out) || out.Size() != static_cast<size_t>(train->GetSaveSize()))
      __builtin_trap();
    ByteReader again(out.Data().data(), out.Size());
    if (!train->LoadFromBuffer(again) || !again.AtEnd()) __builtin_trap();
  }
  ClearRailGlobals();
  train->Release();
  return 0;
}
