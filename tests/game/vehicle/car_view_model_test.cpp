// The bare model of the car encyclopedia posed on its wheels: the wheels'
// pairs from the front, the rods aimed at their wheels with their texts'
// offsets, the hubs squared to a single rod, and models the pose stops at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/vehicle/car_view_model.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using fixtures::S_car_part;

// A hub and its wheel.
void ViewWheel(std::vector<S_car_part>& parts, const std::string& side, int axle, float z) {
  const std::string hub = "DWH" + side + std::to_string(axle);
  const float r = fixtures::kTestWheelRadius;
  parts.push_back({"dummy", hub, "", {side == "L" ? -0.8f : 0.8f, r, z}});
  parts.push_back(
      {"dummy", "WH" + side + std::to_string(axle), hub, {0, 0, 0}, {-0.1f, -r, -r}, {0.1f, r, r}});
}

// A model of `axles` axles from z = 1.3 back in steps of 2.5 m, listed rear
// first, with a lamp and the rods given.
std::vector<S_car_part> ViewParts(int axles, std::vector<S_car_part> rods = {}) {
  std::vector<S_car_part> parts = {{"dummy", "BODY", "", {0, 0, 0}},
                                   {"visual", "LIGHTIN0", "", {0.5f, 0.7f, 2.0f}}};
  for (int a = axles; a-- > 0;) {
    const float z = a == 1 ? -1.2f : 1.3f - 2.5f * static_cast<float>(a);
    ViewWheel(parts, "R", a, z);
    ViewWheel(parts, "L", a, z);
  }
  parts.insert(parts.end(), rods.begin(), rods.end());
  return parts;
}

S_car_part Rod(const char* name, const char* text = "", S_vector pos = {0, 0.3f, 0}) {
  return {"visual", name, "", pos, {}, {}, text};
}

// Where a rod ends: its position plus its z axis times its length.
S_vector RodEnd(Y3D_frame* rod) {
  SyncFrameMatrix(rod);
  S_vector z = rod->local_matrix.GetRow(2);
  z.Normalize();
  return rod->GetPos() + z * rod->scale.z;
}

void ExpectNear(const S_vector& a, const S_vector& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

const float kHubY = fixtures::kTestWheelRadius - 0.13f;

class ViewModel : public vehicle_test::VehicleTest {};

}  // namespace

TEST_F(ViewModel, WheelsPairFromTheFrontAndRodsAimAtThemWithTheirOffsets) {
  Y3D_model* m = Model(ViewParts(
      3, {Rod("AXISL0", "[10 0 -5"), Rod("AXISR0", "[10 0 -5"), Rod("AXISL1"), Rod("AXISR1"),
          Rod("AXISL2"), Rod("AXISR2"), Rod("AXIS00", "[0 10 0]", {0.5f, 0.3f, 1.3f})}));
  EXPECT_EQ(SetupCarViewModel(m), 3);
  EXPECT_FALSE(Part("LIGHTIN0")->IsOn());
  EXPECT_NEAR(m->GetPos().y, 0.13f, 1e-6f);
  // Front left, front right, then the pairs behind (hubs at z 1.3, -1.2, -3.7).
  struct Case {
    const char* rod;
    S_vector end;
  };
  const Case cases[] = {
      {"AXISL0", {-0.8f + 0.1f, kHubY, 1.3f - 0.05f}},
      {"AXISR0", {0.8f - 0.1f, kHubY, 1.3f - 0.05f}},
      {"AXISL1", {-0.8f, kHubY, -1.2f}},
      {"AXISR1", {0.8f, kHubY, -1.2f}},
      {"AXISL2", {-0.8f, kHubY, -3.7f}},
      {"AXISR2", {0.8f, kHubY, -3.7f}},
  };
  for (const Case& c : cases) ExpectNear(RodEnd(Part(c.rod)), c.end, c.rod);
  // The centre rod runs from the right wheel to the left one, 10 cm up.
  ExpectNear(Part("AXIS00")->GetPos(), S_vector(0.8f, kHubY + 0.1f, 1.3f), "centre start");
  ExpectNear(RodEnd(Part("AXIS00")), S_vector(-0.8f, kHubY + 0.1f, 1.3f), "centre end");
  for (const char* hub : {"DWHL0", "DWHR0", "DWHL1", "DWHR2"})
    EXPECT_NEAR(Part(hub)->GetPos().y, kHubY, 1e-6f) << hub;
}

