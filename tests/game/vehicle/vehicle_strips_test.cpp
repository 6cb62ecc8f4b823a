// Suspension strips of the test car: shown and hidden with feature 0x1,
// stretched from their anchor to the wheel model through its hub, turning
// the hubs they lean.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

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
  // A single arm of its axle side leans its hub with it about the hub's
  // heading: the side axis runs along the arm seen down the heading.
  const S_vehicle_axis_link* lone = nullptr;
  for (const S_vehicle_axis_link& link : v.visuals.axis_arms)
    if (link.turn_hub) lone = &link;
  ASSERT_NE(lone, nullptr);
  S_vehicle_wheel& lw = *v.wheels[static_cast<size_t>(lone->axle) * 2 + (lone->left ? 0 : 1)];
  const S_vector heading_was = lw.hub_frame->local_matrix.GetRow(2);
  lw.hub_frame->pos.y -= 0.2f;
  SetFramePos(lw.hub_frame, lw.hub_frame->pos);
  // The test car's axle beam turns the same hub after the arm: left out here.
  std::vector<S_vehicle_axis_link> beams = std::move(v.visuals.axis_pairs);
  v.visuals.axis_pairs.clear();
  v.UpdateStrips();
  v.visuals.axis_pairs = std::move(beams);
  SyncFrameMatrix(lw.hub_frame);
  SyncFrameMatrix(lone->frame);
  const S_vector arm_line = lone->frame->local_matrix.GetRow(2);  // the strip runs along z
  S_vector side = lw.hub_frame->local_matrix.GetRow(0);
  S_vector heading = lw.hub_frame->local_matrix.GetRow(2);
  side.Normalize();
  heading.Normalize();
  S_vector seen = arm_line - heading * arm_line.Dot(heading);
  seen.Normalize();
  EXPECT_NEAR(std::fabs(side.Dot(seen)), 1.0f, 1e-4f);
  EXPECT_NEAR(heading.Dot(heading_was), 1.0f, 1e-4f);  // no toe
  EXPECT_LT(std::fabs(side.y), 0.99f);
  EXPECT_GT(std::fabs(side.y), 0.01f);                      // it leans
  EXPECT_GT(lw.hub_frame->local_matrix.GetRow(1).y, 0.0f);  // still upright
  // The axle beam rolls both its hubs to lie along the line between them.
  v.UpdateStrips();
  const S_vehicle_axis_link& beam = v.visuals.axis_pairs[0];
  ASSERT_TRUE(beam.turn_hub);
  Y3D_frame* left = v.wheels[static_cast<size_t>(beam.axle) * 2]->hub_frame;
  Y3D_frame* right = v.wheels[static_cast<size_t>(beam.axle) * 2 + 1]->hub_frame;
  S_vector beam_dir = right->pos - left->pos;
  beam_dir.Normalize();
  for (Y3D_frame* hub : {left, right}) {
    SyncFrameMatrix(hub);
    S_vector x = hub->local_matrix.GetRow(0);
    x.Normalize();
    EXPECT_NEAR(std::fabs(x.Dot(beam_dir)), 1.0f, 1e-4f);
  }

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
