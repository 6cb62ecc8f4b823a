// Small drawing helpers shared by the HUD's drawing files: screen vertices,
// quads as two triangles, and the calls that send them to YGraph. Every
// helper does nothing without a YGraph.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/framework/engine_handles.h"
#include "platform/ygraph.h"

class Y3D_texture;

namespace hud_paint {

inline constexpr uint32_t kWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kBlack = 0xFF000000u;

struct S_uv {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

inline S_screen_vertex Vert(float x, float y, uint32_t colour, float u = 0, float v = 0,
                            float z = 0, float rhw = 1) {
  return S_screen_vertex{x, y, z, rhw, colour, 0, u, v};
}

// The colour with its alpha byte replaced by alpha (0..255, clamped).
inline uint32_t WithAlphaByte(uint32_t colour, float alpha) {
  const float a = std::clamp(alpha, 0.0f, 255.0f);
  return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
}

// Six vertices of an axis-aligned quad: top-left, top-right, bottom-left,
// top-right, bottom-right, bottom-left.
inline void Quad6(S_screen_vertex* out, float x, float y, float w, float h, uint32_t colour,
                  const S_uv& t = {}, float z = 0, float rhw = 1) {
  out[0] = Vert(x, y, colour, t.u0, t.v0, z, rhw);
  out[1] = Vert(x + w, y, colour, t.u1, t.v0, z, rhw);
  out[2] = Vert(x, y + h, colour, t.u0, t.v1, z, rhw);
  out[3] = out[1];
  out[4] = Vert(x + w, y + h, colour, t.u1, t.v1, z, rhw);
  out[5] = out[2];
}

// Four vertices in the order of the shared quad index table: top-left,
// top-right, bottom-left, bottom-right.
inline void Quad4(S_screen_vertex* out, float x, float y, float w, float h, uint32_t colour,
                  const S_uv& t) {
  out[0] = Vert(x, y, colour, t.u0, t.v0);
  out[1] = Vert(x + w, y, colour, t.u1, t.v0);
  out[2] = Vert(x, y + h, colour, t.u0, t.v1);
  out[3] = Vert(x + w, y + h, colour, t.u1, t.v1);
}

// A triangle list with the texture bound (null: untextured).
inline void Triangles(Y3D_texture* texture, const S_screen_vertex* v, int triangles) {
  if (!g_ygraph || triangles <= 0) return;
  g_ygraph->SetTexture(texture);
  g_ygraph->DrawPrimitives(kPrimTriangleList, triangles, v, kVertexScreen);
}

// Untextured lines: a list (two vertices a line) or a strip.
inline void Lines(const S_screen_vertex* v, int lines, bool strip = false) {
  if (!g_ygraph || lines <= 0) return;
  g_ygraph->SetTexture(nullptr);
  g_ygraph->DrawPrimitives(strip ? kPrimLineStrip : kPrimLineList, lines, v, kVertexScreen);
}

}  // namespace hud_paint
