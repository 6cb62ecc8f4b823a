// The camera object, its links and its modes: Reset, the setters, SetMode,
// ApplyMode and LeaveMode, and forgetting actors that go away.
#include "game/presentation/game_camera.h"

#include <algorithm>

#include "game/framework/actor.h"
#include "game/framework/profile.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/racing/race_camera.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Null without a game or a scene; callers then leave the camera frame linked where it is.
Y3D_frame* CameraPrimarySector() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  return scene ? scene->GetPrimarySector() : nullptr;
}

// A frame counts as below itself. A null frame or root gives false, so an actor without a frame
// matches nothing.
bool CameraFrameIsBelow(const Y3D_frame* frame, const Y3D_frame* root) {
  if (!root) return false;
  for (const Y3D_frame* f = frame; f; f = f->GetParent())
    if (f == root) return true;
  return false;
}

}  // namespace

C_game_camera::C_game_camera() { Reset(); }

C_game_camera::~C_game_camera() = default;

Y3D_camera* C_game_camera::GetCameraFrame() const {
  Y3D_frame* f = links.frame.Get();
  // The type is checked first because the cast itself does not verify it.
  return f && f->GetType() == Y3DFRAME_CAMERA ? static_cast<Y3D_camera*>(f) : nullptr;
}

// Sets values without leaving or applying a mode, so no frame is moved and no car is shown again.
// Dialog, race cameras and look_to_frame are left alone.
void C_game_camera::Reset() {
  links = {};
  state.mode = state.next_mode = g_profile.Options().foot_camera_mode;
  state.hide_body = 0;
  state.snap = 0;
  view.look_flag = 0;
  view.look_side = view.look_angle = 0.0f;
  view.pitch = 0.5f;
  swing = {};
  view.aim_unsteadiness = 0.0f;
  view.sniper_zoom = 0.2f;
  // The first row keeps params from being null before a mode is applied.
  state.params = g_camera_modes[0].p;
  stack.clear();
  frame_values.near_head_timer = 0.0f;
}

void C_game_camera::SetFrame(Y3D_frame* camera_frame) {
  // Must run while the old frame is still linked, since it restores that frame. The same order
  // holds in SetTarget and SetCar.
  LeaveMode();
  links.frame = camera_frame;
  ApplyMode();
}

void C_game_camera::SetTarget(C_actor* actor) {
  LeaveMode();
  links.target = actor;
  ApplyMode();
}

void C_game_camera::SetCar(C_car* car) {
  LeaveMode();
  links.car = car;
  if (car) {
    state.mode = g_profile.Options().car_camera_mode;
  } else {
    state.mode = g_profile.Options().foot_camera_mode;
    view.look_flag = 0;
  }
  ApplyMode();
  // ApplyMode requests the jump too, but returns early without a camera frame; here it is
  // requested in either case.
  state.snap = 1;
}

void C_game_camera::SetRideFrame(Y3D_frame* frame) {
  links.ride_frame = frame;
  SetMode(frame ? kCamTrain : g_profile.Options().foot_camera_mode, true);
}

// Besides switching, records a car or on-foot mode in the profile, where SetCar, Reset and
// ForgetActor pick it up later. Without apply just the mode number and the profile change;
// parameters, flags and links stay those of the earlier mode.
void C_game_camera::SetMode(int32_t mode, bool apply) {
  if (mode == -1) {
    if (state.next_mode == 0) return;
    mode = state.next_mode;
  }
  if (apply) LeaveMode();
  state.mode = mode;
  if (IsCarMode(mode))
    g_profile.Options().car_camera_mode = mode;
  else if (IsFootMode(mode))
    g_profile.Options().foot_camera_mode = mode;
  if (apply) ApplyMode();
}

// Writes the mode directly instead of through SetMode, so the profile keeps the player's car mode
// and a later call with false returns to it.
void C_game_camera::SelectCarMode(bool bumper) {
  const int32_t mode = bumper ? kCamCarChase : g_profile.Options().car_camera_mode;
  if (state.mode == mode) return;
  LeaveMode();
  state.mode = mode;
  ApplyMode();
  state.snap = 1;
}

