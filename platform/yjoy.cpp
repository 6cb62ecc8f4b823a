/*
 * Serves joystick input and force-feedback effects from two sources, the input script and the
 * machine's own devices, behind one set of reference-counted objects. The base creates devices, a
 * device creates effects, and each effect holds a reference that keeps its device alive. Update
 * takes one reading and keeps the one before it; the state and change queries then work from that
 * pair without touching the source. Effects keep their own parameters and play time, so they
 * behave alike with or without hardware, and a real device is sent the same values. Reading and
 * starting effects both depend on the device being acquired.
 */
#include "platform/yjoy.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/engine_result.h"
#include "platform/sdl_joy.h"

namespace {
// Raised by the constructors and lowered by the destructors, so a count that stays above zero
// shows a reference that was not released.
int64_t g_live_devices = 0;
int64_t g_live_bases = 0;
bool g_create_fails = false;
bool g_real_devices = false;

// Gives the listed name, or makes one counted from 1: index 2 of kind "Button" becomes "Button 3".
// A made name lives in the caller's buffer, which a device shares between axes, buttons and hats,
// so the next made name overwrites it.
const char* NameOf(const std::vector<std::string>& names, int32_t index, int32_t count,
                   const char* kind, std::string& buffer) {
  if (index < 0 || index >= count) return nullptr;
  if (static_cast<size_t>(index) < names.size() && !names[index].empty())
    return names[index].c_str();
  buffer = std::string(kind) + " " + std::to_string(index + 1);
  return buffer.c_str();
}
}  // namespace

// ---- effects ----

YJoy_effect::YJoy_effect(YJoy_device* device, int32_t kind) : device_(device), kind_(kind) {
  // The effect counts as a user of the device, while the device's list holds a bare pointer back.
  // Counting both ways would keep the two alive for ever.
  device_->AddRef();
  device_->effects_.push_back(this);
}

YJoy_effect::~YJoy_effect() {
  if (device_->real_ && real_effect_ >= 0) device_->real_->DestroyEffect(real_effect_);
  auto& list = device_->effects_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Must come last: this may be the final reference, and the lines above still use the device and
  // its list.
  device_->Release();
}

int32_t YJoy_effect::AddRef() { return ++refs_; }

// After the delete only the local count is used, since the members are gone.
int32_t YJoy_effect::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return left < 0 ? 0 : left;
}

bool YJoy_effect::SetParams(int32_t kind, float direction, int32_t duration_us, float gain, int32_t,
                            int32_t) {
  // Everything is checked before the first store, so a refused call leaves the old parameters
  // whole.
  if (kind < 0 || kind >= kJoyEffectKinds || duration_us < 0) return false;
  kind_ = kind;
  direction_ = direction;
  duration_us_ = duration_us;
  gain_ = gain;
  return true;
}

bool YJoy_effect::SetConstant(float magnitude, int32_t) {
  magnitude_ = magnitude;
  return true;
}

bool YJoy_effect::SetRamp(float start, float end, int32_t) {
  ramp_start_ = start;
  ramp_end_ = end;
  return true;
}

bool YJoy_effect::SetPeriodic(float magnitude, float offset, float phase, int32_t period_us,
                              int32_t) {
  magnitude_ = magnitude;
  offset_ = offset;
  phase_ = phase;
  period_us_ = period_us;
  return true;
}

bool YJoy_effect::SetCondition(const S_joy_condition* axis1, const S_joy_condition* axis2,
                               int32_t) {
  // A null axis is reset to all zeros and does not keep its earlier condition.
  condition_[0] = axis1 ? *axis1 : S_joy_condition{};
  condition_[1] = axis2 ? *axis2 : S_joy_condition{};
  return true;
}

bool YJoy_effect::SetGain(float gain) {
  gain_ = gain;
  return true;
}

bool YJoy_effect::SetDirection(float radians) {
  direction_ = radians;
  return true;
}

