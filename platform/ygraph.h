// YGraph: the engine's window, 2D drawing, textures, media images, frame timer
// and keyboard and mouse, as the game calls them (GetYGraph gives the one
// object). Headless: nothing is shown. What is drawn is recorded (counts and a
// bounded log of calls, docs/platform-2d-input.md) and input comes from the
// input script (platform/input_script.h), one frame per ReadInput. With a
// window back end (platform/window_backend.h, Game --window) the same calls
// are also drawn in a real window and its keyboard and mouse join the script's.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/math3d.h"

class Y3D_texture;
class YGraph_image;
class WindowBackEnd;

// Called by the graphics driver with an engine result code (0x80000002 when it
// ran out of video memory).
using YGraphVideoMemoryFn = void (*)(int32_t code);

// Display flags of S_ygraph_init.
constexpr uint32_t kYgFullscreen = 0x2;
constexpr uint32_t kYgTripleBuffer = 0x4;
constexpr uint32_t kYgHardwareTnl = 0x10;
constexpr uint32_t kYgSuspendInactive = 0x20;
constexpr uint32_t kYgRender3d = 0x80;
constexpr uint32_t kYgVsync = 0x100;
constexpr uint32_t kYgAntialias2 = 0x1000;
constexpr uint32_t kYgAntialias4 = 0x2000;
constexpr uint32_t kYgMultipass = 0x4000;
constexpr uint32_t kYgClipAlways = 0x8000;
constexpr uint32_t kYgDepthBuffer = 0x10000;

struct S_ygraph_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The display set-up handed to YGraph::Init. The original 32-bit record was 56
// bytes with the fields at the offsets noted; it only lives in memory.
struct S_ygraph_init {
  InstanceHandle instance = nullptr;                    // 0
  int32_t adapter = 0;                                  // 4
  S_ygraph_rect window;                                 // 8: left, top, right, bottom
  S_ygraph_rect screen;                                 // 24
  uint8_t bpp = 0;                                      // 40
  uint8_t refresh = 0;                                  // 41
  uint8_t reserved0[2] = {};                            // 42
  uint32_t flags = 0;                                   // 44: kYg... bits
  uint32_t reserved1 = 0;                               // 48
  YGraphVideoMemoryFn video_memory_callback = nullptr;  // 52
};

// Pre-transformed 2D vertex of the HUD and menus (vertex format 1).
struct S_screen_vertex {
  float x, y, z, rhw;
  uint32_t color;     // ARGB
  uint32_t specular;  // not read
  float u, v;
};
static_assert(sizeof(S_screen_vertex) == 32);

// World-space coloured vertex of the debug lines (vertex format 0).
struct S_line_vertex {
  float x, y, z;
  uint32_t color;
  uint8_t unused[8];
};
static_assert(sizeof(S_line_vertex) == 24);

// Primitive kinds.
enum : int32_t {
  kPrimLineList = 1,
  kPrimLineStrip = 2,
  kPrimTriangleList = 3,
  kPrimTriangleFan = 4,
  kPrimTriangleStrip = 5,
};
// Vertex formats (the last argument of the draw calls).
enum : int32_t { kVertexWorldLine = 0, kVertexScreen = 1 };

// The 2D clipping rectangle, in screen pixels, with its depth range.
struct S_ygraph_viewport {
  int32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0.0f, max_z = 1.0f;
};

struct S_gamma_ramp {
  uint16_t red[256];
  uint16_t green[256];
  uint16_t blue[256];
};

// ---- what is recorded ----

enum class YGraphCall : uint8_t {
  kInit,
  kClose,
  kSetCaption,
  kClear,
  kFlip,
  kSetRenderMode,
  kSetViewport,
  kSetTexture,
  kDrawPrimitives,
  kDrawIndexedPrimitives,
  kSetWorldMatrix,
  kSetGammaRamp,
  kAddDirectory,
  kLoadTexture,
  kBegin2D,
  kEnd2D,
  kSetFullScreen2D,
  kSetKeyboardMode,
  kSetMouseMode,
};

// A vertex as it was drawn (screen vertices keep rhw, u, v; world vertices have rhw 1).
struct S_drawn_vertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  uint32_t color = 0;
  float u = 0, v = 0;
};

