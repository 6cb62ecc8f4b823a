// Sound files: `sound "sounds/name.wav" HZ MS` makes a WAVE file of a tone
// (platform/sound_file.h writes it; the game decodes it with libsndfile).
#include <algorithm>
#include <cmath>

#include "platform/sound_file.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {
constexpr uint32_t kSoundRate = 22050;
constexpr double kFadeMs = 10.0;  // the tone fades in and out so that a loop does not click
}  // namespace

void C_data_set::Sound(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(3, 3);
  const std::string& name = a.Text(0);
  const double hz = static_cast<double>(a.Whole(1, 20, 10000));
  const double ms = static_cast<double>(a.Whole(2, 20, 60000));
  const size_t frames = static_cast<size_t>(ms * kSoundRate / 1000.0);
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const double edge = std::min(t, ms / 1000.0 - t) * 1000.0 / kFadeMs;
    const double gain = std::min(1.0, std::max(0.0, edge));
    samples[i] = static_cast<int16_t>(std::lround(std::sin(2.0 * M_PI * hz * t) * 12000.0 * gain));
  }
  AddFile(name, WriteWavBytes(kSoundRate, 1, samples), Where(src, n));
  ++sounds_;
}

}  // namespace sample_data
