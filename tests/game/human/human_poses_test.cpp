// Posture commands and small queries: the dodge's pick (with its side test
// as tuned), corner stands, the footprint restart and the obstacle outline.
#include <gtest/gtest.h>

#include <vector>

#include "game/human/human.h"
#include "game/world/game.h"
#include "tests/support/world_fixture.h"

namespace {

using HumanPoses = fixtures::WorldTest;

TEST_F(HumanPoses, DodgePicksByAngleAndSide) {
  struct S_case {
    S_vector dir;
    float point_x, point_z;
    int32_t want;
  };
  // Facing +z at the origin.
  const S_case cases[] = {
      {{0.0f, 0.0f, 1.0f}, 0.0f, 1.0f, 324},    // from behind, same way
      {{0.0f, 0.0f, -1.0f}, 0.0f, 1.0f, 322},   // head-on
      {{1.0f, 0.0f, 0.0f}, -1.0f, 0.0f, 328},   // from the left, moving right
      {{-1.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 326},   // from the right, moving left
      {{0.0f, 0.0f, 1.0f}, -1.0f, -1.0f, 325},  // from the left: the side test adds one
      {{-1.0f, 0.0f, 0.0f}, 1.0f, 0.5f, 326},   // facing.x is 0: only the z term counts
  };
  for (const S_case& c : cases) {
    C_human h;
    h.SetPos(S_vector(0.0f, 0.0f, 0.0f));
    h.SetDir(S_vector(0.0f, 0.0f, 1.0f));
    const float point[3] = {c.point_x, 0.0f, c.point_z};
    h.Dodge(point, &c.dir);
    EXPECT_EQ(h.anim.req_anim_state, c.want) << c.dir.x << " " << c.dir.z << " " << c.point_z;
  }
  C_human busy;
  busy.anim.anim_state = 325;
  busy.anim.req_anim_state = 7;
  const float point[3] = {0.0f, 0.0f, 1.0f};
  const S_vector dir(0.0f, 0.0f, -1.0f);
  busy.Dodge(point, &dir);
  EXPECT_EQ(busy.anim.req_anim_state, 7) << "already dodging";
}

TEST_F(HumanPoses, CornerStandAndCarrying) {
  C_human h;
  EXPECT_TRUE(h.CornerStand(1));
  EXPECT_EQ(h.anim.req_anim_state, 79);
  EXPECT_FALSE(h.CornerStand(2));
  EXPECT_FALSE(h.CornerPeek(2)) << "peeking down needs a crouch";
  int box = 0;
  h.carry.carried_box = &box;
  EXPECT_FALSE(h.CornerStand(0));
  h.move.move_state = kMoveWalking;
  h.SetOnFoot();
  EXPECT_EQ(h.move.move_state, kMoveWalking) << "nothing while carrying";
  h.carry.carried_box = nullptr;
  h.SetOnFoot();
  EXPECT_EQ(h.move.move_state, kMoveStanding);
  h.StartPanicPose(5);
  EXPECT_EQ(h.move.move_state, kMoveReaction);
  EXPECT_EQ(h.move.reaction[0].anim_id, 67);
  EXPECT_EQ(h.move.reaction[1].anim_id, 68);
  EXPECT_EQ(h.move.reaction[2].kind, 3);
}

// Footprints restart at 10 only once the last ones are used up, and only at
// the highest effect detail.
TEST_F(HumanPoses, FootprintsRestartWhenUsedUp) {
  C_human h;
  g_game->GetOptions().detail_level3 = 1;
  h.OnSpecialVolume(nullptr);
  EXPECT_EQ(h.anim.footprints_left, 0);
  g_game->GetOptions().detail_level3 = 2;
  h.OnSpecialVolume(nullptr);
  EXPECT_EQ(h.anim.footprints_left, 10);
  EXPECT_EQ(h.anim.footprints_total, 10);
  EXPECT_EQ(h.anim.footprint_material, 6);
  h.anim.footprints_left = 4;
  h.anim.footprint_material = 2;
  h.OnSpecialVolume(nullptr);
  EXPECT_EQ(h.anim.footprints_left, 4);
  EXPECT_EQ(h.anim.footprints_total, 4);
  EXPECT_EQ(h.anim.footprint_material, 2);

  std::vector<S_vector2> outline;
  h.SetPos(S_vector(3.0f, 0.0f, 5.0f));
  EXPECT_TRUE(h.GetObstacleOutline(outline, nullptr));
  ASSERT_EQ(outline.size(), 4u);
  EXPECT_FLOAT_EQ(outline[0].x, 3.0f + 0.7f);
  EXPECT_FLOAT_EQ(outline[0].y, 5.0f);
  EXPECT_FLOAT_EQ(outline[3].x, 3.0f);
  EXPECT_FLOAT_EQ(outline[3].y, 5.0f - 0.7f);
}

TEST_F(HumanPoses, VehicleUsedByThePlayerOrAnEnemyOnly) {
  C_human bystander;  // type 3 does not count
  C_actor car;
  bystander.car.vehicle = &car;
  mission->registered_actors.push_back(&bystander);
  EXPECT_FALSE(IsVehicleUsedByHuman(&car));
  EXPECT_FALSE(IsVehicleUsedByHuman(nullptr));
  C_human rider;
  rider.type = kActorEnemy;
  rider.car.pending_vehicle = &car;
  mission->registered_actors.push_back(&rider);
  EXPECT_TRUE(IsVehicleUsedByHuman(&car));
  rider.car.pending_vehicle = nullptr;
  rider.move.use_object = &car;
  EXPECT_TRUE(IsVehicleUsedByHuman(&car));
  mission->registered_actors.clear();
}

}  // namespace
