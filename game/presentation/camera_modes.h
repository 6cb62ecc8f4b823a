// The game camera's mode table and the pure rules of its view switching: the
// 17 rows searched by id, the look-side unwrap and the dialog side choice.
// C_game_camera applies them to the scene's camera frame.
#pragma once

#include <cstdint>
#include <span>

class C_actor;

// Mode flags.
enum : uint32_t {
  kCameraHideBody = 1,
  kCameraHideCar = 2,
  kCameraFirstPersonFallback = 4,
  kCameraScripted = 8,
};

// Mode ids.
enum : int32_t {
  kCamBehind = 1,
  kCamFirstPerson = 3,
  kCamSniper = 5,
  kCamWatchAttacker = 6,
  kCamCarChase = 7,
  kCamCarBehind = 8,
  kCamCarBehind3 = 9,
  kCamCarChaseAlt = 11,
  kCamBumper = 12,
  kCamDriver = 13,
  kCamWheel = 14,
  kCamTrain = 17,
  kCamDialog = 19,
  kCamRace = 20,
  kCamLookTo = 21,
  kCamLocked = 22,
  kCamPassenger = 23,
  kCamMenu = 24,  // no row: the camera is left alone
};

struct S_camera_mode {
  int32_t id;
  int32_t next;  // next mode of the view cycle; 0 none
  float p[10];
  char name[16];
  uint32_t flags;
};

inline constexpr int32_t kCameraModeCount = 17;
extern const S_camera_mode g_camera_modes[kCameraModeCount];

// The row of the id, or null.
const S_camera_mode* FindCameraMode(int32_t id);
inline bool IsFootMode(int32_t id) { return id >= 1 && id <= 3; }
inline bool IsCarMode(int32_t id) { return id >= 7 && id <= 15; }

// The wanted look side (half-turns) for a driving look request (0 ahead,
// 1 right, -1 left, 2 behind); the look angle is unwrapped first so that the
// easing takes the short way.
float LookSideFor(int32_t side, float& look_angle);

// One participant of a dialog view.
struct S_dialog_entry {
  C_actor* actor = nullptr;
  int32_t side = 1;  // 1 or 2
};

// The camera side (+1 or -1) for a speaker and a listener.
int32_t ChooseDialogSide(std::span<const S_dialog_entry> list, const C_actor* speaker,
                         const C_actor* listener);
