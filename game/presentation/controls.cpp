/*
 * Turns raw keyboard, mouse and game device state into two floats per action, held and pressed.
 * Bind installs a binding and counts how many actions share each key or mouse button; Update reads
 * the inputs once and uses those counts to give every sharing action its press. The three vectors
 * for bindings, held values and pressed values are indexed by action and grow together.
 * DetectInput works the other way round: it looks for an input in use and describes it as a
 * binding, which Bind accepts and GetBindingName can name. For device axes, DetectInput compares
 * against the state stored by AcquireAll, so that call comes first.
 */
#include "game/presentation/controls.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "game/framework/text_db.h"
#include "platform/ygraph.h"

C_controls g_controls;

namespace {

constexpr uint16_t kMouseButtonCodes[3] = {kMouseButton1, kMouseButton2, kMouseButton3};
// Modifier bits of YGraph::GetModifierKeys with the scan code each reports.
constexpr struct {
  uint32_t bit;
  uint16_t code;
} kModifiers[] = {{0x20, 42}, {0x40, 54}, {0x80, 29}, {0x100, 157}, {0x200, 56}, {0x400, 184}};
// Entries 0 to 2 name the mouse buttons, and 3 to 5 name the X, Y and wheel axes.
constexpr uint32_t kNameText[6] = {7403, 7404, 7405, 7406, 7407, 7408};
constexpr uint32_t kMissingDeviceText = 7409;
constexpr int32_t kDeviceAxes = 8;
constexpr int32_t kDeviceButtons = 32;
constexpr int32_t kDeviceHats = 4;

// 0..2 for mouse buttons 1, 2, 3; -1 for another code.
int MouseButtonIndex(uint16_t code) {
  for (int i = 0; i < 3; ++i)
    if (kMouseButtonCodes[i] == code) return i;
  return -1;
}

// Mode 1 keeps the positive half of an axis, and mode 2 the negative half as a positive amount, so
// -0.4 reads 0.4. Other modes pass the signed value.
float ByMode(uint32_t mode, float v) {
  if (mode == 1) return v > 0.0f ? v : 0.0f;
  if (mode == 2) return v < 0.0f ? -v : 0.0f;
  return v;
}

}  // namespace

// Narrow bands around the quarter turns give one direction and the gaps between them give two:
// 1.57 yields 2, while 0.785 yields 3, up and right.
uint32_t ClassifyHat(float angle) {
  if (angle <= 0.1f) return 1;
  if (angle < 1.5f) return 3;
  if (angle <= 1.6f) return 2;
  if (angle < 3.12f) return 6;
  if (angle <= 3.16f) return 4;
  if (angle < 4.69f) return 12;
  if (angle <= 4.72f) return 8;
  return 9;
}

C_controls::C_controls() = default;
C_controls::~C_controls() { ReleaseDevices(); }

bool C_controls::Init(YGraph* graph, YJoy_device* const* devices, int32_t count) {
  if (!graph || count < 0 || (count > 0 && !devices)) return false;
  // Every pointer is checked before the first AddRef, so a failure leaves no references half
  // taken.
  for (int32_t i = 0; i < count; ++i)
    if (!devices[i]) return false;
  std::memset(watched_, 0, sizeof watched_);
  std::memset(key_counts_, 0, sizeof key_counts_);
  std::memset(mouse_counts_, 0, sizeof mouse_counts_);
  graph_ = graph;
  // Devices are appended, and their position in the vector is the device index that bindings use.
  for (int32_t i = 0; i < count; ++i) {
    devices[i]->AddRef();
    devices_.push_back(S_device{devices[i], {}, {}});
  }
  // Everything starts armed, so a key already down at the first Update counts as a press.
  armed_keys_ = ~uint64_t{0};
  armed_mouse_ = ~uint32_t{0};
  return true;
}

// The bindings go with the devices because they refer to them by index.
void C_controls::ReleaseDevices() {
  bindings_.clear();
  values_.clear();
  pressed_.clear();
  while (!devices_.empty()) {
    devices_.back().device->Release();
    devices_.pop_back();
  }
}

// Each scale is the mouse movement per Update that reads as 1. It must not be negative, since
// std::clamp needs its lower bound no higher than its upper one; 0 switches the axis off.
bool C_controls::SetAxisScales(float x, float y, float wheel) {
  axis_scale_[0] = x;
  axis_scale_[1] = y;
  axis_scale_[2] = wheel;
  return true;
}

