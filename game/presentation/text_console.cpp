/*
 * Draws registered consoles as textured glyph quads and keeps a separate buffer of world-space
 * line segments. DrawTextConsoles sets up font and render state once, then walks the registry
 * backwards while each console appends triangles to one shared batch, which is sent when it fills
 * and once at the end. The glyph table and font texture are module state that Draw reads, so
 * LoadConsoleFont has to run first. Debug lines pile up until ClearDebugLines, because drawing
 * them leaves the buffer as it is.
 */
#include "game/presentation/text_console.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "game/framework/data_files.h"
#include "game/framework/engine_handles.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"

// The glyph vertex buffer of one DrawTextConsoles: sent as a triangle list
// whenever a quad no longer fits, and at the end.
class C_console_batch {
public:
  // Sends the buffer when fewer than n vertices are free.
  void MakeRoom(size_t n) {
    // n must not exceed the buffer size, since a flush frees no more than that. With 1000 vertices
    // 166 glyphs fit (996), and the 167th sends them first.
    if (count_ + n > kConsoleVertexBuffer) Flush();
  }
  // No bounds check here: the caller reserves the space with MakeRoom.
  void Add(const S_screen_vertex& v) { vertices_[count_++] = v; }
  void Flush() {
    if (count_ >= 3 && g_ygraph)
      g_ygraph->DrawPrimitives(kPrimTriangleList, static_cast<int32_t>(count_ / 3), vertices_,
                               kVertexScreen);
    // Emptied even when nothing could be sent, so later Adds start at the front again.
    count_ = 0;
  }

private:
  S_screen_vertex vertices_[kConsoleVertexBuffer];
  size_t count_ = 0;
};

namespace {

struct S_console_entry {
  C_text_console* console;
  uint32_t flags;
  int32_t references;
};

// The pointers are not owned; a console has to be unregistered before it is destroyed, or the next
// draw follows a dead pointer.
std::vector<S_console_entry> g_text_consoles;
// Draws every console; no operation turns it off.
const bool g_draw_all_consoles = true;
Y3D_texture* g_console_font = nullptr;
S_console_glyph g_console_glyphs[kConsoleGlyphCount];

std::vector<S_line_vertex> g_debug_lines;  // two vertices a segment

// A colour component of a line: -1 takes the console's.
uint32_t ConsoleComponent(int32_t value, int32_t own) {
  // The mask keeps an out-of-range value from spilling into the neighbouring channel: 256 becomes
  // 0.
  return static_cast<uint32_t>(value == -1 ? own : value) & 0xFFu;
}

S_screen_vertex ConsoleVertex(float x, float y, uint32_t colour, float u, float v) {
  S_screen_vertex out{};
  out.x = x;
  out.y = y;
  out.z = 0.0f;
  out.rhw = 1.0f;
  out.color = colour;
  out.u = u;
  out.v = v;
  return out;
}

}  // namespace

// ---- consoles ----

void C_text_console::Clear() {
  lines.clear();
  age_ms = 0;
}

void C_text_console::AddLine(const std::string& text, int32_t red, int32_t green, int32_t blue) {
  S_text_console_line line;
  line.text = text;
  line.red = red;
  line.green = green;
  line.blue = blue;
  lines.push_back(std::move(line));
}

void C_text_console::Tick(int32_t dt) {
  if (lifetime_ms <= 0) {
    // No lifetime: nothing stays (and ageing would never end).
    Clear();
    return;
  }
  const float n = static_cast<float>(lines.size());
  // With the divisor at 100, 50 lines give 0.5 * 10 + 1, so they age six times as fast.
  const float factor =
      ageing_divisor > 0 ? n / static_cast<float>(ageing_divisor) * 10.0f + 1.0f : 1.0f;
  const float grown = static_cast<float>(dt) * factor;
  const float limit = static_cast<float>(std::numeric_limits<int32_t>::max() - age_ms);
  age_ms +=
      grown >= limit ? static_cast<int32_t>(limit) : static_cast<int32_t>(std::max(0.0f, grown));
  // The remainder is kept, so one long tick can drop several lines: age 2500 with lifetime 1000
  // removes two and leaves 500.
  while (age_ms > lifetime_ms) {
    age_ms -= lifetime_ms;
    if (!lines.empty()) lines.erase(lines.begin());
  }
}

