// A program's saved run state (the script part of a save game), loaded into a
// compiled program and run for a few steps, as a load resumes it.
#include "fuzz/support/fuzz_support.h"
#include "game/script/program.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  C_program p;
  p.SetText("LABEL 1\nWAIT 10\n{\nGOSUB 1\n}\nEVENT 4\nRETURN\nEND");
  p.Compile();
  ByteReader in(data, size);
  p.LoadState(in);
  // One step per call: a loaded command-block flag would make every call run
  // to the step cap of a program that loops.
  p.command_block = 0;
  for (int step = 0; step < 8; ++step) {
    p.Run(5);
    if (step == 3) p.SendEvent(4);
  }
  return 0;
}
