// The vehicle world of a traffic test: the scene's camera of its own, which
// the test places with Look, and the traffic manager the test makes; the
// manager, the road graph and the model cache go at the test's end.
#pragma once

#include "game/city/traffic_car.h"
#include "game/framework/resource_cache.h"
#include "game/world/game.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace traffic_test {

class TrafficYardTest : public vehicle_test::VehicleWorldTest {
protected:
  void SetUp() override {
    VehicleWorldTest::SetUp();
    camera_ = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(camera_);
  }
  void TearDown() override {
    if (traffic_) {
      traffic_->GameDone();
      traffic_->Release();
    }
    g_game->GetRoadGraph()->Clear();
    scene->SetCamera(nullptr);
    camera_->Release();
    g_model_cache.Clear();
    VehicleWorldTest::TearDown();
  }
  void Look(const S_vector& from, const S_vector& dir) {
    SetFramePos(camera_, from);
    camera_->SetDir(dir, 0.0f);
    camera_->Update();
  }

  Y3D_camera* camera_ = nullptr;
  C_traffic_car* traffic_ = nullptr;
};

}  // namespace traffic_test