bool YJoy_effect::SetDuration(int32_t duration_us) {
  // A negative time would turn into a huge unsigned one when Start works out play_us_.
  if (duration_us < 0) return false;
  duration_us_ = duration_us;
  return true;
}

void YJoy_effect::SendToDevice() {
  if (!device_->real_) return;
  RealJoystick::S_effect_params p;
  p.kind = kind_;
  p.direction = direction_;
  p.gain = gain_;
  p.duration_us = duration_us_;
  p.magnitude = magnitude_;
  p.ramp_start = ramp_start_;
  p.ramp_end = ramp_end_;
  p.offset = offset_;
  p.phase = phase_;
  p.period_us = period_us_;
  for (int a = 0; a < 2; ++a) {
    p.coefficient[a] = condition_[a].positive_coefficient;
    p.saturation[a] = condition_[a].positive_saturation;
    p.dead_band[a] = condition_[a].dead_band;
    p.centre[a] = condition_[a].offset;
  }
  // The id from the last upload goes in and the returned one is kept, so running, stopping and
  // destroying later name the same effect.
  real_effect_ = device_->real_->UploadEffect(p, real_effect_);
}

int32_t YJoy_effect::Download() {
  if (!device_->acquired_) return yres::kNotInitialized;
  SendToDevice();
  downloaded_ = true;
  return yres::kOk;
}

// Ends a timed effect whose time has passed. No timer does this, so whatever reads playing_ for a
// decision has to settle first. A play_us_ of 0 is endless.
void YJoy_effect::Settle() {
  if (!playing_ || play_us_ == 0) return;
  // The 32-bit difference stays right when the millisecond count wraps: started at 4294967290 and
  // now at 10 gives 16 ms. Widening before the multiplication keeps the microseconds from
  // overflowing.
  uint64_t elapsed_us =
      static_cast<uint64_t>(static_cast<uint32_t>(GetClock().NowMs() - started_ms_)) * 1000;
  if (elapsed_us >= play_us_) playing_ = false;
}

bool YJoy_effect::Start(int32_t iterations, int32_t) {
  if (!device_->acquired_) return false;
  Settle();
  // PlayingEffects settles each effect as it counts, so slots of finished effects are free again.
  // An effect still playing skips the test because it already has its slot.
  if (!playing_ && device_->PlayingEffects() >= device_->desc_.effect_slots) return false;
  playing_ = true;
  downloaded_ = true;
  started_ms_ = GetClock().NowMs();
  // 500000 us with 3 iterations gives 1500000 us. Zero or negative iterations count as one, and a
  // duration of 0 stays 0, hence endless.
  play_us_ =
      static_cast<uint64_t>(duration_us_) * static_cast<uint64_t>(iterations > 1 ? iterations : 1);
  ++starts_;
  if (device_->real_) {
    // Sent before the run because the upload is what supplies real_effect_.
    SendToDevice();
    device_->real_->RunEffect(real_effect_, iterations);
  }
  return true;
}

bool YJoy_effect::Stop(int32_t) {
  if (device_->real_) device_->real_->StopEffect(real_effect_);
  playing_ = false;
  return true;
}

int32_t YJoy_effect::GetStatus() {
  Settle();
  return playing_ ? 1 : 0;
}

// ---- devices ----

YJoy_device::YJoy_device(int32_t index, const S_input_device_desc& desc)
    : index_(index), desc_(desc) {
  ++g_live_devices;
}

YJoy_device::~YJoy_device() { --g_live_devices; }

int64_t YJoy_device::LiveCount() { return g_live_devices; }

int32_t YJoy_device::AddRef() { return ++refs_; }

int32_t YJoy_device::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return left < 0 ? 0 : left;
}

