// Sounds: "sound" statements, each a file "sounds/<name>.wav" holding our
// media header (platform/media_file.h) of the sound's length, which the
// game's sounds open as they open a WAVE file.
#include "platform/media_file.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

void C_data_set::Sound(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(2, 2);
  const std::string& name = a.Text(0);
  if (!IsPlainName(name)) a.Bad("needs a plain name");
  const uint32_t length = static_cast<uint32_t>(a.Whole(1, 1, kMaxMediaLengthMs));
  AddFile("sounds/" + name + ".wav", WriteMediaHeader(length), Where(src, n));
  ++sounds_;
}

}  // namespace sample_data