struct S_ygraph_call {
  YGraphCall call{};
  // Arguments by call: Clear {colour, flags}, f[0] depth; SetRenderMode
  // {mode, value}; SetViewport {x, y, w, h}, f {min, max}; draws {kind, count,
  // vertex count, format} (indexed: count is the primitive count, i[2] the
  // vertex-count argument); LoadTexture {result, flags, width, height};
  // SetKeyboardMode/SetMouseMode {mode}; AddDirectory {flags}; Init {result, width, height, flags}.
  int32_t i[4] = {};
  float f[2] = {};
  std::string text;  // caption, texture or folder name; draws: the texture's name
  const Y3D_texture* texture = nullptr;  // draws: the texture selected (compare only)
  bool in_2d = false;                    // draws: between Begin2D and End2D
  std::vector<S_drawn_vertex>
      vertices;  // draws: the vertices in drawing order, first kMaxRecordedVertices
};

struct S_ygraph_counts {
  uint64_t inits = 0, closes = 0, clears = 0, flips = 0;
  uint64_t begin_2d_calls = 0, end_2d_calls = 0, full_screen_2d_calls = 0, keyboard_mode_calls = 0,
           mouse_mode_calls = 0, media_updates = 0;
  uint64_t process_messages = 0, update_input = 0, read_input = 0;
  uint64_t draw_calls = 0, indexed_draw_calls = 0, rejected_draws = 0;
  uint64_t primitives[6] = {};  // by kind 1..5
  uint64_t vertices = 0;
  uint64_t textures_loaded = 0, texture_load_failures = 0;
  uint64_t images_created = 0;
  uint64_t dropped_calls = 0;  // log entries dropped to keep the log bounded
};

constexpr size_t kMaxRecordedCalls = 4096;
constexpr size_t kMaxRecordedVertices = 256;
constexpr int32_t kMaxVerticesPerDraw = 1 << 20;
constexpr int32_t kRenderModeCount = 64;

class YGraph {
public:
  // ---- window and display ----
  // yres::kOk, yres::kInvalidParam (no record, or a screen size of 0 or above
  // 16384), or the code a test asked for. After success the video-memory
  // callback is kept; a test may have it called at once.
  int32_t Init(const S_ygraph_init* init);
  // Closes the window: releases the selected texture; input and records stay.
  void Close();
  bool IsInitialized() const { return initialized_; }
  void SetCaption(const char* caption);
  const std::string& GetCaption() const { return caption_; }
  // The window; never null, also before Init.
  void* GetHWND();
  int32_t GetScreenWidth() const { return width_; }
  int32_t GetScreenHeight() const { return height_; }
  const S_ygraph_init& GetInitRecord() const { return init_; }
  int32_t Clear(uint32_t color, float depth, uint32_t flags);
  int32_t Flip();

  // ---- 2D drawing ----
  // A table of 64 render-mode values (mode 0 blending, 3 the clock pie's mode,
  // 11 and 12 as the game sets them); the value is kept, nothing else changes.
  int32_t SetRenderMode(int32_t mode, int32_t value);
  int32_t GetRenderMode(int32_t mode) const;
  int32_t SetViewport(const S_ygraph_viewport& viewport);
  void GetViewport(S_ygraph_viewport& out) const { out = viewport_; }
  // Selects the texture of the next draws (null: none); holds a reference.
  int32_t SetTexture(Y3D_texture* texture);
  Y3D_texture* GetTexture() const { return texture_; }
  // count: number of primitives of the kind; the vertices are S_screen_vertex
  // (format 1) or S_line_vertex (format 0). yres::kInvalidParam for a bad kind,
  // format, count or null vertices (the call is counted as rejected).
  int32_t DrawPrimitives(int32_t kind, int32_t count, const void* vertices, int32_t format);
  // vertex_count bounds the indices; only the vertices the indices name are read.
  int32_t DrawIndexedPrimitives(int32_t kind, int32_t vertex_count, const uint16_t* indices,
                                int32_t primitive_count, const void* vertices, int32_t format);
  // The world matrix of world-space draws (the debug lines).
  void SetWorldMatrix(const S_matrix& matrix) { SetWorldMatrix(&matrix.m[0][0]); }
  // The same from 16 floats, row by row.
  void SetWorldMatrix(const float* matrix16);
  const float* GetWorldMatrix() const { return world_; }
  int32_t SetGammaRamp(const S_gamma_ramp& ramp);
  const S_gamma_ramp& GetGammaRamp() const { return gamma_; }

