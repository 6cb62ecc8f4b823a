// The screen layout: the screen mode, scale and offsets by resolution, the
// dashboard anchors and quads, the cameras' field of view in the wide modes,
// and the cinema mode's viewport.
#include <gtest/gtest.h>

#include "game/world/game.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_types.h"
#include "tests/game/ui/ui_fixture.h"

namespace ui_test {
namespace {

using HudLayoutTest = UiTest;

// Runs SetupLayout at resolutions on both sides of the mode limits and compares the whole set of
// derived values.
TEST_F(HudLayoutTest, TheScreenModeScaleAndOffsetFollowTheResolution) {
  struct Case {
    int32_t w, h;
    int32_t mode;
    float scale_x, offset_x, right, wrap_width;
  };
  // The mode is 0 up to twice as wide as high, 1 up to three times and 2 beyond. Both limits are
  // exclusive: 1800x600 is still mode 1 and 1801x600 is mode 2. One screen counts as 800 units, so
  // scale_x divides the width by 800, 1600 or 2400.
  const Case cases[] = {
      {800, 600, 0, 1.0f, 0, 800, 800},
      {1200, 600, 0, 1.5f, 0, 1200, 1200},  // not more than twice as wide as high
      {1201, 600, 1, 1201.0f / 1600, 0, 1201, 600.5f},
      {1800, 600, 1, 1800.0f / 1600, 0, 1800, 900},
      {1801, 600, 2, 1801.0f / 2400, 600, 1200, 1801.0f / 3},
      // The middle third is as wide as its offset: 2 x (W / 3), not (2 W) / 3.
      {1802, 600, 2, 1802.0f / 2400, 600, 1200, 1802.0f / 3},
      {3000, 1024, 1, 3000.0f / 1600, 0, 3000, 1500},
      {3840, 1024, 2, 1.6f, 1280, 2560, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // The resolution must be set first, since SetupLayout derives the layout from it and does not
    // follow later changes by itself.
    InitScreen(c.w, c.h);
    g_hud.SetupLayout();
    const S_hud_layout& l = g_hud.layout;
    EXPECT_EQ(g_screen_mode, c.mode);
    EXPECT_FLOAT_EQ(l.scale_x, c.scale_x);
    EXPECT_FLOAT_EQ(l.scale_y, static_cast<float>(c.h) / 600);
    EXPECT_FLOAT_EQ(l.needle_scale_x, c.scale_x);
    // The offset is a whole number, 1801 / 3 = 600, while the wrap width keeps its fraction,
    // 600.33. The two must not be computed from one another.
    EXPECT_FLOAT_EQ(l.offset_x, c.offset_x);
    EXPECT_FLOAT_EQ(l.offset_y, 0);
    EXPECT_FLOAT_EQ(l.right, c.right);
    EXPECT_FLOAT_EQ(l.bottom, static_cast<float>(c.h));
    EXPECT_FLOAT_EQ(l.width, static_cast<float>(c.w));
    EXPECT_FLOAT_EQ(l.wrap_width, c.wrap_width);
    // Half of the full width, not of the HUD area. In mode 2 this is also the centre of the middle
    // third: 3840 / 2 = 1920.
    EXPECT_FLOAT_EQ(l.crosshair.x, static_cast<float>(c.w) / 2);
    EXPECT_FLOAT_EQ(l.crosshair.y, static_cast<float>(c.h) / 2);
  }
}

TEST_F(HudLayoutTest, DashboardQuadsHangFromTheRightEdgeOfTheHudArea) {
  InitScreen(3840, 1024);  // mode 2: the right edge at 2560, 1.6 x 1.70667 per unit
  g_hud.SetupLayout();
  const S_hud_layout& l = g_hud.layout;
  const float sx = 1.6f, sy = 1024.0f / 600;
  // Anchors are given in units back from the right and bottom edges: 2560 - 189 * 1.6 = 2257.6 and
  // 1024 - 189 * 1.70667 = 701.44.
  EXPECT_FLOAT_EQ(l.speedometer.x, 2560 - 189 * sx);
  EXPECT_FLOAT_EQ(l.speedometer.y, 1024 - 189 * sy);
  EXPECT_FLOAT_EQ(l.engine_dial.x, 2560 - 248 * sx);
  EXPECT_FLOAT_EQ(l.engine_dial.y, 1024 - 84 * sy);
  EXPECT_FLOAT_EQ(l.clock.x, 2560 - 106 * sx);
  // The clock alone hangs from the top edge, so its height does not depend on the bottom of the
  // screen.
  EXPECT_FLOAT_EQ(l.clock.y, 20 * sy);

  struct Quad {
    const char* what;
    // A reference into g_hud.layout, which must not be set up again while the table is in use.
    const S_hud_quad& quad;
    float x, y, w, h;  // pixels
    uint32_t colour;
    float u0, v0, u1, v1;
  };
  const S_hud_point& s = l.speedometer;
  // The gear window and the odometer are placed from the speedometer's anchor, so they move with
  // it. Texture coordinates are 256ths, such as 95 / 256 = 0.37109375, which a float holds
  // exactly. The gear window has none yet; the gear display fills them in later.
  const Quad quads[] = {
      {"speedometer", l.speedometer_face, s.x, s.y, 180 * sx, 180 * sy, 0xFFFFFFFFu, 0.37109375f,
       0.0078125f, 0.99609375f, 0.6328125f},
      {"engine dial", l.engine_face, l.engine_dial.x, l.engine_dial.y, 76 * sx, 76 * sy,
       0xFFFFFFFFu, 0.42578125f, 0.64453125f, 0.72265625f, 0.94140625f},
      {"gear window", l.gear_window, s.x + 78 * sx, s.y + 63 * sy, 25 * sx, 14 * sy, 0x70FFFFFFu, 0,
       0, 0, 0},
      {"odometer 4", l.odometer[3], s.x + 95 * sx, s.y + 105 * sy, 12 * sx, 12 * sy, 0x70FFFFFFu,
       0.00390625f, 0.00390625f, 0.703125f, 0.703125f},
      {"clock face", l.clock_face, l.clock.x, l.clock.y, 86 * sx, 105 * sy, 0xFFFFFFFFu,
       0.00390625f, 0.00390625f, 0.3515625f, 0.4375f},
  };
  for (const Quad& q : quads) {
    SCOPED_TRACE(q.what);
    // Six vertices make the two triangles: 0 is top-left, 1 top-right, 2 bottom-left and 4
    // bottom-right, while 3 and 5 repeat the shared corners. Corners 0 and 4 therefore give the
    // position and size of the quad.
    const S_screen_vertex* v = q.quad.v;
    EXPECT_FLOAT_EQ(v[0].x, q.x);
    EXPECT_FLOAT_EQ(v[0].y, q.y);
    EXPECT_FLOAT_EQ(v[4].x, q.x + q.w);
    EXPECT_FLOAT_EQ(v[4].y, q.y + q.h);
    EXPECT_FLOAT_EQ(v[0].u, q.u0);
    EXPECT_FLOAT_EQ(v[0].v, q.v0);
    EXPECT_FLOAT_EQ(v[4].u, q.u1);
    EXPECT_FLOAT_EQ(v[4].v, q.v1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i].color, q.colour);
    // Two triangles sharing the diagonal from top-right to bottom-left.
    EXPECT_FLOAT_EQ(v[3].x, v[1].x);
    EXPECT_FLOAT_EQ(v[5].y, v[2].y);
  }
  // The lamp: a diamond around (right - 40, bottom - 220) units.
  const float cx = 2560 - 40 * sx, cy = 1024 - 220 * sy;
  // The vertices are 0 top, 1 right, 2 left and 4 bottom. The centre is at 2560 - 64 = 2496, and
  // 20 units reach 32 pixels to the side but 34.13 up and down, because the two scales differ.
  EXPECT_FLOAT_EQ(l.lamp.v[0].x, cx);
  EXPECT_FLOAT_EQ(l.lamp.v[0].y, cy - 20 * sy);
  EXPECT_FLOAT_EQ(l.lamp.v[1].x, cx + 20 * sx);
  EXPECT_FLOAT_EQ(l.lamp.v[4].y, cy + 20 * sy);
  EXPECT_FLOAT_EQ(l.lamp.v[2].x, cx - 20 * sx);
}

TEST_F(HudLayoutTest, WideModesWidenTheFieldOfViewUpToTheLimit) {
  struct Case {
    int32_t w, h;
    bool cinema;
    float fov, expected_fov, expected_aspect;
  };
  // Differs from the 4 / 3 that the cinema cases expect, so an aspect that was written by mistake,
  // or not written at all, can be told apart.
  const float untouched = 0.75f;  // the aspect the camera had
  // Outside the cinema mode the angle is multiplied by 1.6 in mode 1 and by 2 in mode 2, then held
  // at a limit just below pi: 1.6 * 2 = 3.2 becomes 3.0787609. A perspective view needs an angle
  // below half a turn. In the cinema mode the angle stays and the aspect becomes that of one
  // screen.
  const Case cases[] = {
      {800, 600, false, 2.0f, 2.0f, untouched},
      {800, 600, true, 2.0f, 2.0f, untouched},
      {1600, 600, false, 1.0f, 1.6f, untouched},
      {1600, 600, false, 2.0f, 3.0787609f, untouched},  // not 3.2
      {1600, 600, true, 2.0f, 2.0f, 1600.0f / 600 * 0.5f},
      {2400, 600, false, 1.0f, 2.0f, untouched},
      {2400, 600, false, 1.6f, 3.0787609f, untouched},
      {2400, 600, true, 1.0f, 1.0f, 4.0f / 3},
  };
  // CreateFrame hands back the base type; the cast is right because a camera was asked for.
  Y3D_camera* camera = static_cast<Y3D_camera*>(g_y3d_driver->CreateFrame(Y3DFRAME_CAMERA));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + (c.cinema ? " cinema " : " ") + std::to_string(c.fov));
    InitScreen(c.w, c.h);
    g_hud.SetupLayout();
    // The field is set directly, because SetCinemaMode would also change the scene's viewport, and
    // this test sets up no game.
    g_hud.cinema_mode = c.cinema ? 1 : 0;
    camera->SetAspect(untouched);
    g_hud.SetCameraFov(camera, c.fov);
    EXPECT_FLOAT_EQ(camera->fov, c.expected_fov);
    EXPECT_FLOAT_EQ(camera->aspect, c.expected_aspect);
  }
  camera->Release();
  // No camera, or a frame that is not one: nothing.
  g_hud.SetCameraFov(nullptr, 1.0f);
  // A dummy is a frame without a field of view, so SetCameraFov has to check the kind of frame
  // before it writes. The calls pass by returning.
  Y3D_frame* dummy = g_y3d_driver->CreateFrame(Y3DFRAME_DUMMY);
  g_hud.SetCameraFov(dummy, 1.0f);
  dummy->Release();
}

