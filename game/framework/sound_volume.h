// The game's sound driver and its master volume.
#pragma once

class YSnd_driver;

// The sound driver start-up created; none when the game runs without sound.
extern YSnd_driver* g_ysnd_driver;

// The sound volume option of the profile in use.
float ProfileSoundVolume();
// Gives the driver the profile's sound volume; nothing without a driver.
void RestoreSoundVolume();
