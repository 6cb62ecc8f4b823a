// C_vehicle: the simulation object of a car (engine, wheels, doors, lights,
// sounds), embedded in C_car.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_car;

// Bits of the light word.
enum : uint32_t {
  kLightIndicatorLeft = 0x01,
  kLightIndicatorRight = 0x02,
  kLightIndicatorHold = 0x08,
  kLightOn = 0x80,
  kLightMain = 0x10000,
  kLightModeMask = 0xFF00000,
};

// The fields of the simulation, grouped by area; each area's operations live
// in their own file (vehicle_<area>.cpp). The fields other subsystems use so
// far; the full set joins its area as the simulation is built.

// Sub-stepping and integration: the body's motion (vehicle_motion.cpp).
struct S_vehicle_motion_state {
  float speed = 0.0f;
  S_vector velocity{0.0f, 0.0f, 0.0f};
  S_vector angular_velocity{0.0f, 0.0f, 0.0f};
};

// Drive train (vehicle_drive.cpp).
struct S_vehicle_drive_state {
  float fuel = 0.0f;
  float tank_size = 0.0f;
};

// Placement and collision registration (vehicle_placement.cpp).
struct S_vehicle_placement_state {
  uint8_t special_collision = 0;
};

// Doors and windows (vehicle_doors.cpp).
struct S_vehicle_door_state {
  int32_t door_count = 0;
};

// Lights (vehicle_lights.cpp).
struct S_vehicle_light_state {
  uint32_t light_word = 0;  // kLight* bits
};

// Sounds (vehicle_sounds.cpp).
struct S_vehicle_sound_state {
  uint8_t sounds_on = 1;
};

class C_vehicle {
public:
  C_vehicle();
  virtual ~C_vehicle();
  C_vehicle(const C_vehicle&) = delete;
  C_vehicle& operator=(const C_vehicle&) = delete;

  // ---- the vehicle as a whole (vehicle.cpp) ----
  void ChangeUseCount(bool up);
  int32_t GetWheelCount() const { return wheel_count; }
  // ---- motion (vehicle_motion.cpp) ----
  float GetSpeed() const { return motion.speed; }
  void SetAngularVelocity(const S_vector& w) { motion.angular_velocity = w; }
  void SetVelocity(const S_vector& v);
  // ---- drive train (vehicle_drive.cpp) ----
  // Stores the fuel amount, clamped to the tank size.
  void SetFuel(float amount);
  // ---- placement and collisions (vehicle_placement.cpp) ----
  bool HasSpecialCollision() const { return placement.special_collision != 0; }
  void RemoveFrameObjects();
  void AddFrameObjects();
  void RemovePartObjects();
  void AddPartObjects();
  void SetCollisions(bool on, bool second_volume);
  bool SetSpecialCollision(bool on);
  void Settle(int32_t ms);
  void SyncToFrame(uint32_t flags);
  // ---- doors (vehicle_doors.cpp) ----
  int32_t GetDoorCount() const { return doors.door_count; }
  void SetDoorOpen(int32_t door, float opening, bool at_once);
  // ---- lights (vehicle_lights.cpp); the change callback belongs to the vehicle code ----
  void SetLights(bool on);
  void SetIndicatorLeft(bool on);
  void SetIndicatorRight(bool on);
  void SetMainLights(bool on);
  void SetIndicatorHold(bool on);
  void SetLightModes(uint32_t modes);
  uint32_t GetLightModes() const { return (lights.light_word & kLightModeMask) >> 20; }
  void SetProjector(uint32_t light_mask, const S_vector& direction);
  // ---- sounds (vehicle_sounds.cpp) ----
  // Loads a sound file into an emitter; the car and the truck install their own.
  virtual int32_t LoadSoundHook(void* emitter, const char* file_name, uint32_t flags);
  void SetSoundsOn(bool on) { sounds.sounds_on = on ? 1 : 0; }

  // ---- fields of the vehicle as a whole ----
  C_car* owner = nullptr;
  int32_t use_count = 0;
  uint32_t flags = 0;  // bit 0: in use
  int32_t wheel_count = 0;
  // ---- fields by area ----
  S_vehicle_motion_state motion;
  S_vehicle_drive_state drive;
  S_vehicle_placement_state placement;
  S_vehicle_door_state doors;
  S_vehicle_light_state lights;
  S_vehicle_sound_state sounds;
};

void SetVehicleSoundScale(float scale);
