// The speech slots in a mission frame: all 16 slots talking at once, each a
// line of 30 s whose mouth table (750 frames) shapes its speaker's head
// morph, beside four expression cross-fades; one frame of 16 ms per
// iteration. A line that ends is started again, a fade that ends is added
// again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/framework/profile.h"
#include "game/presentation/speech.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_visual.h"

namespace {

constexpr int32_t kSpeechBenchLine = 4242;
constexpr int kSpeechBenchFrames = 750;
constexpr int kSpeechBenchFades = 4;

void BM_SpeechSlotsTalking(benchmark::State& state) {
  namespace fs = std::filesystem;
  dtaResetAll();
  const fs::path dir =
      fs::temp_directory_path() / ("kavra_bench_speech_" + std::to_string(::getpid()));
  fs::create_directories(dir / "tables" / "dat");
  std::vector<std::array<uint8_t, 6>> mouth;
  for (int k = 0; k < kSpeechBenchFrames; ++k) {
    const auto v = static_cast<uint8_t>((k * 37) & 0xFF);
    mouth.push_back({v, static_cast<uint8_t>(255 - v), v, 128, 255, v});
  }
  const std::vector<uint8_t> table = WriteLipSyncTable(mouth);
  std::ofstream(dir / "tables" / "dat" / "00004242.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(table.data()),
             static_cast<std::streamsize>(table.size()));
  dtaSetDataRoot(dir.string());
  // No voices: the mouth follows the line's own clock.
  g_profile.Options().speech_volume = 0.0f;
  ResetSpeech();

  std::vector<Y3D_frame*> speakers;
  for (int32_t slot = 0; slot < kSpeechSlots; ++slot) {
    Y3D_frame* speaker = Y3DNewFrame(Y3DFRAME_MODEL);
    auto* head = static_cast<Y3D_morph*>(Y3DNewVisual(Y3DVISUAL_SINGLEMORPH));
    head->SetCounts(3, 5);
    head->SetName("base");
    head->LinkTo(speaker, 0);
    head->Release();
    speakers.push_back(speaker);
  }
  std::vector<Y3D_morph*> faces;
  for (int i = 0; i < kSpeechBenchFades; ++i) {
    auto* face = static_cast<Y3D_morph*>(Y3DNewVisual(Y3DVISUAL_MORPH));
    face->SetCounts(2, 8);
    faces.push_back(face);
  }
  const uint8_t targets[4] = {1, 2, 3, 4};
  int64_t lines = 0;
  for (auto _ : state) {
    for (int32_t slot = 0; slot < kSpeechSlots; ++slot)
      if (SpeechSlot(slot).state == kSpeechFree) {
        SetSpeakerFrame(slot, speakers[static_cast<size_t>(slot)]);
        Speak(slot, kSpeechBenchLine, 0, kSpeechKindPoint);
        ++lines;
      }
    if (MorphFades().size() < static_cast<size_t>(kSpeechBenchFades))
      for (Y3D_morph* face : faces) {
        bool fading = false;
        for (const S_morph_fade& f : MorphFades()) fading |= f.morph.Get() == face;
        if (!fading) AddMorphTransition(face, 2000, 0, targets);
      }
    TickSpeech(16);
  }
  state.counters["lines"] = static_cast<double>(lines);
  ReleaseSpeech();
  for (Y3D_morph* face : faces) face->Release();
  for (Y3D_frame* speaker : speakers) speaker->Release();
  dtaResetAll();
  dtaSetDataRoot(".");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_SpeechSlotsTalking);

}  // namespace