void C_text_console::Draw(C_console_batch& batch) const {
  if (!g_ygraph) return;
  const float w = static_cast<float>(g_ygraph->GetScreenWidth());
  const float h = static_cast<float>(g_ygraph->GetScreenHeight());
  const float gh = glyph_height * h;
  // The advance for a character without a glyph, in whole pixels: a 60 pixel glyph height gives
  // 24.
  const float gap = std::trunc(0.4f * gh);
  float pen_y = y;
  // Growing upward, the first line already sits one step above y: y 0.9 and step 0.11 start at
  // 0.79, then 0.68.
  if (upward) pen_y -= line_step;
  const size_t count = lines.size();
  for (size_t k = 0; k < count; ++k) {
    // Leaving the screen ends the whole console, including later lines that have their own place.
    // Written as a negation so that a NaN pen stops too.
    if (!(pen_y > 0.0f && pen_y < 1.0f)) break;
    const S_text_console_line& line = lines[newest_first ? count - 1 - k : k];
    const uint32_t argb = 0xFF000000u | ConsoleComponent(line.red, colour[0]) << 16 |
                          ConsoleComponent(line.green, colour[1]) << 8 |
                          ConsoleComponent(line.blue, colour[2]);
    // Tries to keep a line within one draw. The cap is needed because a line of 200 characters
    // asks for 1200 vertices, which never fit; the MakeRoom per glyph splits such a line.
    batch.MakeRoom(std::min(line.text.size() * 6, kConsoleVertexBuffer));
    const bool own_place = line.x > 0.0f;
    float px = own_place ? line.x * w : x * w;
    const float py = own_place ? line.y * h : pen_y * h;
    const size_t len = line.text.size();
    for (size_t i = 0; i < len; ++i) {
      // Right-aligned text is laid out from its last character towards the left. The unsigned cast
      // keeps characters above 127 from becoming negative indices.
      const auto c = static_cast<uint8_t>(line.text[right_aligned ? len - 1 - i : i]);
      const S_console_glyph& g = g_console_glyphs[c];
      if (g.width == 0.0f) {
        px += right_aligned ? -gap : gap;
        continue;
      }
      const float a = std::trunc(gh * g.width);
      // Stepping left before the quad is built makes px its left edge in both alignments.
      if (right_aligned) px -= a;
      batch.MakeRoom(6);
      const S_screen_vertex tl = ConsoleVertex(px, py, argb, g.u0, g.v0);
      const S_screen_vertex tr = ConsoleVertex(px + a, py, argb, g.u1, g.v0);
      const S_screen_vertex bl = ConsoleVertex(px, py + gh, argb, g.u0, g.v1);
      const S_screen_vertex br = ConsoleVertex(px + a, py + gh, argb, g.u1, g.v1);
      // Two triangles over the diagonal from top left to bottom right, both wound the same way.
      for (const S_screen_vertex* v : {&tl, &br, &bl, &tl, &tr, &br}) batch.Add(*v);
      if (!right_aligned) px += a;
    }
    if (!own_place) pen_y += upward ? -line_step : line_step;
  }
}

void RegisterTextConsole(C_text_console* console, uint32_t flags) {
  if (!console) return;
  for (S_console_entry& e : g_text_consoles) {
    if (e.console == console) {
      // The flags of the first registration stay; those passed now are dropped.
      ++e.references;
      return;
    }
  }
  g_text_consoles.push_back({console, flags, 1});
}

