/*
 * Holds the one shared sound driver pointer, null until it is set.
 */
#include "game/framework/sound_globals.h"

YSnd_driver* g_ysnd_driver = nullptr;
