// Baselines of the script language: compiling a long mission script, the
// executor's speed in a tight loop of flow commands (commands per second), a
// jump at the top of a long program against one in a short program, and a
// counting loop run through C_program::Run; and the same loop in an AI person's
// program, whose own commands are looked at before the script language's,
// beside a loop of the person's own commands.
#include <benchmark/benchmark.h>

#include <string>

#include "game/ai/enemy.h"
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

// The tight loop through an AI person's program: its step passes the script
// language's commands on to the base executor.
void BM_EnemyTightLoop(benchmark::State& state) {
  C_enemy* enemy = new C_enemy;
  enemy->SetText(
      "LABEL top\nWAIT 0\n{\nIFFLTINRANGE 0, 0, 1, next\nLABEL next\n}\nGOSUB sub\nGOTO top\n"
      "LABEL sub\nRETURN\nEND");
  enemy->Compile();
  enemy->DimFlt(1);
  int64_t commands = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) enemy->Execute(1);
    commands += 1000;
  }
  state.SetItemsProcessed(commands);
  enemy->Release();
}
BENCHMARK(BM_EnemyTightLoop);

// The person's own commands that finish in their step, in a loop.
void BM_EnemyDialectLoop(benchmark::State& state) {
  C_enemy* enemy = new C_enemy;
  enemy->SetText(
      "LABEL top\nENEMY_PODVADIM_JAK vombera\nENEMY_STOP\nENEMY_VIDIM 1\nENEMY_BLASTFIRE\n"
      "GOTO top\nEND");
  enemy->Compile();
  int64_t commands = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) enemy->Execute(1);
    commands += 1000;
  }
  state.SetItemsProcessed(commands);
  enemy->Release();
}
BENCHMARK(BM_EnemyDialectLoop);

// A 3-command loop at the top of a program padded with `padding` commands,
// half of them labels: the cost of a jump should not grow with the program.
void BM_JumpInLongProgram(benchmark::State& state) {
  const int padding = static_cast<int>(state.range(0));
  std::string text = "LABEL top\nWAIT 0\nGOTO top\nEND\n";
  char line[64];
  for (int i = 0; i < padding; ++i) {
    std::snprintf(line, sizeof(line), i % 2 ? "LABEL pad%d\n" : "LET flt[0] = %d\n", i);
    text += line;
  }
  text += "LABEL last\nEND\n";
  C_program program;
  program.SetText(text.c_str());
  program.Compile();
  program.DimFlt(1);
  int64_t turns = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      program.Execute(1);  // LABEL
      program.Execute(1);  // WAIT 0
      program.Execute(1);  // GOTO top
    }
    turns += 1000;
  }
  state.counters["commands"] = static_cast<double>(program.GetCommands().size());
  state.counters["turns_per_s"] =
      benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(turns * 3);
}
BENCHMARK(BM_JumpInLongProgram)->Arg(3)->Arg(10003);

// A counting loop inside a command block: LABEL, LET and IF, 100,000 turns a Run.
void BM_RunCountingLoop(benchmark::State& state) {
  C_program program;
  program.SetText(
      "COMMANDBLOCK 1\nLABEL top\nLET flt[0] = flt[0] + 1\nIF flt[0] < 100000, top, out\n"
      "LABEL out\nLET flt[0] = 0\nCOMMANDBLOCK 0\nEND");
  program.Compile();
  program.DimFlt(1);
  int64_t commands = 0;
  for (auto _ : state) {
    program.pc = 0;
    program.Run(1);
    commands += 3 * 100000 + 4;
  }
  state.counters["commands_per_s"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(commands);
}
BENCHMARK(BM_RunCountingLoop)->Unit(benchmark::kMillisecond);

}  // namespace
