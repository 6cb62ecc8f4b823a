// The limb set of a person: joints found by name, the nearest segment's part.
#include "game/human/body_limbs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/y3d.h"
#include "tests/support/world_fixture.h"

namespace {

class BodyLimbsTest : public fixtures::WorldTest {
protected:
  // A standing body facing -z at the origin; the joints hang flat below the
  // model. `skip` leaves one joint out.
  Y3D_frame* Body(const std::string& skip = "") {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "body");
    const std::vector<std::pair<const char*, S_vector>> joints = {
        {"r_hand", {-0.25f, 0.8f, 0}}, {"r_elbow", {-0.25f, 1.1f, 0}},
        {"r_arm", {-0.25f, 1.4f, 0}},  {"l_hand", {0.25f, 0.8f, 0}},
        {"l_elbow", {0.25f, 1.1f, 0}}, {"l_arm", {0.25f, 1.4f, 0}},
        {"r_foot", {-0.1f, 0.1f, 0}},  {"r_shin", {-0.1f, 0.5f, 0}},
        {"r_thigh", {-0.1f, 0.9f, 0}}, {"l_foot", {0.1f, 0.1f, 0}},
        {"l_shin", {0.1f, 0.5f, 0}},   {"l_thigh", {0.1f, 0.9f, 0}},
        {"base", {0, 0.9f, 0}},        {"back1", {0, 1.0f, 0}},
        {"back3", {0, 1.4f, 0}},       {"neck", {0, 1.5f, 0}}};
    for (const auto& [name, at] : joints) {
      if (skip == name) continue;
      SetFramePos(AddFrame(Y3DFRAME_JOINT, name, model), at);
    }
    model->Update();
    return model;
  }
};

TEST_F(BodyLimbsTest, BuildFindsJointsAndCopiesTheSegmentTable) {
  S_body_limbs limbs;
  limbs.Build(Body("l_knee_not_there"));
  for (Y3D_frame* joint : limbs.joints) EXPECT_NE(joint, nullptr);
  EXPECT_STREQ(limbs.joints[15]->GetName(), "neck");
  EXPECT_EQ(limbs.segments[9].joint_a, 14);
  EXPECT_FLOAT_EQ(limbs.segments[9].end, 3.0f);
  EXPECT_EQ(limbs.segments[9].part, kPartHead);
  EXPECT_FLOAT_EQ(limbs.segments[8].radius, 0.17f);

  S_body_limbs none;
  none.Build(nullptr);
  const S_vector from(0, 1.2f, -5), dir(0, 0, 10);
  EXPECT_EQ(none.HitTest(&from, &dir, 100.0f), kPartNone);
}

TEST_F(BodyLimbsTest, RayGetsThePartOfTheNearestSegment) {
  S_body_limbs limbs;
  limbs.Build(Body());
  struct Case {
    float x, y, limit;
    int32_t part;
  };
  const Case cases[] = {
      {0.0f, 1.2f, 100.0f, kPartTorso},      {0.0f, 1.6f, 100.0f, kPartHead},
      {-0.25f, 1.3f, 100.0f, kPartRightArm}, {0.25f, 1.3f, 100.0f, kPartLeftArm},
      {-0.1f, 0.6f, 100.0f, kPartRightLeg},  {0.1f, 0.6f, 100.0f, kPartLeftLeg},
      {1.0f, 1.2f, 100.0f, kPartNone},       // beside the body
      {0.0f, 1.2f, 0.1f, kPartNone},         // score 0.58 misses the limit
      {-0.1f, 0.9f, 100.0f, kPartRightLeg},  // leg and torso at one depth: the earlier segment
  };
  for (const Case& c : cases) {
    const S_vector from(c.x, c.y, -5), dir(0, 0, 10);
    EXPECT_EQ(limbs.HitTest(&from, &dir, c.limit), c.part) << c.x << "," << c.y;
  }
  // A ray along a segment's own line meets nothing of it.
  const S_vector down_from(0, 3, 0), down(0, -1, 0);
  EXPECT_EQ(limbs.HitTest(&down_from, &down, 1e30f), kPartNone);
}

TEST_F(BodyLimbsTest, MissingJointLeavesItsSegmentsOut) {
  S_body_limbs limbs;
  limbs.Build(Body("neck"));
  EXPECT_EQ(limbs.joints[15], nullptr);
  const S_vector from(0, 1.6f, -5), dir(0, 0, 10);
  EXPECT_EQ(limbs.HitTest(&from, &dir, 100.0f), kPartNone);
}

}  // namespace
