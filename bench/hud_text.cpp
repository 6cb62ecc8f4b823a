// Baseline of HUD text drawing, which runs every frame for every text on the
// screen: a line of 60 characters with a generated font, centred (measured
// first) and drawn into the headless YGraph's record, and the line breaking
// of a long subtitle; and the whole HUD of a drive (dashboard, clock, status
// panel with wingmen, radar with marks and a circuit, compass, texts).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/hud/font_atlas.h"
#include "platform/ygraph.h"

namespace {

const char kLine[] = "The tram leaves the square at nine; wait for it by the clock.";

void Setup() {
  g_ygraph = GetYGraph();
  S_ygraph_init init;
  init.window = {0, 0, 1024, 768};
  init.screen = {0, 0, 1024, 768};
  g_ygraph->Init(&init);
  S_hud_font& f = g_hud.fonts[0];
  f.metrics = MakeFont({2, false}).metrics;
  for (int c = 0; c < 256; ++c) f.char_table[c] = static_cast<uint16_t>(c);
}

void BM_DrawCentredLine(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_hud.DrawText(kLine, 0, 300, 1024, 24, 0xFFFFFFFFu, kTextCentre, 0));
    if (g_ygraph->Calls().size() > 1000) g_ygraph->ClearRecord();
  }
  state.SetItemsProcessed(state.iterations() * (sizeof kLine - 1));
}
BENCHMARK(BM_DrawCentredLine);

void BM_BreakLongSubtitle(benchmark::State& state) {
  Setup();
  std::string text;
  for (int i = 0; i < 8; ++i) text += std::string(kLine) + " ";
  for (auto _ : state) {
    int lines = 0;
    for (const char* p = text.c_str(); *p; ++lines) {
      const char* br = g_hud.FindLineBreak(p, 400, 24, 0);
      p = *br ? br + 1 : br;
    }
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_BreakLongSubtitle);

void BM_DrawWholeHud(benchmark::State& state) {
  Setup();
  g_hud.SetupLayout();
  g_hud.SetShowFlags(kHudDashboard | kHudStatusPanel | kHudTimer | kHudCrosshair | kHudRadar |
                     kHudAmmo | kHudRaceTexts | (kHudWingman0 << 1));
  g_hud.SetCarInstruments(20, 0.5f, 0.3f, 12345);
  g_hud.AddConsoleText(kLine, 0xFFFFFF);
  std::vector<S_vector> circuit;
  for (int i = 0; i < 64; ++i)
    circuit.push_back(S_vector(static_cast<float>(i % 8) * 10, 0, static_cast<float>(i / 8) * 10));
  g_hud.SetRacePath(circuit.data(), circuit.size());
  g_hud.SetRacePath2(circuit.data(), circuit.size());
  S_hud_view view;
  view.has_camera = true;
  for (auto _ : state) {
    g_hud.Draw(view);
    if (g_ygraph->Calls().size() > 1000) g_ygraph->ClearRecord();
  }
}
BENCHMARK(BM_DrawWholeHud);

}  // namespace
