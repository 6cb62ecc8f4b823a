// YGraph's side of the real window: opening it with YGraph::Init, handing it
// the draws, textures, frames and clips, and reading its keyboard and mouse
// into the frame that ReadInput latched. Headless none of this runs.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/byte_source.h"
#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/input_script.h"
#include "platform/png_file.h"
#include "platform/scan_codes.h"
#include "platform/texture_pixels.h"
#include "platform/window_backend.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"

namespace {

// One waiting key is reported per frame, so a full queue takes 64 frames to drain. Keys that
// arrive while it is full are dropped.
constexpr size_t kMaxWaitingKeys = 64;
constexpr size_t kMaxWaitingChars = 256;
// Clips shown in a window on the manual clock move on by this much a frame.
constexpr uint32_t kClipFrameMs = 40;

// While this is null, OpenWindow returns at once and without a notice.
WindowBackEndFactory g_window_factory = nullptr;
std::string g_screenshot_file;
bool g_screenshot_saved = false;
std::string g_screenshot_failure;  // why the screenshot asked for was not saved
// A borrowed copy of the graph's window_, needed because the texture hook is a plain function with
// no object to reach it through. OpenWindow sets it and CloseWindow clears it before the back end
// goes.
WindowBackEnd* g_open_window = nullptr;

// The latest frame read back by WindowFlip, kept until CloseWindow writes it out. An empty argb
// means that no frame was read.
struct S_shot {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;
};
S_shot g_shot;

void TextureGone(const Y3D_texture* texture) {
  if (g_open_window) g_open_window->ForgetTexture(texture);
}

// One line on standard error and in the log, for what a person should know.
void Notice(const std::string& text) {
  std::fprintf(stderr, "Game: %s\n", text.c_str());
  dbgPrintf("YGraph: %s", text.c_str());
}

// Tries the folders in order and then the bare name. The first candidate that opens decides the
// result: if its pixels fail to decode, later folders are not tried.
bool DecodeFromFolders(const std::vector<std::string>& folders, const std::string& name,
                       S_texture_info& info, std::vector<uint32_t>& argb) {
  std::vector<std::string> candidates;
  for (const auto& folder : folders) candidates.push_back(folder + "\\" + name);
  candidates.push_back(name);
  for (const auto& candidate : candidates) {
    ArchiveFileSource file;
    if (!file.Open(candidate.c_str())) continue;
    return DecodeTexturePixels(file, name, info, argb) >= 0;
  }
  return false;
}

// The picture that stands in for a clip's undecoded video: bands of colour
// that differ from clip to clip.
std::vector<uint32_t> ClipPicture(const std::string& name, uint32_t w, uint32_t h) {
  // A 32-bit FNV-1a hash of the name, so a clip gets the same picture on each run. The cast to
  // uint8_t keeps the hash the same whether char is signed or not.
  uint32_t seed = 2166136261u;
  for (char c : name) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // The column step runs 0..7 and the row step 0..5, so the bands lie diagonally. At 160x120
      // with a seed divisible by 7, pixel (80, 60) gives 4 + 3 = 7, which is band 0 again.
      const uint32_t band = (x * 8 / w + y * 6 / h + seed) % 7;
      // Each channel lands in 60..239, so no band is black or full white. The three take different
      // bits of the seed, which varies the hue as well as the order of the bands.
      const uint32_t r = 60 + (band * 53 + (seed >> 8)) % 180;
      const uint32_t g = 60 + (band * 97 + (seed >> 16)) % 180;
      const uint32_t b = 60 + (band * 29 + (seed >> 24)) % 180;
      px[static_cast<size_t>(y) * w + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  return px;
}

S_screen_vertex Corner(float x, float y, uint32_t colour, float u, float v) {
  return S_screen_vertex{x, y, 0.0f, 1.0f, colour, 0, u, v};
}

}  // namespace

void SetWindowBackEndFactory(WindowBackEndFactory factory) { g_window_factory = factory; }
WindowBackEndFactory GetWindowBackEndFactory() { return g_window_factory; }
// A new path is a new request, so the outcome of the one before is forgotten.
void SetScreenshotFile(const std::string& host_path) {
  g_screenshot_file = host_path;
  g_screenshot_saved = false;
  g_screenshot_failure.clear();
}
// Empty when no screenshot was asked for or when it was saved. Ask after CloseWindow, since the
// saved flag is set nowhere else.
std::string ScreenshotFailure() {
  if (g_screenshot_file.empty() || g_screenshot_saved) return {};
  return g_screenshot_failure.empty() ? "no window was opened" : g_screenshot_failure;
}

void YGraph::OpenWindow() {
  if (window_ || !g_window_factory) return;
  std::shared_ptr<WindowBackEnd> backend(g_window_factory().release());
  S_window_request request;
  request.width = width_;
  request.height = height_;
  request.bpp = init_.bpp;
  request.refresh = init_.refresh;
  request.flags = init_.flags;
  request.caption = caption_;
  // Stays as the reason when the factory gives null, because Open is then not called to supply
  // another.
  std::string why = "no window back end";
  if (!backend || !backend->Open(request, why)) {
    Notice("no window (" + why + "), drawing headless");
    g_screenshot_failure = "no window (" + why + ")";
    return;
  }
  // Set only after Open succeeded: window_ being null is how CloseWindow and PresentClip know that
  // there is nothing to do.
  window_ = std::move(backend);
  g_open_window = window_.get();
  Y3D_texture::SetGoneHook(TextureGone);
  // Drops a frame left from an earlier window, which CloseWindow could otherwise save as this
  // one's.
  g_shot = S_shot{};
  dbgPrintf("YGraph: window %dx%d%s", static_cast<int>(width_), static_cast<int>(height_),
            (init_.flags & kYgFullscreen) ? ", full screen" : "");
}

// Writes the frame that WindowFlip kept, then takes the window down. A second call finds window_
// null and does nothing.
void YGraph::CloseWindow() {
  if (!window_) return;
  if (!g_screenshot_file.empty()) {
    std::string error;
    if (g_shot.argb.empty()) {
      g_screenshot_failure = "no frame was shown";
      Notice("no frame was shown, so no screenshot was saved");
    } else if (!WritePngFile(g_screenshot_file, g_shot.width, g_shot.height, g_shot.argb, error)) {
      g_screenshot_failure = error;
      Notice("screenshot: " + error);
    } else {
      g_screenshot_saved = true;
      dbgPrintf("YGraph: screenshot %ux%u saved", g_shot.width, g_shot.height);
    }
  }
  window_->Close();
  // The hook and the borrowed pointer go before the back end is released, so a texture destroyed
  // later does not call into a freed object.
  Y3D_texture::SetGoneHook(nullptr);
  g_open_window = nullptr;
  window_.reset();
}

// Unrolls the indices, so the back end gets a plain vertex list: indices 0,1,2,2,1,3 over four
// vertices become six entries. Needs an open window, an index_count that is not negative and
// indices that lie within the vertices, since none of these is checked here.
void YGraph::WindowDraw(int32_t kind, const uint16_t* indices, int32_t index_count,
                        const void* vertices, int32_t format) {
  std::vector<S_screen_vertex> out;
  out.reserve(static_cast<size_t>(index_count));
  for (int32_t i = 0; i < index_count; ++i) {
    const size_t at = indices ? indices[i] : static_cast<size_t>(i);
    // Any format other than kVertexScreen is read as line vertices, which are widened with zero
    // texture coordinates.
    if (format == kVertexScreen) {
      out.push_back(static_cast<const S_screen_vertex*>(vertices)[at]);
    } else {
      const S_line_vertex& v = static_cast<const S_line_vertex*>(vertices)[at];
      out.push_back(S_screen_vertex{v.x, v.y, v.z, 1.0f, v.color, 0, 0.0f, 0.0f});
    }
  }
  S_draw_state state;
  state.texture = texture_;
  state.blend = render_modes_[0];
  state.viewport = viewport_;
  state.world = format == kVertexWorldLine;
  std::copy(std::begin(world_), std::end(world_), state.world_matrix);
  window_->Draw(kind, out, state);
}

// Only the main picture is required. A missing or undecodable alpha companion still gives true,
// with alpha_found telling the two cases apart. On failure width and height are left as they were.
bool YGraph::ReadTexturePixels(const std::string& name, const std::string& alpha_name,
                               uint32_t& width, uint32_t& height, std::vector<uint32_t>& argb,
                               bool* alpha_found) const {
  S_texture_info info, alpha_info;
  std::vector<uint32_t> alpha_argb;
  if (alpha_found) *alpha_found = false;
  if (!DecodeFromFolders(folders_, name, info, argb)) return false;
  if (!alpha_name.empty() && DecodeFromFolders(folders_, alpha_name, alpha_info, alpha_argb)) {
    ApplyAlphaCompanion(argb, info.width, info.height, alpha_argb, alpha_info.width,
                        alpha_info.height);
    if (alpha_found) *alpha_found = true;
  }
  width = info.width;
  height = info.height;
  return true;
}

void YGraph::WindowTexture(Y3D_texture* texture, const std::string& name,
                           const std::string& alpha) {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;
  if (!ReadTexturePixels(name, alpha, width, height, argb)) return;  // drawn untextured
  window_->UploadTexture(texture, width, height, argb);
}

void YGraph::WindowFlip() {
  // The screenshot is the last frame shown before the window closed. Reading
  // a frame back waits for its drawing: when the run's end is set, only the
  // frames before it are read (and every 60th, for a window closed sooner).
  static uint32_t flips = 0;
  const InputFeed& feed = GetInputFeed();
  // The tests run left to right, so flips counts only frames drawn with an end set and not yet
  // next. Of those the 60th, 120th and so on are read. With no end set, every frame before a quit
  // is read.
  if (!g_screenshot_file.empty() && !QuitRequested() &&
      (!feed.EndIsSet() || feed.QuitIsNext() || ++flips % 60 == 0))
    window_->ReadFrame(g_shot.width, g_shot.height, g_shot.argb);
  window_->Present();
}

// Adds the window's input to what the frame already holds and clears nothing, so scripted and real
// input can act together.
void YGraph::MergeWindowInput() {
  S_window_input in;
  window_->Poll(in);
  if (in.close_requested) GetInputFeed().RequestQuit();
  for (uint8_t k : in.pressed)
    if (window_keys_.size() < kMaxWaitingKeys) window_keys_.push_back(k);
  for (char c : in.typed)
    if (typed_.size() < kMaxWaitingChars) typed_.push_back(c);
  // One key a frame is reported pressed, as the script gives it.
  if (key_ == 0 && !window_keys_.empty() && !QuitRequested()) {
    key_ = window_keys_.front();
    window_keys_.pop_front();
    // The key may have been released while it waited, so it is marked held here to keep the press
    // and the held state of this frame in agreement.
    held_[key_] = true;
    if (key_ == scan::kCapsLock) caps_lock_ = !caps_lock_;
  }
  // Starts at 1 because code 0 means no key in key_.
  for (size_t c = 1; c < 256; ++c)
    if (in.held.test(c)) held_[c] = true;
  mouse_dx_ += in.mouse_dx;
  mouse_dy_ += in.mouse_dy;
  wheel_ += in.wheel;
  mouse_buttons_ |= in.mouse_buttons;
}

// Gives the oldest waiting character. When there is none, out is left untouched.
bool YGraph::TakeTypedChar(char& out) {
  if (typed_.empty()) return false;
  out = typed_.front();
  typed_.pop_front();
  return true;
}

// Shows one frame of a clip. Of the input polled here only a close request is used; keys and
// characters do not enter the waiting queues.
void YGraph::PresentClip(YGraph_image& image) {
  if (!window_) return;
  S_window_input in;
  window_->Poll(in);
  if (in.close_requested) GetInputFeed().RequestQuit();
  Y3D_texture* picture = image.GetPicture();
  if (!picture) return;
  constexpr uint32_t kW = 160, kH = 120;  // the stand-in's own size; drawn scaled
  if (!image.shown_in_window_) {
    window_->UploadTexture(picture, kW, kH, ClipPicture(image.GetName(), kW, kH));
    image.shown_in_window_ = true;
  }
  window_->Clear(0, 1.0f, 3);
  const S_image_rect& r = image.GetRect();
  const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
  const float x1 = x0 + static_cast<float>(r.width), y1 = y0 + static_cast<float>(r.height);
  S_draw_state state;
  state.viewport = S_ygraph_viewport{0, 0, width_, height_, 0.0f, 1.0f};
  state.texture = picture;
  window_->Draw(kPrimTriangleStrip,
                {Corner(x0, y0, 0xFFFFFFFF, 0, 0), Corner(x1, y0, 0xFFFFFFFF, 1, 0),
                 Corner(x0, y1, 0xFFFFFFFF, 0, 1), Corner(x1, y1, 0xFFFFFFFF, 1, 1)},
                state);
  // How far the clip has played, as a bar along the picture's foot.
  uint32_t position = 0;
  image.GetPosition(&position);
  // At least 1, so a clip of length zero does not divide by zero below.
  const uint32_t length = std::max<uint32_t>(image.GetLengthMs(), 1);
  // The position is capped at the length, which keeps the bar within the picture. With x0 = 100, a
  // width of 200 and 3000 of 12000 ms played, it ends at 150.
  const float bar =
      x0 + (x1 - x0) * static_cast<float>(std::min(position, length)) / static_cast<float>(length);
  // Without a texture the bar is drawn in its plain vertex colour.
  state.texture = nullptr;
  window_->Draw(kPrimTriangleStrip,
                {Corner(x0, y1 - 6, 0xFFFFFFFF, 0, 0), Corner(bar, y1 - 6, 0xFFFFFFFF, 0, 0),
                 Corner(x0, y1, 0xFFFFFFFF, 0, 0), Corner(bar, y1, 0xFFFFFFFF, 0, 0)},
                state);
  WindowFlip();
}

// Blocks until the clip stops playing or a quit is requested, and gives 0 in both cases. A clip
// already playing goes on from where it is.
int32_t YGraph_image::PlayToEndInWindow(YGraph& graph) {
  if (GetState() != kMediaPlaying) Play();
  InputFeed& feed = GetInputFeed();
  while (GetState() == kMediaPlaying && !feed.QuitRequested()) {
    graph.PresentClip(*this);
    // A manual clock moves only when told to, so without this step the clip would not end. A clip
    // of 1000 ms takes 25 passes. Other clocks run by themselves, and the sleep keeps the loop
    // from spinning.
    if (auto* manual = dynamic_cast<ManualClock*>(&GetClock()))
      manual->Advance(kClipFrameMs);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  return 0;
}
