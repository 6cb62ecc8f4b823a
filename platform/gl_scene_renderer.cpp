#include "platform/gl_scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/gl_program.h"
#include "platform/scene_view.h"
#include "platform/texture_file.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_texture.h"

namespace {

// Fog and the linear depth go by the depth along the view: a varying that
// is exact at every pixel, where the distance from the eye would cost each
// pixel a square root.
const char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec2 a_uv2;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform vec3 u_forward;
out vec4 v_colour;
out vec2 v_uv;
out vec2 v_uv2;
out float v_depth;
void main() {
  gl_Position = u_view_proj * vec4(a_pos, 1.0);
  v_colour = a_colour;
  v_uv = a_uv;
  v_uv2 = a_uv2;
  v_depth = dot(a_pos - u_eye, u_forward);
}
)";

// The fragment shader is built in variants (the defines FragmentSource puts
// before it): a fragment that writes its own depth loses the early depth
// test, and a texture read or fog that a batch does not need still costs
// every pixel on a software rasteriser.
const char kFragmentShader[] = R"(
in vec4 v_colour;
in vec2 v_uv;
in vec2 v_uv2;
in float v_depth;
uniform sampler2D u_texture;
uniform sampler2D u_lightmap;
uniform vec2 u_fog;    // the fog's share is depth x scale + offset
uniform vec3 u_fog_colour;
uniform vec2 u_range;  // the linear depth is depth x scale + offset
out vec4 o_colour;
void main() {
#ifdef UNTEXTURED
  vec4 c = v_colour;
#else
  vec4 c = v_colour * texture(u_texture, v_uv);
#endif
#ifdef LIGHTMAPPED
  c.rgb *= texture(u_lightmap, v_uv2).rgb;
#endif
#ifdef FOGGED
  float f = clamp(v_depth * u_fog.x + u_fog.y, 0.0, 1.0);
#ifdef ADDITIVE
  c.rgb *= 1.0 - f;  // fog fades it out instead of colouring it
#else
  c.rgb = mix(c.rgb, u_fog_colour, f);
#endif
#endif
  o_colour = c;
#ifdef LINEAR_DEPTH
  gl_FragDepth = clamp(v_depth * u_range.x + u_range.y, 0.0, 1.0);
#endif
}
)";

// The variant bits of the fragment shader.
constexpr uint32_t kVariantLightmapped = 1, kVariantFogged = 2, kVariantAdditive = 4,
                   kVariantLinearDepth = 8, kVariantUntextured = 16;

std::string FragmentSource(uint32_t variant) {
  std::string s = "#version 330 core\n";
  if (variant & kVariantLightmapped) s += "#define LIGHTMAPPED\n";
  if (variant & kVariantFogged) s += "#define FOGGED\n";
  if (variant & kVariantAdditive) s += "#define ADDITIVE\n";
  if (variant & kVariantLinearDepth) s += "#define LINEAR_DEPTH\n";
  if (variant & kVariantUntextured) s += "#define UNTEXTURED\n";
  return s + kFragmentShader;
}

uint32_t State(uint32_t state) {
  const Y3D_driver* d = Y3DPeekDriver();
  return d ? static_cast<uint32_t>(d->GetState(state)) : 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Half the size, each texel the mean of the four it covers (a side of 1 stays).
void Halve(std::vector<uint32_t>& argb, uint32_t& w, uint32_t& h) {
  const uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
  std::vector<uint32_t> out(static_cast<size_t>(nw) * nh);
  for (uint32_t y = 0; y < nh; ++y)
    for (uint32_t x = 0; x < nw; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx) {
          const uint32_t sx = std::min(x * 2 + dx, w - 1), sy = std::min(y * 2 + dy, h - 1);
          const uint32_t p = argb[static_cast<size_t>(sy) * w + sx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (c * 8)) & 255;
          ++n;
        }
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= ((sum[c] + n / 2) / n) << (c * 8);
      out[static_cast<size_t>(y) * nw + x] = p;
    }
  argb.swap(out);
  w = nw;
  h = nh;
}

