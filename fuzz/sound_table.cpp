// The sound table (tables\sounds.dat) loaded through the archives as at
// start-up; every entry is then looked up and built into a sound frame, and
// the table written and read back.
#include "game/presentation/sound_table.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/y3d_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile(kSoundTableFile, data, size);
  C_sound_table table;
  const bool loaded = table.Load(kSoundTableFile);
  if (!loaded && table.GetEntryCount() != 0) __builtin_trap();
  Y3D_frame* sound = Y3DNewFrame(Y3DFRAME_SOUND);
  for (size_t i = 0; i < table.GetEntryCount(); ++i) {
    const S_sound_entry& e = table.GetEntries()[i];
    if (e.variant_count > kSoundVariants || e.param_count > kSoundParamSets) __builtin_trap();
    if (table.FindEntry(e.id) < &e) __builtin_trap();  // the last with the id
    ConstructSound(&table, sound, static_cast<int32_t>(e.id));
  }
  sound->Release();
  if (loaded) {
    C_sound_table copy;
    if (!copy.Parse(table.Write()) || copy.GetEntryCount() != table.GetEntryCount())
      __builtin_trap();
  }
  table.Clear();
  return 0;
}