TEST_F(ViewModel, ASingleSideRodTiltsItsHubAndTwoLeaveItAsItWas) {
  Y3D_model* m = Model(ViewParts(
      2, {Rod("AXISL0", "", {-0.3f, 0.6f, 1.3f}), Rod("AXISL1a", "", {-0.3f, 0.6f, -1.2f}),
          Rod("AXISL1b", "", {-0.3f, 0.5f, -1.2f})}));
  SetupCarViewModel(m);
  const auto up_of = [&](const char* hub) {
    SyncFrameMatrix(Part(hub));
    return Part(hub)->local_matrix.GetRow(1);
  };
  EXPECT_LT(up_of("DWHL0").y, 0.999f);  // squared to the rod, which slopes up to the body
  ExpectNear(up_of("DWHL1"), S_vector(0, 1, 0), "two rods");
  ExpectNear(up_of("DWHR0"), S_vector(0, 1, 0), "no rod");
}

// Models the pose stops at (the lamps are off in every case) and rods it
// leaves as the model has them.
TEST_F(ViewModel, BrokenNamesAndUnpairedWheelsStopThePoseSafely) {
  struct Case {
    const char* what;
    std::vector<S_car_part> parts;
    bool posed;
  };
  std::vector<S_car_part> foreign = ViewParts(2);
  foreign.push_back({"dummy", "DXX0", "", {0, 0, 0}});
  foreign.push_back({"dummy", "WHX0", "DXX0", {0, 0, 0}});
  std::vector<S_car_part> short_name = ViewParts(2);
  short_name.push_back({"dummy", "WH", "DWHL0", {0, 0, 0}});
  std::vector<S_car_part> one_sided = ViewParts(1);
  ViewWheel(one_sided, "L", 5, -3.0f);
  ViewWheel(one_sided, "L", 6, -4.0f);
  std::vector<S_car_part> short_rods = ViewParts(2, {Rod("AXIS"), Rod("AXISL"), Rod("AXISQ0")});
  const Case cases[] = {
      {"a wheel below another frame", foreign, false},
      {"a wheel name without a letter", short_name, false},
      {"three left wheels and one right", one_sided, false},
      {"rods with short names or another kind", short_rods, true},
  };
  for (const Case& c : cases) {
    Y3D_model* m = Model(c.parts);
    EXPECT_EQ(SetupCarViewModel(m), c.posed ? 2 : 0) << c.what;
    EXPECT_FALSE(Part("LIGHTIN0")->IsOn()) << c.what;
    EXPECT_NEAR(Part("DWHL0")->GetPos().y, c.posed ? kHubY : fixtures::kTestWheelRadius, 1e-6f)
        << c.what;
  }
  // "AXISL" reads pair 0; the others are left alone.
  EXPECT_EQ(Part("AXIS")->scale, S_vector(1, 1, 1));
  EXPECT_EQ(Part("AXISQ0")->scale, S_vector(1, 1, 1));
  EXPECT_NE(Part("AXISL")->scale, S_vector(1, 1, 1));
}

TEST_F(ViewModel, RodsOfPairsBeyondTwentyAreLeftAlone) {
  Y3D_model* m = Model(ViewParts(21, {Rod("AXISL19"), Rod("AXISL20"), Rod("AXISR20")}));
  EXPECT_EQ(SetupCarViewModel(m), kViewModelMaxPairs);
  ExpectNear(RodEnd(Part("AXISL19")), S_vector(-0.8f, kHubY, 1.3f - 2.5f * 19), "pair 19");
  EXPECT_EQ(Part("AXISL20")->scale, S_vector(1, 1, 1));
  EXPECT_EQ(Part("AXISR20")->scale, S_vector(1, 1, 1));
  EXPECT_NEAR(Part("DWHL20")->GetPos().y, kHubY, 1e-6f);  // every hub is let down
}