// 16 bits a texel: red, green and blue in 5, 6 and 5 bits, or all four
// channels in 4 bits when the picture has alpha.
void ToSixteenBits(std::vector<uint32_t>& argb) {
  bool alpha = false;
  for (uint32_t p : argb) alpha = alpha || (p >> 24) != 255;
  auto cut = [](uint32_t v, int bits) {
    const uint32_t top = v >> (8 - bits);
    return (top * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
  };
  for (uint32_t& p : argb) {
    const uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    if (alpha)
      p = (cut(a, 4) << 24) | (cut(r, 4) << 16) | (cut(g, 4) << 8) | cut(b, 4);
    else
      p = 0xFF000000u | (cut(r, 5) << 16) | (cut(g, 6) << 8) | cut(b, 5);
  }
}

// A white spot fading to nothing at its rim: particles without a texture.
std::vector<uint32_t> Spot(uint32_t side) {
  std::vector<uint32_t> px(static_cast<size_t>(side) * side);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
      const float f = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      const auto a = static_cast<uint32_t>(std::lround(f * f * 255.0f));
      px[static_cast<size_t>(y) * side + x] = (a << 24) | 0xFFFFFFu;
    }
  return px;
}

// Seconds of processor time on a clock: the program's (every thread, the
// software rasteriser's included), which a busy machine stretches less than
// the wall time, or the calling thread's.
double CpuSeconds(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class Renderer final : public GlSceneRenderer {
public:
  explicit Renderer(S_renderer_host host) : host_(std::move(host)) {}

  ~Renderer() override {
    for (auto& [key, t] : named_)
      if (t.id) glDeleteTextures(1, &t.id);
    for (auto& [key, t] : lightmaps_) glDeleteTextures(1, &t.id);
    GLuint own[] = {white_, sprite_};
    glDeleteTextures(2, own);
    for (auto& [variant, p] : programs_)
      if (p.id) glDeleteProgram(p.id);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
  }

  bool Build(std::string& why) {
    if (!Program(0, why)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    constexpr GLsizei kStride = sizeof(S_view_vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const void*>(offsetof(S_view_vertex, rgba)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offsetof(S_view_vertex, u)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offsetof(S_view_vertex, u2)));
    glBindVertexArray(0);
    // The linear depth keeps its order without a fragment writing its own
    // depth (which costs the early depth test) where the depth buffer has 32
    // bits and the clip range may start at 0: a depth of n (f - d) / (d (f - n)),
    // reversed from 1 at the near plane to 0 at the far one, exact at every pixel,
    // keeps surfaces a millimetre apart in order to 400 m.
    GLint depth_bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
    reversed_depth_ = depth_bits >= 32 && glGetError() == GL_NO_ERROR &&
                      (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
    const std::vector<uint32_t> white = {0xFFFFFFFFu};
    white_ = MakeTexture(white, 1, 1, false, false);
    sprite_ = MakeTexture(Spot(32), 32, 32, false, false);
    return true;
  }

  void DrawScene(Y3D_scene& scene) override {
    stats_.draw_calls = stats_.triangles = 0;
    ++stats_.frames;
    const auto start = std::chrono::steady_clock::now();
    Timing(start);
    S_view_settings settings = ViewSettingsFromDriver(host_.screen_width, host_.screen_height);
    settings.texture_has_alpha = [this](const Y3D_texture* t) { return Texture(t).alpha; };
    settings.culling = culling_;
    settings.occlusion = occlusion_;
    BuildSceneView(scene, settings, view_);
    stats_.gather_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ForgetUnusedLightmaps();
    if (!view_.has_camera) return;

    int32_t dw = host_.screen_width, dh = host_.screen_height;
    if (host_.drawable_size) host_.drawable_size(dw, dh);
    const double sx = host_.screen_width > 0 ? double(dw) / host_.screen_width : 1.0;
    const double sy = host_.screen_height > 0 ? double(dh) / host_.screen_height : 1.0;
    const int32_t* v = view_.viewport;
    const GLint x = static_cast<GLint>(std::lround(v[0] * sx));
    const GLint y = static_cast<GLint>(std::lround((host_.screen_height - v[1] - v[3]) * sy));
    const GLsizei w = static_cast<GLsizei>(std::lround(v[2] * sx));
    const GLsizei h = static_cast<GLsizei>(std::lround(v[3] * sy));
    if (w <= 0 || h <= 0) return;

    // A view over the whole drawable clears it all: the window's own clear
    // of the frame would only be done twice.
    const bool whole = x <= 0 && y <= 0 && x + w >= dw && y + h >= dh;
    if (host_.before_scene) host_.before_scene(whole);
    glViewport(x, y, w, h);
    if (whole) {
      glDisable(GL_SCISSOR_TEST);
    } else {
      glEnable(GL_SCISSOR_TEST);
      glScissor(x, y, w, h);
    }
    const bool reversed = view_.linear_depth && reversed_depth_;
    const S_matrix* scene_view_proj = &view_.view_proj;
    if (reversed) {
      // The clip depth n (f - d) / (f - n) over w = d: 1 at the near plane, 0 at the far one.
      const float n = view_.near_range, f = view_.far_range;
      const float a = -n / (f - n), b = n * f / (f - n);
      reversed_view_proj_ = view_.view_proj;
      for (int r = 0; r < 4; ++r) reversed_view_proj_.m[r][2] = a * view_.view_proj.m[r][3];
      reversed_view_proj_.m[3][2] += b;
      scene_view_proj = &reversed_view_proj_;
    }
    const GLenum nearer = reversed ? GL_GEQUAL : GL_LEQUAL;
    const double farthest = reversed ? 0.0 : 1.0;
    glClearColor(view_.back_color.x, view_.back_color.y, view_.back_color.z, 1.0f);
    glClearDepth(farthest);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindVertexArray(vao_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(nearer);
    glFrontFace(GL_CW);
    if (reversed) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    in_use_ = nullptr;

    // The solid scene, then the backdrop at the far end of the depth range:
    // it is shaded only where the scene left the background, and the
    // see-through scene after it blends over both.
    const uint32_t scene_variant = (view_.fog_end > view_.fog_start ? kVariantFogged : 0) |
                                   (view_.linear_depth && !reversed ? kVariantLinearDepth : 0);
    pass_view_proj_ = scene_view_proj;
    pass_variant_ = scene_variant;
    DrawPass(view_.opaque);
    if (!view_.backdrop.batches.empty()) {
      // The backdrop's own projection clips from -w to w.
      if (reversed) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
      glDepthRange(farthest, farthest);
      pass_view_proj_ = &view_.backdrop_view_proj;
      pass_variant_ = 0;
      DrawPass(view_.backdrop);
      glDepthRange(0.0, 1.0);
      if (reversed) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
      pass_view_proj_ = scene_view_proj;
      pass_variant_ = scene_variant;
    }
    DrawPass(view_.transparent);
    glUseProgram(0);
    if (reversed) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);

    // The 2D drawing that follows expects the plain state.
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, dw, dh);
  }

  void ForgetTexture(const Y3D_texture* texture) override {
    auto it = users_.find(texture);
    if (it == users_.end()) return;
    auto named = named_.find(it->second);
    users_.erase(it);
    if (named == named_.end()) return;
    named->second.users.erase(texture);
    if (!named->second.users.empty()) return;
    if (named->second.id) glDeleteTextures(1, &named->second.id);
    named_.erase(named);
  }

  void SetCulling(bool on) override { culling_ = on; }
  void SetOcclusion(bool on) override { occlusion_ = on; }

  const S_renderer_stats& Stats() const override {
    stats_.textures_held = static_cast<uint32_t>(named_.size() + lightmaps_.size());
    return stats_;
  }

private:
  struct S_named {
    GLuint id = 0;  // 0: the picture could not be read (drawn untextured)
    bool alpha = false;
    std::set<const Y3D_texture*> users;
  };
  struct S_lightmap {
    std::weak_ptr<const S_y3d_lightmaps> data;
    GLuint id = 0;
  };
  struct S_bound {
    GLuint id = 0;
    bool alpha = false;
  };

  // The OpenGL texture that shows a texture: a picture shown through it, one
  // the window already has, or its file read once by name.
  S_bound Texture(const Y3D_texture* t) {
    if (!t) return {white_, false};
    if (const Y3D_texture* source = t->GetSource()) t = source;
    if (host_.window_texture)
      if (const uint32_t id = host_.window_texture(t)) return {id, t->HasAlpha()};
    auto user = users_.find(t);
    if (user != users_.end())
      if (auto n = named_.find(user->second); n != named_.end())
        return {n->second.id ? n->second.id : white_, n->second.alpha};
    const std::string key = Lower(t->GetName()) + "|" + Lower(t->GetAlphaName());
    auto named = named_.find(key);
    if (named == named_.end()) {
      S_named n;
      std::vector<uint32_t> argb;
      uint32_t w = 0, h = 0;
      const std::string alpha_name =
          t->GetAlphaName().empty() ? AlphaCompanionName(t->GetName()) : t->GetAlphaName();
      bool companion = false;
      if (host_.read_picture &&
          host_.read_picture(t->GetName(), alpha_name, w, h, argb, companion) && w && h) {
        n.alpha = companion || std::any_of(argb.begin(), argb.end(),
                                           [](uint32_t p) { return (p >> 24) != 255; });
        n.id = MakeTexture(std::move(argb), w, h, true, false);
        ++stats_.texture_uploads;
      }
      named = named_.emplace(key, std::move(n)).first;
    }
    named->second.users.insert(t);
    users_[t] = key;
    return {named->second.id ? named->second.id : white_, named->second.alpha};
  }

  GLuint Lightmap(const S_view_batch& b) {
    auto it = lightmaps_.find(b.key.lightmap);
    if (it != lightmaps_.end() && !it->second.data.expired()) return it->second.id;
    const S_y3d_lightmap& m = *b.key.lightmap;
    if (!m.width || !m.height || m.rgb.size() < size_t(m.width) * m.height * 3) return white_;
    std::vector<uint32_t> argb(static_cast<size_t>(m.width) * m.height);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = 0xFF000000u | (uint32_t(m.rgb[i * 3]) << 16) | (uint32_t(m.rgb[i * 3 + 1]) << 8) |
                m.rgb[i * 3 + 2];
    if (it != lightmaps_.end()) glDeleteTextures(1, &it->second.id);
    S_lightmap l;
    l.data = b.lightmap_data;
    l.id = MakeTexture(std::move(argb), m.width, m.height, false, true);
    ++stats_.lightmap_uploads;
    lightmaps_[b.key.lightmap] = l;
    return l.id;
  }

  // The gap since the last drawn scene, in wall and processor time.
  void Timing(std::chrono::steady_clock::time_point now) {
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double gap = std::chrono::duration<double>(now - last_start_).count();
    if (stats_.frames > 1 && gap < 1.0) {
      ++stats_.intervals;
      stats_.interval_seconds += gap;
      stats_.interval_cpu_seconds += cpu - last_cpu_;
      stats_.interval_thread_seconds += thread - last_thread_cpu_;
      stats_.slowest_interval = std::max(stats_.slowest_interval, gap);
    }
    last_start_ = now;
    last_cpu_ = cpu;
    last_thread_cpu_ = thread;
  }

  void ForgetUnusedLightmaps() {
    for (auto it = lightmaps_.begin(); it != lightmaps_.end();)
      if (it->second.data.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = lightmaps_.erase(it);
      } else {
        ++it;
      }
  }

  // Uploads a picture (rows top-down) as the render states say.
  GLuint MakeTexture(std::vector<uint32_t> argb, uint32_t w, uint32_t h, bool texture,
                     bool lightmap) {
    if (texture && State(y3d_state::kLowDetailTextures) == 1 && (w > 1 || h > 1)) Halve(argb, w, h);
    if ((texture && State(y3d_state::kTrueColorTextures) == 0) ||
        (lightmap && State(y3d_state::kTrueColorLightmaps) == 0))
      ToSixteenBits(argb);
    const uint32_t filter = (texture || lightmap) ? State(y3d_state::kFilter) : 1;
    const bool compressed = texture && State(y3d_state::kCompressedTextures) == 1;
    GLuint id = 0;
    glGenTextures(1, &id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, compressed ? GL_COMPRESSED_RGBA : GL_RGBA8,
                 static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    GLint min = filter == 0 ? GL_NEAREST : GL_LINEAR;
    if (filter >= 2) {
      glGenerateMipmap(GL_TEXTURE_2D);
      // Blending two levels costs a software rasteriser a second filtered
      // read at every pixel: low-detail textures read the nearer level only.
      min = State(y3d_state::kLowDetailTextures) == 1 ? GL_LINEAR_MIPMAP_NEAREST
                                                      : GL_LINEAR_MIPMAP_LINEAR;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = lightmap ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return id;
  }

  void DrawPass(const S_view_pass& pass) {
    if (pass.batches.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(pass.vertices.size() * sizeof(S_view_vertex)),
                 pass.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(pass.indices.size() * sizeof(uint32_t)),
                 pass.indices.data(), GL_STREAM_DRAW);
    for (const S_view_batch& b : pass.batches) {
      GLuint texture = white_;
      if (b.key.texture)
        texture = Texture(b.key.texture).id;
      else if (b.key.sprite)
        texture = sprite_;
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, b.key.lightmap ? Lightmap(b) : white_);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, texture);
      // A batch without a picture (the white texel stands in) reads none.
      uint32_t variant = pass_variant_ | (b.key.lightmap ? kVariantLightmapped : 0) |
                         (texture == white_ ? kVariantUntextured : 0);
      if ((variant & kVariantFogged) && b.key.blend == E_view_blend::kAdditive)
        variant |= kVariantAdditive;
      Use(variant);
      switch (b.key.blend) {
        case E_view_blend::kOpaque:
          glDisable(GL_BLEND);
          glDepthMask(GL_TRUE);
          break;
        case E_view_blend::kAlpha:
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          glDepthMask(GL_FALSE);
          break;
        case E_view_blend::kAdditive:
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE);
          glDepthMask(GL_FALSE);
          break;
      }
      if (b.key.two_sided) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      }
      glDrawElements(
          GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
          reinterpret_cast<const void*>(static_cast<uintptr_t>(b.first) * sizeof(uint32_t)));
      ++stats_.draw_calls;
      stats_.triangles += b.count / 3;
      if (stats_.triangles > stats_.most_triangles) {
        stats_.most_triangles = stats_.triangles;
        stats_.most_draw_calls = stats_.draw_calls;
      }
    }
  }

  S_renderer_host host_;
  struct S_program {
    GLuint id = 0;  // 0: the variant did not build (the plain one stands in)
    GLint view_proj = -1, eye = -1, forward = -1, fog = -1, fog_colour = -1, range = -1;
  };
  // The program of a variant, built on first use.
  const S_program* Program(uint32_t variant, std::string& why) {
    auto it = programs_.find(variant);
    if (it != programs_.end()) return it->second.id ? &it->second : nullptr;
    S_program& p = programs_[variant];
    const std::string fragment = FragmentSource(variant);
    p.id = LinkGlProgram(kVertexShader, fragment.c_str(), "scene", why);
    if (!p.id) return nullptr;
    for (auto& [name, where] :
         std::initializer_list<std::pair<const char*, GLint*>>{{"u_view_proj", &p.view_proj},
                                                               {"u_eye", &p.eye},
                                                               {"u_forward", &p.forward},
                                                               {"u_fog", &p.fog},
                                                               {"u_fog_colour", &p.fog_colour},
                                                               {"u_range", &p.range}})
      *where = glGetUniformLocation(p.id, name);
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "u_texture"), 0);
    glUniform1i(glGetUniformLocation(p.id, "u_lightmap"), 1);
    return &p;
  }
  // Draws with the variant from now on, with the pass's matrix and the
  // frame's eye, fog and range.
  void Use(uint32_t variant) {
    std::string why;
    const S_program* p = Program(variant, why);
    if (!p) p = Program(0, why);
    if (!p) return;
    if (p == in_use_ && in_use_view_proj_ == pass_view_proj_) return;
    glUseProgram(p->id);
    glUniformMatrix4fv(p->view_proj, 1, GL_FALSE, &pass_view_proj_->m[0][0]);
    glUniform3f(p->eye, view_.eye.x, view_.eye.y, view_.eye.z);
    glUniform3f(p->forward, view_.forward.x, view_.forward.y, view_.forward.z);
    // Both ranges as a scale and an offset of the depth (fog only with end > start).
    const float fog = view_.fog_end > view_.fog_start ? view_.fog_end - view_.fog_start : 1.0f;
    glUniform2f(p->fog, 1.0f / fog, -view_.fog_start / fog);
    glUniform3f(p->fog_colour, view_.back_color.x, view_.back_color.y, view_.back_color.z);
    const float range = view_.far_range - view_.near_range;
    glUniform2f(p->range, 1.0f / range, -view_.near_range / range);
    in_use_ = p;
    in_use_view_proj_ = pass_view_proj_;
  }

  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0, sprite_ = 0;
  std::map<uint32_t, S_program> programs_;
  const S_program* in_use_ = nullptr;
  const S_matrix* in_use_view_proj_ = nullptr;
  const S_matrix* pass_view_proj_ = nullptr;
  bool reversed_depth_ = false;  // the linear depth drawn reversed (Build)
  S_matrix reversed_view_proj_ = S_matrix::MakeIdentity();  // the scene's, with that depth
  uint32_t pass_variant_ = 0;
  std::map<std::string, S_named> named_;                       // by lower-case name
  std::unordered_map<const Y3D_texture*, std::string> users_;  // each texture's name
  std::unordered_map<const S_y3d_lightmap*, S_lightmap> lightmaps_;
  S_scene_view view_;
  bool culling_ = true, occlusion_ = true;
  std::chrono::steady_clock::time_point last_start_;
  double last_cpu_ = 0;
  double last_thread_cpu_ = 0;
  mutable S_renderer_stats stats_;
};

}  // namespace

std::unique_ptr<GlSceneRenderer> GlSceneRenderer::Create(S_renderer_host host, std::string& why) {
  auto r = std::make_unique<Renderer>(std::move(host));
  if (!r->Build(why)) return nullptr;
  return r;
}
