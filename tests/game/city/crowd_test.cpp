// The crowd actor between the world and the pedestrians: a car striking one
// (taken off quietly out of sight, a cry above 5 m/s, a witness when it
// kills), a blow from behind that fells at once, a shot that misses every
// limb, and sweeps that meet standing pedestrians but not lying ones.
#include <gtest/gtest.h>

#include "game/city/crowd.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_person.h"
#include "game/human/human.h"
#include "game/world/mission.h"
#include "platform/y3d_types.h"
#include "tests/support/combat_twin.h"
#include "tests/support/world_fixture.h"

namespace {

class CrowdTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    mission->combat = &twin;
  }
  void TearDown() override {
    for (auto& p : people) {
      if (p->active) RemovePedestrianFromList(p.get());
      p->active = 0;
    }
    people.clear();
    mission->combat = &mission->live_combat;
    WorldTest::TearDown();
  }
  // A walking pedestrian of the population at the point, facing +z, in the
  // camera's sector.
  C_pedestrian& Walker(const S_vector& at, float health = 50.0f) {
    people.push_back(std::make_unique<C_pedestrian>());
    C_pedestrian& p = *people.back();
    p.model = AddFrame(Y3DFRAME_MODEL, "p_traff_elem");
    SetFramePos(p.model, at);
    p.model->Update();
    p.pos = at;
    p.owner = &population;
    p.active = 1;
    p.health = health;
    p.in_camera_sector = 1;
    p.anim_state = kPedestrianAnimWalk;
    AddPedestrianToList(&p);
    return p;
  }

  fixtures::CombatTwin twin;
  C_traffic_person population;
  C_crowd crowd;
  std::vector<std::unique_ptr<C_pedestrian>> people;
};

TEST_F(CrowdTest, AStruckPedestrianIsTakenOffOutOfSightOrCriesOutAboveFiveMetresASecond) {
  struct S_case {
    uint8_t in_sector;
    float camera_d2;
    float speed;
    bool stays;
    float health;  // after: a touch by anything but the player's car hurts nobody
    size_t cries;
  } cases[] = {
      {0, 400.0f, 8.0f, false, 50.0f, 0},  // out of sight, 20 m off: quietly gone
      {0, 399.0f, 5.0f, true, 50.0f, 0},   // nearer: struck, at 5 m/s no cry
      {1, 900.0f, 5.1f, true, 50.0f, 1},   // in sight, above 5 m/s: a cry
  };
  for (const S_case& c : cases) {
    C_pedestrian& p = Walker(S_vector(3, 0, 0));
    p.in_camera_sector = c.in_sector;
    p.camera_distance_sq = c.camera_d2;
    p.hailing_taxi = 1;
    twin.sounds.clear();
    EXPECT_TRUE(crowd.OnContact(nullptr, S_vector(3.2f, 0.5f, 0), S_vector(c.speed, 0, 0),
                                S_vector(1, 0, 0), 1000, 0));
    EXPECT_EQ(p.active != 0, c.stays) << c.speed;
    EXPECT_NEAR(p.Health(), c.health, 1e-3f) << c.speed;
    EXPECT_EQ(twin.sounds.size(), c.cries) << c.speed;
    if (c.cries) EXPECT_EQ(twin.sounds[0], kCrowdContactSound);
    EXPECT_EQ(p.hailing_taxi, 0);
  }
  // Nobody near the point: nothing touched.
  EXPECT_FALSE(crowd.OnContact(nullptr, S_vector(30, 0, 0), S_vector(9, 0, 0), S_vector(1, 0, 0),
                               1000, 0));
}

