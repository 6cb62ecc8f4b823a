// YJoy: the game devices (joysticks, wheels, pads) and their force-feedback
// effects. Headless there are no devices unless the input script declares them
// ("device" lines, platform/input_script.h); their readings come from the
// script frame by frame. With real devices on (Game --window) the machine's
// devices (platform/sdl_joy.h) follow the script's, read from the hardware,
// their effects played through its force feedback. Every object is reference
// counted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/input_script.h"

// One state block as a device fills it.
struct S_joy_state {
  float axes[8];
  float hats[4];            // radians, 0 up, clockwise through right
  uint8_t hat_released[4];  // non-zero while the hat is released
  uint32_t buttons;         // bit n = button n
  uint32_t reserved[3];     // not written
};
static_assert(sizeof(S_joy_state) == 68);

// One axis of a condition effect, passed through unchanged.
struct S_joy_condition {
  float offset;
  float positive_coefficient;
  float negative_coefficient;
  float positive_saturation;
  float negative_saturation;
  float dead_band;
};
static_assert(sizeof(S_joy_condition) == 24);

// Axis flags (GetAxisFlags).
constexpr uint32_t kJoyAxisCentred = 1;
constexpr uint32_t kJoyAxisOneDirection = 4;
constexpr uint32_t kJoyAxisStepped = 8;

// SetInputMode options.
constexpr int32_t kJoyInputPlain = 0;
constexpr int32_t kJoyInputOneDirection = 4;

// Effect kinds: 0 constant, 1 ramp, 2..6 periodic (square, sine, triangle,
// sawtooth up, sawtooth down), 7..10 conditions (spring, damper, inertia, friction).
constexpr int32_t kJoyEffectKinds = 11;

// Info words (GetInfo fills seven).
enum : int {
  kJoyInfoSize = 0,  // 28, the bytes of the seven words
  kJoyInfoAxes = 1,
  kJoyInfoButtons = 2,
  kJoyInfoHats = 3,
  kJoyInfoAcquired = 4,       // 1 while the device can be read
  kJoyInfoForceFeedback = 5,  // 1 when the device plays effects
  kJoyInfoType = 6,           // 4 joystick, 5 pad, 6 wheel, 7 flight stick
};

class YJoy_device;
class RealJoystick;

class YJoy_effect {
public:
  int32_t AddRef();
  // Drops one reference; the last stops the effect and frees its slot.
  int32_t Release();

  // Base parameters: kind, direction (radians), duration (microseconds, 0 =
  // endless), gain 0..1, trigger button and trigger repeat (not used here).
  bool SetParams(int32_t kind, float direction, int32_t duration_us, float gain,
                 int32_t trigger_button, int32_t trigger_repeat);
  // Kind parameters; apply 1 sends them to a playing effect at once.
  bool SetConstant(float magnitude, int32_t apply);
  bool SetRamp(float start, float end, int32_t apply);
  bool SetPeriodic(float magnitude, float offset, float phase, int32_t period_us, int32_t apply);
  bool SetCondition(const S_joy_condition* axis1, const S_joy_condition* axis2, int32_t apply);
  bool SetGain(float gain);
  bool SetDirection(float radians);
  bool SetDuration(int32_t duration_us);
  // Downloads the parameters to the device (the effect is ready to start);
  // 0, or yres::kNotInitialized when the device cannot be read.
  int32_t Download();
  // Plays from the beginning (iterations: 0 or 1 once; flags reserved). False
  // when the device cannot be read or every effect slot of the device is taken
  // by a playing effect. A playing effect restarts in its own slot.
  bool Start(int32_t iterations, int32_t flags);
  bool Stop(int32_t flags);
  // 1 while playing (a timed effect stops when its duration has passed), else 0.
  int32_t GetStatus();

  // ---- observation ----
  int32_t GetKind() const { return kind_; }
  float GetDirection() const { return direction_; }
  float GetGain() const { return gain_; }
  int32_t GetDuration() const { return duration_us_; }
  float GetMagnitude() const { return magnitude_; }
  float GetRampStart() const { return ramp_start_; }
  float GetRampEnd() const { return ramp_end_; }
  float GetOffset() const { return offset_; }
  float GetPhase() const { return phase_; }
  int32_t GetPeriod() const { return period_us_; }
  const S_joy_condition& GetCondition(int axis) const { return condition_[axis ? 1 : 0]; }
  bool IsDownloaded() const { return downloaded_; }
  uint32_t GetStartCount() const { return starts_; }
  YJoy_device* GetDevice() const { return device_; }

private:
  friend class YJoy_device;
  explicit YJoy_effect(YJoy_device* device, int32_t kind);
  ~YJoy_effect();
  YJoy_effect(const YJoy_effect&) = delete;
  YJoy_effect& operator=(const YJoy_effect&) = delete;
  void Settle();
  void SendToDevice();  // a real device gets the parameters (its own effect)

