// On-screen text consoles and the debug line buffer, drawn from the scene's
// render callback. A console shows its lines with the bitmap font
// "editfont.bmp" and the glyph table "fnt_matrix.bin" (256 records of u, v of
// two corners and a width as a fraction of the glyph height); lines age out on
// their own. Owners append lines themselves. Positions and sizes are fractions
// of the screen; colours 0..255, -1 for the console's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math3d.h"

class C_console_batch;

inline constexpr const char* kConsoleFontTexture = "editfont.bmp";
inline constexpr const char* kConsoleGlyphFile = "fnt_matrix.bin";
inline constexpr size_t kConsoleGlyphCount = 256;
inline constexpr size_t kConsoleGlyphRecordSize = 20;
// Glyphs batched in one draw, as vertices (two triangles a glyph).
inline constexpr size_t kConsoleVertexBuffer = 1000;
// Debug line segments kept in one frame.
inline constexpr size_t kMaxDebugLines = 10000;
// Registry flags: 1 clear the console after drawing it, 2 draw it even when
// the draw-all switch is off.
inline constexpr uint32_t kConsoleClearAfterDraw = 1;
inline constexpr uint32_t kConsoleAlwaysDrawn = 2;

// One glyph of fnt_matrix.bin (20 bytes): texture corners and width; width 0
// is no glyph (a gap).
struct S_console_glyph {
  float u0 = 0, v0 = 0;  // top-left
  float u1 = 0, v1 = 0;  // bottom-right
  float width = 0;       // fraction of the glyph height
};

// A line of a console (28 bytes in the original record).
struct S_text_console_line {
  std::string text;
  int32_t red = -1, green = -1, blue = -1;  // -1: the console's colour
  int32_t unused = 0;
  // Above 0: drawn at (x, y) without moving the console's pen.
  float x = 0.0f, y = 0.0f;
};

class C_text_console {
public:
  C_text_console() = default;

  // Frees the lines; age 0.
  void Clear();
  // Ages the lines: more lines age faster; the oldest goes each lifetime.
  void Tick(int32_t dt_ms);
  // Appends a line (a convenience for owners).
  void AddLine(const std::string& text, int32_t red = -1, int32_t green = -1, int32_t blue = -1);
  // Adds the glyph quads of the console to the batch, which sends them
  // whenever it is full (DrawTextConsoles).
  void Draw(C_console_batch& batch) const;

  std::vector<S_text_console_line> lines;  // oldest first
  int32_t colour[3] = {255, 255, 255};
  float x = 0.1f, y = 0.1f;  // the first line
  float glyph_height = 0.1f;
  float line_step = 0.11f;
  int32_t ageing_divisor = 100;
  int32_t lifetime_ms = 1000;
  int32_t age_ms = 0;
  uint8_t upward = 0;
  uint8_t right_aligned = 0;
  uint8_t newest_first = 0;
};

// Registers the console to be drawn; again only counts it up.
void RegisterTextConsole(C_text_console* console, uint32_t flags);
// Counts it down; at 0 the console is cleared and forgotten.
void UnregisterTextConsole(C_text_console* console);
// Forgets every console (the process's start state).
void ResetTextConsoles();
size_t RegisteredTextConsoles();
// Draws every registered console, the last registered first; nothing without
// the font.
void DrawTextConsoles();

// The font: loaded once at start-up, released at shutdown.
void LoadConsoleFont();
void FreeConsoleFont();
bool HasConsoleFont();
const S_console_glyph& ConsoleGlyph(uint8_t c);
// Parses a glyph table (the first 5120 bytes; records beyond the data stay
// zero). Widths that are not finite, below 0 or above 64 are taken as 0.
void ParseConsoleGlyphs(const uint8_t* data, size_t size, S_console_glyph (&out)[256]);
// The 5120-byte glyph table (docs/text-consoles.md).
std::vector<uint8_t> WriteConsoleGlyphs(const S_console_glyph (&glyphs)[256]);

// A world-space segment for this frame; dropped when the frame has
// kMaxDebugLines already. colour2 (0: colour) colours its second end.
void AddDebugLine(const S_vector& from, const S_vector& to, uint32_t colour, uint32_t colour2 = 0);
size_t DebugLineCount();
// Draws the segments in one call (nothing when there are none).
void DrawDebugLines();
// Empties the buffer (right after drawing).
void ClearDebugLines();
