// The bump list: an enemy walks through the person it bumped into until the
// entry expires or the other moves away, and adding again only renews it.
#include "game/ai/ai_obstacles.h"

#include <gtest/gtest.h>

#include "game/ai/enemy.h"
#include "game/ai/enemy_path_follower.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

class AiObstaclesTest : public fixtures::EnemyPeopleTest<fixtures::CollisionTest> {
protected:
  // Whether a's body moving 1.5 m along +z, just above the floor, meets a
  // moving object.
  static bool Blocked(C_enemy* a) {
    void* hit = a->TestBody(a->pos + S_vector(0, 0.1f, 0), S_vector(0, 0, 1.5f), nullptr);
    return hit && CollHitIsVolume(hit);
  }
};

TEST_F(AiObstaclesTest, AnEnemyPassesThroughThePersonItBumpedIntoForAWhile) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-20, -20, 20, 20, 0);
  Load(b.Bytes(2, 8));
  mission->time_ms = 1000;
  C_enemy* a = Enemy(S_vector(0, 0, 0));
  C_enemy* other = Enemy(S_vector(0, 0, 1));
  ASSERT_TRUE(Blocked(a));
  // As the path follower remembers another enemy: all its volumes, 2 s.
  C_enemy_path_follower follower(*a);
  follower.RememberObstacle(other, nullptr, true, 2000, 1.0f);
  follower.RememberObstacle(other, nullptr, true, 2000, 1.0f);
  C_ai_obstacles& bumps = a->obstacles.bumps;
  EXPECT_EQ(bumps.entries.size(), other->body.volumes.size()) << "added again: renewed only";
  bumps.Update(1500, a);
  EXPECT_FALSE(Blocked(a));
  bumps.Update(3001, a);
  EXPECT_TRUE(bumps.entries.empty());
  EXPECT_TRUE(Blocked(a)) << "expired";
}

// A car's entry (limit 0.09, 500 ms) goes once the car moved more than 0.3 m,
// before its time is over; an actor that leaves the mission goes too.
TEST_F(AiObstaclesTest, AnEntryGoesWhenItsActorMovesBeyondTheLimit) {
  C_ai_obstacles bumps;
  C_actor car;
  car.pos = S_vector(5, 0, 5);
  bumps.Add(&car, nullptr, 1500, 0.09f);
  struct Step {
    float moved;
    bool kept;
  } steps[] = {{0.29f, true}, {0.31f, false}};
  for (const Step& s : steps) {
    car.pos = S_vector(5 + s.moved, 0, 5);
    bumps.Update(1100, nullptr);
    EXPECT_EQ(bumps.entries.size(), s.kept ? 1u : 0u) << s.moved;
  }
  bumps.Add(&car, nullptr, 1500, 0.09f);
  bumps.changed = 0;
  bumps.ForgetActor(&car);
  EXPECT_TRUE(bumps.entries.empty());
  EXPECT_EQ(bumps.changed, 1);
}

}  // namespace
