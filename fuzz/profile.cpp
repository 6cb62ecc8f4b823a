// Profile files from the in-memory plain files: the input is the file with its
// payload in the clear (scrambled here as the game writes it). The profile
// list is scanned, the profile read (a damaged one is moved to its backup
// name), the bindings searched.
#include "game/framework/profile.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::Files().Clear();
  fuzz::Files().Put(ProfileFileName(3), fuzz::ScrambledSaveFile(data, size));
  C_profile profile;
  profile.ScanProfiles();
  for (int32_t i = 0; i < profile.NumProfiles(); ++i) {
    profile.SelectProfile(i);
    profile.ReadProfile();
    for (int32_t n = 0; n < kBindingCount; ++n)
      profile.FindBinding(n, profile.GetBinding(n), n & 1, -1);
  }
  return 0;
}