// The bindings and their counts must be dropped together, or a later Bind would release a key that
// is no longer counted.
void C_controls::ClearValues() {
  bindings_.clear();
  values_.clear();
  pressed_.clear();
  std::memset(watched_, 0, sizeof watched_);
  std::memset(key_counts_, 0, sizeof key_counts_);
  std::memset(mouse_counts_, 0, sizeof mouse_counts_);
}

YJoy_device* C_controls::Device(int32_t index) const {
  return index >= 0 && index < DeviceCount() ? devices_[static_cast<size_t>(index)].device
                                             : nullptr;
}

// Profile files may hold anything: a binding no input can produce is refused
// so that it never aliases another key or counts against another button.
bool C_controls::Valid(const S_binding& b) const {
  if (b.direction > 3) return false;
  switch (b.kind) {
    case kBindNone: return true;
    case kBindKeyboard: return b.code >= 1 && b.code <= 255;
    case kBindMouse:
      return MouseButtonIndex(b.code) >= 0 || b.code == kMouseX || b.code == kMouseY ||
             b.code == kMouseWheel;
    case kBindDevice: {
      // Codes 8 to 255 fall between the axes and the buttons and are refused.
      if (b.code < kDeviceAxes) return true;
      if (b.code >= kDeviceButtonBase && b.code < kDeviceButtonBase + kDeviceButtons) return true;
      // The bits above the low four select the hat: 545 is 512 + 2 * 16 + 1, hat 2 with direction
      // 1. A low part of 0 names no direction and is refused.
      const int32_t hat = (b.code - kDeviceHatBase) >> 4;
      return b.code >= kDeviceHatBase && hat < kDeviceHats && (b.code & 15) != 0;
    }
    default: return false;
  }
}

// Takes back one use of a key or mouse button. A key's slot is freed, and the graph told, only
// when its last user goes, because other actions may share it. Device bindings hold no count here.
void C_controls::ReleaseBinding(const S_binding& b) {
  if (b.kind == kBindKeyboard) {
    for (int k = 0; k < kWatchedKeySlots; ++k) {
      if (watched_[k] != b.code || key_counts_[k] == 0) continue;
      if (--key_counts_[k] == 0) {
        watched_[k] = 0;
        if (graph_) graph_->SetWatchedKeys(watched_, kWatchedKeySlots);
      }
      break;
    }
  } else if (b.kind == kBindMouse) {
    const int i = MouseButtonIndex(b.code);
    if (i >= 0 && mouse_counts_[i] > 0) --mouse_counts_[i];
  }
}

bool C_controls::Bind(const S_binding* binding, int32_t action) {
  if (action < 0) return false;
  const auto n = static_cast<size_t>(action);
  // All three vectors are resized together, so an index that is valid in one is valid in the
  // others. New actions in between start unbound and read 0.
  if (n >= bindings_.size()) {
    bindings_.resize(n + 1);
    values_.resize(n + 1, 0.0f);
    pressed_.resize(n + 1, 0.0f);
  }
  ReleaseBinding(bindings_[n]);
  // A failed bind leaves the action unbound, so the old input is never released twice.
  bindings_[n] = S_binding{};
  if (!binding) return true;
  const S_binding& b = *binding;
  if (!Valid(b)) return false;
  if (b.kind == kBindKeyboard) {
    // A key already watched is shared: a second action on it raises the count to 2 and uses no
    // further slot.
    int slot = -1;
    for (int k = 0; k < kWatchedKeySlots && slot < 0; ++k)
      if (watched_[k] == b.code) slot = k;
    if (slot >= 0) {
      ++key_counts_[slot];
    } else {
      // Code 0 marks a free slot, which is one reason Valid refuses it as a key.
      for (int k = 0; k < kWatchedKeySlots && slot < 0; ++k)
        if (watched_[k] == 0) slot = k;
      if (slot < 0) return false;
      watched_[slot] = static_cast<uint8_t>(b.code);
      if (graph_) graph_->SetWatchedKeys(watched_, kWatchedKeySlots);
      key_counts_[slot] = 1;
    }
  } else if (b.kind == kBindMouse) {
    const int i = MouseButtonIndex(b.code);
    if (i >= 0) ++mouse_counts_[i];
  } else if (b.kind == kBindDevice) {
    // The device number is capped before the cast so that a huge value cannot turn negative;
    // Device then rejects it by its range check.
    YJoy_device* device = Device(static_cast<int32_t>(std::min<uint32_t>(b.device, INT32_MAX)));
    if (!device) return false;
    // Direction 3 selects the one-direction mode and applies to axes only; after Valid, a code
    // below 255 can only be 0 to 7.
    const bool one_direction = b.direction == 3 && b.code < 255;
    device->SetInputMode(b.code, one_direction ? kJoyInputOneDirection : kJoyInputPlain);
  }
  // Stored only after its slot, count or device has been secured, so a stored binding can be
  // released without further checks.
  bindings_[n] = b;
  return true;
}

