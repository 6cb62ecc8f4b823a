// Least form until profiles are built: the profile screen runs and its quit
// result is honoured; nothing is read or saved.
#include "game/framework/profile.h"

#include "game/ui/menu_screen.h"
#include "game/world/game.h"

C_profile g_profile;

namespace {
constexpr int32_t kProfileScreenQuit = 15;

class C_profile_screen : public C_menu_screen {
public:
  const char* GetName() override { return "profileselect"; }
};

bool RunProfileScreen() {
  C_profile_screen screen;
  const bool quit = RunMenu(&screen, 0, 1) == kProfileScreenQuit;
  g_profile.quit_from_profile_screen = quit;
  return !quit;
}
}  // namespace

void C_profile::ShutdownFree() {}
bool C_profile::LoadGame() { return false; }
void C_profile::ResetGameState() {}

bool ProfileSelect() {
  g_game->LoadMission("00menu", 0, 0);
  return RunProfileScreen();
}

bool ProfileReselect() { return RunProfileScreen(); }
