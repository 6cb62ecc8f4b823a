/*
 * Runs the game's window: an SDL window with an OpenGL context, the 2D drawing, the 3D scene
 * renderer's place in it, and keyboard and mouse input. Open builds these in order and Close takes
 * them down, with GL objects going before their context. Present ends a frame and leaves a clear
 * owing, which the next drawing or read-back carries out, or a full clear or whole-window scene
 * replaces. 2D positions are in the size that was requested, while GL works in drawable pixels, so
 * the two are converted where they meet.
 */
#include "platform/sdl_window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/debug_print.h"
#include "platform/gl_program.h"
#include "platform/gl_scene_renderer.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_video.h"
#include "platform/ygraph.h"

namespace {

// Takes one of two paths. World vertices go through the matrix; screen vertices are turned from
// pixels into clip space with y flipped. On a 640 by 480 screen, (320, 120) becomes (0, 0.5) and
// the top left corner becomes (-1, 1).
const char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_uv;
uniform vec2 u_screen;
uniform int u_world;
uniform mat4 u_matrix;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  if (u_world != 0)
    gl_Position = u_matrix * vec4(a_pos.xyz, 1.0);
  else
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
  v_colour = a_colour;
  v_uv = a_uv;
}
)";

// The texel multiplies the vertex colour, so a white texel leaves that colour as it is.
const char kFragmentShader[] = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform int u_textured;
out vec4 o_colour;
void main() {
  vec4 c = v_colour;
  if (u_textured != 0) c *= texture(u_texture, v_uv);
  o_colour = c;
}
)";

// Wheel units of one notch, as DirectInput counts them.
constexpr int32_t kWheelNotch = 120;

// Each handle is null or zero while nothing is held. That lets Close follow an Open that stopped
// halfway, and run again from the destructor.
class SdlWindow final : public WindowBackEnd {
public:
  ~SdlWindow() override { Close(); }