// An action beyond the vector leaves *out untouched and still returns true, so a caller should
// give *out a default first.
bool C_controls::GetBinding(S_binding* out, int32_t action) const {
  if (!out) return false;
  if (action >= 0 && static_cast<size_t>(action) < bindings_.size())
    *out = bindings_[static_cast<size_t>(action)];
  return true;
}

void C_controls::PollKeyboardLayer() {
  if (!graph_) return;
  graph_->ProcessMessages();
  graph_->UpdateInput();
  graph_->ReadInput();
}

void C_controls::ReadDevice(const S_binding& b, float& held, float& pressed) const {
  held = pressed = 0.0f;
  // A binding whose device index is out of range reads 0.
  if (b.device >= devices_.size()) return;
  const S_device& d = devices_[b.device];
  if (b.code < kDeviceButtonBase) {
    // An axis has no moment of going down, so both sets get the same value.
    if (b.code < kDeviceAxes) held = pressed = ByMode(b.direction, d.current.axes[b.code]);
  } else if (b.code < kDeviceHatBase) {
    const uint32_t bit = 1u << ((b.code - kDeviceButtonBase) & 31);
    held = (d.current.buttons & bit) ? 1.0f : 0.0f;
    pressed = (d.changes.buttons & bit) ? 1.0f : 0.0f;
  } else {
    const int hat = ((b.code - kDeviceHatBase) >> 4) & 3;
    const uint32_t dirs = b.code & 15;
    // One shared bit is enough: a hat at 0.785 classifies as 3 and so holds both an up binding and
    // a right binding.
    if (d.current.hat_released[hat] == 0 && (ClassifyHat(d.current.hats[hat]) & dirs)) held = 1.0f;
    if (d.changes.hat_released[hat] == 0 && (ClassifyHat(d.changes.hats[hat]) & dirs))
      pressed = 1.0f;
  }
}

void C_controls::Update(bool poll) {
  if (poll) {
    // All devices and the keyboard layer are updated before any state is read, so the actions of
    // one frame see the same moment.
    for (size_t i = devices_.size(); i-- > 0;) devices_[i].device->Update(1);
    PollKeyboardLayer();
  }
  for (size_t i = devices_.size(); i-- > 0;) {
    devices_[i].device->GetState(&devices_[i].current);
    devices_[i].device->GetChanges(&devices_[i].changes);
  }
  const uint64_t keys = graph_ ? graph_->GetWatchedKeys() : 0;
  const uint32_t buttons = graph_ ? graph_->GetMouseButtons() : 0;
  const int32_t moves[3] = {graph_ ? graph_->GetMouseX() : 0, graph_ ? graph_->GetMouseY() : 0,
                            graph_ ? graph_->GetMouseWheel() : 0};
  // The budgets are this frame's copy of the use counts. With one key on actions 4 and 9 the
  // budget is 2: action 9 takes a press and leaves 1, then action 4 takes one and leaves 0, which
  // disarms the key. Disarming at the first press would starve action 4.
  uint8_t key_budget[kWatchedKeySlots];
  uint8_t mouse_budget[3];
  std::memcpy(key_budget, key_counts_, sizeof key_budget);
  std::memcpy(mouse_budget, mouse_counts_, sizeof mouse_budget);

  // An input that is up is armed again, so its next time down counts as a new press.
  armed_keys_ |= ~keys;
  armed_mouse_ |= ~buttons & 7u;

  float move[3];
  for (int i = 0; i < 3; ++i) {
    const float scale = axis_scale_[i];
    // With a scale of 20, a movement of 35 is cut to 20 and reads 1, and a movement of 5 reads
    // 0.25.
    const float v = std::clamp(static_cast<float>(moves[i]), -scale, scale);
    move[i] = scale != 0.0f ? v / scale : 0.0f;
  }

  for (size_t n = bindings_.size(); n-- > 0;) {
    const S_binding& b = bindings_[n];
    float held = 0.0f, pressed = 0.0f;
    if (b.kind == kBindKeyboard) {
      for (int k = 0; k < kWatchedKeySlots; ++k) {
        // The slot number, not the key code, is the bit position in the watched key mask.
        if (watched_[k] != b.code) continue;
        const uint64_t bit = uint64_t{1} << k;
        if (keys & bit) {
          held = 1.0f;
          if ((armed_keys_ & bit) && key_budget[k] > 0) {
            pressed = 1.0f;
            if (--key_budget[k] == 0) armed_keys_ &= ~bit;
          }
        }
        break;
      }
    } else if (b.kind == kBindMouse) {
      const int i = MouseButtonIndex(b.code);
      if (i >= 0) {
        const uint32_t bit = 1u << i;
        if (buttons & bit) {
          held = 1.0f;
          if ((armed_mouse_ & bit) && mouse_budget[i] > 0) {
            pressed = 1.0f;
            if (--mouse_budget[i] == 0) armed_mouse_ &= ~bit;
          }
        }
      } else if (b.code == kMouseX || b.code == kMouseY || b.code == kMouseWheel) {
        // Codes 256, 512 and 768 map to entries 0, 1 and 2. Movement has no press edge, so it
        // fills both sets.
        held = pressed = ByMode(b.direction, move[b.code / 256 - 1]);
      }
    } else if (b.kind == kBindDevice) {
      ReadDevice(b, held, pressed);
    }
    values_[n] = held;
    pressed_[n] = pressed;
  }
}

