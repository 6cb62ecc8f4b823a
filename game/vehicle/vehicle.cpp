// Least form until the vehicle simulation is built: the state words are kept.
#include "game/vehicle/vehicle.h"

namespace {
float g_vehicle_sound_scale = 1.0f;
}

C_vehicle::C_vehicle() = default;
C_vehicle::~C_vehicle() = default;

int32_t C_vehicle::LoadSoundHook(void*, const char*, uint32_t) { return -1; }

void C_vehicle::ChangeUseCount(bool up) {
  use_count += up ? 1 : -1;
  if (use_count > 0)
    flags |= 1;
  else
    flags &= ~1u;
}
void C_vehicle::RemoveFrameObjects() {}
void C_vehicle::AddFrameObjects() {}
void C_vehicle::RemovePartObjects() {}
void C_vehicle::AddPartObjects() {}
void C_vehicle::SetCollisions(bool, bool) {}
void C_vehicle::SetDoorOpen(int32_t, float, bool) {}
void C_vehicle::SetFuel(float amount) {
  if (amount > tank_size) amount = tank_size;
  if (amount < 0.0f) amount = 0.0f;
  fuel = amount;
}
void C_vehicle::SetProjector(uint32_t, const S_vector&) {}
bool C_vehicle::SetSpecialCollision(bool on) {
  special_collision = on ? 1 : 0;
  return true;
}
void C_vehicle::Settle(int32_t) {}
void C_vehicle::SetVelocity(const S_vector& v) {
  velocity = v;
  speed = v.Length();
}
void C_vehicle::SyncToFrame(uint32_t) {}

void C_vehicle::SetLights(bool on) {
  light_word = on ? light_word | kLightOn : light_word & ~kLightOn;
}
void C_vehicle::SetIndicatorLeft(bool on) {
  if (light_word & kLightIndicatorHold) return;
  light_word = on ? light_word | kLightIndicatorLeft : light_word & ~kLightIndicatorLeft;
}
void C_vehicle::SetIndicatorRight(bool on) {
  if (light_word & kLightIndicatorHold) return;
  light_word = on ? light_word | kLightIndicatorRight : light_word & ~kLightIndicatorRight;
}
void C_vehicle::SetMainLights(bool on) {
  light_word = on ? light_word | kLightMain : light_word & ~kLightMain;
}
void C_vehicle::SetIndicatorHold(bool on) {
  light_word = on ? light_word | kLightIndicatorHold : light_word & ~kLightIndicatorHold;
}
void C_vehicle::SetLightModes(uint32_t modes) {
  light_word = (light_word & ~kLightModeMask) | ((modes << 20) & kLightModeMask);
}

void SetVehicleSoundScale(float scale) { g_vehicle_sound_scale = scale; }
