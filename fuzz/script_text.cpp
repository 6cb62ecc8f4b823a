// Mission script text through the compiler (keywords, argument parser, labels
// and blocks); every compiled command is then formatted back.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/script/program.h"
#include "game/world/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  std::string text(reinterpret_cast<const char*>(data), size);
  C_program p;
  p.SetText(text.c_str());
  p.Compile();
  std::string out;
  for (const S_command& c : p.GetCommands()) p.FormatCommand(c, out);
  return 0;
}
