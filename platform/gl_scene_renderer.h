// The OpenGL 3.3 renderer of the 3D scene: what platform/scene_view.h gathers
// from the active camera, drawn into the window's context before the 2D
// overlay, one draw call per batch. The SDL window (platform/sdl_window.h)
// makes it once its context is current and installs it with
// SetSceneRenderer; headless there is none and Y3D_scene::Render only counts.
//
// Textures are uploaded once while something uses them: a material's texture
// by its file's name (with its "+" alpha companion), a lightmap by its
// picture; the render states at that moment decide their depth, size and
// filtering (docs/renderer.md).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene_renderer.h"

class Y3D_texture;

// What the renderer needs of the window it draws in.
struct S_renderer_host {
  int32_t screen_width = 0, screen_height = 0;  // the game's screen units
  // The drawable's size in pixels.
  std::function<void(int32_t& width, int32_t& height)> drawable_size;
  // The OpenGL texture of a picture the window got through YGraph (0: none).
  std::function<uint32_t(const Y3D_texture*)> window_texture;
  // A texture file's pixels and whether its alpha companion was found
  // (YGraph::ReadTexturePixels).
  std::function<bool(const std::string& name, const std::string& alpha_name, uint32_t& width,
                     uint32_t& height, std::vector<uint32_t>& argb, bool& alpha_found)>
      read_picture;
  // Called before the scene clears its view; whole: the view covers the
  // drawable, so the window's own clear of the frame may be left out (else
  // the window does it first).
  std::function<void(bool whole)> before_scene;
};

struct S_renderer_stats {
  uint32_t frames = 0;
  uint32_t draw_calls = 0;        // in the last frame
  uint32_t triangles = 0;         // in the last frame
  uint32_t most_triangles = 0;    // in the largest frame so far
  uint32_t most_draw_calls = 0;   // in that frame
  uint32_t texture_uploads = 0;   // since it was made
  uint32_t lightmap_uploads = 0;  // since it was made
  uint32_t textures_held = 0;     // textures of materials and lightmaps now
  // Wall time from one drawn scene to the next (gaps over a second, such as
  // a mission loading, left out), the processor time in those gaps of all
  // the program's threads and of the one that draws, and the wall time of
  // gathering the views.
  uint32_t intervals = 0;
  double interval_seconds = 0, interval_cpu_seconds = 0, interval_thread_seconds = 0,
         slowest_interval = 0, gather_seconds = 0;
};

class GlSceneRenderer : public SceneRenderer {
public:
  // Needs the window's OpenGL 3.3 context current; none (why says so) when
  // its shaders do not build.
  static std::unique_ptr<GlSceneRenderer> Create(S_renderer_host host, std::string& why);
  ~GlSceneRenderer() override = default;

  // A texture is gone: the picture kept for it goes when nothing else shows it.
  virtual void ForgetTexture(const Y3D_texture* texture) = 0;
  virtual const S_renderer_stats& Stats() const = 0;
  // Off: every visual of the sectors in view is drawn, seen or not (benchmarks).
  virtual void SetCulling(bool on) = 0;
  // Off: what the frustum and sectors keep is drawn, hidden or not.
  virtual void SetOcclusion(bool on) = 0;
};