  // On failure why holds the reason and whatever was taken so far has been released.
  bool Open(const S_window_request& request, std::string& why) override {
    if (!StartSdlVideo(why)) return false;
    // From here on Close owes one StopSdlVideo.
    video_ = true;
    width_ = request.width;
    height_ = request.height;
    // SDL reads these attributes when the window and context are made, so they have to be set
    // before the loop below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, (request.flags & kYgDepthBuffer) ? 24 : 0);
    // Four samples win when both antialias flags are set.
    const int samples = (request.flags & kYgAntialias4)   ? 4
                        : (request.flags & kYgAntialias2) ? 2
                                                          : 0;
    const bool fullscreen = (request.flags & kYgFullscreen) != 0;
    const Uint32 window_flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
    // Attempt 0 asks for multisampling and attempt 1 does without; a request with no samples
    // starts at 1. A window whose context fails is destroyed, because the next attempt needs one
    // made with the new attributes.
    for (int attempt = samples ? 0 : 1; attempt < 2 && !window_; ++attempt) {
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attempt == 0 ? 1 : 0);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attempt == 0 ? samples : 0);
      window_ = SDL_CreateWindow(request.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, width_, height_, window_flags);
      if (window_ && !(context_ = SDL_GL_CreateContext(window_))) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
      }
    }
    if (!window_) {
      why = std::string("no OpenGL 3.3 window: ") + SDL_GetError();
      Close();
      return false;
    }
    if (fullscreen) {
      // The display may lack the exact size and refresh rate, so the closest mode is taken; when
      // SDL finds none, the window's mode is left alone.
      SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, width_, height_,
                           static_cast<int>(request.refresh), nullptr};
      SDL_DisplayMode mode;
      if (SDL_GetClosestDisplayMode(SDL_GetWindowDisplayIndex(window_), &want, &mode))
        SDL_SetWindowDisplayMode(window_, &mode);
      SDL_SetRelativeMouseMode(SDL_TRUE);
    }
    SDL_GL_SetSwapInterval((request.flags & kYgVsync) ? 1 : 0);
    // SDL2 can start with text input already on; stopping it keeps typed characters out of Poll
    // until SetTextEntry asks for them.
    SDL_StopTextInput();
    if (!BuildProgram(why)) {
      Close();
      return false;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    StartSceneRenderer();
    // This first swap also reads the drawable size, sets the viewport and marks the next clear as
    // owed, all of which Draw and ReadFrame rely on.
    Present();
    return true;
  }

  // The figures are printed first, because they go away with the renderer.
  void Close() override {
    if (renderer_) {
      const S_renderer_stats& s = renderer_->Stats();
      dbgPrintf(
          "YGraph: the 3D scene was drawn %u times (the largest frame %u triangles in %u draw "
          "calls), %u textures and %u lightmaps uploaded",
          s.frames, s.most_triangles, s.most_draw_calls, s.texture_uploads, s.lightmap_uploads);
      // Guards the divisions by the interval count and time: 100 intervals over 2 seconds print as
      // 20.0 ms and 50.0 frames a second.
      if (s.intervals > 0)
        dbgPrintf(
            "YGraph: a frame of the 3D scene took %.1f ms on the mean (%.1f frames a second, the "
            "slowest %.1f ms), %.2f ms of it gathering the view; processor time %.1f ms in all "
            "threads, %.1f ms in the drawing one",
            s.interval_seconds * 1000.0 / s.intervals, s.intervals / s.interval_seconds,
            s.slowest_interval * 1000.0, s.gather_seconds * 1000.0 / s.frames,
            s.interval_cpu_seconds * 1000.0 / s.intervals,
            s.interval_thread_seconds * 1000.0 / s.intervals);
    }
    // The shared pointer is withdrawn before the renderer is destroyed, so it never points at a
    // dead one, and only if it still names this window's renderer.
    if (renderer_ && GetSceneRenderer() == renderer_.get()) SetSceneRenderer(nullptr);
    renderer_.reset();  // while its context is still there
    // GL names belong to the context and can only be deleted while it exists.
    if (context_) {
      for (auto& [texture, name] : textures_) glDeleteTextures(1, &name);
      textures_.clear();
      if (program_) glDeleteProgram(program_);
      if (buffer_) glDeleteBuffers(1, &buffer_);
      if (vao_) glDeleteVertexArrays(1, &vao_);
      if (white_) glDeleteTextures(1, &white_);
      program_ = buffer_ = vao_ = white_ = 0;
      SDL_GL_DeleteContext(context_);
      context_ = nullptr;
    }
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (video_) StopSdlVideo();
    video_ = false;
  }

  void SetCaption(const std::string& caption) override {
    if (window_) SDL_SetWindowTitle(window_, caption.c_str());
  }

  // Flag 1 is colour and flag 2 is depth. A clear of both replaces the owed one; a clear of one
  // alone first carries out the owed clear, or the other buffer would keep what the last frame
  // left. With flags 2, colour goes black first and then depth takes the given value.
  void Clear(uint32_t argb, float depth, uint32_t flags) override {
    if ((flags & 3) == 3)
      clear_pending_ = false;  // this clear stands for the frame's
    else
      FlushClear();
    ClearNow(argb, depth, flags);
  }

  // The frame's clear after a swap waits for the first drawing, which a scene
  // drawn over the whole window makes needless (it clears all of it itself).
  void FlushClear() {
    if (!clear_pending_) return;
    clear_pending_ = false;
    ClearNow(0, 1.0f, 3);
  }

  // glClear obeys the scissor rectangle, which Draw may have left on, so it is switched off first.
  // The alpha of argb is not used: 0xFF336699 clears to red 0.2, green 0.4, blue 0.6 and alpha 1.
  void ClearNow(uint32_t argb, float depth, uint32_t flags) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                 1.0f);
    glClearDepth(depth);
    GLbitfield bits = 0;
    if (flags & 1) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & 2) bits |= GL_DEPTH_BUFFER_BIT;
    if (bits) glClear(bits);
  }

  void Present() override {
    FlushClear();  // a frame that drew nothing shows black
    SDL_GL_SwapWindow(window_);
    // The drawable size is read again at every swap, so the viewport and the scissor scale follow
    // a change.
    SDL_GL_GetDrawableSize(window_, &drawable_w_, &drawable_h_);
    glViewport(0, 0, drawable_w_, drawable_h_);
    // A swap leaves the back buffer's contents undefined, so the new frame must be cleared before
    // anything is kept in it.
    clear_pending_ = true;
  }

  // Draws one batch with its own state. An unknown kind or an empty list returns before
  // FlushClear, so an owed clear stays owed. The vertex buffer is refilled on each call, and
  // nothing of the caller's vector is kept.
  void Draw(int32_t kind, const std::vector<S_screen_vertex>& vertices,
            const S_draw_state& state) override {
    // Indexed by kind; slot 0 is a filler, since kinds start at 1.
    static const GLenum kModes[] = {
        0, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP};
    if (kind < 1 || kind > 5 || vertices.empty()) return;
    FlushClear();
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(vertices.size() * sizeof(S_screen_vertex)),
                 vertices.data(), GL_STREAM_DRAW);
    // The requested size is the divisor, not the drawable one, so the same coordinates fill the
    // window at any pixel density.
    glUniform2f(screen_uniform_, static_cast<float>(width_), static_cast<float>(height_));
    glUniform1i(world_uniform_, state.world ? 1 : 0);
    // The world matrix is given row by row for row vectors: it is GL's
    // column-major matrix as it stands.
    glUniformMatrix4fv(matrix_uniform_, 1, GL_FALSE, state.world_matrix);
    // No texture, or one that was never uploaded, falls back to the white texel, which is why the
    // textured switch below can stay at 1.
    auto found = state.texture ? textures_.find(state.texture) : textures_.end();
    glBindTexture(GL_TEXTURE_2D, found != textures_.end() ? found->second : white_);
    glUniform1i(textured_uniform_, 1);
    // 0 is opaque, 2 adds the source to the picture, and every other value is ordinary alpha
    // blending.
    switch (state.blend) {
      case 0: glDisable(GL_BLEND); break;
      case 2:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
      default:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    const S_ygraph_viewport& v = state.viewport;
    // GL measures the scissor from the bottom in drawable pixels. With a 640 by 480 request on a
    // 1280 by 960 drawable, a viewport at (10, 20) of 100 by 50 becomes x 20, y (480 - 20 - 50) *
    // 2 = 820, 200 by 100. World drawing and empty viewports are not cut.
    if (!state.world && v.width > 0 && v.height > 0 && width_ > 0 && height_ > 0) {
      glEnable(GL_SCISSOR_TEST);
      const double sx = static_cast<double>(drawable_w_) / width_;
      const double sy = static_cast<double>(drawable_h_) / height_;
      glScissor(static_cast<GLint>(v.x * sx), static_cast<GLint>((height_ - v.y - v.height) * sy),
                static_cast<GLsizei>(v.width * sx), static_cast<GLsizei>(v.height * sy));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawArrays(kModes[kind], 0, static_cast<GLsizei>(vertices.size()));
  }

  // Ignores a null texture or too few pixels; the product is taken in size_t so that it does not
  // wrap at 32 bits. A new map entry starts as 0 and gets its GL name here, while a later upload
  // reuses that name.
  void UploadTexture(const Y3D_texture* texture, uint32_t width, uint32_t height,
                     const std::vector<uint32_t>& argb) override {
    if (!texture || argb.size() < static_cast<size_t>(width) * height) return;
    GLuint& name = textures_[texture];
    if (!name) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // This format and type read each 32-bit word as ARGB whatever the machine's byte order, so
    // 0xFF112233 has red 0x11 and blue 0x33.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 argb.data());
    // GL's default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  // Textures are known by address, so the entry has to go before that address serves another
  // texture, which would otherwise show the old picture. The renderer is told even when the 2D
  // side has no entry.
  void ForgetTexture(const Y3D_texture* texture) override {
    if (renderer_) renderer_->ForgetTexture(texture);
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;
    if (context_) glDeleteTextures(1, &it->second);
    textures_.erase(it);
  }

  void SetGammaRamp(const S_gamma_ramp& ramp) override {
    // Only a full-screen window may change the display's ramp; a refusal is no fault.
    if (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN))
      SDL_SetWindowGammaRamp(window_, ramp.red, ramp.green, ramp.blue);
  }

  void SetTextEntry(bool on) override {
    if (on)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }

  // Events supply what happened since the last call (presses, text, motion, wheel), and SDL's
  // state supplies what is down now, so a key tapped between two calls still appears in pressed.
  void Poll(S_window_input& out) override {
    out = S_window_input{};
    int window_w = width_, window_h = height_;
    if (window_) SDL_GetWindowSize(window_, &window_w, &window_h);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: out.close_requested = true; break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.close_requested = true;
          break;
        // Repeats from a held key are dropped, and a key without a scan code gives 0 and is
        // skipped.
        case SDL_KEYDOWN:
          if (!e.key.repeat)
            if (uint8_t code = ScanCodeFromSdl(e.key.keysym.scancode)) out.pressed.push_back(code);
          break;
        case SDL_TEXTINPUT:
          // The text is UTF-8; bytes from 0x80 up are left out, so an accented letter adds nothing
          // rather than stray bytes.
          for (const char* p = e.text.text; *p; ++p)
            if (static_cast<unsigned char>(*p) < 0x80) out.typed.push_back(*p);
          break;
        case SDL_MOUSEMOTION:
          // Motion is scaled from the window's size to the requested one: in a window 1280 wide
          // with 640 requested, a move of 10 counts as 5.
          out.mouse_dx += window_w > 0 ? e.motion.xrel * width_ / window_w : e.motion.xrel;
          out.mouse_dy += window_h > 0 ? e.motion.yrel * height_ / window_h : e.motion.yrel;
          break;
        case SDL_MOUSEWHEEL: out.wheel += e.wheel.y * kWheelNotch; break;
        default: break;
      }
    }
    int count = 0;
    // The array belongs to SDL and must not be freed. Polling the events above has just brought it
    // up to date.
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int s = 0; s < count; ++s)
      if (keys[s])
        if (uint8_t code = ScanCodeFromSdl(s)) out.held.set(code);
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    // The bits run left, right, middle, unlike SDL's own left, middle, right, so the mask cannot
    // be passed on as it is.
    if (buttons & SDL_BUTTON_LMASK) out.mouse_buttons |= 1;
    if (buttons & SDL_BUTTON_RMASK) out.mouse_buttons |= 2;
    if (buttons & SDL_BUTTON_MMASK) out.mouse_buttons |= 4;
    if (buttons & SDL_BUTTON_X1MASK) out.mouse_buttons |= 8;
    if (buttons & SDL_BUTTON_X2MASK) out.mouse_buttons |= 16;
  }

  // Reads the back buffer, so it has to run before Present swaps the frame away. Clearing first
  // makes a frame without drawing read as black. On false the outputs are untouched.
  bool ReadFrame(uint32_t& width, uint32_t& height, std::vector<uint32_t>& argb) override {
    if (!window_ || drawable_w_ <= 0 || drawable_h_ <= 0) return false;
    FlushClear();
    const auto w = static_cast<uint32_t>(drawable_w_), h = static_cast<uint32_t>(drawable_h_);
    std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, drawable_w_, drawable_h_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    argb.resize(rows.size());
    // Output row 0 comes from GL's row h - 1, and alpha is forced to 255 whatever the framebuffer
    // holds.
    for (uint32_t y = 0; y < h; ++y)  // GL's rows run bottom-up
      for (uint32_t x = 0; x < w; ++x)
        argb[static_cast<size_t>(y) * w + x] =
            rows[static_cast<size_t>(h - 1 - y) * w + x] | 0xFF000000u;
    width = w;
    height = h;
    return true;
  }

