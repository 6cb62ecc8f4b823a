// C_game_camera: the mission camera, a plain member of C_mission. It moves the
// scene's camera frame (not owned) after its target on foot, in a car, on a
// train or in a passenger seat, and offers the scripted views (lock, look-to,
// dialog, sniper, race cameras). Modes come from g_camera_modes; every change
// of mode, frame, target or car leaves the old mode and applies the new one.
// Without a camera frame nothing is moved. Actors it follows are dropped by
// ForgetActor, which the mission's ForgetActor calls; frames are weak handles.
#pragma once

#include <cstdint>
#include <vector>

#include "game/presentation/camera_modes.h"
#include "platform/math3d.h"
#include "platform/y3d_frame_handle.h"

class C_actor;
class C_car;
class Y3D_camera;
class Y3D_frame;
struct S_race_camera_record;

// What the camera moves and follows.
struct S_camera_links {
  Y3D_frame_handle ride_frame;  // train or passenger seat; none otherwise
  Y3D_frame_handle frame;       // the scene's camera frame
  C_actor* target = nullptr;    // followed actor (type 2: the player)
  C_car* car = nullptr;         // car the target sits in; none on foot
};

// The current mode and what its row gave.
struct S_camera_mode_state {
  int32_t mode = 0;
  int32_t next_mode = 0;  // of the view cycle; 0 none
  uint32_t flags = 0;
  const float* params = nullptr;  // the row's ten parameters
  uint8_t hide_body = 0;          // bit 0 of the flags
  uint8_t snap = 0;               // the next placement jumps
};

// Where the view looks.
struct S_camera_view {
  float look_side = 0.0f;   // wanted look angle, half-turns
  float look_angle = 0.0f;  // eased toward look_side
  float pitch = 0.5f;       // half-turns; 0.5 horizontal; the mission sets it every tick
  uint8_t look_flag = 0;    // free look with the look actions
  float free_yaw = 0.0f;    // free-look offsets, zeroed when the look flag comes on
  float free_pitch = 0.0f;
  float aim_unsteadiness = 0.0f;  // the player's aim spread; widens the sniper sway
  float sniper_zoom = 0.2f;       // field of view in the sniper mode
};

// The rocking view of CAMERA_SETSWING.
struct S_camera_swing {
  uint8_t on = 0;
  float amplitude = 0.0f;
  Y3D_frame_handle frame;  // counter-rocked with the view
};

// One entry of the state stack.
struct S_camera_saved_state {
  int32_t mode = 0;
  float fov = 0.0f;
  float near_range = 0.0f;
  float far_range = 0.0f;
};

// The dialog view's participants and its choice of side.
struct S_camera_dialog {
  std::vector<S_dialog_entry> list;
  C_actor* speaker = nullptr;
  C_actor* listener = nullptr;
  int32_t side = -1;  // +1 or -1
};

// The registered race cameras (records owned by their actors).
struct S_camera_race {
  std::vector<S_race_camera_record*> cameras;
  S_race_camera_record* current = nullptr;
};

// Values the per-frame placement keeps between frames; the mode switches set
// some of them.
struct S_camera_frame_values {
  float near_head_timer = 0.0f;  // s; the first-person fall-back holds while > 0
  S_vector watch_point{0.0f, 0.0f, 0.0f};
  S_vector watch_look_point{0.0f, 0.0f, 0.0f};
  float watch_blend = -1.0f;
  S_vector driver_sway{0.0f, 1.0f, 0.0f};
  float swing_phase = 0.0f;               // half-turns, 0..2
  float first_person = 0.0f;              // 0..1; 1 puts the view at the head point
  float crouch_offset = 0.0f;             // 0..0.7 m; lowers the on-foot view
  float car_stiffness = 1.0f;             // 0..1; eases the chase view in after a jump
  S_vector look_dir{0.0f, 0.0f, 1.0f};    // last smoothed look direction
  S_vector offset{0.0f, 0.0f, 0.0f};      // last smoothed offset from the pivot
  float chase_lead_y = 0.0f;              // vertical lead of modes 7..9
  float chase_alt_lead_y = 0.0f;          // vertical lead of mode 11
  float sniper_phase[2] = {0.0f, 0.0f};   // radians of the scope wobble
  S_vector last_point{0.0f, 0.0f, 0.0f};  // before the first-person blend
  S_vector head_point{0.0f, 0.0f, 0.0f};
};

class C_game_camera {
public:
  C_game_camera();
  ~C_game_camera();
  C_game_camera(const C_game_camera&) = delete;
  C_game_camera& operator=(const C_game_camera&) = delete;