  // ---- textures and images ----
  // A folder searched for textures (game name, e.g. "Maps"); flags reserved (0).
  int32_t AddDirectory(const char* folder, int32_t flags);
  // Loads a BMP or TGA through the archive layer: the folders of AddDirectory in
  // order, then the name as given. The alpha companion (null or "" for none) is
  // found the same way. yres::kOk with *out holding one reference, or
  // yres::kInvalidParam, yres::kNoFile, yres::kNoFile1 (no alpha file),
  // yres::kBadTextureFormat or yres::kFileCorrupted with *out null. The flags
  // are kept on the texture unchanged.
  int32_t LoadTexture(const char* name, const char* alpha_name, uint32_t flags, Y3D_texture** out);
  // A media object (logo clip, music stream) with one reference; null only when
  // a test refuses images.
  YGraph_image* CreateImage();

  // ---- frame timer ----
  void ResetTimer();
  // Milliseconds since the last call (or ResetTimer), clamped to min..max.
  int32_t GetTimeDelta(int32_t min_ms, int32_t max_ms);

  // ---- messages and input ----
  // Handles window messages; false once the window has been closed (the run
  // was asked to quit, docs/platform-2d-input.md).
  bool ProcessMessages();
  // Polls the keyboard and mouse (headless: nothing to poll).
  void UpdateInput();
  // Latches the next input frame: everything below answers from it until the
  // next ReadInput.
  void ReadInput();
  // The scan code of the key pressed in this frame, 0 for none.
  int32_t GetKey() const { return key_; }
  bool IsKeyDown(int32_t scan_code) const;
  // Up to 64 scan codes (0 = free slot) reported by GetWatchedKeys.
  void SetWatchedKeys(const uint8_t* codes, int32_t count);
  // Bit k: the k-th watched key is down.
  uint64_t GetWatchedKeys() const;
  // Bits 0x20 left shift, 0x40 right shift, 0x80 left control, 0x100 right
  // control, 0x200 left alt, 0x400 right alt; the argument is reserved (0).
  uint32_t GetModifierKeys(int32_t reserved) const;
  // kShiftState... bits: 1 shift, 2 control, 4 alt, 8 caps lock; argument reserved.
  uint32_t GetShiftState(int32_t reserved) const;
  // The character the key types under the current shift state, 0 for none.
  int32_t GetChar(int32_t scan_code) const;
  // The key's display name; "" for a code no key has. Never null.
  const wchar_t* GetKeyName(int32_t scan_code) const;
  // Bit 0 the first button.
  uint32_t GetMouseButtons() const { return mouse_buttons_; }
  // Mouse movement in this frame (GetMouseX/Y and GetMouseDX/DY give the same).
  int32_t GetMouseX() const { return mouse_dx_; }
  int32_t GetMouseY() const { return mouse_dy_; }
  int32_t GetMouseDX() const { return mouse_dx_; }
  int32_t GetMouseDY() const { return mouse_dy_; }
  int32_t GetMouseWheel() const { return wheel_; }
  // The cursor, moved by the movement and kept on the screen.
  int32_t GetCursorX() const { return cursor_x_; }
  int32_t GetCursorY() const { return cursor_y_; }
  // The window has been closed (frame limit, the script's quit, a signal).
  bool QuitRequested() const;
  // The oldest character typed in a real window while text entry (keyboard
  // mode 2) is on; false when none is waiting. Headless nothing is typed.
  bool TakeTypedChar(char& out);

