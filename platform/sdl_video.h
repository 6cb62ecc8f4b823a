// SDL's video for a window or a look at the displays: started only where a
// real display is (SDL falls back to drivers that draw nowhere: those count
// as no display).
#pragma once

#include <string>

// Starts SDL's video (a reference each call); false with the reason when
// there is no real display.
bool StartSdlVideo(std::string& why);
void StopSdlVideo();
