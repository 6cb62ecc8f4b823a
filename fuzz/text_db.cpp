// The text database, read through the archives; every text is then fetched.
#include <cstring>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/text_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("tables\\textdb_en.def", data, size);
  C_text_db db;
  if (db.Load("tables\\textdb_en.def")) {
    size_t total = 0;
    for (uint32_t id = 0; id < 2048; ++id) total += std::strlen(db.GetText(id));
    (void)total;
  }
  return 0;
}
