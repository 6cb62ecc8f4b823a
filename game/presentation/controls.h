// Input actions: every action number has one binding (a key, a mouse button or
// axis, or a button, axis or hat of a game device) and two values per frame,
// held (set 0) and pressed (set 1, only in the frame the input goes down).
// Keys and mouse come from YGraph, devices from YJoy; one instance, g_controls,
// polled once per frame. An action outside the vectors reads 0.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/binding.h"
#include "platform/yjoy.h"

class YGraph;

inline constexpr int32_t kActionCount = 60;
inline constexpr int32_t kWatchedKeySlots = 64;

// DetectInput flags: the kinds of input not to report.
enum : uint32_t {
  kDetectNoMouseMove = 0x01,
  kDetectNoDeviceAxes = 0x02,
  kDetectNoMouseButtons = 0x04,
  kDetectNoDeviceButtons = 0x08,
  kDetectNoHats = 0x10,
  kDetectNoKeyboard = 0x20,
  kDetectNoSteppedAxes = 0x80,
};

// Mouse binding codes.
enum : uint16_t {
  kMouseButton1 = 1,
  kMouseButton2 = 2,
  kMouseButton3 = 4,
  kMouseX = 256,
  kMouseY = 512,
  kMouseWheel = 768,
};

// Device binding codes: 0..7 axes, 256 + n button n, 512 + 16 x hat + direction bits.
inline constexpr uint16_t kDeviceButtonBase = 256;
inline constexpr uint16_t kDeviceHatBase = 512;

class C_controls {
public:
  // One game device with the two blocks it fills.
  struct S_device {
    YJoy_device* device = nullptr;  // one reference held
    S_joy_state current{};
    S_joy_state changes{};
  };

  C_controls();
  ~C_controls();
  C_controls(const C_controls&) = delete;
  C_controls& operator=(const C_controls&) = delete;

  // False (nothing changed) for a null graph or a null device pointer.
  bool Init(YGraph* graph, YJoy_device* const* devices, int32_t count);
  void ReleaseDevices();
  bool SetAxisScales(float x, float y, float wheel);
  // Drops every binding and value and frees the watched keys (YGraph is not told).
  void ClearValues();
  // Installs the binding of the action (null unbinds). False for a negative
  // action, an invalid binding, a 65th key or a missing device; the action is
  // then left unbound.
  bool Bind(const S_binding* binding, int32_t action);
  bool GetBinding(S_binding* out, int32_t action) const;
  // Fills both value sets; poll also updates the devices and the keyboard layer.
  void Update(bool poll);
  // Set bit 0 selects the pressed values; the count, or -1 when there is none.
  int32_t GetValues(const float** out, int32_t set) const;
  float GetValue(int32_t action, int32_t set) const;
  // Both value sets read 0 until the next Update.
  void ZeroValues();
  // The devices' positions now become the reference of DetectInput's axes.
  void AcquireAll();
  // The input that is active now (one check, no waiting), or null.
  const S_binding* DetectInput(uint32_t flags, bool poll);
  // Display name of the binding's input, or null.
  const char* GetBindingName(const S_binding* binding);

  int32_t DeviceCount() const { return static_cast<int32_t>(devices_.size()); }
  YJoy_device* Device(int32_t index) const;
  const float* AxisScales() const { return axis_scale_; }
  const uint8_t* WatchedKeys() const { return watched_; }

private:
  void ReleaseBinding(const S_binding& b);
  void PollKeyboardLayer();
  bool Valid(const S_binding& b) const;
  void ReadDevice(const S_binding& b, float& held, float& pressed) const;

  YGraph* graph_ = nullptr;
  std::vector<S_device> devices_;
  S_binding detected_;
  uint8_t watched_[kWatchedKeySlots] = {};
  uint8_t key_counts_[kWatchedKeySlots] = {};
  uint8_t mouse_counts_[3] = {};
  float axis_scale_[3] = {20.0f, 20.0f, 20.0f};
  std::vector<S_binding> bindings_;
  std::vector<float> values_;
  std::vector<float> pressed_;
  uint64_t armed_keys_ = 0;
  uint32_t armed_mouse_ = 0;
  char name_[32] = {};
};

extern C_controls g_controls;

// Direction bits of a hat angle (radians, 0 up, clockwise): 1 up, 2 right,
// 4 down, 8 left, two bits for the diagonals.
uint32_t ClassifyHat(float angle);
