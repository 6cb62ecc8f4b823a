// Least form until the menus are built. A screen opens and closes; RunMenu
// stands in for the modal menu loop: the screen's result is the next answer
// of the input script (GetInputFeed().TakeChoice), waited for frame by frame,
// and once the window is closed the screen answers as the player leaving
// would (24 the main menu, 33 the pause menu, 15 the profile screen), so a
// headless run always ends.
#include "game/ui/menu_screen.h"

#include <cstring>

#include "game/ui/menu/menu_draw.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/input_script.h"
#include "platform/ygraph.h"

C_menu_screen* g_menu_top = nullptr;

namespace {
// Frame time limits of the menu loop.
constexpr int32_t kMenuMinFrameMs = 16;
constexpr int32_t kMenuMaxFrameMs = 249;

int32_t QuitResult(C_menu_screen* screen) {
  const char* name = screen->GetName();
  if (!name) return -1;
  if (std::strcmp(name, "mainmenu") == 0) return 24;
  if (std::strcmp(name, "gamemenu") == 0) return 33;
  if (std::strcmp(name, "profileselect") == 0) return 15;
  return -1;
}

// "RunMenu(mainmenu): answer 29 (free ride)".
void LogAnswer(C_menu_screen* screen, const char* how, int32_t answer) {
  const char* name = screen->AnswerName(answer);
  dbgPrintf("RunMenu(%s): %sanswer %d%s%s%s", screen->GetName() ? screen->GetName() : "", how,
            static_cast<int>(answer), name ? " (" : "", name ? name : "", name ? ")" : "");
}
}  // namespace

namespace {
// Screens alive: the first loads the shared menu resources, the last frees them.
int32_t g_live_screens = 0;
}  // namespace

C_menu_screen::C_menu_screen() {
  if (g_live_screens == 0) LoadMenuResources();
  ++g_live_screens;
}
C_menu_screen::~C_menu_screen() {
  if (g_menu_top == this) g_menu_top = parent;
  if (--g_live_screens <= 0) {
    FreeMenuResources();
    g_live_screens = 0;
  }
}

int32_t C_menu_screen::OnKey(int32_t key, uint32_t) {
  if (key == 1) Close(-1);
  return 0;
}

bool C_menu_screen::Open() { return true; }

void C_menu_screen::Close(int32_t new_result) {
  result = new_result;
  closed = 1;
  OnClose();
}

void C_menu_screen::DrawControls(int32_t) {}

int32_t RunMenu(C_menu_screen* screen, uint8_t draw_game, int32_t) {
  if (!screen) return -1;
  if (screen->closed) return screen->result;
  screen->parent = g_menu_top;
  g_menu_top = screen;
  InputFeed& feed = GetInputFeed();
  YGraph* graph = GetYGraph();
  if (graph) graph->ResetTimer();
  int32_t answer = -1;
  for (;;) {
    if (feed.TakeChoice(answer)) {
      LogAnswer(screen, "", answer);
      break;
    }
    if (feed.QuitRequested() || !graph) {
      answer = QuitResult(screen);
      LogAnswer(screen, "window closed, ", answer);
      break;
    }
    graph->ProcessMessages();
    graph->UpdateMedia();
    graph->ReadInput();
    const int32_t dt = graph->GetTimeDelta(kMenuMinFrameMs, kMenuMaxFrameMs);
    if (draw_game && g_game) g_game->Tick(dt);
  }
  g_menu_top = screen->parent;
  screen->parent = nullptr;
  screen->Close(answer);
  return answer;
}
