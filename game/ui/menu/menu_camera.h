// The camera flight behind the main menu and the racing menus: the screens
// choose a goal by the id of the focused item, RunMenu stops any flight when
// it starts and ticks it every frame while one runs. Least form until the
// flight is built: the mode is kept, the camera does not move.
#pragma once

#include <cstdint>

// 0 no flight; otherwise the last goal id (-1 places the camera at its start).
extern int32_t g_menu_camera_mode;

// 0 stops the flight, -1 places the camera at its start, an item id flies there.
void SetMenuCamera(int32_t mode);
// One frame of the flight.
void MenuCameraTick(int32_t ms);
