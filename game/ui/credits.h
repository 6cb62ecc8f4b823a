// The credits roll: the lines of "tables\credits.def" scroll upwards over a
// black screen in a loop of their own until the last line has left the
// screen or a key is pressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr char kCreditsFile[] = "tables\\credits.def";
// Field offsets of a credits.def line; its texts hold at most 63 characters.
namespace credits_field {
inline constexpr uint32_t kKind = 0;
inline constexpr uint32_t kPosition = 4;  // not read: computed at load
inline constexpr uint32_t kTextId = 8;
inline constexpr uint32_t kFirst = 12;
inline constexpr uint32_t kSecond = 76;
inline constexpr uint32_t kTextWidth = 63;
}  // namespace credits_field

// One line of credits.def (140 bytes in the file).
struct S_credits_line {
  int32_t kind = 0;                 // 'A'..'H' a layout, else the plain two columns
  float position = 0.0f;            // computed at load, 800 x 600 units
  const char* main_text = nullptr;  // the text of the file's id; null: none drawn
  char first[64] = {};              // zero-terminated
  char second[64] = {};             // zero-terminated

  static constexpr size_t kSize = 140;
};

// The lines of the file (a remainder shorter than a line is ignored), each
// placed below the one before from 600 on by its kind's spacing.
std::vector<S_credits_line> ParseCredits(std::span<const uint8_t> bytes);
// The space a line of the kind takes.
float CreditsLineSpace(int32_t kind);
// Draws the line at y = its position - scroll with the HUD's layout.
void DrawCreditsLine(const S_credits_line& line, float scroll);

// Runs the roll; returns when it ends. Nothing happens without the file.
void ShowCredits();
