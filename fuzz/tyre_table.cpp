// The tyre table (tables\tyres.bin) loaded through the archives by LoadTyres,
// as at start-up; then every type is looked up by its key and every curve by
// its material, as a wheel finds its grip.
#include "game/vehicle/tyre_table.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile(kTyreTableFile, data, size);
  const bool loaded = LoadTyres();
  // The built-in "user" type is always first; a refused file leaves only it.
  if (g_tyre_table.empty() || g_tyre_table[0].key != 0 || (!loaded && g_tyre_table.size() != 1))
    __builtin_trap();
  for (size_t i = 0; i < g_tyre_table.size(); ++i) {
    const S_tyre_type& type = g_tyre_table[i];
    if (type.name[kTyreNameSize - 1] != 0) __builtin_trap();
    const int32_t found = FindTyreType(static_cast<int32_t>(type.key));
    if (found < static_cast<int32_t>(i)) __builtin_trap();  // the last with the key
    for (const S_tyre_curve& curve : type.curves) {
      const int32_t c = FindTyreCurve(static_cast<int32_t>(i), curve.material);
      if (i > 0 && c < 0) __builtin_trap();
    }
  }
  FindTyreCurve(-1, 0);
  FindTyreCurve(static_cast<int32_t>(g_tyre_table.size()), 0);
  FreeTyreTable();
  return 0;
}