TEST_F(CrowdTest, ABlowFromBehindWithTheRightWeaponFellsAtOnce) {
  struct S_case {
    float from_z;  // the attacker's place; the pedestrian faces +z
    int32_t combo;
    bool fells;
  } cases[] = {{-1.0f, -1, true}, {1.0f, -1, false}, {-1.0f, 0, false}};
  for (const S_case& c : cases) {
    C_pedestrian& p = Walker(S_vector(0, 0, 0));
    C_human attacker;
    attacker.type = kActorPlayer;
    attacker.frame = AddFrame(Y3DFRAME_DUMMY, "attacker");
    SetFramePos(attacker.frame, S_vector(0, 0, c.from_z));
    attacker.frame->SetDir(S_vector(0, 0, 1), 0.0f);  // facing the same way
    attacker.frame->Update();
    attacker.weapon.melee_combo = c.combo;
    attacker.inventory.hand.item = 3;
    const S_vector push(0, 0, 1);
    EXPECT_TRUE(crowd.Hit(kHitBlow, &push, nullptr, nullptr, 5.0f, &attacker, 0, p.model));
    EXPECT_EQ(p.Health() <= 0.0f, c.fells) << c.from_z << " " << c.combo;
    attacker.frame = nullptr;
  }
}

TEST_F(CrowdTest, AShotThatMissesEveryLimbLeavesThePedestrianAlone) {
  C_pedestrian& p = Walker(S_vector(0, 0, 0));
  const S_vector from(0, 1, -5), along(0, 0, 1);
  EXPECT_FALSE(crowd.Hit(kHitBullet, &along, &from, nullptr, 30.0f, nullptr, 0, p.model));
  EXPECT_FLOAT_EQ(p.Health(), 50.0f);
  // A frame that is no pedestrian's model.
  EXPECT_FALSE(crowd.Hit(kHitBlow, &along, &from, nullptr, 30.0f, nullptr, 0, scene));
}

TEST_F(CrowdTest, SweepsMeetStandingPedestriansFromTheirContactTime) {
  C_pedestrian& ahead = Walker(S_vector(0, 0, 10));
  float f = -1.0f;
  // Switched off, sweeps pass through everyone.
  g_crowd_blocks_sweeps = 0;
  EXPECT_FALSE(crowd.TestObstacle(nullptr, 0, 0.7f, 9.0f, 0, 0, 1, 0.3f, &f, nullptr));
  g_crowd_blocks_sweeps = 1;
  ahead.anim_state = 0;  // standing: moves 0.1 along its facing
  // A sweep of radius 0.3 along 20 m of +z toward it, while it steps 0.1 on
  // along +z: the 1.5 m reach closes at (10 - 1.5) / (20 - 0.1).
  EXPECT_TRUE(crowd.TestObstacle(nullptr, 0, 0.7f, 0, 0, 0, 20, 0.3f, &f, nullptr));
  EXPECT_NEAR(f, (10.0f - 1.5f) / (20.0f - 0.1f), 1e-4f);
  // Already overlapping: fraction 0.
  EXPECT_TRUE(crowd.TestObstacle(nullptr, 0, 0.7f, 9.0f, 0, 0, 1, 0.3f, &f, nullptr));
  EXPECT_FLOAT_EQ(f, 0.0f);
  // Lying and dead pedestrians are no obstacles; one going away is missed.
  ahead.lying = 1;
  EXPECT_FALSE(crowd.TestObstacle(nullptr, 0, 0.7f, 9.0f, 0, 0, 1, 0.3f, &f, nullptr));
  ahead.lying = 0;
  ahead.dead = 1;
  EXPECT_FALSE(crowd.TestObstacle(nullptr, 0, 0.7f, 9.0f, 0, 0, 1, 0.3f, &f, nullptr));
  ahead.dead = 0;
  EXPECT_FALSE(crowd.TestObstacle(nullptr, 0, 0.7f, 0, 0, 0, -20, 0.3f, &f, nullptr));
  g_crowd_blocks_sweeps = 0;

  std::vector<S_vector2> outline;
  ASSERT_TRUE(crowd.GetObstacleOutline(outline, ahead.model));
  const std::vector<S_vector2> want = {{0.7f, 10}, {-0.7f, 10}, {0, 10.7f}, {0, 9.3f}};
  ASSERT_EQ(outline.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(outline[i].x, want[i].x, 1e-5f);
    EXPECT_NEAR(outline[i].y, want[i].y, 1e-5f);
  }
}

}  // namespace
