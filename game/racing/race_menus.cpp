/*
 * Turns a screen name or the outcome of a race into menu screens ready to run.
 * CreateNextRaceScreen picks one of two build functions, and each of them uses a C_stack_builder
 * to push screens upward from the racing screen and returns the top one. Pushing works on the
 * global g_menu_top, so the builder sets the running stack aside for its own lifetime.
 */
#include "game/racing/race_menus.h"

#include <cstring>
#include <new>

#include "game/racing/screens/championship_screens.h"
#include "game/racing/screens/racing_menu_screens.h"
#include "game/racing/screens/single_race_screens.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/menu_screen.h"

namespace {

// Builds a stack of its own, whatever runs at the time, and gives the
// running stack back.
class C_stack_builder {
public:
  C_stack_builder() : outer_(g_menu_top) {
    g_menu_top = nullptr;
    SetMenuCamera(-1);
    C_menu_screen::PushScreen(new (std::nothrow) C_racing_menu_screen, 0);
  }
  // The build functions read b.Top() for their return value before this runs, so the caller gets
  // the new top although g_menu_top is back on the outer stack.
  ~C_stack_builder() { g_menu_top = outer_; }
  void Push(C_menu_screen* screen) { C_menu_screen::PushScreen(screen, 0); }
  C_menu_screen* Top() const { return g_menu_top; }

private:
  C_menu_screen* outer_;
};

}  // namespace

C_menu_screen* CreateRaceMenuScreen(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "racing") == 0) return new (std::nothrow) C_racing_menu_screen;
  if (std::strcmp(name, "gamemenuracing") == 0) return new (std::nothrow) C_race_pause_screen;
  if (std::strcmp(name, "damageanddifficulty") == 0) return new (std::nothrow) C_race_options_screen;
  return nullptr;
}

C_menu_screen* BuildSingleRaceMenus(bool second) {
  C_stack_builder b;
  b.Push(new (std::nothrow) C_single_race_screen);
  if (second) b.Push(new (std::nothrow) C_single_race_start_screen);
  return b.Top();
}

C_menu_screen* BuildChampionshipMenus(int32_t depth) {
  C_stack_builder b;
  b.Push(new (std::nothrow) C_championship_screen);
  C_race_manager* race = CurrentRace();
  // Without a manager or a selected championship the deeper screens are left out, so depth 2 then
  // ends at the championship screen.
  if (depth >= 1 && race && race->championship) {
    const int32_t index = race->GetChampionshipIndex();
    // Index 2 gives kTextChampionshipName + 2; a negative index with five championships gives
    // kTextChampionshipName + 5.
    const int32_t title = kTextChampionshipName +
                          (index >= 0 ? index : static_cast<int32_t>(race->championships.size()));
    b.Push(new (std::nothrow) C_round_select_screen(&race->championship->rounds, title));
    if (depth > 1) b.Push(new (std::nothrow) C_championship_race_screen);
  }
  return b.Top();
}

C_menu_screen* CreateNextRaceScreen(E_race_screen screen) {
  switch (screen) {
    case E_race_screen::kNone: return nullptr;
    case E_race_screen::kChampionshipRace: return BuildChampionshipMenus(2);
    case E_race_screen::kSingleRaceSecond: return BuildSingleRaceMenus(true);
    case E_race_screen::kChampionship: return BuildChampionshipMenus(0);
    case E_race_screen::kSelectInRound: return BuildChampionshipMenus(1);
    case E_race_screen::kSingleRace: return BuildSingleRaceMenus(false);
  }
  return nullptr;
}