void UnregisterTextConsole(C_text_console* console) {
  for (size_t i = 0; i < g_text_consoles.size(); ++i) {
    if (g_text_consoles[i].console != console) continue;
    if (--g_text_consoles[i].references <= 0) {
      console->Clear();
      g_text_consoles.erase(g_text_consoles.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return;
  }
}

void ResetTextConsoles() { g_text_consoles.clear(); }
size_t RegisteredTextConsoles() { return g_text_consoles.size(); }

void DrawTextConsoles() {
  if (!g_console_font || !g_ygraph) return;
  Y3D_driver* driver = g_y3d_driver;
  // State 3 may be put back only after the final Flush, because quads still in the batch are drawn
  // under the state set at that moment.
  const uintptr_t saved = driver ? driver->GetState(3) : 0;
  if (driver) driver->SetState(3, 0);
  g_ygraph->SetRenderMode(0, 3);
  g_ygraph->SetTexture(g_console_font);
  // Static keeps the large vertex array off the stack; the closing Flush leaves it empty for the
  // next call.
  static C_console_batch batch;
  for (size_t i = g_text_consoles.size(); i-- > 0;) {
    const S_console_entry& e = g_text_consoles[i];
    if (g_draw_all_consoles || (e.flags & kConsoleAlwaysDrawn)) e.console->Draw(batch);
    // Clearing before the batch is sent is harmless: the vertices are copies and hold no reference
    // to the text.
    if (e.flags & kConsoleClearAfterDraw) e.console->Clear();
  }
  batch.Flush();
  if (driver) driver->SetState(3, Y3D_arg::Word(static_cast<uint32_t>(saved)));
}

// ---- the font ----

void ParseConsoleGlyphs(const uint8_t* data, size_t size, S_console_glyph (&out)[256]) {
  for (S_console_glyph& g : out) g = S_console_glyph{};
  ByteReader r(data, std::min(size, kConsoleGlyphCount * kConsoleGlyphRecordSize));
  for (S_console_glyph& g : out) {
    // A record cut off by the end of the data is dropped whole.
    if (r.Remaining() < kConsoleGlyphRecordSize) break;
    g.u0 = r.F32();
    g.v0 = r.F32();
    g.u1 = r.F32();
    g.v1 = r.F32();
    const float width = r.F32();
    // A width the pen cannot move by is no glyph.
    g.width = std::isfinite(width) && width > 0.0f && width <= 64.0f ? width : 0.0f;
  }
}

std::vector<uint8_t> WriteConsoleGlyphs(const S_console_glyph (&glyphs)[256]) {
  ByteWriter w;
  for (const S_console_glyph& g : glyphs)
    for (float f : {g.u0, g.v0, g.u1, g.v1, g.width}) w.F32(f);
  return w.Take();
}

void LoadConsoleFont() {
  FreeConsoleFont();
  if (g_ygraph) {
    Y3D_texture* texture = nullptr;
    // A failed load may still have set the pointer, so that texture is released instead of kept.
    if (g_ygraph->LoadTexture(kConsoleFontTexture, kConsoleFontTexture, 4, &texture) >= 0)
      g_console_font = texture;
    else if (texture)
      texture->Release();
  }
  std::vector<uint8_t> bytes;
  // When the file cannot be read, the table stays as FreeConsoleFont left it: every width 0, so
  // text draws as gaps.
  if (ReadDataFile(kConsoleGlyphFile, bytes, 1u << 20))
    ParseConsoleGlyphs(bytes.data(), bytes.size(), g_console_glyphs);
}

void FreeConsoleFont() {
  if (g_console_font) g_console_font->Release();
  g_console_font = nullptr;
  for (S_console_glyph& g : g_console_glyphs) g = S_console_glyph{};
}

bool HasConsoleFont() { return g_console_font != nullptr; }
const S_console_glyph& ConsoleGlyph(uint8_t c) { return g_console_glyphs[c]; }

// ---- debug lines ----

void AddDebugLine(const S_vector& from, const S_vector& to, uint32_t colour, uint32_t colour2) {
  // The limit counts vertices, two a segment, and both ends go in together, so the buffer holds
  // whole segments.
  if (g_debug_lines.size() >= kMaxDebugLines * 2) return;
  S_line_vertex a{};
  a.x = from.x;
  a.y = from.y;
  a.z = from.z;
  a.color = colour;
  S_line_vertex b{};
  b.x = to.x;
  b.y = to.y;
  b.z = to.z;
  b.color = colour2 ? colour2 : colour;
  g_debug_lines.push_back(a);
  g_debug_lines.push_back(b);
}

size_t DebugLineCount() { return g_debug_lines.size() / 2; }

void DrawDebugLines() {
  if (g_debug_lines.empty() || !g_ygraph) return;
  g_ygraph->SetTexture(nullptr);
  // The points are already in world space; a matrix left over from earlier drawing would move
  // them.
  g_ygraph->SetWorldMatrix(S_matrix::MakeIdentity());
  g_ygraph->DrawPrimitives(kPrimLineList, static_cast<int32_t>(DebugLineCount()),
                           g_debug_lines.data(), kVertexWorldLine);
}

void ClearDebugLines() { g_debug_lines.clear(); }
