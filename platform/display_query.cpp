/*
 * Lists the displays with their modes and reads the graphics driver's name, version, sample limit
 * and video memory. QueryDisplays starts SDL video, walks the displays, lets ReadRenderer fill the
 * driver fields through a short-lived GL context, and stops video again. Failing to get a window
 * or context leaves those fields at their defaults and does not fail the query; finding no display
 * does.
 */
#include "platform/display_query.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cctype>

#include "platform/sdl_video.h"

namespace {

// GL_NVX_gpu_memory_info and GLX_MESA_query_renderer, which epoxy may not name.
constexpr GLenum kNvxDedicatedVideoMemoryKb = 0x9047;
constexpr int kGlxRendererVideoMemoryMesa = 0x8187;

void ReadRenderer(S_display_report& out) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  // GL strings and limits can be read only with a current context, which needs a window; this one
  // stays hidden.
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return;
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    out.renderer = renderer ? renderer : "";
    out.driver_version = DriverVersionFromText(version ? version : "");
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    out.max_samples = samples;
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
      GLint kb = 0;
      glGetIntegerv(kNvxDedicatedVideoMemoryKb, &kb);
      if (kb > 0) {
        out.video_memory_known = true;
        // This extension counts in kilobytes, while the Mesa query below counts in megabytes,
        // hence the shift by 20 there. The second is asked only when the first gave nothing.
        out.video_memory_bytes = static_cast<uint64_t>(kb) * 1024;
      }
    }
    using QueryFn = int (*)(int attribute, unsigned int* value);
    auto query =
        reinterpret_cast<QueryFn>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
    unsigned int mb = 0;
    if (!out.video_memory_known && query && query(kGlxRendererVideoMemoryMesa, &mb) && mb > 0) {
      out.video_memory_known = true;
      out.video_memory_bytes = static_cast<uint64_t>(mb) << 20;
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
}

}  // namespace

uint64_t DriverVersionFromText(const std::string& text) {
  // The last run of dotted numbers: the driver's own version follows the API's.
  uint64_t best = 0;
  for (size_t i = 0; i < text.size();) {
    // A run may not start after a letter, digit or dot, so "v12.1" is passed over and the fifth
    // number of a longer run does not begin a run of its own.
    if (!std::isdigit(static_cast<unsigned char>(text[i])) ||
        (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '.'))) {
      ++i;
      continue;
    }
    uint64_t parts[4] = {};
    int n = 0;
    while (i < text.size() && n < 4 && std::isdigit(static_cast<unsigned char>(text[i]))) {
      uint64_t v = 0;
      // Capping at 65535 keeps a large part such as 70000 from spilling into its neighbour's bits
      // and stops v from overflowing on long digit strings.
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(text[i++] - '0'), 0xFFFF);
      parts[n++] = v;
      if (i + 1 < text.size() && text[i] == '.' &&
          std::isdigit(static_cast<unsigned char>(text[i + 1])))
        ++i;
      else
        break;
    }
    // A lone number, such as a year, is not taken for a version.
    if (n >= 2) best = (parts[0] << 48) | (parts[1] << 32) | (parts[2] << 16) | parts[3];
  }
  return best;
}

bool QueryDisplays(S_display_report& out, std::string& why) {
  out = S_display_report{};
  if (!StartSdlVideo(why)) return false;
  const int displays = SDL_GetNumVideoDisplays();
  for (int d = 0; d < displays; ++d) {
    S_display_info info;
    const char* name = SDL_GetDisplayName(d);
    info.name = name ? name : "Display " + std::to_string(d + 1);
    const int modes = SDL_GetNumDisplayModes(d);
    for (int m = 0; m < modes; ++m) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(d, m, &mode) != 0) continue;
      S_display_mode_info mi;
      mi.width = static_cast<uint32_t>(mode.w);
      mi.height = static_cast<uint32_t>(mode.h);
      mi.refresh = mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 0;
      const int bits = SDL_BITSPERPIXEL(mode.format);
      // SDL gives 24 for formats with 8 bits per colour and an unused byte, so these are listed as
      // 32. Depths below 15 become 0.
      mi.bits = bits >= 24 ? 32 : bits == 16 ? 16 : bits == 15 ? 15 : 0;
      info.modes.push_back(mi);
    }
    out.displays.push_back(std::move(info));
  }
  // Must come before StopSdlVideo, since it creates its window on the running video system.
  ReadRenderer(out);
  StopSdlVideo();
  if (out.displays.empty()) {
    why = "SDL finds no display";
    return false;
  }
  return true;
}
