// C_player: the human that the user steers (actor type 2).
#pragma once

#include <cstdint>
#include <vector>

#include "game/human/human.h"

class C_car;
class C_player;

// What the pickup screen is given and fills: the use entries offered (null
// when only a body's inventory is), a dead body's inventory, the slots that
// no longer fit and the items taken.
struct S_pickup_request {
  const std::vector<S_use_payload>* entries = nullptr;
  C_inventory* body = nullptr;
  S_drop_list drop;
  S_drop_list taken;
};

// Runs the pickup screen for the player's use: 168 everything was taken, 169
// + i entry i chosen, anything else nothing. Tests put scripted answers here.
extern int32_t (*g_pickup_chooser)(C_player& player, S_pickup_request& request);
// The pickup sound of items taken together (239, 238 for ids 6..14; ids past
// the item table keep the choice): the first decides; -1 for none.
int32_t PickupSoundOf(const std::vector<uint16_t>& taken_ids);

// The player's driving, passenger and use controls (player_driving.cpp,
// player_use.cpp).
struct S_player_drive_state {
  // Bits 1 steering, 2 throttle, 4 brake, 8 clutch: the control follows its
  // first binding until the second one moves by more than 0.5.
  uint32_t drive_input_latch = 0xffff;
  uint8_t horn_on = 0;
  uint8_t manual_gearbox = 0;
  int32_t aim_timer_ms = 0;
  uint8_t look_around = 0;
  // The use was chosen among several entries: the use key is released before
  // a break-in can be abandoned.
  uint8_t use_key_wait = 0;
};

class C_player : public C_human {
public:
  C_player();
  ~C_player() override;

  void ApplySteeringOption();
  void ForgetActor(C_actor* actor);
  void LockControls(bool lock);
  void RegisterVisuals(Y3D_frame* frame);
  void SetSniperView(bool on);
  void SetTransparency(float value);
  // Full body opacity again (the camera leaves a first-person view).
  void ResetFade();
  void UpdateHudFlags();
  // ---- use and pick-up (player_use.cpp) ----
  // On foot: the use areas ahead offered in the pickup screen, the choice
  // carried out; carrying a body, it is laid down.
  void UseNearby();
  // The pickup screen's answer on the entries it was given.
  void ApplyPickupResult(int32_t result, const std::vector<S_use_payload>& entries,
                         S_pickup_request& request);
  // The use code of an entry (doors, cars, rail vehicles, car-jacking, boxes).
  void UseEntry(const S_use_payload& entry, size_t entry_count);
  // In a car: lowers a raised weapon, stops the engine, or leaves.
  void UseInCar();
  // The timed break-in of a locked car (movement state 10).
  void StartBreakIn(C_car* car, int32_t seat);
  // A passenger's map, weapon and drive-by control.
  void HandleInputPassenger(int32_t dt_ms, const float* held, const float* pressed);
  // Where the scene camera looks: 100 m out or the first thing in the way.
  static S_vector CameraAimPoint();
  // ---- driving (player_driving.cpp) ----
  // The driver's seat: the input actions into the car's controls, the HUD's
  // instruments and the weapon commands of the seat.
  void HandleInputDriving(int32_t dt_ms, const float* held, const float* pressed);
  // The driver's gear display and instruments (also while controls are locked).
  void ShowDrivingInstruments();

  // The fields other subsystems use so far.
  float look_height = 0.5f;  // 0.1 .. 0.85
  float recoil = 0.0f;       // of the current weapon, 0..1
  float transparency[2] = {1.0f, 1.0f};
  C_car* stealing_car = nullptr;
  C_actor* remembered_actor = nullptr;
  uint8_t controls_locked = 0;
  S_player_drive_state driving;
};

// The actor as the user's human (type 2), or null.
inline C_player* AsPlayer(C_actor* actor) {
  return actor && actor->type == kActorPlayer ? static_cast<C_player*>(actor) : nullptr;
}
inline const C_player* AsPlayer(const C_actor* actor) {
  return actor && actor->type == kActorPlayer ? static_cast<const C_player*>(actor) : nullptr;
}
