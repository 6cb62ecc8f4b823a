// The master volume of the game's sound driver (g_ysnd_driver).
#pragma once

#include "game/framework/engine_handles.h"

// The sound volume option of the profile in use.
float ProfileSoundVolume();
// Gives the driver the profile's sound volume; nothing without a driver.
void RestoreSoundVolume();