// The pointer refers to the live vector: it stays good until Bind adds a higher action or the
// values are cleared.
int32_t C_controls::GetValues(const float** out, int32_t set) const {
  const std::vector<float>& v = (set & 1) ? pressed_ : values_;
  if (out) *out = v.empty() ? nullptr : v.data();
  return v.empty() ? -1 : static_cast<int32_t>(v.size());
}

float C_controls::GetValue(int32_t action, int32_t set) const {
  const std::vector<float>& v = (set & 1) ? pressed_ : values_;
  if (action < 0 || static_cast<size_t>(action) >= v.size()) return 0.0f;
  return v[static_cast<size_t>(action)];
}

void C_controls::ZeroValues() {
  std::fill(values_.begin(), values_.end(), 0.0f);
  std::fill(pressed_.begin(), pressed_.end(), 0.0f);
}

// The reference is written to the changes block, which Update also fills, so an Update before
// DetectInput replaces it.
void C_controls::AcquireAll() {
  for (size_t i = devices_.size(); i-- > 0;) {
    devices_[i].device->Update(1);
    devices_[i].device->GetState(&devices_[i].changes);
  }
}

// Checks modifiers, then the key, mouse buttons, mouse movement and devices from last to first,
// and returns the first hit. The result points to detected_, which the next call overwrites, so a
// caller that keeps it must copy it.
const S_binding* C_controls::DetectInput(uint32_t flags, bool poll) {
  detected_ = S_binding{};
  for (size_t i = devices_.size(); i-- > 0;) {
    if (poll) devices_[i].device->Update(1);
    devices_[i].device->GetState(&devices_[i].current);
  }
  if (poll) PollKeyboardLayer();

  auto found = [&](uint16_t kind, uint16_t code, uint32_t mode, uint32_t device) {
    detected_ = S_binding{mode, kind, code, device};
    return &detected_;
  };

  if (graph_ && !(flags & kDetectNoKeyboard)) {
    const uint32_t modifiers = graph_->GetModifierKeys(0);
    for (const auto& m : kModifiers)
      if (modifiers & m.bit) return found(kBindKeyboard, m.code, 0, 0);
    const int32_t key = graph_->GetKey();
    if (key > 0 && key < 256) return found(kBindKeyboard, static_cast<uint16_t>(key), 0, 0);
  }
  if (graph_ && !(flags & kDetectNoMouseButtons)) {
    const uint32_t buttons = graph_->GetMouseButtons();
    for (int i = 0; i < 3; ++i)
      if (buttons & (1u << i)) return found(kBindMouse, kMouseButtonCodes[i], 0, 0);
  }
  if (graph_ && !(flags & kDetectNoMouseMove)) {
    const int32_t moves[3] = {graph_->GetMouseX(), graph_->GetMouseY(), graph_->GetMouseWheel()};
    for (int i = 0; i < 3; ++i) {
      const auto code = static_cast<uint16_t>(256 * (i + 1));
      // Movement of 10 or less either way is ignored, so a slight nudge of the mouse is not taken
      // as a choice.
      if (moves[i] > 10) return found(kBindMouse, code, 1, 0);
      if (moves[i] < -10) return found(kBindMouse, code, 2, 0);
    }
  }
  for (size_t i = devices_.size(); i-- > 0;) {
    const S_device& d = devices_[i];
    const auto index = static_cast<uint32_t>(i);
    if (!(flags & kDetectNoDeviceButtons) && d.current.buttons != 0) {
      // The lowest pressed button wins: a mask of binary 1100 gives n = 2 and code 258. The test
      // for 0 above keeps n below 32.
      const auto n = static_cast<uint16_t>(std::countr_zero(d.current.buttons));
      return found(kBindDevice, static_cast<uint16_t>(kDeviceButtonBase + n), 0, index);
    }
    if (!(flags & kDetectNoHats)) {
      for (int h = 0; h < kDeviceHats; ++h) {
        if (d.current.hat_released[h] != 0) continue;
        const float a = d.current.hats[h];
        // A diagonal is reduced to one direction: 0.785 gives 1, up, where ClassifyHat would give
        // 3. The bound direction is still among the bits ClassifyHat reports there.
        const uint16_t dir = a > 4.69f ? 8 : a > 3.12f ? 4 : a > 1.5f ? 2 : 1;
        return found(kBindDevice, static_cast<uint16_t>(kDeviceHatBase + 16 * h + dir), 0, index);
      }
    }
    if (flags & kDetectNoDeviceAxes) continue;
    for (int a = 0; a < kDeviceAxes; ++a) {
      const float v = d.device->GetAxis(a);
      const float r = d.changes.axes[a];
      const uint32_t axis_flags = d.device->GetAxisFlags(a);
      const bool one_direction = (axis_flags & kJoyAxisOneDirection) != 0;
      const auto code = static_cast<uint16_t>(a);
      // A stepped axis counts on any difference from the reference, as it has no small drift to
      // filter.
      if (axis_flags & kJoyAxisStepped) {
        if (!(flags & kDetectNoSteppedAxes) && v != r)
          return found(kBindDevice, code, v > 0.0f ? 1 : 2, index);
      } else if (axis_flags & kJoyAxisCentred) {
        // A centred axis is judged by its distance from 0, without the reference.
        if (std::fabs(v) > (one_direction ? 0.3f : 0.5f))
          return found(kBindDevice, code, v > 0.0f ? 1 : 2, index);
      } else if (std::fabs(v - r) > (one_direction ? 0.5f : 0.7f)) {
        return found(kBindDevice, code, v > r ? 1 : 2, index);
      }
    }
  }
  return nullptr;
}

