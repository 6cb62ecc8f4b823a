// The vehicle's lights: the light word; least form until the lights are built.
#include "game/vehicle/vehicle.h"

void C_vehicle::SetLights(bool on) {
  uint32_t& w = lights.light_word;
  w = on ? w | kLightOn : w & ~kLightOn;
}
void C_vehicle::SetIndicatorLeft(bool on) {
  uint32_t& w = lights.light_word;
  if (w & kLightIndicatorHold) return;
  w = on ? w | kLightIndicatorLeft : w & ~kLightIndicatorLeft;
}
void C_vehicle::SetIndicatorRight(bool on) {
  uint32_t& w = lights.light_word;
  if (w & kLightIndicatorHold) return;
  w = on ? w | kLightIndicatorRight : w & ~kLightIndicatorRight;
}
void C_vehicle::SetMainLights(bool on) {
  uint32_t& w = lights.light_word;
  w = on ? w | kLightMain : w & ~kLightMain;
}
void C_vehicle::SetIndicatorHold(bool on) {
  uint32_t& w = lights.light_word;
  w = on ? w | kLightIndicatorHold : w & ~kLightIndicatorHold;
}
void C_vehicle::SetLightModes(uint32_t modes) {
  uint32_t& w = lights.light_word;
  w = (w & ~kLightModeMask) | ((modes << 20) & kLightModeMask);
}
void C_vehicle::SetProjector(uint32_t, const S_vector&) {}
