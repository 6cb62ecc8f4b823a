/*
 * Starts and stops SDL's video, which SDL counts by reference, so each successful start needs its
 * own stop. A start that ends on a driver without a display is undone here before it reports
 * failure.
 */
#include "platform/sdl_video.h"

#include <SDL2/SDL.h>

#include <cstring>

bool StartSdlVideo(std::string& why) {
  // SIGINT and SIGTERM stay the program's own (they close the window).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    why = std::string("SDL finds only its \"") + (driver ? driver : "") + "\" video driver";
    return false;
  }
  return true;
}

void StopSdlVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