bool YJoy_device::Update(int32_t) {
  // Saved before the new reading and also when the device is not acquired, so GetChanges compares
  // with the last Update whatever its result was.
  previous_ = current_;
  if (!acquired_)
    current_ = S_device_reading{};
  else if (real_)
    real_->Read(current_);
  else
    current_ = GetInputFeed().DeviceReading(static_cast<size_t>(index_));
  // Inputs the device does not have read as rest.
  for (int a = desc_.axes; a < kJoyAxes; ++a) current_.axes[a] = 0;
  for (int h = desc_.hats; h < kJoyHats; ++h) current_.hat_pressed[h] = false;
  // With 10 buttons the mask is 0x3FF. The test leaves out 32 because shifting a 32-bit value by
  // 32 is undefined.
  if (desc_.buttons < 32) current_.buttons &= (1u << desc_.buttons) - 1;
  return acquired_;
}

// Turns -1, 0 and 1 into 0, 0.5 and 1 when one direction is asked for. An axis that already reads
// that way passes unchanged, as a second mapping would squeeze it into 0.5..1.
float YJoy_device::Mapped(int axis, float raw) const {
  bool one_direction = (desc_.axis_flags[axis] & kJoyAxisOneDirection) != 0;
  if (input_modes_[axis] == kJoyInputOneDirection && !one_direction) return (raw + 1.0f) * 0.5f;
  return raw;
}

// Fills the block even when it returns false for a device not acquired. A hat's angle is copied
// even while released, so check hat_released first.
bool YJoy_device::GetState(S_joy_state* out) const {
  if (!out) return false;
  std::memset(out, 0, sizeof *out);
  for (int a = 0; a < kJoyAxes; ++a)
    out->axes[a] = a < desc_.axes ? Mapped(a, current_.axes[a]) : 0.0f;
  for (int h = 0; h < kJoyHats; ++h) {
    out->hats[h] = current_.hats[h];
    out->hat_released[h] = current_.hat_pressed[h] ? 0 : 1;
  }
  out->buttons = current_.buttons;
  return acquired_;
}

bool YJoy_device::GetChanges(S_joy_state* out) const {
  if (!out) return false;
  std::memset(out, 0, sizeof *out);
  for (int a = 0; a < kJoyAxes; ++a)
    out->axes[a] = a < desc_.axes ? Mapped(a, previous_.axes[a]) : 0.0f;
  for (int h = 0; h < kJoyHats; ++h) {
    // A hat counts as changed when it goes down or when its angle differs while it is held.
    // Letting go is not reported.
    bool moved = current_.hat_pressed[h] &&
                 (!previous_.hat_pressed[h] || previous_.hats[h] != current_.hats[h]);
    out->hats[h] = current_.hats[h];
    out->hat_released[h] = moved ? 0 : 1;
  }
  // Keeps the buttons down now but not before: previous 0011 and current 0110 give 0100.
  out->buttons = current_.buttons & ~previous_.buttons;
  return acquired_;
}

float YJoy_device::GetAxis(int32_t axis) const {
  if (axis < 0 || axis >= desc_.axes) return 0.0f;
  return Mapped(axis, current_.axes[axis]);
}

uint32_t YJoy_device::GetAxisFlags(int32_t axis) const {
  return axis >= 0 && axis < desc_.axes ? desc_.axis_flags[axis] : 0;
}

// Axis modes are applied when a value is read, so a change shows without another Update. Codes
// from kJoyAxes up succeed but store nothing, and GetInputMode gives 0 for them.
bool YJoy_device::SetInputMode(int32_t code, int32_t option) {
  if (code < 0 || (option != kJoyInputPlain && option != kJoyInputOneDirection)) return false;
  if (code < kJoyAxes) input_modes_[code] = option;
  return true;
}

int32_t YJoy_device::GetInputMode(int32_t code) const {
  return code >= 0 && code < kJoyAxes ? input_modes_[code] : 0;
}

bool YJoy_device::GetInfo(uint32_t words[7]) const {
  if (!words) return false;
  words[kJoyInfoSize] = 28;
  words[kJoyInfoAxes] = static_cast<uint32_t>(desc_.axes);
  words[kJoyInfoButtons] = static_cast<uint32_t>(desc_.buttons);
  words[kJoyInfoHats] = static_cast<uint32_t>(desc_.hats);
  words[kJoyInfoAcquired] = acquired_ ? 1 : 0;
  words[kJoyInfoForceFeedback] = desc_.force_feedback ? 1 : 0;
  words[kJoyInfoType] = desc_.type;
  return true;
}

