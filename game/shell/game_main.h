// GameMain: one running copy, the settings record (or the setup program when
// there is none), start-up, the main menu with what it starts, and the end.
#pragma once

#include <cstdint>

#include "platform/entry.h"

// The lock that keeps a second copy from running.
extern const char kSingleInstanceName[];  // "Kavra Launcher Super Mutex Shit"
// Started when the settings record is missing or invalid.
extern const char kSetupProgramName[];  // "setup.exe"

// Main-menu results.
enum : int32_t {
  kMenuTutorial = 17,
  kMenuNewGame = 18,
  kMenuLoadGame = 19,
  kMenuNothing = 20,
  kMenuRacing = 21,
  kMenuIntro = 22,
  kMenuCredits = 23,
  kMenuQuit = 24,
  kMenuCarcyclopedia = 25,
  kMenuProfiles = 26,
  kMenuExtreme = 27,
  kMenuFreeItaly = 28,
  kMenuFreeRide = 29,
  kMenuFreeRideNight = 30,
  kMenuFreeCountry = 31,
  kMenuFreeCountryNight = 32,
};

// The program's exit code (platform/entry.h): kExitOk after a normal end.
int GameMain(InstanceHandle instance);

// The main-menu loop between start-up and the end. True when the player
// left (the caller writes the settings back and shuts down); false when the
// menu mission failed to load, in which case the player has been told and
// the game has been shut down already. A mission that the menu starts and
// that does not load is told and the menu comes back.
bool RunMainMenu();
