// The menus' drawing primitives (lines, frames, filled and textured boxes,
// bars, arrows, bevels and the clipping viewport) and the resources every
// screen shares: four textures and the three menu sounds. Coordinates are
// screen pixels, colours ARGB (multiplied with the texture when one is set).
#pragma once

#include <cstdint>

class Y3D_sound;
class Y3D_texture;

// Screen pixels per 800 x 600 unit of the menus; (1, 1) until the menu loop sets it.
struct S_menu_scale {
  float x = 1.0f, y = 1.0f;
};
extern S_menu_scale g_menu_scale;

// Shared by every screen, each null while not loaded: loaded when the first
// screen is made, released when the last one goes.
struct S_menu_resources {
  Y3D_texture* title = nullptr;       // "papir5a.tga": window title bars
  Y3D_texture* paper = nullptr;       // "papir3.tga": window bodies, drop-downs
  Y3D_texture* decoration = nullptr;  // "sponka.tga": loaded, drawn by nothing
  Y3D_texture* bar = nullptr;         // "kulicky.tga": progress bars
  Y3D_sound* open = nullptr;          // "sounds\menuopen.wav": a screen opens
  Y3D_sound* close = nullptr;         // "sounds\menuclose.wav": a child screen closes
  Y3D_sound* change = nullptr;        // "sounds\menuchange.wav": the focus moves
};
extern S_menu_resources g_menu_resources;

enum class MenuSound : uint8_t { kOpen, kClose, kChange };

// Arrow directions of DrawMenuArrow.
enum : int32_t { kArrowUp = 0, kArrowDown = 1, kArrowRight = 2, kArrowLeft = 3 };
// DrawMenuBevel flags: the outer (0x1) or inner (0x2) frame dark at the top and left.
enum : uint32_t { kBevelOuterSunken = 0x1, kBevelInnerSunken = 0x2 };

// A line from (x, y) to (x + w, y + h).
void DrawMenuLine(uint32_t colour, float x, float y, float w, float h);
// The outline of the box as one strip of four lines.
void DrawMenuFrame(uint32_t colour, float x, float y, float w, float h);
// The filled box, the texture (or none) stretched over it.
void DrawMenuQuad(uint32_t colour, Y3D_texture* texture, float x, float y, float w, float h);
// The box filled up to x + w * fraction, the texture cut there, not squeezed.
void DrawMenuQuadPart(uint32_t colour, Y3D_texture* texture, float x, float y, float w, float h,
                      float fraction);
// A filled triangle in the box pointing in the direction (kArrow...).
void DrawMenuArrow(int32_t direction, uint32_t colour, float x, float y, float w, float h);
// Two nested frames, light and dark edges by the flags.
void DrawMenuBevel(uint32_t flags, float x, float y, float w, float h);
// Clips what follows to the rectangle, kept on the screen: a part off the
// left or top edge is cut away (the far edges stay), the rest cut at the
// screen's width and height.
void SetMenuViewport(int32_t x, int32_t y, int32_t w, int32_t h);
// The same from a control's float box (cut towards zero), and the whole screen.
void SetMenuViewportOver(float x, float y, float w, float h);
void SetMenuViewportWholeScreen();

// Loads what is not loaded yet; a texture or sound that fails stays null.
void LoadMenuResources();
// Releases and clears everything loaded.
void FreeMenuResources();
// Plays the sound from its beginning; nothing when it is not loaded.
void PlayMenuSound(MenuSound sound);
