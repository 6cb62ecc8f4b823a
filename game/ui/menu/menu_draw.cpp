/*
 * Turns boxes in screen pixels into vertex arrays and hands them to the graphics object, and keeps
 * the textures and sounds the menus share. The shape functions build their corners and end in one
 * helper, which does nothing without a graphics object. The clipping viewport is state that
 * outlasts the call, so whoever narrows it has to set it back. Two tables tie file names to fields
 * of g_menu_resources; loading fills the empty fields, freeing clears them, and playing a sound
 * reads them.
 */
#include "game/ui/menu/menu_draw.h"

#include <algorithm>

#include "game/framework/engine_handles.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_types.h"
#include "platform/ygraph.h"

S_menu_scale g_menu_scale;
S_menu_resources g_menu_resources;

namespace {

// The engine's render state that SetMenuViewport switches off.
constexpr uint32_t kViewportRenderState = 3;
constexpr uint32_t kBevelDark = 0xAF000000u;
constexpr uint32_t kBevelLight = 0x3FFFFFFFu;
constexpr uint32_t kMenuTextureFlags = 2;
constexpr uint32_t kPlainSound = 3;

S_screen_vertex Vertex(float x, float y, uint32_t colour, float u = 0.0f, float v = 0.0f) {
  return S_screen_vertex{x, y, 0.0f, 1.0f, colour, 0, u, v};
}

// The count is of primitives, not vertices: 5 vertices of a line strip are 4 lines, 4 of a
// triangle strip are 2 triangles. The texture is set on every call, null included, so a plain
// shape does not depend on what was drawn before it.
void Draw(Y3D_texture* texture, int32_t kind, int32_t count, const S_screen_vertex* vertices) {
  if (!g_ygraph) return;
  g_ygraph->SetTexture(texture);
  g_ygraph->DrawPrimitives(kind, count, vertices, kVertexScreen);
}

// The pointer to member lets loading and freeing walk the same table; a new texture needs a field
// and a row, and both loops pick it up.
struct S_texture_slot {
  const char* file;
  Y3D_texture* S_menu_resources::*slot;
};
constexpr S_texture_slot kTextures[] = {
    {"papir5a.tga", &S_menu_resources::title},
    {"papir3.tga", &S_menu_resources::paper},
    {"sponka.tga", &S_menu_resources::decoration},
    {"kulicky.tga", &S_menu_resources::bar},
};
struct S_sound_slot {
  const char* file;
  Y3D_sound* S_menu_resources::*slot;
};
constexpr S_sound_slot kSounds[] = {
    {"sounds\\menuopen.wav", &S_menu_resources::open},
    {"sounds\\menuclose.wav", &S_menu_resources::close},
    {"sounds\\menuchange.wav", &S_menu_resources::change},
};

// Null when there is no driver, no frame or the file does not open. The cast relies on the driver
// giving a Y3D_sound for Y3DFRAME_SOUND.
Y3D_sound* CreateMenuSound(const char* file) {
  if (!g_y3d_driver) return nullptr;
  Y3D_frame* frame = g_y3d_driver->CreateFrame(Y3DFRAME_SOUND);
  if (!frame) return nullptr;
  Y3D_sound* sound = static_cast<Y3D_sound*>(frame);
  sound->SetSoundType(kPlainSound);
  if (sound->Open(file, 0, nullptr, nullptr) < 0) {
    // Nothing else holds the frame yet, so returning without this would leak it.
    sound->Release();
    return nullptr;
  }
  sound->SetLoop(Y3D_arg(1.0f));
  sound->SetVolume(1.0f);
  sound->Update();
  sound->SetOn(false);
  return sound;
}

}  // namespace

void DrawMenuLine(uint32_t colour, float x, float y, float w, float h) {
  const S_screen_vertex v[2] = {Vertex(x, y, colour), Vertex(x + w, y + h, colour)};
  Draw(nullptr, kPrimLineList, 1, v);
}

void DrawMenuFrame(uint32_t colour, float x, float y, float w, float h) {
  // The fifth vertex repeats the first to close the outline.
  const S_screen_vertex v[5] = {Vertex(x, y, colour), Vertex(x + w, y, colour),
                                Vertex(x + w, y + h, colour), Vertex(x, y + h, colour),
                                Vertex(x, y, colour)};
  Draw(nullptr, kPrimLineStrip, 4, v);
}

void DrawMenuQuad(uint32_t colour, Y3D_texture* texture, float x, float y, float w, float h) {
  DrawMenuQuadPart(colour, texture, x, y, w, h, 1.0f);
}

void DrawMenuQuadPart(uint32_t colour, Y3D_texture* texture, float x, float y, float w, float h,
                      float fraction) {
  // The fraction cuts the width and the texture coordinate alike: with w = 200 and 0.25 the right
  // edge is at x + 50 and shows the texture's first quarter at its usual scale. It is not clamped
  // here.
  const float r = x + w * fraction;
  // A strip needs the corners in a Z, top pair then bottom pair; in order round the outline the
  // two triangles would not fill the box.
  const S_screen_vertex v[4] = {Vertex(x, y, colour, 0, 0), Vertex(r, y, colour, fraction, 0),
                                Vertex(x, y + h, colour, 0, 1),
                                Vertex(r, y + h, colour, fraction, 1)};
  Draw(texture, kPrimTriangleStrip, 2, v);
}

