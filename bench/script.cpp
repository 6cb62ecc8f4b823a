// Baselines of the script language: compiling a long mission script, and the
// executor's speed in a tight loop of flow commands (commands per second).
#include <benchmark/benchmark.h>

#include <string>

#include "game/script/program.h"

namespace {

// 20,000 lines in the mix of a mission script: flow, variables, texts, events.
std::string LongScript() {
  static const char* const kLines[] = {
      "LABEL l%d",
      "WAIT flt[3]",
      "LET flt[1] = flt[2] * 3",
      "IF flt[0] < 5, l%d, out",
      "PLAYSOUND \"sounds\\engine.wav\", 1, 2.5, 10, 0, 4",
      "HUMAN_LINKTOHAND 1, 2, left, dont_move",
      "GOSUB l%d",
      "EVENT death, 2",
      "   // a remark",
      "FRM_SETPOS 1, 2",
      "SETEVENT 1, 20, busy",
      "RETURN",
  };
  std::string text;
  char line[128];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(line, sizeof(line), kLines[i % 12], i);
    text += line;
    text += "\r\n";
  }
  return text;
}

void BM_Compile20000Lines(benchmark::State& state) {
  std::string text = LongScript();
  C_program program;
  program.SetText(text.c_str());
  for (auto _ : state) {
    program.Clear();
    program.Compile();
    benchmark::DoNotOptimize(program.GetCommands().size());
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_Compile20000Lines)->Unit(benchmark::kMillisecond);

void BM_TightLoop(benchmark::State& state) {
  C_program program;
  program.SetText(
      "LABEL top\nWAIT 0\n{\nIFFLTINRANGE 0, 0, 1, next\nLABEL next\n}\nGOSUB sub\nGOTO top\n"
      "LABEL sub\nRETURN\nEND");
  program.Compile();
  program.DimFlt(1);
  int64_t commands = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) program.Execute(1);
    commands += 1000;
  }
  state.SetItemsProcessed(commands);
}
BENCHMARK(BM_TightLoop);

}  // namespace
