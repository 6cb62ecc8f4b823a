// How a pedestrian takes what happens to it, on a street built by the test:
// the animation each hit plays, a knock-down, a jump away from a car, death
// (once), flight, and an armed figure who becomes an enemy and walks again
// when that enemy ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/ai/enemy.h"
#include "game/vehicle/car.h"
#include "tests/game/city/pedestrian_fixture.h"

namespace {

using fixtures::PedestrianTest;

class PedestrianReactions : public PedestrianTest {
protected:
  void SetUp() override {
    PedestrianTest::SetUp();
    Ground({{-50, -50, 50, 50, 0, 3}});
    Walkway(S_vector(0, 0, 0), S_vector(0, 0, 60));
    GameSrand(4);
    Population({{"man.y3d", 3}, {"police.y3d", 1}, {"armed.y3d", 1}});
  }
  // The nth record of the role, put down where the test wants it.
  C_pedestrian& PlaceRole(uint8_t role, int nth, const S_vector& at, const S_vector& dir) {
    for (int32_t i = 0; i < population_->total; ++i) {
      C_pedestrian& p = population_->records[static_cast<size_t>(i)];
      if (p.role == role && nth-- == 0) return Place(i, at, dir);
    }
    ADD_FAILURE() << "no such record";
    return population_->records[0];
  }
};

TEST_F(PedestrianReactions, EachHitPlaysItsAnimation) {
  // Facing +z; the direction is where the hit travels.
  struct Case {
    const char* name;
    int32_t type, part;
    S_vector direction;
    float amount;
    std::vector<int32_t> anims;  // one of these plays
    bool knocked;                // its volume leaves the world
  };
  const Case cases[] = {
      {"a shot in the shoulder from ahead", 0, 1, {0, 0, -1}, 10, {196}, false},
      {"a shot in the head from behind", 0, 6, {0, 0, 1}, 10, {205}, false},
      {"a blow to the body", 1, 5, {1, 0, 0}, 10, {239, 240}, false},
      {"a blast from behind", 2, 5, {0, 0, 1}, 10, {114}, true},
      {"a blast from the side", 2, 5, {1, 0, 0}, 10, {107, 108}, true},
      {"fire", 3, 5, {0, 0, -1}, 5, {202, 203}, false},
      {"a car at speed", 5, 5, {1, 0, 0}, 20, {107, 108}, true},
      {"a car touching", 5, 5, {1, 0, 0}, 10, {322, 323, 324, 325, 326, 327, 328, 329}, false},
  };
  C_car car;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_pedestrian& p = PlaceRole(kPedestrianOrdinary, 0, S_vector(0, 0, 2.6f), S_vector(0, 0, 1));
    Ticks(1);
    const float health = p.health;
    p.React(c.type, c.direction, c.part, c.type == 5 ? &car : nullptr, c.amount);
    Ticks(1);
    EXPECT_NE(std::find(c.anims.begin(), c.anims.end(), p.anim_state), c.anims.end())
        << p.anim_state;
    EXPECT_EQ(p.in_collision_world == 0, c.knocked);
    // Only a car the player drives hurts by touching.
    EXPECT_EQ(p.health, c.type == 5 ? health : health - c.amount);
    EXPECT_EQ(p.hitting_car, c.type == 5 && c.knocked ? &car : nullptr);
    p.Despawn();
  }
  // The car leaves the mission: nobody keeps it.
  C_pedestrian& p = PlaceRole(kPedestrianOrdinary, 0, S_vector(0, 0, 2.6f), S_vector(0, 0, 1));
  p.hitting_car = &car;
  mission->ForgetActor(&car, false);
  EXPECT_EQ(p.hitting_car, nullptr);
}

TEST_F(PedestrianReactions, AKilledPedestrianDiesOnceAndABlowSendsTheOthersRunning) {
  C_pedestrian& victim =
      PlaceRole(kPedestrianOrdinary, 0, S_vector(0, 0, 2.6f), S_vector(0, 0, 1));
  C_pedestrian& other =
      PlaceRole(kPedestrianOrdinary, 1, S_vector(0, 0, 12.6f), S_vector(0, 0, -1));
  C_pedestrian& police =
      PlaceRole(kPedestrianPolice, 0, S_vector(0, 0, 22.6f), S_vector(0, 0, -1));
  const int32_t drops = mission->drops.Count();
  victim.React(0, S_vector(0, 0, -1), 5, nullptr, 100.0f);
  EXPECT_EQ(victim.health, 0.0f);
  EXPECT_GT(mission->drops.Count(), drops);  // blood
  const int32_t dying = victim.anim_request;
  victim.React(1, S_vector(1, 0, 0), 5, nullptr, 10.0f);  // no second death
  EXPECT_EQ(victim.anim_request, dying);
  EXPECT_FALSE(other.fleeing);
  Ticks(100);
  EXPECT_TRUE(victim.dead);
  EXPECT_EQ(victim.in_collision_world, 0);

  // A blow makes everybody run from the victim; the police stand.
  C_pedestrian& hit = PlaceRole(kPedestrianOrdinary, 2, S_vector(0, 0, 32.6f), S_vector(0, 0, 1));
  const float was_at = other.pos.z;
  hit.React(1, S_vector(1, 0, 0), 5, nullptr, 1.0f);
  EXPECT_TRUE(other.fleeing);
  EXPECT_TRUE(hit.fleeing);
  EXPECT_FALSE(police.fleeing);
  EXPECT_TRUE(fixtures::VecNear(g_pedestrian_danger_point, hit.pos));
  Ticks(75);  // 3 s: it turns about and runs
  EXPECT_EQ(other.anim_state, 5);
  EXPECT_LT(other.pos.z, was_at - 3.0f);  // away from the blow at z 32.6
}

TEST_F(PedestrianReactions, AnArmedFigureBecomesAnEnemyAndWalksAgainWhenItEnds) {
  C_pedestrian& p = PlaceRole(kPedestrianArmed, 0, S_vector(0, 0, 2.6f), S_vector(0, 0, 1));
  mission->running = 1;
  const size_t before = mission->registered_actors.size();
  p.React(5, S_vector(1, 0, 0), 5, nullptr, 1.0f);
  ASSERT_EQ(mission->registered_actors.size(), before + 1);
  C_enemy* enemy = AsEnemy(mission->registered_actors.back());
  ASSERT_NE(enemy, nullptr);
  EXPECT_FALSE(p.active);
  EXPECT_TRUE(p.reserved);  // kept off the street while the enemy lives
  EXPECT_EQ(enemy->human_class, 16);
  EXPECT_EQ(enemy->city_armed, 1);
  EXPECT_EQ(enemy->params[kPedAiSetting1], 200.0f);
  EXPECT_TRUE(fixtures::VecNear(enemy->GetFrame()->GetWorldPos(), S_vector(0, 0, 2.6f)));

  // The enemy ends while the mission runs: the record walks on from there.
  enemy->SetPos(S_vector(1, 0, 7));
  mission->RemoveActor(enemy);
  enemy->GameDone();
  EXPECT_TRUE(p.active);
  EXPECT_FALSE(p.reserved);
  EXPECT_TRUE(fixtures::VecNear(p.pos, S_vector(1, 0, 7)));
  mission->running = 0;
  mission->ForgetActor(enemy, false);
  enemy->Release();
}

}  // namespace
