// One input bound to an action: what the profile stores per action and what
// C_controls::Bind installs.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;

enum : uint16_t {
  kBindNone = 0,
  kBindKeyboard = 1,
  kBindMouse = 2,
  kBindDevice = 3,  // joystick, wheel or pad
};

struct S_binding {
  uint32_t direction = 0;  // 0 keys and buttons; 1 and 2 the two directions of an axis
  uint16_t kind = kBindNone;
  uint16_t code = 0;    // keyboard scan code, or the button or axis code of the device
  uint32_t device = 0;  // device index

  bool operator==(const S_binding&) const = default;

  // 12 bytes in files.
  static constexpr uint32_t kSize = 12;
  void Read(ByteReader& in);
  void Write(ByteWriter& out) const;
};
