// The mission camera and its modes; embedded in the mission runtime.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_actor;
class C_car;
class Y3D_frame;

inline constexpr int32_t kCameraModeSniper = 5;
inline constexpr int32_t kCameraModeChase = 12;

class C_game_camera {
public:
  C_game_camera();
  ~C_game_camera();
  C_game_camera(const C_game_camera&) = delete;
  C_game_camera& operator=(const C_game_camera&) = delete;

  // State back to its defaults: stack emptied, last on-foot mode, look height 0.5.
  void Reset();
  // Moves the scene camera after its target for one frame.
  void Update(int32_t dt_ms);
  void SetFrame(Y3D_frame* camera_frame);
  void SetTarget(C_actor* actor);
  void SetCar(C_car* car);
  void SetRideFrame(Y3D_frame* frame);
  void SetSniper(bool on);
  void SetSwing(bool on, float amount, Y3D_frame* frame);
  // Pushes the state and holds the camera at the placement.
  void Lock(const S_vector& pos, const S_vector& dir);
  void Unlock(int32_t flags);
  void PopAllStates();
  void DialogBegin(C_actor** actors, int32_t count);
  void DialogEnd();
  void DialogSwitch(C_actor* a, C_actor* b);
  bool IsDialog() const { return dialog != 0; }
  // The next Update places the camera at its target at once.
  void RequestSnap() { snap = 1; }
  int32_t GetMode() const { return mode; }

  float look_height = 0.5f;
  uint8_t snap = 0;
  int32_t mode = 0;
  uint8_t dialog = 0;
  uint8_t locked = 0;
  Y3D_frame* frame = nullptr;
  C_actor* target = nullptr;
  C_car* car = nullptr;
  Y3D_frame* ride_frame = nullptr;
};
