// What one frame of the 3D scene draws, gathered from the engine's frames
// without touching OpenGL: the camera's matrices, fog, the sectors seen from
// the camera's sector through their portals, the visible visuals lit per
// vertex in world space and grouped into batches that share a texture and the
// draw states, and the particles as quads facing the camera. The OpenGL
// renderer (platform/gl_scene_renderer.h) draws it; tests read it headless.
// docs/renderer.md describes the rules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math3d.h"
#include "platform/y3d_visual.h"

class Y3D_frame;
class Y3D_scene;
class Y3D_sector;
class Y3D_texture;

// One vertex as drawn (32 bytes): world position, lit colour (bytes red,
// green, blue, alpha in memory order), texture and lightmap coordinates.
struct S_view_vertex {
  float x, y, z;
  uint32_t rgba;
  float u, v;
  float u2, v2;
};
static_assert(sizeof(S_view_vertex) == 32);

enum class E_view_blend : uint8_t { kOpaque, kAlpha, kAdditive };

// What a batch is drawn with; batches with equal keys draw as one.
struct S_view_key {
  const Y3D_texture* texture = nullptr;      // none: untextured
  const S_y3d_lightmap* lightmap = nullptr;  // none: no lightmap
  E_view_blend blend = E_view_blend::kOpaque;
  bool two_sided = false;
  bool sprite = false;  // particles: untextured ones take a soft round spot

  bool operator==(const S_view_key&) const = default;
};

struct S_view_batch {
  S_view_key key;
  std::shared_ptr<const S_y3d_lightmaps> lightmap_data;  // keeps the lightmap alive
  uint32_t first = 0, count = 0;                         // indices of the pass
};

// Triangles in draw order: the batches index the pass's vertices.
struct S_view_pass {
  std::vector<S_view_vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<S_view_batch> batches;
};

struct S_scene_view {
  bool has_camera = false;
  // Row-vector world-to-clip matrices (OpenGL's clip space): the scene's,
  // and the backdrop's, which turns with the camera but never moves.
  S_matrix view_proj = S_matrix::MakeIdentity();
  S_matrix backdrop_view_proj = S_matrix::MakeIdentity();
  S_vector eye{0, 0, 0}, forward{0, 0, 1};
  float near_range = 0.05f, far_range = 250;
  float fog_start = 0, fog_end = 0;    // no fog unless end > start
  S_vector back_color{0, 0, 0};        // the clear colour and the fog's
  int32_t viewport[4] = {0, 0, 0, 0};  // screen units, top-left origin
  bool linear_depth = false;           // render state 4
  S_view_pass backdrop, opaque, transparent;
  // What was gathered.
  std::vector<const Y3D_sector*> sectors;  // the regions drawn, the camera's first
  std::vector<const Y3D_frame*> drawn;     // the visuals and emitters drawn
  uint32_t visuals = 0, culled = 0, particles = 0, lights = 0;
  uint32_t culled_sectors = 0;  // sectors out of sight, passed whole
  // Visuals hidden behind the nearest solid ones, and how many of those
  // were drawn into the occlusion buffer.
  uint32_t occluded = 0, occluders = 0;
};

struct S_view_settings {
  int32_t screen_width = 800, screen_height = 600;  // the scene's viewport until it sets one
  uint32_t time_ms = 0;                             // the engine clock (scrolling materials)
  float lod_factor = 1;                             // render state 20
  bool linear_depth = false;                        // render state 4
  // False: every visual of the sectors the portals lead to is gathered, seen
  // or not (what the culling saves shows in a benchmark).
  bool culling = true;
  // False: what the frustum and sectors keep is gathered, hidden behind
  // nearer solid visuals or not (platform/occlusion_buffer.h).
  bool occlusion = true;
  // Whether a texture's picture has alpha (its "+" companion was found): the
  // renderer answers once it has read the picture. None: the texture's own
  // HasAlpha.
  std::function<bool(const Y3D_texture*)> texture_has_alpha;
};

// Fills out with what the scene's active camera sees (out is reset first; a
// scene without a camera gives has_camera false and nothing to draw).
void BuildSceneView(Y3D_scene& scene, const S_view_settings& settings, S_scene_view& out);

// The settings the driver's render states give (docs/renderer.md).
S_view_settings ViewSettingsFromDriver(int32_t screen_width, int32_t screen_height);
