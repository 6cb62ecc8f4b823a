// The line manager's save blob (docs/elevated-train-format.md): the input is
// the whole blob (the actor's part, then the manager's), read by
// C_rail_line_manager::LoadFromBuffer into a manager that has found one line,
// a loop of eight rail nodes, and built a pool of two trams and two metro
// trains. The read stays within the input; a blob taken puts only the
// pool's trains on the line, each once and ticked, is written again as one
// that loads, and the mission's end leaves no list naming them.
#include <algorithm>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "game/navigation/walk_graph.h"
#include "game/rail/rail_line_manager.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d.h"
#include "platform/y3d_model.h"

namespace {

// A square loop of eight rail nodes 20 m apart, its first a stop node.
void LineFuzzLoop() {
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!graph || graph->GetNodeCount() > 0) return;
  const float xz[8][2] = {{0, 0}, {0, 20}, {0, 40}, {20, 40}, {40, 40}, {40, 20}, {40, 0}, {20, 0}};
  for (int i = 0; i < 8; ++i) graph->AddNode(xz[i][0], 0.0f, xz[i][1], i == 0 ? 0x08 : 0x04);
  S_walk_node* n = graph->GetNodes();
  for (uint16_t i = 0; i < 8; ++i) {
    const auto j = static_cast<uint16_t>((i + 1) % 8);
    n[i].links.push_back({j, 4, 20.0f});
    n[j].links.push_back({i, 4 | kRailBackwardLink, 20.0f});
  }
}

// The pool's models, parked as an earlier mission leaves them; the manager
// parks them again at its end.
void ParkPoolModels() {
  static bool parked = false;
  if (parked) return;
  parked = true;
  for (const char* file : {"salina.y3d", "salina.y3d", "metro.y3d", "metro.y3d", "metro.y3d",
                           "metro.y3d"}) {
    auto* m = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
    m->SetFileName(file);
    g_game->StoreFrame(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  LineFuzzLoop();
  ParkPoolModels();
  C_mission* mission = g_game->GetMission();
  auto* manager = new C_rail_line_manager;
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
  frame->SetName("lines");
  manager->SetFrame(frame);
  manager->train_count = 2;
  manager->GameInit();
  ByteReader in(data, size);
  if (manager->LoadFromBuffer(in)) {
    if (in.Pos() > size) __builtin_trap();
    std::vector<C_railway*> held;
    for (const S_rail_line* l : g_rail_lines) {
      if (!l->train) continue;
      if (std::find(g_line_trains.begin(), g_line_trains.end(), l->train) == g_line_trains.end() ||
          std::find(held.begin(), held.end(), l->train) != held.end() ||
          l->train->track.trail.empty() || l->train->track.trail.size() > kRailMaxNodes ||
          std::count(mission->active_actors.begin(), mission->active_actors.end(), l->train) != 1)
        __builtin_trap();
      held.push_back(l->train);
    }
    ByteWriter out;
    if (!manager->SaveToBuffer(out) || out.Size() != static_cast<size_t>(manager->GetSaveSize()))
      __builtin_trap();
    ByteReader again(out.Data().data(), out.Size());
    if (!manager->LoadFromBuffer(again) || !again.AtEnd()) __builtin_trap();
  }
  manager->GameDone();
  if (!mission->active_actors.empty() || !g_all_trains.empty()) __builtin_trap();
  manager->Release();
  frame->Release();
  ClearRailGlobals();
  return 0;
}
