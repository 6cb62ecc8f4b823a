// A car driven into a crate on the yard pushes it along: the car's contact
// takes the crate's terms, and the crate wakes, moves off and rests again.
#include <gtest/gtest.h>

#include "game/objects/box.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

class BoxPush : public vehicle_test::VehicleWorldTest {
protected:
  void TearDown() override {
    for (C_box* b : boxes_) b->GameDone();
    VehicleWorldTest::TearDown();
  }
  C_box& Crate(const S_vector& at) {
    Y3D_frame* m = AddFrame(Y3DFRAME_MODEL, "crate");
    Y3D_frame* dyn = AddFrame(Y3DFRAME_DUMMY, "dynB_volume", m);
    dyn->box.min = S_vector(-1, -1, -1);
    dyn->box.max = S_vector(1, 1, 1);
    dyn->SetScale(S_vector(0.5f, 0.5f, 0.5f));
    SetFramePos(dyn, S_vector(0, 0.5f, 0));
    dyn->flags |= Y3DFF_BOUNDS_STALE;
    SetFramePos(m, at);
    m->Update();
    auto* box = new C_box;
    EXPECT_TRUE(box->SetFrame(m));
    mission->AddActor(box);
    boxes_.push_back(box);
    return *box;
  }
  std::vector<C_box*> boxes_;
};

TEST_F(BoxPush, ACarDrivenIntoACratePushesItAlong) {
  C_box& crate = Crate(S_vector(0.9f, 0.0f, 6.0f));
  // The minimal car with a collision box round it and contact spheres at its
  // right corners, the front one in line with the crate.
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  const S_vector big(2.3f, 2.3f, 2.3f), ball(0.3f, 0.3f, 0.3f);
  parts.push_back({"dummy", "BODYCOL0", "", {0, 0.6f, 0}, -big, big, ""});
  parts.push_back({"dummy", "SPHF", "BODYCOL0", {0.9f, 0, 1.9f}, -ball, ball, ""});
  parts.push_back({"dummy", "SPHR", "BODYCOL0", {0.9f, 0, -1.9f}, -ball, ball, ""});
  C_car& car = PlaceCar(S_vector(0, 0.4f, 0), nullptr, parts);
  car.vehicle.motion.velocity = S_vector(0, 0, 8.0f);
  bool woke = false;
  for (int i = 0; i < 150; ++i) {
    car.vehicle.Step(20);
    car.vehicle.StepLate(20);
    woke |= crate.IsAwake();
    if (crate.GetMode() == kModeActive) crate.Update(20);
  }
  EXPECT_GT(car.vehicle.motion.position.z, 2.0f) << "the car never moved";
  EXPECT_TRUE(woke);
  EXPECT_GT(crate.GetFrame()->GetWorldPos().z, 6.5f);
}

}  // namespace
