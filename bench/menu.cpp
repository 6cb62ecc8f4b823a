// Baseline of a menu frame, which runs every frame while a menu is open: the
// input pass of a screen of 40 items in a window with the mouse hovering
// over them (the focus moves every frame), and drawing the screen over its
// parent into the headless YGraph's record.
#include <benchmark/benchmark.h>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/hud/font_atlas.h"
#include "game/ui/menu/menu_item.h"
#include "game/ui/menu/menu_window.h"
#include "game/ui/menu_screen.h"
#include "platform/ygraph.h"

namespace {

constexpr uint32_t kShown = kMenuVisible | kMenuEnabled;
constexpr int kItems = 40;

class C_bench_screen : public C_menu_screen {
public:
  C_bench_screen() {
    // Built in place of a .mnu: a window and a column of items.
    root =
        new C_menu_window(S_mnu_record{1, MenuTag("wind"), 100, 20, 600, 560, 0, kShown}, nullptr);
    controls.push_back(root);
    for (int i = 0; i < kItems; ++i)
      controls.push_back(
          new C_menu_item(S_mnu_record{100 + i, MenuTag("item"), 0, 12.0f * static_cast<float>(i),
                                       600, 12, 0, kShown},
                          root));
    for (C_menu_control* c : controls) c->SetText("A line of the menu");
    SetFocusFrom(1);
  }
  const char* GetName() override { return "bench"; }
};

void Setup() {
  g_ygraph = GetYGraph();
  S_ygraph_init init;
  init.window = {0, 0, 800, 600};
  init.screen = {0, 0, 800, 600};
  g_ygraph->Init(&init);
  S_hud_font& f = g_hud.fonts[0];
  f.metrics = MakeFont({2, false}).metrics;
  for (int c = 0; c < 256; ++c) f.char_table[c] = static_cast<uint16_t>(c);
}

void BM_MenuInputHovering(benchmark::State& state) {
  Setup();
  C_bench_screen screen;
  g_menu_top = &screen;
  screen.root->LayoutTree(0);
  g_menu_input = S_menu_input{};
  g_menu_input.cursor_x = 400;
  g_menu_input.mouse_active = true;
  int32_t dy = 12;
  for (auto _ : state) {
    // Up and down the column: a new item under the cursor every frame.
    if (g_menu_input.cursor_y + dy > 540 || g_menu_input.cursor_y + dy < 60) dy = -dy;
    benchmark::DoNotOptimize(screen.HandleInput(0, dy, 0, 0, 0, 0, 16));
  }
  g_menu_top = nullptr;
}
BENCHMARK(BM_MenuInputHovering);

void BM_MenuDrawOverParent(benchmark::State& state) {
  Setup();
  C_bench_screen under;
  C_bench_screen over;
  over.parent = &under;
  g_menu_top = &over;
  for (auto _ : state) {
    over.DrawControls(0xFFFFFFFFu);
    if (g_ygraph->Calls().size() > 1000) g_ygraph->ClearRecord();
  }
  g_menu_top = nullptr;
  state.SetItemsProcessed(state.iterations() * 2 * (kItems + 1));
}
BENCHMARK(BM_MenuDrawOverParent);

}  // namespace
