// A mission with a collision world, a scene camera in its primary sector and
// the mission camera on it; the profile's views on foot 1, in a car 7.
#pragma once

#include <gtest/gtest.h>

#include "game/framework/profile.h"
#include "game/presentation/game_camera.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/car_model.h"

namespace fixtures {

class CameraTest : public CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    g_profile.Options().foot_camera_mode = 1;
    g_profile.Options().car_camera_mode = 7;
    scene_camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(scene_camera);
    scene_camera->Release();
    scene_camera->LinkTo(scene->GetPrimarySector());
    cam = mission->GetCamera();
    cam->Reset();
  }
  void TearDown() override {
    cam->Reset();
    CollisionTest::TearDown();
  }

  // A car bound to the test model, below the primary sector.
  C_car* NewCar() {
    Y3D_model* model = MakeTestCarModel("testcar", TestCarParts());
    model->LinkTo(scene->GetPrimarySector());
    model->Release();
    auto* car = new C_car;
    EXPECT_TRUE(car->SetFrame(model));
    return car;
  }

  Y3D_camera* scene_camera = nullptr;
  C_game_camera* cam = nullptr;
};

}  // namespace fixtures