  // ---- modes, 2D frames and the per-frame service ----
  void Begin2D();          // begins a 2D frame: draws until End2D are on top of the picture
  void End2D();            // ends the 2D frame
  void SetFullScreen2D();  // full-screen 2D state: the viewport becomes the whole screen
  void SetKeyboardMode(int32_t mode);  // keyboard mode: 1 game keys, 2 text entry
  void SetMouseMode(int32_t mode);     // mouse mode: 1 the game owns the mouse (relative movement)
  void UpdateMedia();  // per-frame service: media objects are brought up to the clock
  // The character a key types under the given shift state.
  int32_t GetCharForShift(int32_t scan_code, uint32_t shift_state) const;
  int32_t GetKeyboardMode() const { return keyboard_mode_; }
  int32_t GetMouseMode() const { return mouse_mode_; }
  bool In2dFrame() const { return in_2d_; }

  // ---- the real window (platform/ygraph_window.cpp) ----
  // A window is open: what is drawn is also shown.
  bool HasWindow() const { return window_ != nullptr; }
  // Shows one frame of a playing clip (its picture and progress) in the
  // window; nothing headless.
  void PresentClip(YGraph_image& image);
  // A texture file's pixels (rows top-down, 0xAARRGGBB), found as LoadTexture
  // finds it (the added folders, then the name itself), with the alpha
  // companion's brightness as alpha when one is named and found. False when
  // the picture is missing or does not decode. The scene's renderer reads
  // materials' textures through it.
  bool ReadTexturePixels(const std::string& name, const std::string& alpha_name, uint32_t& width,
                         uint32_t& height, std::vector<uint32_t>& argb,
                         bool* alpha_found = nullptr) const;

  // ---- the record ----
  const S_ygraph_counts& Counts() const { return counts_; }
  const std::deque<S_ygraph_call>& Calls() const { return calls_; }
  void ClearRecord();

  // Everything back to the state before Init (tests).
  void ResetAll();

private:
  void OpenWindow();
  void CloseWindow();
  void WindowDraw(int32_t kind, const uint16_t* indices, int32_t index_count, const void* vertices,
                  int32_t format);
  void WindowTexture(Y3D_texture* texture, const std::string& name, const std::string& alpha);
  void WindowFlip();
  void MergeWindowInput();
  S_ygraph_call& Log(YGraphCall call);
  int32_t RecordDraw(YGraphCall call, int32_t kind, int32_t count, int32_t vertex_arg,
                     const uint16_t* indices, int32_t index_count, int32_t vertices_read,
                     const void* vertices, int32_t format);

  bool initialized_ = false;
  S_ygraph_init init_;
  std::string caption_;
  int32_t width_ = 0, height_ = 0;
  int32_t render_modes_[kRenderModeCount] = {};
  S_ygraph_viewport viewport_;
  Y3D_texture* texture_ = nullptr;
  float world_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  S_gamma_ramp gamma_{};
  std::vector<std::string> folders_;
  bool in_2d_ = false;
  int32_t keyboard_mode_ = 0, mouse_mode_ = 0;

  uint32_t timer_ms_ = 0;
  bool timer_set_ = false;

  int32_t key_ = 0;
  std::bitset<256> held_;  // copied whole from the input frame
  bool caps_lock_ = false;
  uint8_t watched_[64] = {};
  int32_t mouse_dx_ = 0, mouse_dy_ = 0, wheel_ = 0;
  uint32_t mouse_buttons_ = 0;
  int32_t cursor_x_ = 0, cursor_y_ = 0;

  S_ygraph_counts counts_;
  std::deque<S_ygraph_call> calls_;

  std::shared_ptr<WindowBackEnd> window_;  // none headless
  std::deque<uint8_t> window_keys_;        // keys pressed in the window, not yet reported
  std::deque<char> typed_;
};

// The graphics interface; null only when a test makes it unavailable.
YGraph* GetYGraph();

// Controls for tests.
namespace ygraph_test {
// Restores the whole interface (state, record and these switches).
void Reset();
void SetAvailable(bool available);
// Init answers this code (0: normal behaviour).
void SetInitResult(int32_t code);
// A successful Init calls the video-memory callback with this code (0: no call).
void SetInitCallbackCode(int32_t code);
// Calls the callback given to the last successful Init; false when there is none.
bool RaiseVideoMemory(int32_t code);
// CreateImage gives null while set.
void RefuseImages(bool refuse);
}  // namespace ygraph_test
