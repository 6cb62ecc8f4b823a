// Sound files read by game name through the archive layer with
// SoundFileReader, as the sound output uses it: a sound decoded whole (at most
// two minutes, as a buffer takes it), then a stream read piece by piece after
// a seek into its middle.
#include <algorithm>

#include "fuzz/support/fuzz_support.h"
#include "platform/sound_file.h"

namespace {

constexpr uint64_t kMaxSeconds = 120;
constexpr size_t kPieceFrames = 8192;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("sounds\\fuzz.wav", data, size);
  SoundFileReader reader;
  if (!reader.Open("sounds\\fuzz.wav")) return 0;
  if (reader.Channels() < 1 || reader.Channels() > 8) __builtin_trap();
  const uint64_t frames = std::min<uint64_t>(reader.Frames(), kMaxSeconds * reader.SampleRate());
  std::vector<int16_t> samples(static_cast<size_t>(frames) * reader.Channels());
  if (reader.Read(samples.data(), static_cast<size_t>(frames)) > frames) __builtin_trap();

  std::vector<int16_t> piece(kPieceFrames * reader.Channels());
  reader.Seek(reader.Frames() / 2);
  for (int i = 0; i < 64; ++i) {
    const size_t got = reader.Read(piece.data(), kPieceFrames);
    if (got > kPieceFrames) __builtin_trap();
    if (got == 0) break;
  }
  reader.Close();
  reader.Read(piece.data(), kPieceFrames);  // closed: nothing
  return 0;
}
