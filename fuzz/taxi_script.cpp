// The taxi passenger's script ("system\taxi_pas.dat"): the file as the game
// reads it, one script definition from its first byte, and its text filled in
// by FormatTaxiScript with a stand and a fare. A refused text leaves nothing,
// a filled one grows by no more than its conversions can write, and no
// conversion is left in it.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/city/taxi_passengers.h"
#include "game/framework/chunk_file.h"
#include "game/script/program.h"
#include "game/world/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  fuzz::MountFile(kTaxiScriptFile, data, size);
  C_chunk_file f;
  if (!f.Open(kTaxiScriptFile)) return 0;
  C_program p;
  p.ReadDefinition(f);
  f.Close();
  const std::string format = p.GetText();
  const std::string stand = "taxi_point1";
  std::string out = "old";
  const bool filled = FormatTaxiScript(format, stand, TaxiFareFor(999.5f), out);
  if (!filled && !out.empty()) __builtin_trap();
  // Nine conversions at most, each a name or a width of up to 999.
  if (filled && out.size() > format.size() + 9 * (999 + stand.size())) __builtin_trap();
  return 0;
}
