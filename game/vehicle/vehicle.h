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

class C_vehicle {
public:
  C_vehicle();
  virtual ~C_vehicle();
  C_vehicle(const C_vehicle&) = delete;
  C_vehicle& operator=(const C_vehicle&) = delete;

  // Loads a sound file into an emitter; the car and the truck install their own.
  virtual int32_t LoadSoundHook(void* emitter, const char* file_name, uint32_t flags);

  void ChangeUseCount(bool up);
  int32_t GetDoorCount() const { return door_count; }
  float GetSpeed() const { return speed; }
  int32_t GetWheelCount() const { return wheel_count; }
  bool HasSpecialCollision() const { return special_collision != 0; }
  void RemoveFrameObjects();
  void AddFrameObjects();
  void RemovePartObjects();
  void AddPartObjects();
  void SetAngularVelocity(const S_vector& w) { angular_velocity = w; }
  void SetCollisions(bool on, bool second_volume);
  void SetDoorOpen(int32_t door, float opening, bool at_once);
  // Stores the fuel amount, clamped to the tank size.
  void SetFuel(float amount);
  void SetProjector(uint32_t light_mask, const S_vector& direction);
  void SetSoundsOn(bool on) { sounds_on = on ? 1 : 0; }
  bool SetSpecialCollision(bool on);
  void Settle(int32_t ms);
  void SetVelocity(const S_vector& v);
  void SyncToFrame(uint32_t flags);

  // Light word accessors (the change callback belongs to the vehicle code).
  void SetLights(bool on);
  void SetIndicatorLeft(bool on);
  void SetIndicatorRight(bool on);
  void SetMainLights(bool on);
  void SetIndicatorHold(bool on);
  void SetLightModes(uint32_t modes);
  uint32_t GetLightModes() const { return (light_word & kLightModeMask) >> 20; }

  C_car* owner = nullptr;
  uint32_t light_word = 0;
  int32_t use_count = 0;
  uint32_t flags = 0;
  int32_t door_count = 0;
  int32_t wheel_count = 0;
  float speed = 0.0f;
  S_vector velocity{0.0f, 0.0f, 0.0f};
  S_vector angular_velocity{0.0f, 0.0f, 0.0f};
  float fuel = 0.0f;
  float tank_size = 0.0f;
  uint8_t sounds_on = 1;
  uint8_t special_collision = 0;
};

void SetVehicleSoundScale(float scale);
