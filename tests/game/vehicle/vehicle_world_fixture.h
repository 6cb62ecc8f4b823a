// Vehicles in a mission's collision world: a flat yard (material 0) with a
// patch of material 7 at x >= 20, a side slope rising 1 m in 10 along +x over
// z 60..100 (0 m high at x = -50), the tyre table with one typed tyre (key 5,
// "patch", a curve for material 7 only), and test cars bound to models placed
// in the scene. The fixture ends every vehicle's mission and releases the
// models and the tyre table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/vehicle/car.h"
#include "game/vehicle/tyre_table.h"
#include "game/vehicle/vehicle.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/car_model.h"

namespace vehicle_test {

inline constexpr uint32_t kYardPatchMaterial = 7;
inline constexpr int32_t kPatchTyreKey = 5;

class VehicleWorldTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 20, 50, 0);
    b.Floor(20, -50, 50, 50, 0, kYardPatchMaterial << 24);
    b.AddQuad({-50, 0, 60}, {-50, 0, 100}, {50, 10, 100}, {50, 10, 60});
    Load(b.Bytes(5, 10));
    ASSERT_NE(World().Grid(), nullptr);
    S_tyre_type patch{
        static_cast<uint32_t>(kPatchTyreKey), "patch", {GripCurve(kYardPatchMaterial)}};
    ASSERT_TRUE(InstallTyreTable({patch}));
  }
  // A tyre's grip curve for a ground material, the same in every set.
  static S_tyre_curve GripCurve(uint32_t material) {
    S_tyre_curve curve;
    curve.material = material;
    for (S_tyre_grip& g : curve.set) {
      g.peak_force = 1e6f;
      g.peak_angle = 0.2f;
      g.scale = 0.8f;
      g.grip1_high = g.grip2_high = 1.0f;
    }
    return curve;
  }
  void TearDown() override {
    ReleaseCars();
    for (auto& v : vehicles_) v->GameDone();
    vehicles_.clear();
    for (Y3D_model* m : models_) {
      m->LinkTo(nullptr);
      m->Release();
    }
    models_.clear();
    FreeTyreTable();
    CollisionTest::TearDown();
  }
  // The minimal car at pos turned by yaw about y, in the mission (GameInit),
  // sounds off.
  C_vehicle& Place(const S_vector& pos, float yaw = 0.0f,
                   const std::vector<fixtures::S_car_part>& parts = fixtures::MinimalCarParts()) {
    Y3D_model* m = fixtures::MakeTestCarModel("testcar", parts);
    models_.push_back(m);
    m->LinkTo(scene->GetPrimarySector());
    SetFramePos(m, pos);
    SetFrameRot(m, S_quat::Make(S_vector(0, 1, 0), yaw));
    m->Update();
    vehicles_.push_back(std::make_unique<C_vehicle>());
    C_vehicle& v = *vehicles_.back();
    EXPECT_TRUE(v.BindModel(m));
    v.SetSoundsOn(false);
    v.GameInit();
    return v;
  }
  // Frames of dt ms: the step and the late step.
  static void Run(C_vehicle& v, int frames, uint32_t dt = 20) {
    for (int i = 0; i < frames; ++i) {
      v.Step(dt);
      v.StepLate(dt);
    }
  }

  // A car on a model of the parts at pos, its frame turned by rot when given,
  // in the mission (GameInit).
  C_car& PlaceCar(const S_vector& pos, const S_quat* rot = nullptr,
                  const std::vector<fixtures::S_car_part>& parts = fixtures::MinimalCarParts()) {
    Y3D_model* m = fixtures::MakeTestCarModel("testcar", parts);
    models_.push_back(m);
    m->LinkTo(scene->GetPrimarySector());
    SetFramePos(m, pos);
    if (rot) SetFrameRot(m, *rot);
    m->Update();
    auto* car = new C_car;
    cars_.push_back(car);
    EXPECT_TRUE(car->SetFrame(m));
    car->GameInit();
    return *car;
  }
  // Ends the cars' mission and releases them (TearDown does it first).
  void ReleaseCars() {
    for (C_car* car : cars_) {
      car->GameDone();
      car->Release();
    }
    cars_.clear();
  }

  std::vector<std::unique_ptr<C_vehicle>> vehicles_;
  std::vector<Y3D_model*> models_;
  std::vector<C_car*> cars_;
};

}  // namespace vehicle_test