private:
  // The 3D scene is drawn in this window's context from now on; without it
  // the window shows the 2D only.
  void StartSceneRenderer() {
    // The callbacks below hold this window's pointer, so the renderer must not outlive it; Close
    // destroys the renderer first.
    S_renderer_host host;
    host.screen_width = width_;
    host.screen_height = height_;
    // SDL is asked directly because the renderer is created before the first Present has filled in
    // drawable_w_ and drawable_h_.
    host.drawable_size = [this](int32_t& w, int32_t& h) {
      int dw = 0, dh = 0;
      SDL_GL_GetDrawableSize(window_, &dw, &dh);
      w = dw;
      h = dh;
    };
    // 0 tells the renderer that this window has no copy of the texture.
    host.window_texture = [this](const Y3D_texture* t) -> uint32_t {
      auto it = textures_.find(t);
      return it == textures_.end() ? 0 : it->second;
    };
    host.before_scene = [this](bool whole) {
      if (whole)
        clear_pending_ = false;
      else
        FlushClear();
    };
    host.read_picture = [](const std::string& name, const std::string& alpha, uint32_t& w,
                           uint32_t& h, std::vector<uint32_t>& argb, bool& alpha_found) {
      const YGraph* graph = GetYGraph();
      return graph && graph->ReadTexturePixels(name, alpha, w, h, argb, &alpha_found);
    };
    std::string why;
    renderer_ = GlSceneRenderer::Create(std::move(host), why);
    if (renderer_) {
      SetSceneRenderer(renderer_.get());
      const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
      dbgPrintf("YGraph: the 3D scene is drawn by OpenGL (%s)", name ? name : "?");
    } else {
      dbgPrintf("YGraph: the 3D scene is not drawn (%s)", why.c_str());
      std::fprintf(stderr, "Game: the 3D scene is not drawn (%s)\n", why.c_str());
    }
  }

  bool BuildProgram(std::string& why) {
    program_ = LinkGlProgram(kVertexShader, kFragmentShader, "2D", why);
    if (!program_) return false;
    screen_uniform_ = glGetUniformLocation(program_, "u_screen");
    world_uniform_ = glGetUniformLocation(program_, "u_world");
    matrix_uniform_ = glGetUniformLocation(program_, "u_matrix");
    textured_uniform_ = glGetUniformLocation(program_, "u_textured");
    glUseProgram(program_);
    // The sampler reads texture unit 0. glUniform1i acts on the program in use, hence glUseProgram
    // just before.
    glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    // The vertex array records the layout below together with the buffer bound at that moment, so
    // Draw only has to bind it again.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    constexpr GLsizei kStride = sizeof(S_screen_vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);  // ARGB words: bytes B, G, R, A
    // GL_BGRA as the component count hands the shader red first, and GL_TRUE scales each byte from
    // 0..255 to 0..1.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const void*>(offsetof(S_screen_vertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offsetof(S_screen_vertex, u)));
    // Untextured draws sample one white texel.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
    return true;
  }

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  // Size in real pixels, which can exceed width_ and height_ on a high-density display.
  int drawable_w_ = 0, drawable_h_ = 0;
  bool clear_pending_ = false;  // the frame is still to be cleared (Present)
  GLuint program_ = 0, vao_ = 0, buffer_ = 0, white_ = 0;
  GLint screen_uniform_ = -1, world_uniform_ = -1, matrix_uniform_ = -1, textured_uniform_ = -1;
  // The keys serve only as identities and are not owned; the GL names are.
  std::map<const Y3D_texture*, GLuint> textures_;
  std::unique_ptr<GlSceneRenderer> renderer_;
};

}  // namespace

std::unique_ptr<WindowBackEnd> CreateSdlWindow() { return std::make_unique<SdlWindow>(); }
