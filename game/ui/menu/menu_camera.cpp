#include "game/ui/menu/menu_camera.h"

int32_t g_menu_camera_mode = 0;

void SetMenuCamera(int32_t mode) {
  // Placing the camera at its start ends in no flight.
  g_menu_camera_mode = mode == -1 ? 0 : mode;
}

void MenuCameraTick(int32_t) {}
