// The screen layout: the screen mode, the HUD's scale and offsets, the
// static dashboard quads, the cameras' field of view in the wide modes and
// the cinema mode of the cut-scenes.
#include <algorithm>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_types.h"
#include "platform/ygraph.h"

int32_t g_screen_mode = 0;

namespace {

// The widest field of view a wide mode gives a camera.
constexpr float kMaxWideFov = 3.0787609f;
constexpr float kDualFovFactor = 1.6f;
constexpr float kTripleFovFactor = 2.0f;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kDashboardColour = 0x70FFFFFFu;

struct S_uv_rect {
  float u0, v0, u1, v1;
};

// Six vertices: top-left, top-right, bottom-left, then top-right,
// bottom-right, bottom-left.
S_hud_quad Box(float x, float y, float w, float h, uint32_t colour, const S_uv_rect& t) {
  auto vertex = [&](float vx, float vy, float u, float v) {
    return S_screen_vertex{vx, vy, 0.0f, 1.0f, colour, 0, u, v};
  };
  S_hud_quad q;
  q.v[0] = vertex(x, y, t.u0, t.v0);
  q.v[1] = vertex(x + w, y, t.u1, t.v0);
  q.v[2] = vertex(x, y + h, t.u0, t.v1);
  q.v[3] = q.v[1];
  q.v[4] = vertex(x + w, y + h, t.u1, t.v1);
  q.v[5] = q.v[2];
  return q;
}

// The diamond lamp: corners on the axes through its centre, the texture's
// corners turned with them (top, right, left, then right, bottom, left).
S_hud_quad Diamond(float cx, float cy, float rx, float ry, const S_uv_rect& t) {
  auto vertex = [&](float vx, float vy, float u, float v) {
    return S_screen_vertex{vx, vy, 0.0f, 1.0f, kWhite, 0, u, v};
  };
  S_hud_quad q;
  q.v[0] = vertex(cx, cy - ry, t.u0, t.v0);
  q.v[1] = vertex(cx + rx, cy, t.u1, t.v0);
  q.v[2] = vertex(cx - rx, cy, t.u0, t.v1);
  q.v[3] = q.v[1];
  q.v[4] = vertex(cx, cy + ry, t.u1, t.v1);
  q.v[5] = q.v[2];
  return q;
}

void SetSceneView(int32_t x, int32_t y, int32_t w, int32_t h, float aspect) {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (!scene) return;
  scene->SetViewport(x, y, w, h);
  if (Y3D_camera* camera = scene->GetCamera()) camera->SetAspect(aspect);
}

}  // namespace

void C_hud::SetupLayout() {
  const int32_t w = g_ygraph ? g_ygraph->GetScreenWidth() : 0;
  const int32_t h = g_ygraph ? g_ygraph->GetScreenHeight() : 0;
  g_screen_mode = 0;
  if (w > 2 * h) g_screen_mode = 1;
  if (w > 3 * h) g_screen_mode = 2;
  S_hud_layout& l = layout;
  l.width = static_cast<float>(w);
  l.height = static_cast<float>(h);
  l.offset_y = 0.0f;
  l.bottom = l.height;
  if (g_screen_mode == 2) {
    // The middle third, exactly as wide as its left offset.
    l.offset_x = static_cast<float>(w / 3);
    l.right = static_cast<float>(2 * (w / 3));
  } else {
    l.offset_x = 0.0f;
    l.right = l.width;
  }
  static const float kUnitsWide[] = {800.0f, 1600.0f, 2400.0f};
  static const float kWrapParts[] = {1.0f, 2.0f, 3.0f};
  l.wrap_width = l.width / kWrapParts[g_screen_mode];
  l.wrap_height = l.height;
  l.scale_x = l.width / kUnitsWide[g_screen_mode];
  l.scale_y = l.height / 600.0f;
  l.needle_scale_x = l.scale_x;
  l.needle_scale_y = l.scale_y;

  const float sx = l.scale_x, sy = l.scale_y;
  l.speedometer = {l.right - 189 * sx, l.bottom - 189 * sy};
  l.engine_dial = {l.right - 248 * sx, l.bottom - 84 * sy};
  l.clock = {l.right - 106 * sx, 20 * sy};
  const S_hud_point& s = l.speedometer;
  l.speedometer_face =
      Box(s.x, s.y, 180 * sx, 180 * sy, kWhite, {0.37109375f, 0.0078125f, 0.99609375f, 0.6328125f});
  l.engine_face = Box(l.engine_dial.x, l.engine_dial.y, 76 * sx, 76 * sy, kWhite,
                      {0.42578125f, 0.64453125f, 0.72265625f, 0.94140625f});
  l.gear_window =
      Box(s.x + 78 * sx, s.y + 63 * sy, 25 * sx, 14 * sy, kDashboardColour, {0, 0, 0, 0});
  static const S_hud_point kOdometerCells[5] = {
      {62, 104}, {73, 104}, {84, 104}, {95, 105}, {106, 105}};
  for (int i = 0; i < 5; ++i)
    l.odometer[i] =
        Box(s.x + kOdometerCells[i].x * sx, s.y + kOdometerCells[i].y * sy, 12 * sx, 12 * sy,
            kDashboardColour, {0.00390625f, 0.00390625f, 0.703125f, 0.703125f});
  l.lamp = Diamond(l.right - 40 * sx, l.bottom - 220 * sy, 20 * sx, 20 * sy,
                   {0.13671875f, 0.453125f, 0.24609375f, 0.5625f});
  l.clock_face = Box(l.clock.x, l.clock.y, 86 * sx, 105 * sy, kWhite,
                     {0.00390625f, 0.00390625f, 0.3515625f, 0.4375f});
  PlaceAllNeedles();
  l.crosshair = {l.width / 2, l.height / 2};
}

void C_hud::SetCameraFov(Y3D_frame* frame, float fov) {
  if (!frame || frame->GetType() != Y3DFRAME_CAMERA) return;
  Y3D_camera* camera = static_cast<Y3D_camera*>(frame);
  if (g_screen_mode == 0) {
    camera->SetFov(fov);
    return;
  }
  const bool dual = g_screen_mode == 1;
  if (!cinema_mode) {
    camera->SetFov(std::min(fov * (dual ? kDualFovFactor : kTripleFovFactor), kMaxWideFov));
    return;
  }
  camera->SetFov(fov);
  const float aspect = layout.height > 0 ? layout.width / layout.height : 0.0f;
  camera->SetAspect(dual ? aspect * 0.5f : aspect / 3.0f);
}

void C_hud::SetCinemaMode(bool on) {
  cinema_mode = on ? 1 : 0;
  const int32_t w = static_cast<int32_t>(layout.width), h = static_cast<int32_t>(layout.height);
  const float aspect = h > 0 ? layout.width / layout.height : 0.0f;
  if (!on || g_screen_mode == 0) {
    SetSceneView(0, 0, w, h, aspect);
    return;
  }
  if (g_ygraph) {
    // Every buffer black: the parts of the screen the scene no longer covers.
    g_ygraph->SetFullScreen2D();
    for (int i = 0; i < 3; ++i) {
      g_ygraph->Clear(0, 1.0f, 3);
      g_ygraph->Flip();
    }
  }
  // Our scene viewport is x, y, width, height: the left half, or the middle third.
  if (g_screen_mode == 1)
    SetSceneView(0, 0, w / 2, h, aspect * 0.5f);
  else
    SetSceneView(w / 3, 0, w / 3, h, aspect / 3.0f);
}
