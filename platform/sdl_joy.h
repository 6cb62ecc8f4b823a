// The game devices of this machine, read through SDL's game-controller and
// joystick interfaces, with force feedback through SDL's haptic interface
// where a device has it. YJoy (platform/yjoy.h) lists them after the input
// script's devices when real devices are on (Game --window).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/input_script.h"

class RealJoystick {
public:
  // Devices attached now (opens SDL's joystick interface the first time; a
  // machine where it cannot open has none, said once).
  static int Count();
  static std::unique_ptr<RealJoystick> Open(int index);
  ~RealJoystick();

  // Name, kind (5 pad, 6 wheel, 7 flight stick, else 4), axes, buttons, hats,
  // axis flags and force feedback.
  const S_input_device_desc& Describe() const { return desc_; }
  // The device now: axes -1..1 (one-direction axes 0..1), hats in radians.
  void Read(S_device_reading& out);

  // Force feedback: an effect made on the device from its parameters (kind 0
  // constant, 1 ramp, 2..6 periodic, 7..10 conditions); -1 when the device
  // cannot play it.
  struct S_effect_params {
    int32_t kind = 0;
    float direction = 0, gain = 1;
    int32_t duration_us = 0;
    float magnitude = 0, ramp_start = 0, ramp_end = 0, offset = 0, phase = 0;
    int32_t period_us = 0;
    float coefficient[2] = {}, saturation[2] = {}, dead_band[2] = {}, centre[2] = {};
  };
  int UploadEffect(const S_effect_params& params, int existing);
  void RunEffect(int effect, int32_t iterations);
  void StopEffect(int effect);
  void DestroyEffect(int effect);

private:
  RealJoystick() = default;
  struct S_handles;
  std::unique_ptr<S_handles> h_;
  S_input_device_desc desc_;
};