void C_game_camera::SetLookFlag(bool on, bool fall_back) {
  // Tested before the flag changes: calling this again while free look is on keeps the current
  // offsets.
  if (!view.look_flag) view.free_yaw = view.free_pitch = 0.0f;
  view.look_flag = on ? 1 : 0;
  if (fall_back && state.mode >= kCamBumper && state.mode <= 15) SetMode(kCamCarChase, true);
}

void C_game_camera::SetLookSide(int32_t side) {
  view.look_side = LookSideFor(side, view.look_angle);
}

// Does nothing without a camera frame; a mode chosen meanwhile takes effect when SetFrame supplies
// one.
void C_game_camera::ApplyMode() {
  Y3D_frame* frame = links.frame.Get();
  if (!frame) return;
  // 1. The row of the mode; an unknown id keeps the previous parameters.
  state.next_mode = 0;
  // For an unknown mode the flags and hide_body stay as well, and the car step below works from
  // those old flags. next_mode stays 0, so SetMode(-1) then does nothing.
  const S_camera_mode* row = FindCameraMode(state.mode);
  if (row) {
    state.params = row->p;
    state.flags = row->flags;
    state.hide_body = (row->flags & kCameraHideBody) ? 1 : 0;
    state.next_mode = row->next;
  }
  // 2. The car is hidden in the views that sit on it.
  if (C_car* car = links.car) {
    // Handles both directions: a row without the flag shows the car again.
    const bool hide = (state.flags & kCameraHideCar) != 0;
    if (Y3D_frame* model = car->GetFrame()) model->SetOn(!hide);
    car->hidden_by_camera = hide ? 1 : 0;
  }
  // 3. Outside the first-person fall-back the player is fully visible.
  if (!row || !(row->flags & kCameraFirstPersonFallback)) {
    if (C_player* player = AsPlayer(links.target)) player->ResetFade();
    frame_values.near_head_timer = 0.0f;
  }
  // 4. Where the camera frame hangs.
  Y3D_frame* car_frame = links.car ? links.car->GetFrame() : nullptr;
  // The bumper view needs wheels 0 and 1. A car with fewer than two wheels gets none of the three
  // mounted views and falls through to the scene link.
  const bool car_views = car_frame && links.car->vehicle.GetWheelCount() >= 2;
  switch (state.mode) {
    // Sets one input bit and clears another; LeaveMode does the reverse. The camera frame keeps
    // its current parent.
    case kCamSniper: g_input_mode = (g_input_mode | 0x20000u) & ~0x20u; break;
    case kCamBumper:
    case kCamDriver:
    case kCamWheel:
      if (car_views) {
        const C_vehicle& vehicle = links.car->vehicle;
        const S_vector zero(0.0f, 0.0f, 0.0f);
        S_vector at;
        if (state.mode == kCamBumper) {
          S_vector w0, w1;
          vehicle.GetWheelPoint(w0, 0, zero);
          vehicle.GetWheelPoint(w1, 1, zero);
          // Midway between the first two wheels and 0.2 higher: wheel points (-0.7, 0.3, 1.4) and
          // (0.7, 0.3, 1.4) give (0, 0.5, 1.4).
          at = (w0 + w1) * 0.5f + S_vector(0.0f, 0.2f, 0.0f);
        } else if (state.mode == kCamDriver) {
          at = vehicle.GetHeadPos();
          frame_values.driver_sway = S_vector(0.0f, 1.0f, 0.0f);
        } else {
          vehicle.GetWheelPoint(at, 0, S_vector(0.5f, 0.0f, -1.0f));
        }
        // Linked before the position and direction are set, because those are meant relative to
        // the car.
        frame->LinkTo(car_frame, 0);
        SetFramePos(frame, at);
        frame->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
        break;
      }
      // A car view without a bound car hangs in the scene like the others.
      [[fallthrough]];
    default:
      if (state.mode == kCamWatchAttacker) {
        // Taken before the frame is relinked below, so the watch begins from the present view. A
        // camera at (2, 1, 5) facing along +z gets the look point (2, 1, 6).
        frame_values.watch_point = frame->GetWorldPos();
        S_vector forward = frame->GetWorldDir();
        forward.Normalize();
        frame_values.watch_look_point = frame_values.watch_point + forward;
        frame_values.watch_blend = -1.0f;
      }
      if (state.mode == kCamTrain || state.mode == kCamPassenger) {
        // If the ride frame is gone, the camera stays where it hangs; the sector branch belongs to
        // the other modes.
        if (Y3D_frame* ride = links.ride_frame.Get()) frame->LinkTo(ride, 1);
      } else if (Y3D_frame* sector = CameraPrimarySector()) {
        frame->LinkTo(sector, 1);
      }
      break;
  }
  // 5.
  frame->Update();
  state.snap = 1;
}

