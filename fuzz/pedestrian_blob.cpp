// A pedestrian population's save blob (docs/pedestrian-params.md): the input
// is the whole blob (the actor's part, the 10-byte head and the records),
// read by C_traffic_person::LoadFromBuffer into a population of six records
// on a short walkway. The read stays within the input whatever record index
// or count it names, no more records walk than the population has, and what
// was taken saves again as a blob of the population's size.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_person.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "platform/bytes.h"

namespace {

constexpr char kFigure[] =
    "model {\n  joint \"base\" {\n    pos 0 0.9 0\n    joint \"back1\" { user \"BAA095\" }\n  }\n}\n";

void PedestrianFuzzWorld() {
  static bool done = false;
  if (done) return;
  done = true;
  fuzz::UseModelFolder();
  fuzz::MountFiles(
      {{"Models\\walker.y3d", std::vector<uint8_t>(kFigure, kFigure + sizeof(kFigure) - 1)}});
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!graph || graph->GetNodeCount() > 0) return;
  for (int i = 0; i < 4; ++i) graph->AddNode(0.0f, 0.0f, 5.0f * static_cast<float>(i), 0x1);
  for (uint32_t i = 1; i < 4; ++i) graph->ToggleLink(i - 1, i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  PedestrianFuzzWorld();
  auto* population = new C_traffic_person;
  population->params.models = {{"walker.y3d", 6}};
  population->GameInit();
  ByteReader in(data, size);
  if (population->LoadFromBuffer(in)) {
    if (in.Pos() > size) __builtin_trap();
    if (population->active_count < 0 || population->active_count > population->total)
      __builtin_trap();
    C_traffic_person::Tick(20);
    ByteWriter out;
    if (!population->SaveToBuffer(out) ||
        out.Size() != static_cast<size_t>(population->GetSaveSize()))
      __builtin_trap();
  }
  population->GameDone();
  ClearPedestrians();
  population->Release();
  return 0;
}
