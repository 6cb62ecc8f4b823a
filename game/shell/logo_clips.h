// The logo clips played at the end of start-up.
#pragma once

#include <cstdint>

// The clip's rectangle on a screen of width x height for its native size:
// the full width with bars above and below for clips wider than 4:3, the left
// half of screens more than twice as wide as high, the middle third of
// screens more than three times as wide.
struct S_logo_rect {
  int32_t x, y, width, height;
};
S_logo_rect LogoRect(int32_t screen_width, int32_t screen_height, float native_width,
                     float native_height);

// Plays the clip "<name>.avi" (else "<name>.bik") fitted to the screen through
// to its end; false, silently, when it is missing or cannot be played.
bool ShowLogos(const char* name, float native_width, float native_height);
