// C_profile: the player's profiles, the save games of the current profile and
// the profile screens. One global object, g_profile.
#pragma once

#include <cstdint>

class C_actor;

class C_profile {
public:
  // Saves the current profile (unless the player quit at the profile screen)
  // and frees what the profile screens loaded.
  void ShutdownFree();
  // False when the save could not be read: the running mission is kept.
  bool LoadGame();
  void ResetGameState();
  void SetLastStolenCar(C_actor* car) { last_stolen_car_ = car; }
  C_actor* GetLastStolenCar() const { return last_stolen_car_; }

  // Set when the player quit from the profile screen.
  bool quit_from_profile_screen = false;

private:
  C_actor* last_stolen_car_ = nullptr;
};

extern C_profile g_profile;

// The profile screens: at start-up, and again after every game. False when
// the player quit.
bool ProfileSelect();
bool ProfileReselect();