  int real_effect_ = -1;  // the real device's effect; -1 none
  int32_t refs_ = 1;
  YJoy_device* device_;
  int32_t kind_;
  float direction_ = 0, gain_ = 1;
  int32_t duration_us_ = 0;
  float magnitude_ = 0, ramp_start_ = 0, ramp_end_ = 0, offset_ = 0, phase_ = 0;
  int32_t period_us_ = 0;
  S_joy_condition condition_[2] = {};
  bool downloaded_ = false;
  bool playing_ = false;
  uint32_t started_ms_ = 0;
  uint64_t play_us_ = 0;  // duration x iterations of this start; 0 endless
  uint32_t starts_ = 0;
};

class YJoy_device {
public:
  int32_t AddRef();
  // Drops one reference; the device goes with the last (its effects keep it
  // alive while they exist). Returns the count left.
  int32_t Release();

  // Reads the device's input for the frame latched by YGraph::ReadInput; the
  // previous reading becomes the reference of the change block. The argument
  // 1 polls (headless: same as any other value).
  bool Update(int32_t poll);
  // The current block: axes (after the input mode), hats, buttons.
  bool GetState(S_joy_state* out) const;
  // The change block: axes as they were before the last Update, the buttons
  // that went down in it, the hats that were pressed or moved in it (others
  // released).
  bool GetChanges(S_joy_state* out) const;
  // The axis now (after the input mode); 0 for an axis out of range.
  float GetAxis(int32_t axis) const;
  uint32_t GetAxisFlags(int32_t axis) const;
  // Option 4 on an axis code (0..7): the axis reads 0..1 ((v + 1) / 2 for an
  // axis that reads -1..1; a one-direction axis already does). Option 0: as the
  // device reports it. Codes 8 and above are accepted and kept (buttons, hats).
  bool SetInputMode(int32_t code, int32_t option);
  int32_t GetInputMode(int32_t code) const;
  // Seven 32-bit words, see kJoyInfo...
  bool GetInfo(uint32_t words[7]) const;
  const char* GetName() const;
  // "Axis 1", "Button 3", "Hat 1" unless the script names them; null for an
  // index the device does not have.
  const char* GetAxisName(int32_t axis) const;
  const char* GetButtonName(int32_t button) const;
  const char* GetHatName(int32_t hat) const;
  // A force-feedback effect of a kind 0..10 with one reference; null when the
  // device has no force feedback or for another kind.
  YJoy_effect* CreateEffect(int32_t kind);
  // Cooperative level: (1, 2) shared and in the background. A device whose
  // exclusive access was refused (CreateDevice gave false) becomes readable.
  int32_t SetCooperativeLevel(int32_t access, int32_t background);
  // Sets a device property, kept for observation: 3 axis ranges -1..1 and 0..1
  // (headless readings always have them), 4 dead zone, 5 saturation, 6
  // auto-centre spring off. Other numbers: yres::kInvalidParam.
  int32_t SetProperty(int32_t property);

  // ---- observation ----
  int32_t GetIndex() const { return index_; }
  bool IsAcquired() const { return acquired_; }
  uint32_t GetProperties() const { return properties_; }  // bit n = SetProperty(n) was called
  int32_t PlayingEffects();
  int32_t GetEffectSlots() const { return desc_.effect_slots; }
  static int64_t LiveCount();

private:
  friend class YJoy_base;
  friend class YJoy_effect;
  YJoy_device(int32_t index, const S_input_device_desc& desc);
  ~YJoy_device();
  YJoy_device(const YJoy_device&) = delete;
  YJoy_device& operator=(const YJoy_device&) = delete;
  float Mapped(int axis, float raw) const;

  std::unique_ptr<RealJoystick> real_;  // a machine device; null for the script's

  int32_t refs_ = 1;
  int32_t index_;
  S_input_device_desc desc_;
  bool acquired_ = true;
  uint32_t properties_ = 0;
  int32_t input_modes_[8] = {};
  S_device_reading current_{}, previous_{};
  std::vector<YJoy_effect*> effects_;  // alive, not owned
  mutable std::string name_buffer_;
};

class YJoy_base {
public:
  int32_t AddRef();
  int32_t Release();
  int32_t GetNumDevices() const;
  // A device for an index below GetNumDevices, with one reference. exclusive 1
  // asks for exclusive access: refused (false, the device still given, not
  // readable until SetCooperativeLevel) for a device the script marks busy. An index out of
  // range gives false and null.
  bool CreateDevice(YJoy_device** out, int32_t index, int32_t exclusive);
  static int64_t LiveCount();

private:
  friend bool CreateJoyBase(YJoy_base**, InstanceHandle, void*, int32_t, int32_t);
  YJoy_base();
  ~YJoy_base();
  YJoy_base(const YJoy_base&) = delete;
  YJoy_base& operator=(const YJoy_base&) = delete;

  int32_t refs_ = 1;
};

// The input library's base object with one reference; false (and null) only
// when a test makes it fail. The devices are those of the input script.
bool CreateJoyBase(YJoy_base** out, InstanceHandle instance, void* window, int32_t reserved1,
                   int32_t reserved2);

// The machine's devices follow the script's (off by default).
void SetRealJoysticks(bool on);

namespace yjoy_test {
void SetCreateFails(bool fails);
}  // namespace yjoy_test