  // ---- object and modes (game_camera.cpp) ----
  // Back to the plain state: nothing linked, the last on-foot mode, stack empty.
  void Reset();
  void SetFrame(Y3D_frame* camera_frame);
  void SetTarget(C_actor* actor);
  // A car takes the last car mode; none the last on-foot mode, look flag off.
  void SetCar(C_car* car);
  // A frame takes the train mode 17; none the last on-foot mode.
  void SetRideFrame(Y3D_frame* frame);
  // Mode -1 is the current next mode (nothing when there is none). With
  // apply the old mode is left and the new one applied.
  void SetMode(int32_t mode, bool apply);
  // True: the chase view 7; false: the last car mode.
  void SelectCarMode(bool bumper);
  void SetLookFlag(bool on, bool fall_back);
  // 0 ahead, 1 right, -1 left, 2 behind.
  void SetLookSide(int32_t side);
  bool IsNearHead() const { return frame_values.near_head_timer > 0.0f; }
  void SetAimUnsteadiness(float value) { view.aim_unsteadiness = value; }
  // Drops every pointer to the actor and to frames below its frame.
  void ForgetActor(C_actor* actor);

  // ---- state stack and scripted views (game_camera_views.cpp) ----
  void PushState();
  void PopState(bool clear_snap);
  void PopAllStates();
  // Pushes the state once and holds the camera at the placement (mode 22).
  void Lock(const S_vector& pos, const S_vector& dir);
  // Pops the lock's state; nothing outside mode 22.
  void Unlock(bool clear_snap);
  // Locks beside two actors, looking at their midpoint.
  void LockBetween(C_actor* a, C_actor* b);
  void LookTo(const S_vector& pos, Y3D_frame* frame);
  void SetSniper(bool on);
  void SetSniperZoom(float zoom);
  void SetSwing(bool on, float amplitude, Y3D_frame* frame);

  // ---- dialog (game_camera_views.cpp) ----
  void DialogBegin(C_actor* const* actors, int32_t count);
  void DialogSwitch(C_actor* speaker, C_actor* listener);
  void DialogEnd();
  bool IsDialog() const { return state.mode == kCamDialog; }

  // ---- race cameras (game_camera_race.cpp) ----
  void AddRaceCamera(S_race_camera_record* record);
  void RemoveRaceCamera(S_race_camera_record* record);
  // Each registered camera takes the stretch of the circuit's camera point
  // nearest to it: the segments above the point's segment before, up to
  // its segment after (a point at the start line covers (-1, 0]).
  void AssignRaceCameras();

  // ---- per frame (game_camera_update.cpp) ----
  // Places the camera frame for the current mode; frames above 83 ms count
  // as 83 ms.
  void Update(int32_t dt_ms);
  // On foot: pulls the wanted point in against the world, smooths it and the
  // look direction, and blends toward the head when the view is too close.
  void PlaceFootCamera(const S_vector& pivot, const S_vector& wanted, S_vector dir, float dt_s);
  // In a car: the camera stands back from the pivot by the look vector,
  // pulled in against the world.
  void PlaceCarCamera(const S_vector& pivot, S_vector look);
  // Free look with the look actions (horizontal, vertical).
  void FreeLookFoot(float h, float v);
  void FreeLookCar(float h, float v, const S_vector& basis);

  // The next Update places the camera at its target at once.
  void RequestSnap() { state.snap = 1; }
  int32_t GetMode() const { return state.mode; }
  Y3D_frame* GetFrame() const { return links.frame.Get(); }
  // The scene camera, when the frame is one.
  Y3D_camera* GetCameraFrame() const;

  S_camera_links links;
  S_camera_mode_state state;
  S_camera_view view;
  S_camera_swing swing;
  std::vector<S_camera_saved_state> stack;
  Y3D_frame_handle look_to_frame;  // looked at in mode 21
  S_camera_dialog dialog;
  S_camera_race race;
  S_camera_frame_values frame_values;

private:
  void ApplyMode();
  void LeaveMode();
  void PlaceBetween(C_actor* a, C_actor* b);
  // The modes of Update (game_camera_update.cpp).
  void UpdateWatch(float dt_s);
  void UpdateLookTo();
  void UpdateFoot(float dt_s);
  void UpdateCar(int32_t dt_ms, float dt_s);
  void UpdateChase(float dt_s, bool alt);
  void UpdateDriver();
  void UpdateRace();
  void UpdateDialog();
  // Turns the camera frame along dir; a rolled view also rolls the backdrop
  // and the swing frame the other way.
  void TurnRolled(const S_vector& dir);
};
