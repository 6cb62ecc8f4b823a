// Keyboard scan codes (the DirectInput numbering the game's key codes use):
// script tokens, display names and the characters of a US keyboard layout.
#pragma once

#include <cstdint>
#include <string_view>

namespace scan {
constexpr uint8_t kEscape = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kLeftControl = 0x1D;
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kRightShift = 0x36;
constexpr uint8_t kLeftAlt = 0x38;
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kCapsLock = 0x3A;
constexpr uint8_t kNumpadEnter = 0x9C;
constexpr uint8_t kRightControl = 0x9D;
constexpr uint8_t kRightAlt = 0xB8;
constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kLeft = 0xCB;
constexpr uint8_t kRight = 0xCD;
constexpr uint8_t kDown = 0xD0;
}  // namespace scan

// Shift-state bits (YGraph::GetShiftState, YGraph::GetCharForShift).
constexpr uint32_t kShiftStateShift = 0x1;
constexpr uint32_t kShiftStateControl = 0x2;
constexpr uint32_t kShiftStateAlt = 0x4;
constexpr uint32_t kShiftStateCapsLock = 0x8;

struct S_scan_code {
  uint8_t code;
  const char* token;    // in input scripts, compared without case
  const wchar_t* name;  // YGraph::GetKeyName
  char plain;           // character typed without shift, 0 for none
  char shifted;         // character typed with shift, 0 for none
};

// The key with this code, or null for a code no key has.
const S_scan_code* FindScanCode(uint8_t code);
// The code of a script token ("ESC", "A", "NUMENTER"), or -1.
int ScanCodeFromToken(std::string_view token);
// The character a key types under a shift state (caps lock shifts letters
// only); 0 when the key types none.
char ScanCodeChar(uint8_t code, uint32_t shift_state);
// The key (and whether shift is needed) that types a character; false when no
// key types it.
bool ScanCodeForChar(char c, uint8_t& code, bool& shift);