const char* YJoy_device::GetName() const { return desc_.name.c_str(); }

const char* YJoy_device::GetAxisName(int32_t axis) const {
  return NameOf(desc_.axis_names, axis, desc_.axes, "Axis", name_buffer_);
}

const char* YJoy_device::GetButtonName(int32_t button) const {
  return NameOf(desc_.button_names, button, desc_.buttons, "Button", name_buffer_);
}

const char* YJoy_device::GetHatName(int32_t hat) const {
  return NameOf(desc_.hat_names, hat, desc_.hats, "Hat", name_buffer_);
}

// Does not look at the effect slots; Start does, so more effects can exist than can play at once.
YJoy_effect* YJoy_device::CreateEffect(int32_t kind) {
  if (!desc_.force_feedback || kind < 0 || kind >= kJoyEffectKinds) return nullptr;
  return new YJoy_effect(this, kind);
}

int32_t YJoy_device::SetCooperativeLevel(int32_t access, int32_t background) {
  if (access != 1 || background != 2) return yres::kInvalidParam;
  acquired_ = true;
  return yres::kOk;
}

int32_t YJoy_device::SetProperty(int32_t property) {
  if (property < 3 || property > 6) return yres::kInvalidParam;
  // Property 4 sets bit 4, the value 16. The call is recorded and changes no reading.
  properties_ |= 1u << property;
  return yres::kOk;
}

int32_t YJoy_device::PlayingEffects() {
  int32_t n = 0;
  for (YJoy_effect* e : effects_) n += e->GetStatus();
  return n;
}

// ---- the base ----

YJoy_base::YJoy_base() { ++g_live_bases; }
YJoy_base::~YJoy_base() { --g_live_bases; }
int64_t YJoy_base::LiveCount() { return g_live_bases; }

int32_t YJoy_base::AddRef() { return ++refs_; }

int32_t YJoy_base::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return left < 0 ? 0 : left;
}

int32_t YJoy_base::GetNumDevices() const {
  const auto scripted = static_cast<int32_t>(GetInputFeed().Devices().size());
  return scripted + (g_real_devices ? RealJoystick::Count() : 0);
}

// Script devices take the low indices and machine devices follow: with two scripted, index 3 opens
// the machine's device 1. The exclusive request is considered for script devices only.
bool YJoy_base::CreateDevice(YJoy_device** out, int32_t index, int32_t exclusive) {
  if (!out) return false;
  *out = nullptr;
  const auto& devices = GetInputFeed().Devices();
  const auto scripted = static_cast<int32_t>(devices.size());
  if (g_real_devices && index >= scripted) {
    std::unique_ptr<RealJoystick> real = RealJoystick::Open(index - scripted);
    if (!real) return false;
    auto* device = new YJoy_device(index, real->Describe());
    device->real_ = std::move(real);
    *out = device;
    return true;
  }
  if (index < 0 || static_cast<size_t>(index) >= devices.size()) return false;
  auto* device = new YJoy_device(index, devices[static_cast<size_t>(index)]);
  *out = device;
  // The caller gets false together with a live device, which it still has to release.
  // SetCooperativeLevel(1, 2) makes that device readable.
  if (exclusive == 1 && device->desc_.busy) {
    device->acquired_ = false;
    return false;
  }
  return true;
}

bool CreateJoyBase(YJoy_base** out, InstanceHandle, void*, int32_t, int32_t) {
  if (!out) return false;
  *out = g_create_fails ? nullptr : new YJoy_base;
  return *out != nullptr;
}

// Affects counting and creation from now on; devices already created keep their source.
void SetRealJoysticks(bool on) { g_real_devices = on; }

namespace yjoy_test {
void SetCreateFails(bool fails) { g_create_fails = fails; }
}  // namespace yjoy_test
