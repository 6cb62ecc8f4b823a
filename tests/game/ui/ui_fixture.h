// Common ground of the menu and HUD tests: a data root of their own, a fresh
// YGraph on an 800 x 600 screen as g_ygraph, the engine driver as
// g_y3d_driver and a fresh g_hud; at the end no texture or engine object may
// be left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_object.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"
#include "tests/support/archive_dir.h"

namespace ui_test {

class UiTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    fixtures::DataRootTest::SetUp();
    ygraph_test::Reset();
    g_ygraph = GetYGraph();
    InitScreen(800, 600);
    objects_before_ = Y3D_object::LiveCount();
    g_y3d_driver = Y3DGetDriver();
    g_hud = C_hud{};
  }
  void TearDown() override {
    g_hud.FreeResources();
    FreeMenuResources();
    g_hud = C_hud{};
    g_ygraph->ClearRecord();
    ygraph_test::Reset();  // drops the selected texture
    g_y3d_driver->Release();
    g_y3d_driver = nullptr;
    EXPECT_EQ(Y3D_texture::LiveCount(), 0);
    EXPECT_EQ(Y3D_object::LiveCount(), objects_before_);
    g_ygraph = nullptr;
    g_screen_mode = 0;
    fixtures::DataRootTest::TearDown();
  }

  static void InitScreen(int32_t w, int32_t h) {
    S_ygraph_init init;
    init.window = {50, 50, w, h};
    init.screen = {0, 0, w, h};
    ASSERT_EQ(g_ygraph->Init(&init), 0);
  }

  // The recorded calls of a kind, oldest first.
  static std::vector<S_ygraph_call> CallsOf(YGraphCall kind) {
    std::vector<S_ygraph_call> out;
    for (const S_ygraph_call& c : g_ygraph->Calls())
      if (c.call == kind) out.push_back(c);
    return out;
  }

  int32_t objects_before_ = 0;
};

}  // namespace ui_test
