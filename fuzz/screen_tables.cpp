// The screens' own tables: the loading screen's "tables\load.def" (the
// mission looked up by name) and the credits' "tables\credits.def" (every line
// placed); the input is the file.
#include <cstdint>
#include <span>
#include <vector>

#include "game/ui/credits.h"
#include "game/ui/load_progress_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  S_load_def_record record;
  for (const char* mission : {"freeride", "", "FREERIDE"})
    (void)FindLoadDefRecord(bytes, mission, record);
  const std::vector<S_credits_line> lines = ParseCredits(bytes);
  float last = 0.0f;
  for (const S_credits_line& line : lines) last = line.position + CreditsLineSpace(line.kind);
  return last < 0.0f ? 1 : 0;
}
