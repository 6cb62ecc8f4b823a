/*
 * Passes the profile's volume option to the sound driver, reading it afresh on each call.
 */
#include "game/framework/sound_volume.h"

#include "game/framework/profile.h"
#include "platform/ysnd_driver.h"

float ProfileSoundVolume() { return g_profile.Options().sound_volume; }

void RestoreSoundVolume() {
  if (g_ysnd_driver) g_ysnd_driver->SetVolume(ProfileSoundVolume());
}
