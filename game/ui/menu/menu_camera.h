// The camera flight behind the main menu and the racing menus: each menu item
// id has a dummy frame "*_pos" in the menu scene that gives a view; the
// screens choose the goal by the id of the focused item, RunMenu stops any
// flight when it starts and ticks it every frame while one runs. The camera
// follows a spring towards the goal and sways gently.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

// 0 no flight; otherwise the last goal id.
extern int32_t g_menu_camera_mode;

// The state of the flight (zero at program start).
struct S_menu_camera {
  S_vector position{0.0f, 0.0f, 0.0f};
  S_vector target{0.0f, 0.0f, 0.0f};
  S_vector goal_position{0.0f, 0.0f, 0.0f};
  S_vector goal_target{0.0f, 0.0f, 0.0f};
  S_vector position_velocity{0.0f, 0.0f, 0.0f};
  S_vector target_velocity{0.0f, 0.0f, 0.0f};
  float sway_amplitude = 0.0f;  // 0..1
  float sway_phase = 0.0f;      // radians, 0..2 pi
};
extern S_menu_camera g_menu_camera;

// The scene frame of a goal id ("camera_start" for 990001), or null.
const char* MenuCameraGoalFrame(int32_t id);

// 0 stops the flight where the camera is, -1 places the camera at
// "camera_start" (and stops), an item id flies there. A camera whose frame
// is locked keeps its position; its direction still follows.
void SetMenuCamera(int32_t mode);
// One frame of the flight.
void MenuCameraTick(int32_t ms);
