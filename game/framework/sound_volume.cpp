#include "game/framework/sound_volume.h"

#include "platform/ysnd_driver.h"

YSnd_driver* g_ysnd_driver = nullptr;

// Until profiles are in the game the option keeps its default, full volume.
float ProfileSoundVolume() { return 1.0f; }

void RestoreSoundVolume() {
  if (g_ysnd_driver) g_ysnd_driver->SetVolume(ProfileSoundVolume());
}