// Key names are copied into name_, so such a pointer holds only until the next key name is asked
// for; the other names come from the text database or the device.
const char* C_controls::GetBindingName(const S_binding* binding) {
  if (!binding) return nullptr;
  const S_binding& b = *binding;
  switch (b.kind) {
    case kBindKeyboard: {
      if (!graph_) return nullptr;
      const wchar_t* wide = graph_->GetKeyName(b.code);
      size_t n = 0;
      // At most 31 characters are copied, which leaves room for the terminator; a null name gives
      // an empty string.
      for (; wide && wide[n] && n < sizeof name_ - 1; ++n) {
        const wchar_t c = wide[n];
        name_[n] = c > 0 && c < 256 ? static_cast<char>(c) : '?';
      }
      name_[n] = '\0';
      return name_;
    }
    case kBindMouse: {
      const int i = MouseButtonIndex(b.code);
      if (i >= 0) return g_text_db.GetText(kNameText[i]);
      if (b.code == kMouseX || b.code == kMouseY || b.code == kMouseWheel)
        return g_text_db.GetText(kNameText[2 + b.code / 256]);
      return nullptr;
    }
    case kBindDevice: {
      if (b.device >= devices_.size()) return g_text_db.GetText(kMissingDeviceText);
      YJoy_device* device = devices_[b.device].device;
      if (b.code < 255) return device->GetAxisName(b.code);
      if (b.code == 255) return nullptr;
      // The low byte is the button number, so 258 asks for button 2.
      if (b.code < kDeviceHatBase) return device->GetButtonName(b.code & 0xFF);
      // The hat number sits in bits 4 to 7: 545 >> 4 is 34, and its low four bits give 2.
      return device->GetHatName((b.code >> 4) & 0xF);
    }
    default: return nullptr;
  }
}
