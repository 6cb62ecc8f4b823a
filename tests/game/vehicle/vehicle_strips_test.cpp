// Suspension strips of the test car: shown and hidden with feature 0x1,
// stretched from their anchor to the wheel model through its hub.
#include <gtest/gtest.h>

#include "platform/y3d_frame.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

class VehicleStrips : public vehicle_test::VehicleTest {};

}  // namespace

TEST_F(VehicleStrips, ArmsReachTheirWheelAndFeatureOneHidesEveryStrip) {
  C_vehicle& v = Bind(fixtures::TestCarParts());
  ASSERT_FALSE(v.visuals.axis_arms.empty());
  ASSERT_FALSE(v.visuals.axis_pairs.empty());
  const S_vehicle_axis_link& arm = v.visuals.axis_arms[0];
  S_vehicle_wheel& w = *v.wheels[static_cast<size_t>(arm.axle) * 2 + (arm.left ? 0 : 1)];
  w.hub_frame->pos.y -= 0.1f;  // the suspension drops
  SetFramePos(w.hub_frame, w.hub_frame->pos);
  v.features = v.features_prev = 0x1;
  v.UpdateStrips();
  SyncFrameMatrix(w.hub_frame);
  const S_vector reach =
      w.wheel_frame->pos * w.hub_frame->local_matrix + arm.anchor - arm.frame->pos;
  EXPECT_NEAR(arm.frame->scale.z, reach.Length(), 1e-5f);

  v.features = 0;
  v.UpdateStrips();
  for (const auto* list : {&v.visuals.axis_arms, &v.visuals.axis_pairs})
    for (const S_vehicle_axis_link& link : *list) EXPECT_FALSE(link.frame->IsOn());
  v.features_prev = 0;
  v.features = 0x1;
  v.UpdateStrips();
  for (const auto* list : {&v.visuals.axis_arms, &v.visuals.axis_pairs})
    for (const S_vehicle_axis_link& link : *list) EXPECT_TRUE(link.frame->IsOn());
}
