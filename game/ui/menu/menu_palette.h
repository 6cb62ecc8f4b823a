// Colours, mouse-button bits and key codes the control kinds share.
#pragma once

#include <cstdint>

namespace menu_palette {

inline constexpr uint32_t kBlack = 0xFF000000u;
inline constexpr uint32_t kGrey = 0xFF7F7F7Fu;
inline constexpr uint32_t kDimGrey = 0xFF707070u;
inline constexpr uint32_t kDarkRed = 0xFF7F3F3Fu;
inline constexpr uint32_t kCrimson = 0xFFBE002Cu;
inline constexpr uint32_t kRed = 0xFFFF0000u;

// The buttons word: left held, pressed this frame, released this frame.
inline constexpr uint32_t kLeftHeld = 0x1;
inline constexpr uint32_t kLeftPressed = 0x10;
inline constexpr uint32_t kLeftReleased = 0x100;

inline constexpr int32_t kKeyEscape = 1;
inline constexpr int32_t kKeyBackspace = 14;
inline constexpr int32_t kKeyTab = 15;
inline constexpr int32_t kKeyUp = 200;
inline constexpr int32_t kKeyLeft = 203;
inline constexpr int32_t kKeyRight = 205;
inline constexpr int32_t kKeyDown = 208;

}  // namespace menu_palette
