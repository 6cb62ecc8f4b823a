// WindowBackEnd: the real window behind YGraph. YGraph keeps every rule and
// record of its calls (docs/platform-2d-input.md) and hands what must be seen
// or read to the back end in use; headless there is none and nothing more
// happens. The SDL2 and OpenGL window (platform/sdl_window.h) is the real one;
// tests install a twin that keeps what it is given.
//
// Coordinates are screen pixels of the size given to Open; the back end scales
// them to whatever the window's drawable really is.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ygraph.h"

class Y3D_texture;

// What YGraph::Init asks of the window.
struct S_window_request {
  int32_t width = 0, height = 0;
  uint32_t bpp = 32, refresh = 0;
  uint32_t flags = 0;  // kYg... display flags: full screen, vsync, depth buffer
  std::string caption;
};

// What happened at the keyboard, mouse and window since the last Poll.
struct S_window_input {
  std::vector<uint8_t> pressed;  // scan codes pressed, oldest first
  std::bitset<256> held;         // keys down now
  int32_t mouse_dx = 0, mouse_dy = 0, wheel = 0;
  uint32_t mouse_buttons = 0;  // bit 0 the first button, held now
  std::string typed;           // characters typed while text entry is on
  bool close_requested = false;
};

// The state a draw is made in.
struct S_draw_state {
  const Y3D_texture* texture = nullptr;  // null: untextured
  int32_t blend = 0;                     // render mode 0: 0 opaque, 1 and 3 alpha, 2 additive
  S_ygraph_viewport viewport;            // the 2D clipping rectangle
  bool world = false;                    // vertices in world space (debug lines)
  float world_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class WindowBackEnd {
public:
  virtual ~WindowBackEnd() = default;
  // Opens the window; false with the reason in why (the caller falls back to
  // drawing headless).
  virtual bool Open(const S_window_request& request, std::string& why) = 0;
  virtual void Close() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // flags: 1 colour, 2 depth (the game passes 3).
  virtual void Clear(uint32_t argb, float depth, uint32_t flags) = 0;
  // Shows the frame drawn and starts the next one black.
  virtual void Present() = 0;
  // kind 1..5 as YGraph's primitive kinds; the vertices in drawing order.
  virtual void Draw(int32_t kind, const std::vector<S_screen_vertex>& vertices,
                    const S_draw_state& state) = 0;
  // A texture's picture, rows top-down, 0xAARRGGBB per pixel.
  virtual void UploadTexture(const Y3D_texture* texture, uint32_t width, uint32_t height,
                             const std::vector<uint32_t>& argb) = 0;
  virtual void ForgetTexture(const Y3D_texture* texture) = 0;
  virtual void SetGammaRamp(const S_gamma_ramp& ramp) = 0;
  // Text entry on or off (typed characters are reported while it is on).
  virtual void SetTextEntry(bool on) = 0;
  virtual void Poll(S_window_input& out) = 0;
  // The frame being drawn (before Present), rows top-down, 0xAARRGGBB, at
  // the drawable's size; false when it cannot be read.
  virtual bool ReadFrame(uint32_t& width, uint32_t& height, std::vector<uint32_t>& argb) = 0;
};

// Makes the back end YGraph::Init opens; null makes none (headless).
using WindowBackEndFactory = std::unique_ptr<WindowBackEnd> (*)();
void SetWindowBackEndFactory(WindowBackEndFactory factory);
WindowBackEndFactory GetWindowBackEndFactory();
// Where the window's picture is saved as PNG when it closes: the last frame
// shown before the run was asked to quit. Empty: none is saved.
void SetScreenshotFile(const std::string& host_path);
// Why the screenshot asked for was not saved (no window opened, no frame
// shown, the file not written); empty when it was, or when none was asked for.
std::string ScreenshotFailure();
