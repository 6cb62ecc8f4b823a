// The effect table (tables\effects.tbl) held in memory beside a small model of
// two sprites: every type is emitted, run for a few frames and stopped, and
// the table written and read back.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/resource_cache.h"
#include "game/presentation/effects.h"
#include "platform/y3d.h"

namespace {

const char kEffectTableModel[] =
    "y3d 1 model\n"
    "material \"m\" { color 1 0.5 0.1 }\n"
    "visual \"flame\" { pos 0 0.1 0 }\n"
    "visual \"smoke\" { pos 0 0.5 0 }\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::UseModelFolder();
  fuzz::MountFiles(
      {{kEffectTableFile, std::vector<uint8_t>(data, data + size)},
       {"Models\\fx.y3d", std::vector<uint8_t>(kEffectTableModel,
                                               kEffectTableModel + sizeof kEffectTableModel - 1)}});
  {
    C_effects effects;
    effects.GameInit();
    const S_vector position(1, 2, 3), direction(0, 0, 1);
    const size_t types = effects.Types().size() < 8 ? effects.Types().size() : 8;
    for (size_t i = 0; i < types; ++i)
      effects.Emit(static_cast<uint32_t>(i), &position, &direction, static_cast<int32_t>(i),
                   nullptr);
    for (int frame = 0; frame < 4; ++frame) effects.Tick(40);
    for (int32_t id = 0; id <= effects.LastId(); id += 2) effects.Stop(id);
    effects.Tick(83);
    effects.GameDone();
    const std::vector<uint8_t> written = WriteEffectTable(effects.Types());
    fuzz::MountFiles({{kEffectTableFile, written}});
    effects.LoadTypes();
    if (WriteEffectTable(effects.Types()) != written) __builtin_trap();
  }
  g_model_cache.Clear();
  return 0;
}