// Each direction lists its corners clockwise on the screen, so the four triangles face the same
// way. An unknown direction draws nothing.
void DrawMenuArrow(int32_t direction, uint32_t c, float x, float y, float w, float h) {
  const float r = x + w, b = y + h, mx = x + w / 2, my = y + h / 2;
  S_screen_vertex v[3];
  switch (direction) {
    case kArrowUp: v[0] = Vertex(r, b, c), v[1] = Vertex(x, b, c), v[2] = Vertex(mx, y, c); break;
    case kArrowDown: v[0] = Vertex(x, y, c), v[1] = Vertex(r, y, c), v[2] = Vertex(mx, b, c); break;
    case kArrowRight:
      v[0] = Vertex(x, y, c), v[1] = Vertex(r, my, c), v[2] = Vertex(x, b, c);
      break;
    case kArrowLeft: v[0] = Vertex(r, y, c), v[1] = Vertex(r, b, c), v[2] = Vertex(x, my, c); break;
    default: return;
  }
  Draw(nullptr, kPrimTriangleList, 1, v);
}

void DrawMenuBevel(uint32_t flags, float x, float y, float w, float h) {
  // Exactly two frames of four lines with two ends each.
  S_screen_vertex v[16];
  int n = 0;
  auto line = [&](float x0, float y0, float x1, float y1, uint32_t colour) {
    v[n++] = S_screen_vertex{x0, y0, 0.5f, 2.0f, colour, 0, 0, 0};
    v[n++] = S_screen_vertex{x1, y1, 0.5f, 2.0f, colour, 0, 0, 0};
  };
  // The outer frame along x + 1 .. x + w and y .. y + h, the inner one a pixel in.
  for (int inner = 0; inner < 2; ++inner) {
    const float l = x + 1 + inner, t = y + inner, r = x + w - inner, b = y + h - inner;
    // With no flag set, a frame is light at the top and left and dark at the bottom and right,
    // which looks raised; its flag swaps the two.
    const bool sunken = flags & (inner ? kBevelInnerSunken : kBevelOuterSunken);
    const uint32_t top_left = sunken ? kBevelDark : kBevelLight;
    const uint32_t bottom_right = sunken ? kBevelLight : kBevelDark;
    line(l, t, r, t, top_left);
    line(l, t, l, b, top_left);
    line(r, t, r, b, bottom_right);
    line(l, b, r, b, bottom_right);
  }
  Draw(nullptr, kPrimLineList, 8, v);
}

void SetMenuViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!g_ygraph) return;
  // 64-bit sums: no edge overflows, whatever the caller asks for.
  int64_t left = x, top = y, right = static_cast<int64_t>(x) + w,
          bottom = static_cast<int64_t>(y) + h;
  // Only the near edges move here, the far ones were computed before: x = -10 with w = 100 becomes
  // 0 to 90, not 0 to 100.
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, g_ygraph->GetScreenWidth());
  bottom = std::min<int64_t>(bottom, g_ygraph->GetScreenHeight());
  S_ygraph_viewport v;
  v.x = static_cast<int32_t>(left);
  v.y = static_cast<int32_t>(top);
  // A box wholly off the screen has its edges crossed by now, such as left 900 and right 800, and
  // becomes empty instead of negative.
  v.width = static_cast<int32_t>(std::max<int64_t>(right - left, 0));
  v.height = static_cast<int32_t>(std::max<int64_t>(bottom - top, 0));
  v.min_z = 0.0f;
  v.max_z = 1.0f;
  g_ygraph->SetViewport(v);
  if (g_y3d_driver) g_y3d_driver->SetState(kViewportRenderState, 0);
}

namespace {

// Cut towards zero; a box from a damaged menu file may hold anything, and
// converting a float out of range is undefined.
int32_t ViewportEdge(float v) {
  // Only NaN differs from itself, and std::clamp would pass it through.
  if (!(v == v)) return 0;
  // The limit is the largest float below 2^31; the largest int32_t itself would round up to 2^31
  // as a float and no longer fit.
  return static_cast<int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

}  // namespace

// Position and size are cut separately, so the far edge can fall short: 10.7 with 20.6 ends at 30,
// not 31. The grid adds a pixel to the size for its frame.
void SetMenuViewportOver(float x, float y, float w, float h) {
  SetMenuViewport(ViewportEdge(x), ViewportEdge(y), ViewportEdge(w), ViewportEdge(h));
}

void SetMenuViewportWholeScreen() {
  if (g_ygraph) SetMenuViewport(0, 0, g_ygraph->GetScreenWidth(), g_ygraph->GetScreenHeight());
}

// Can be called again: filled slots are skipped, and those that failed are tried once more.
void LoadMenuResources() {
  for (const S_texture_slot& t : kTextures) {
    Y3D_texture*& slot = g_menu_resources.*t.slot;
    if (slot || !g_ygraph) continue;
    if (g_ygraph->LoadTexture(t.file, nullptr, kMenuTextureFlags, &slot) < 0) slot = nullptr;
  }
  for (const S_sound_slot& s : kSounds) {
    Y3D_sound*& slot = g_menu_resources.*s.slot;
    if (!slot) slot = CreateMenuSound(s.file);
  }
}

void FreeMenuResources() {
  for (const S_texture_slot& t : kTextures) {
    Y3D_texture*& slot = g_menu_resources.*t.slot;
    if (slot) slot->Release();
    // The null makes a second call harmless and lets LoadMenuResources load afresh.
    slot = nullptr;
  }
  for (const S_sound_slot& s : kSounds) {
    Y3D_sound*& slot = g_menu_resources.*s.slot;
    if (slot) slot->Release();
    slot = nullptr;
  }
}

void PlayMenuSound(MenuSound which) {
  Y3D_sound* sound = which == MenuSound::kOpen    ? g_menu_resources.open
                     : which == MenuSound::kClose ? g_menu_resources.close
                                                  : g_menu_resources.change;
  if (!sound) return;
  sound->Play(0, 1);
  sound->Play(1, 1);
}
