// The sound driver of the run: set by start-up when sound is on and its
// driver initialised, none otherwise (the game then runs silent).
#pragma once

class YSnd_driver;

extern YSnd_driver* g_ysnd_driver;
