// Least form until the camera subsystem is built: the camera keeps its state
// words and moves nothing.
#include "game/presentation/game_camera.h"

C_game_camera::C_game_camera() = default;
C_game_camera::~C_game_camera() = default;

void C_game_camera::Reset() {
  look_height = 0.5f;
  mode = 0;
  dialog = 0;
  locked = 0;
}

void C_game_camera::Update(int32_t) { snap = 0; }
void C_game_camera::SetFrame(Y3D_frame* camera_frame) { frame = camera_frame; }
void C_game_camera::SetTarget(C_actor* actor) { target = actor; }
void C_game_camera::SetCar(C_car* new_car) { car = new_car; }
void C_game_camera::SetRideFrame(Y3D_frame* new_frame) { ride_frame = new_frame; }
void C_game_camera::SetSniper(bool on) {
  if (on)
    mode = kCameraModeSniper;
  else if (mode == kCameraModeSniper)
    mode = 0;
}
void C_game_camera::SetSwing(bool, float, Y3D_frame*) {}
void C_game_camera::Lock(const S_vector&, const S_vector&) { locked = 1; }
void C_game_camera::Unlock(int32_t) { locked = 0; }
void C_game_camera::PopAllStates() { locked = 0; }
void C_game_camera::DialogBegin(C_actor**, int32_t) { dialog = 1; }
void C_game_camera::DialogEnd() { dialog = 0; }
void C_game_camera::DialogSwitch(C_actor*, C_actor*) {}
