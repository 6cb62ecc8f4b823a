// Common ground of the 2D, sound and input tests: a manual clock that moves
// only when told (read step 0), fresh YGraph, input feed, sound driver and
// devices, and a temporary data root for files read through the archive layer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/input_script.h"
#include "platform/vorpak.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"
#include "platform/yjoy.h"
#include "platform/ysnd_driver.h"
#include "tests/support/temp_folder.h"

class Platform2dTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetClock(&clock_);
    ResetAll();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
  }
  void TearDown() override {
    ResetAll();
    EXPECT_EQ(Y3D_texture::LiveCount(), 0);
    EXPECT_EQ(YGraph_image::LiveCount(), 0);
    EXPECT_EQ(YJoy_device::LiveCount(), 0);
    EXPECT_EQ(YSnd_stream::LiveCount(), 0);
    EXPECT_EQ(ysnd_test::LiveDrivers(), 0);
    dtaResetAll();
    dtaSetDataRoot(".");
    SetClock(nullptr);
  }
  static void ResetAll() {
    ygraph_test::Reset();
    GetInputFeed().Reset();
    ysnd_test::Reset();
    yjoy_test::SetCreateFails(false);
  }

  // Parses a script (failing the test when it does not parse) and feeds it.
  static void Feed(std::string_view text) {
    S_input_script script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, script, error)) << error;
    GetInputFeed().SetScript(std::move(script));
  }
  void WriteData(const std::string& name, const std::vector<uint8_t>& bytes) {
    data_.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  static YGraph& Graph() { return *GetYGraph(); }
  // Init with an 800 x 600 screen.
  static int32_t InitScreen(int32_t w = 800, int32_t h = 600,
                            YGraphVideoMemoryFn callback = nullptr) {
    S_ygraph_init init;
    init.window = {50, 50, w, h};
    init.screen = {0, 0, w, h};
    init.bpp = 32;
    init.flags = 0x10090;
    init.video_memory_callback = callback;
    return Graph().Init(&init);
  }

  ManualClock clock_{1000, 0};
  TempFolder data_{"platform2d"};
};
