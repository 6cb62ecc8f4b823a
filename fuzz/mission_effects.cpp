// A mission's placed effects (missions\<name>\effects.bin) held in memory,
// over a fixed effect table, a model of one sprite and a scene with one named
// frame: the effects are placed, run for a few frames and ended.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/resource_cache.h"
#include "game/presentation/effects.h"
#include "game/world/game.h"
#include "platform/y3d.h"

namespace {

// Places the input's effects in the game's own scene, without loading a mission: only the effects
// object is given the mission name "m". The names have to agree along the way: the table's type
// asks for fx.y3d, the mounted model has that file name, and its visual "flame" is the one the
// element names.
const char kMissionEffectsModel[] =
    "y3d 1 model\n"
    "material \"m\" { color 1 0.5 0.1 }\n"
    "visual \"flame\" { pos 0 0.1 0 }\n";

// Builds the table through the game's own writer, so its bytes follow whatever layout
// WriteEffectTable produces. One type with one element and one default particle record is enough
// for placed effects to refer to.
std::vector<uint8_t> EffectTable() {
  auto* type = new S_effect_type;
  type->model = "fx.y3d";
  type->position_follows_frame = 1;
  auto* element = new S_effect_element;
  element->frame_name = "flame";
  element->rate = 50;
  element->loops = -1;
  element->records.push_back(new S_particle_record);
  type->elements.push_back(element);
  std::vector<uint8_t> table = WriteEffectTable({type});
  delete type;
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  // The scene outlives a single call, so the frame is linked once per process; doing this on every
  // run would pile up frames named "Spot".
  static const bool once = [] {
    g_model_cache.AddDir("Models");
    Y3D_scene* scene = g_game->GetScene();
    Y3D_frame* spot = Y3DNewFrame(Y3DFRAME_DUMMY);
    spot->SetName("Spot");
    spot->LinkTo(scene->GetPrimarySector());
    spot->Release();
    return true;
  }();
  (void)once;
  static const std::vector<uint8_t> table = EffectTable();
  fuzz::MountFiles({{kEffectTableFile, table},
                    {"missions\\m\\effects.bin", std::vector<uint8_t>(data, data + size)},
                    {"Models\\fx.y3d", std::vector<uint8_t>(kMissionEffectsModel,
                                                            kMissionEffectsModel +
                                                                sizeof kMissionEffectsModel - 1)}});
  {
    // The scene is set before GameInit and the mission's effects are loaded after it. The inner
    // block destroys this object before the model cache is cleared below.
    C_effects effects;
    effects.SetScene(g_game->GetScene());
    effects.GameInit();
    effects.LoadMissionEffects("m");
    for (int frame = 0; frame < 3; ++frame) effects.Tick(40);
    effects.GameDone();
    effects.SetScene(nullptr);
  }
  g_model_cache.Clear();
  return 0;
}
