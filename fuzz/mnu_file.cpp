// Menu definition files (.mnu): read, printed in the readable form and
// compiled back (the records must come back the same), written again, then
// built into a screen's control tree by LoadMnu, laid out, searched under
// the cursor, drawn and walked with the focus keys.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/engine_handles.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/menu/menu_draw.h"
#include "game/ui/menu/mnu_file.h"
#include "game/ui/menu/mnu_text.h"
#include "game/ui/menu_screen.h"
#include "platform/ygraph.h"

namespace {

class C_fuzz_screen : public C_menu_screen {
public:
  const char* GetName() override { return "f"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  // Drawn into the headless window's record, emptied after every input.
  static const bool window = [] {
    g_ygraph = GetYGraph();
    S_ygraph_init init;
    init.window = {0, 0, 800, 600};
    init.screen = {0, 0, 800, 600};
    return g_ygraph->Init(&init) == 0;
  }();
  (void)window;
  std::vector<S_mnu_record> records;
  if (!ParseMnu({data, size}, records)) return 0;

  std::vector<S_mnu_menu> menus;
  std::string error;
  const std::string text = "menu \"f\" {\n" + MnuRecordsToText(records) + "}\n";
  if (!CompileMnuText(text, menus, error) || menus.size() != 1 || menus[0].records != records)
    __builtin_trap();
  std::vector<S_mnu_record> again;
  if (!ParseMnu(SerializeMnu(records), again) || again != records) __builtin_trap();

  fuzz::MountFile("tables\\menu\\f.mnu", data, size);
  g_menu_scale = S_menu_scale{};
  auto* screen = new C_fuzz_screen;
  screen->LoadMnu("f");
  screen->SetFocusFrom(1);
  if (screen->root) {
    screen->root->LayoutTree(0xFFFFFFFFu);
    for (float p : {0.0f, 10.0f, 400.0f, 800.0f}) screen->root->FindAt(p, p * 0.75f);
  }
  g_menu_top = screen;
  screen->DrawControls(0xFFFFFFFFu);
  // Keys go to the screen on top, as the menu loop sends them: a key may
  // push a screen (a combo's drop-down) that takes the next ones.
  for (int32_t key : {15, 208, 200, 203, 205, 28, 28, 1})
    if (g_menu_top) g_menu_top->HandleInput(0, 0, 0, 0, key, 0, 16);
  // What is still stacked above goes as the loop's end takes it.
  while (g_menu_top && g_menu_top != screen) {
    C_menu_screen* below = g_menu_top->parent;
    delete g_menu_top;
    g_menu_top = below;
  }
  if (!screen->controls.empty()) screen->RemoveControl(screen->controls.back()->id);
  screen->CloneControlAt(0, 1, 2, 1, 1, 1, 1);
  delete screen;
  g_menu_top = nullptr;
  g_ygraph->ClearRecord();
  g_menu_result = 0;
  g_menu_input = S_menu_input{};
  return 0;
}
