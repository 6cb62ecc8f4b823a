// What the drawing benchmarks share: a window with the scene renderer
// installed (none without a display), and the gathering of a scene's view,
// timed, with its counters.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gl_scene_renderer.h"
#include "platform/scene_view.h"
#include "platform/sdl_window.h"
#include "platform/y3d_scene.h"

namespace bench {

struct Window {
  std::unique_ptr<WindowBackEnd> window = CreateSdlWindow();
  bool open = false;

  Window(int32_t width, int32_t height) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    S_window_request request;
    request.width = width;
    request.height = height;
    request.flags = kYgDepthBuffer | kYgRender3d;
    request.caption = "bench";
    std::string why;
    open = window->Open(request, why) && GetSceneRenderer();
  }
  ~Window() {
    if (open) window->Close();
  }
};

// Builds the scene's view for a screen of the size each iteration (culling
// off: every visual of the sectors in view; occlusion off: every one the
// frustum and sectors keep).
inline void GatherView(benchmark::State& state, Y3D_scene& scene, int32_t width, int32_t height,
                       bool culling = true, bool occlusion = true) {
  S_view_settings settings;
  settings.screen_width = width;
  settings.screen_height = height;
  settings.culling = culling;
  settings.occlusion = occlusion;
  S_scene_view view;
  for (auto _ : state) {
    BuildSceneView(scene, settings, view);
    benchmark::DoNotOptimize(view.opaque.indices.data());
  }
  state.counters["visuals"] = view.visuals;
  state.counters["culled"] = view.culled;
  state.counters["culled_sectors"] = view.culled_sectors;
  state.counters["occluded"] = view.occluded;
  state.counters["triangles"] = double(view.backdrop.indices.size() + view.opaque.indices.size() +
                                       view.transparent.indices.size()) /
                                3.0;
}

}  // namespace bench