// Undoes what the current mode changed, so it must run before state.mode or the links are altered.
// The car is shown whatever the mode; a following ApplyMode hides it again if its row asks for
// that.
void C_game_camera::LeaveMode() {
  Y3D_frame* frame = links.frame.Get();
  if (!frame) return;
  if (state.mode == kCamSniper) g_input_mode = (g_input_mode | 0x20u) & ~0x20000u;
  if (state.mode == kCamTrain || state.mode == kCamPassenger)
    if (Y3D_frame* sector = CameraPrimarySector()) frame->LinkTo(sector, 1);
  frame->Update();
  if (C_car* car = links.car) {
    if (Y3D_frame* model = car->GetFrame()) model->SetOn(true);
    car->hidden_by_camera = 0;
  }
}

// Must be called while the actor and its frame still exist, as both are read here. The camera
// frame is moved out of the actor's frame tree first, then the links are dropped.
void C_game_camera::ForgetActor(C_actor* actor) {
  if (!actor) return;
  Y3D_frame* own = actor->GetFrame();
  // The camera frame hangs from a car or a train that goes: back to the scene.
  if (Y3D_frame* frame = links.frame.Get();
      frame && own && frame->GetParent() && CameraFrameIsBelow(frame->GetParent(), own)) {
    if (Y3D_frame* sector = CameraPrimarySector()) {
      frame->LinkTo(sector, 1);
      frame->Update();
    }
  }
  // The car or the train goes while the camera rides on it: its views end.
  bool on_foot = false;
  if (CameraFrameIsBelow(links.ride_frame.Get(), own)) {
    links.ride_frame = nullptr;
    on_foot = state.mode == kCamTrain || state.mode == kCamPassenger;
  }
  if (CameraFrameIsBelow(look_to_frame.Get(), own)) look_to_frame = nullptr;
  if (CameraFrameIsBelow(swing.frame.Get(), own)) swing.frame = nullptr;
  if (links.car == actor) {
    // LeaveMode is not called on this path, so the mark is cleared by hand. Dropping the link
    // before ApplyMode below also keeps that call from touching the departing car.
    links.car->hidden_by_camera = 0;
    links.car = nullptr;
    on_foot = on_foot || IsCarMode(state.mode) || state.mode == kCamRace;
  }
  if (on_foot) {
    state.mode = g_profile.Options().foot_camera_mode;
    ApplyMode();
  }
  if (links.target == actor) links.target = nullptr;
  // Removes every entry of the actor, duplicates included.
  std::erase_if(dialog.list, [actor](const S_dialog_entry& e) { return e.actor == actor; });
  if (dialog.speaker == actor) dialog.speaker = nullptr;
  if (dialog.listener == actor) dialog.listener = nullptr;
  // The registered record is a member of the actor, so the registration has to end with it.
  if (actor->type == kActorRaceCamera)
    RemoveRaceCamera(&static_cast<C_race_camera*>(actor)->record);
}
