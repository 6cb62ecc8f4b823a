// Packed archives held in memory: the header and entry table checks, then
// every file the table names (found by the names in the image) read whole
// and in pieces, as the game's readers do.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/vorpak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  dtaResetAll();
  vorpak_archive* a = dtaCreateInMemory("fuzz.dta", std::vector<uint8_t>(data, data + size));
  if (!a) return 0;
  a->SetKey(1, 2);
  a->SetKey(0, 0);
  // Names are zero-terminated texts in the table after the 28-byte header.
  std::vector<std::string> names;
  std::string run;
  for (size_t i = 28; i < size && names.size() < 16; ++i) {
    if (data[i] == 0) {
      if (!run.empty()) names.push_back(run);
      run.clear();
    } else if (data[i] >= 0x20 && data[i] < 0x7F) {
      run.push_back(static_cast<char>(data[i]));
    } else {
      run.clear();
    }
  }
  std::vector<uint8_t> bytes;
  for (const std::string& name : names) {
    dtaReadWhole(name.c_str(), bytes);
    int32_t h = dtaOpen(name.c_str(), 0);
    if (h < 0) continue;
    uint8_t buf[64];
    dtaSeek(h, -3, 2);
    dtaRead(h, buf, sizeof buf);
    dtaSeek(h, 5, 0);
    dtaRead(h, buf, 7);
    dtaClose(h);
  }
  a->Release();
  return 0;
}
