// Least form until the racing screens are built.
#include "game/racing/race_menus.h"

#include <string>

#include "game/ui/menu_screen.h"

namespace {

class C_race_menu_screen : public C_menu_screen {
public:
  explicit C_race_menu_screen(const char* name) : name_(name) {
    // The racing menus do not show the screen below.
    flags &= ~kScreenDrawParent;
  }
  const char* GetName() override { return name_.c_str(); }

private:
  std::string name_;
};

}  // namespace

C_menu_screen* CreateRaceMenuScreen(const char* name) { return new C_race_menu_screen(name); }

C_menu_screen* CreateNextRaceScreen(E_race_screen screen) {
  switch (screen) {
    case E_race_screen::kNone: return nullptr;
    case E_race_screen::kChampionshipRace: return CreateRaceMenuScreen("championshiprace");
    case E_race_screen::kSingleRaceSecond: return CreateRaceMenuScreen("singleracesecond");
    case E_race_screen::kChampionship: return CreateRaceMenuScreen("championship");
    case E_race_screen::kSelectInRound: return CreateRaceMenuScreen("selectinround");
    case E_race_screen::kSingleRace: return CreateRaceMenuScreen("singlerace");
  }
  return nullptr;
}
