// Vehicles bound to test car models (tests/support/car_model.h) on a data
// root of their own, with YGraph as g_ygraph for the lamps' textures; at the
// end no engine object or texture may be left behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/vehicle/vehicle.h"
#include "platform/texture_writer.h"
#include "platform/y3d_model.h"
#include "platform/y3d_object.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"
#include "tests/support/archive_dir.h"
#include "tests/support/car_model.h"

namespace vehicle_test {

class VehicleTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    fixtures::DataRootTest::SetUp();
    ygraph_test::Reset();
    g_ygraph = GetYGraph();
    objects_before_ = Y3D_object::LiveCount();
  }
  void TearDown() override {
    vehicles_.clear();
    for (Y3D_model* m : models_) m->Release();
    models_.clear();
    g_ygraph = nullptr;
    ygraph_test::Reset();
    EXPECT_EQ(Y3D_object::LiveCount(), objects_before_);
    EXPECT_EQ(Y3D_texture::LiveCount(), 0);
    fixtures::DataRootTest::TearDown();
  }

  // The textures the test car's lamps and projector pair name.
  void WriteLampTextures() {
    const std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
    for (const char* name : {"lamp.bmp", "p1.bmp", "p2.bmp", "p3.bmp"})
      Write(name, WriteBmp24(2, 2, pixels));
  }
  // A model of the parts; the fixture releases it.
  Y3D_model* Model(const std::vector<fixtures::S_car_part>& parts, const char* name = "testcar") {
    models_.push_back(fixtures::MakeTestCarModel(name, parts));
    return models_.back();
  }
  // A vehicle bound to a model of the parts (the binding's answer in *bound);
  // the fixture frees it.
  C_vehicle& Bind(const std::vector<fixtures::S_car_part>& parts, uint32_t options = 0,
                  bool* bound = nullptr) {
    vehicles_.push_back(std::make_unique<C_vehicle>());
    C_vehicle& v = *vehicles_.back();
    v.vehicle_options = options;
    const bool ok = v.BindModel(Model(parts));
    if (bound)
      *bound = ok;
    else
      EXPECT_TRUE(ok);
    return v;
  }
  Y3D_frame* Part(const char* name) { return fixtures::CarPart(models_.back(), name); }

  std::vector<std::unique_ptr<C_vehicle>> vehicles_;
  std::vector<Y3D_model*> models_;
  int32_t objects_before_ = 0;
};

}  // namespace vehicle_test
