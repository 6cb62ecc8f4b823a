// An AI person's program text through the enemy's compiler: its own commands
// (keywords, argument blocks) before the script language's; every compiled
// command is then printed back.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/ai/enemy.h"
#include "game/world/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  std::string text(reinterpret_cast<const char*>(data), size);
  C_enemy* e = new C_enemy;
  e->CompileText(text.c_str());
  std::string out;
  for (size_t i = 0; i <= e->GetCommands().size(); ++i)
    e->FormatCommandAt(static_cast<int32_t>(i), out);
  e->Release();
  return 0;
}
