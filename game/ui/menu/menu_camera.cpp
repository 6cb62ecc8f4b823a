/*
 * Flies the menu scene's camera between views stored as frames in that scene. SetMenuCamera picks
 * a goal position and target; MenuCameraTick moves the current pair towards them through smoothed
 * velocities and writes the result to the scene camera. Both work on g_menu_camera. The tick adds
 * the sway to the camera frame only, not to the stored position.
 */
#include "game/ui/menu/menu_camera.h"

#include <cmath>

#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_types.h"

int32_t g_menu_camera_mode = 0;
S_menu_camera g_menu_camera;

namespace {

struct S_menu_camera_goal {
  int32_t id;
  const char* frame;
};
// Ids may share a view: 990105 and 990106 both lead to free_ride_pos.
constexpr S_menu_camera_goal kMenuCameraGoals[] = {
    {990001, "camera_start"},      {990101, "intro_pos"},       {990102, "training_pos"},
    {990103, "new_game_pos"},      {990104, "load_game_pos"},   {990105, "free_ride_pos"},
    {990106, "free_ride_pos"},     {990107, "racing_pos"},      {990108, "multiplayer_pos"},
    {990109, "carcyclopedia_pos"}, {990110, "options_pos"},     {990111, "credits_pos"},
    {990112, "profile_pos"},       {990113, "exit_pos"},        {990411, "single_pos"},
    {990412, "champion_pos"},      {990413, "multiplayer_pos"}, {990416, "racing_pos"},
};
constexpr float kMenuCameraTwoPi = 6.2831855f;

Y3D_scene* MenuScene() { return g_game ? g_game->GetScene() : nullptr; }

// Null without a game, a scene or a scene camera, so callers check the result.
Y3D_frame* MenuSceneCamera() {
  Y3D_scene* scene = MenuScene();
  return scene ? scene->GetCamera() : nullptr;
}

// Places the camera frame at the position, looking at the target.
void PlaceMenuCamera(Y3D_frame* camera, const S_vector& position, const S_vector& target) {
  SetFramePos(camera, position);
  camera->SetDir(target - position, 0.0f);
  camera->Update();
}

}  // namespace

const char* MenuCameraGoalFrame(int32_t id) {
  for (const S_menu_camera_goal& g : kMenuCameraGoals)
    if (g.id == id) return g.frame;
  return nullptr;
}

// An item id replaces only the goals. Position and velocities stay, so a new goal in mid-flight
// bends the path instead of making the camera jump.
void SetMenuCamera(int32_t mode) {
  g_menu_camera_mode = mode;
  S_menu_camera& c = g_menu_camera;
  Y3D_frame* camera = MenuSceneCamera();
  if (mode == 0 || mode == -1) {
    Y3D_frame* start = nullptr;
    if (mode == -1)
      if (Y3D_scene* scene = MenuScene()) start = scene->FindFrame("camera_start", Y3DMASK_CAMERA);
    Y3D_frame* from = start ? start : camera;
    if (mode == -1)
      dbgPrintf("SetMenuCamera: the camera placed at %s", start    ? "camera_start"
                                                          : camera ? "the scene camera"
                                                                   : "no camera");
    // For mode 0 this reads the camera as it stands, sway included.
    if (from) {
      c.position = from->GetWorldPos();
      c.target = c.position + from->GetWorldDir() * (mode == -1 ? 10.0f : 1.0f);
    } else {
      c.position = S_vector(0.0f, 0.0f, 1.0f);
      c.target = S_vector(0.0f, 0.0f, 0.0f);
    }
    // Goals equal to the current pair and zero velocities leave nothing to pull the camera, so
    // further ticks would only sway it.
    c.goal_position = c.position;
    c.goal_target = c.target;
    c.position_velocity = S_vector(0.0f, 0.0f, 0.0f);
    c.target_velocity = S_vector(0.0f, 0.0f, 0.0f);
    if (mode == -1) {
      // The lock keeps the position only (SetFramePos honours it).
      if (camera) PlaceMenuCamera(camera, c.position, c.target);
      // The start is a placement and not a flight, so the mode goes back to 0 and the sway grows
      // again from nothing.
      g_menu_camera_mode = 0;
      c.sway_amplitude = 0.0f;
      c.sway_phase = 0.0f;
    }
    return;
  }
  Y3D_scene* scene = MenuScene();
  if (!scene) return;
  for (const S_menu_camera_goal& g : kMenuCameraGoals) {
    if (g.id != mode) continue;
    Y3D_frame* frame = scene->FindFrame(g.frame, 0xFFFF);
    if (!frame) continue;
    c.goal_position = frame->GetWorldPos();
    c.goal_target = c.goal_position + frame->GetWorldDir();
  }
}

void MenuCameraTick(int32_t ms) {
  S_menu_camera& c = g_menu_camera;
  const float t = static_cast<float>(ms);
  // Full sway is reached after 10 seconds: 10000 ms x 0.0001 = 1.
  c.sway_amplitude += t * 0.0001f;
  if (c.sway_amplitude > 1.0f) c.sway_amplitude = 1.0f;
  // One full turn takes about 31.4 seconds: 2 pi / 0.0002 = 31416 ms.
  c.sway_phase += t * 0.0002f;
  while (c.sway_phase > kMenuCameraTwoPi) c.sway_phase -= kMenuCameraTwoPi;

  Y3D_frame* camera = MenuSceneCamera();
  S_vector sway(0.0f, 0.0f, 0.0f);
  if (camera) {
    const S_vector d = camera->GetWorldDir();
    const float across = 0.1f * std::sin(c.sway_phase);
    // The vector (d.z, 0, -d.x) is at right angles to the view direction and has no y part. Sine
    // across and cosine along y together trace an ellipse.
    sway = (S_vector(0.0f, 0.05f * std::cos(c.sway_phase), 0.0f) +
            S_vector(d.z, 0.0f, -d.x) * across) *
           c.sway_amplitude;
  }

  // A frame of 20 ms gives k = 0.006, so the camera moves by 0.006 of its velocity.
  const float k = t * 0.001f * 0.3f;
  c.target += c.target_velocity * k;
  c.position += c.position_velocity * k;

  if (camera) {
    SetFramePos(camera, c.position + sway);
    // The direction uses the position without sway, so the sway shifts the camera but does not
    // turn it.
    camera->SetDir(c.target - c.position, 0.0f);
    camera->Update();
  }

  // Keeps 98% of the velocity and adds 2% of the remaining distance. From rest with the goal 100
  // away the velocity becomes 2, then about 3.96; it first moves the camera in the next tick.
  c.position_velocity = c.position_velocity * 0.98f + (c.goal_position - c.position) * 0.02f;
  c.target_velocity = c.target_velocity * 0.98f + (c.goal_target - c.target) * 0.02f;
}
