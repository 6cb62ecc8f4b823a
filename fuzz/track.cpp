// Motion tracks (.tck) read through the archives by the motion cache, then
// asked what the car, seat and player code ask: offsets, end points and
// samples over the whole length and past it; written back as read.
#include "fuzz/support/fuzz_support.h"
#include "game/human/motion_cache.h"
#include "game/presentation/track_file.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("anims\\walk1.tck", data, size);
  ClearMotionCache();
  const int32_t index = LoadMotionFile("walk1.tck");
  if (index >= 0) {
    S_vector a, b;
    GetMotionOffsets("WALK1.tck", &a, &b);
    GetMotionEndPos("walk1.tck", &a);
    GetMotionNearEndPos("walk1.tck", &a);
    const S_track& t = GetMotion(index)->track;
    const uint32_t step = t.length / 64 + 1;
    for (uint64_t ms = 0; ms <= static_cast<uint64_t>(t.length) + step; ms += step) {
      SampleTrackPosition(t, static_cast<uint32_t>(ms));
      SampleTrackDirection(t, static_cast<uint32_t>(ms));
    }
    ByteWriter out;
    SerializeTrack(out, t);
  }
  ClearMotionCache();
  return 0;
}