TEST_F(HudLayoutTest, TheCinemaModeRendersTheSceneIntoOneScreenOfTheWideModes) {
  g_game->Init();
  Y3D_scene* scene = g_game->GetScene();
  Y3D_camera* camera = static_cast<Y3D_camera*>(g_y3d_driver->CreateFrame(Y3DFRAME_CAMERA));
  // SetCinemaMode finds the camera through the scene, so it has to be attached before the cases
  // run.
  scene->SetCamera(camera);
  struct Case {
    int32_t w, h;
    bool on;
    int32_t vx, vy, vw, vh;
    float aspect;
    int clears;  // each followed by a flip
  };
  // The cases run on one scene and camera, so each "off" row also shows that the whole screen
  // comes back after the "on" row before it. Mode 0 has only one screen, so switching on there
  // changes nothing and clears nothing.
  const Case cases[] = {
      {800, 600, true, 0, 0, 800, 600, 800.0f / 600, 0},
      {1600, 600, true, 0, 0, 800, 600, 1600.0f / 600 * 0.5f, 3},
      {1600, 600, false, 0, 0, 1600, 600, 1600.0f / 600, 0},
      {2400, 600, true, 800, 0, 800, 600, 4.0f / 3, 3},  // the middle third
      {2400, 600, false, 0, 0, 2400, 600, 4.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + (c.on ? " on" : " off"));
    InitScreen(c.w, c.h);
    g_hud.SetupLayout();
    // Must come after the screen and layout are set up, so that the counts cover only what
    // SetCinemaMode does.
    g_ygraph->ClearRecord();
    g_hud.SetCinemaMode(c.on);
    EXPECT_EQ(g_hud.InCinemaMode(), c.on);
    int32_t x, y, w, h;
    scene->GetViewport(x, y, w, h);
    EXPECT_EQ(x, c.vx);
    EXPECT_EQ(y, c.vy);
    EXPECT_EQ(w, c.vw);
    EXPECT_EQ(h, c.vh);
    EXPECT_FLOAT_EQ(camera->aspect, c.aspect);
    EXPECT_EQ(g_ygraph->Counts().clears, static_cast<uint64_t>(c.clears));
    EXPECT_EQ(g_ygraph->Counts().flips, static_cast<uint64_t>(c.clears));
    EXPECT_EQ(g_ygraph->Counts().full_screen_2d_calls, c.clears ? 1u : 0u);
    // The loop does not run when there was no clear; the count above is what catches a missing
    // one.
    for (const S_ygraph_call& call : CallsOf(YGraphCall::kClear)) {
      EXPECT_EQ(call.i[0], 0);
      EXPECT_EQ(call.i[1], 3);
      EXPECT_FLOAT_EQ(call.f[0], 1.0f);
    }
  }
  // Without a scene camera only the viewport changes.
  scene->SetCamera(nullptr);
  // Released only after the scene has let go of it, so that the call below meets a scene with no
  // camera.
  camera->Release();
  g_hud.SetCinemaMode(false);
  g_game->Done();
}

}  // namespace
}  // namespace ui_test
