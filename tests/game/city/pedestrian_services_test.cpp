// What the rest of the game asks of the pedestrians, on a street built by the
// test: police figures who see the suspect join a hunt, blasts and fire by
// distance, a driver walking off round his car, walkers giving up a car
// somebody else takes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/ai/enemy.h"
#include "tests/game/city/pedestrian_fixture.h"

namespace {

using fixtures::PedestrianTest;

class PedestrianServices : public PedestrianTest {
protected:
  void SetUp() override {
    PedestrianTest::SetUp();
    Ground({{-60, -60, 60, 60, 0, 3}});
    Walkway(S_vector(0, 0, -50), S_vector(0, 0, 50));
    GameSrand(4);
  }
  C_pedestrian& First(uint8_t role, const S_vector& at, const S_vector& dir) {
    for (int32_t i = 0; i < population_->total; ++i)
      if (population_->records[static_cast<size_t>(i)].role == role) return Place(i, at, dir);
    ADD_FAILURE() << "no such record";
    return population_->records[0];
  }
};

TEST_F(PedestrianServices, PolicemenWhoFaceTheSuspectJoinAHuntOfHim) {
  Population({{"police.y3d", 1}});
  C_actor suspect;
  Y3D_frame* body = AddFrame(Y3DFRAME_DUMMY, "suspect");
  ASSERT_TRUE(suspect.SetFrame(body));
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    const char* name;
    float distance, off;  // the suspect from the policeman, radians off his facing
    bool cone;
    bool recruited;
  };
  const Case cases[] = {
      {"20 m straight ahead", 20, 0, true, true},
      {"20 m, 60 degrees off: reach 17.5", 20, pi / 3, true, false},
      {"behind him", 5, pi, true, false},
      {"behind him without the cone", 5, pi, false, true},
      {"beyond the radius", 26, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_pedestrian& p = First(kPedestrianPolice, S_vector(0, 0, 0), S_vector(0, 0, 1));
    p.wait_time = 10000;
    SetFramePos(body, S_vector(std::sin(c.off) * c.distance, 0, std::cos(c.off) * c.distance));
    body->Update();
    std::vector<C_actor*> list;
    RecruitPolicePedestrians(&suspect, 0, list, false, 25.0f, c.cone);
    ASSERT_EQ(list.size(), c.recruited ? 1u : 0u);
    EXPECT_EQ(p.active == 0, c.recruited);
    EXPECT_EQ(p.reserved == 1, c.recruited);
    if (!c.recruited) {
      p.Despawn();
      continue;
    }
    C_enemy* enemy = AsEnemy(list[0]);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->human_class, 4);
    EXPECT_TRUE(fixtures::VecNear(enemy->GetFrame()->GetWorldPos(), S_vector(0, 0, 0)));
    mission->running = 1;
    mission->RemoveActor(enemy);
    enemy->GameDone();  // the record walks again
    mission->running = 0;
    EXPECT_FALSE(p.reserved);
    mission->ForgetActor(enemy, false);
    enemy->Release();
    FreePedestrians();
  }
  // Switched off, nobody is recruited.
  First(kPedestrianPolice, S_vector(0, 0, 0), S_vector(0, 0, 1));
  SetPedestriansActive(false);
  std::vector<C_actor*> list;
  RecruitPolicePedestrians(&suspect, 0, list, false, 25.0f, false);
  EXPECT_TRUE(list.empty());
  SetPedestriansActive(true);
}

TEST_F(PedestrianServices, BlastsAndFireReachByDistance) {
  Population({{"man.y3d", 1}});
  struct Case {
    const char* name;
    bool fire;
    float distance;
    float lost;  // health
  };
  const Case cases[] = {
      {"a blast at its feet", false, 0.0f, 40.0f},
      {"a blast half the radius off", false, 5.0f, 20.0f},
      {"a blast exactly the radius off", false, 10.0f, 0.0f},
      {"fire within its reach", true, 3.0f, 40.0f},
      {"fire out of reach", true, 3.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_pedestrian& p = First(kPedestrianOrdinary, S_vector(0, 0, 2), S_vector(0, 0, 1));
    const float health = p.health;
    const S_vector at = p.pos + S_vector(c.distance, 0, 0);
    if (c.fire)
      PedestriansReactToFire(&at, 9.0f, 40.0f);
    else
      PedestriansReactToExplosion(&at, 10.0f, 40.0f);
    EXPECT_NEAR(health - std::max(p.health, 0.0f), std::min(c.lost, health), 1e-3f);
    p.Despawn();
  }
}

TEST_F(PedestrianServices, ADriverWhoGotOutWalksRoundHisCarThenOnAlongTheWay) {
  Population({});
  Y3D_frame* figure = Y3DNewFrame(Y3DFRAME_MODEL);
  ASSERT_GE(g_model_cache.Load(figure, "man.y3d", 0, nullptr, nullptr), 0);
  figure->LinkTo(scene->GetPrimarySector(), 0);
  SetFramePos(figure, S_vector(3, 0, 10));
  figure->Update();
  ASSERT_TRUE(SpawnPedestrianFromCar(figure, S_vector(3, 0, 14), S_vector(0.5f, 0, 14)));
  figure->Release();  // the scene and the pedestrian hold it
  ASSERT_EQ(g_pedestrians.size(), 1u);
  C_pedestrian& p = *g_pedestrians[0];
  EXPECT_TRUE(fixtures::VecNear(p.target, S_vector(3, 0, 14)));
  bool reached_first = false;
  for (int i = 0; i < 200 && p.path_mode >= 0; ++i) {
    Ticks(1);
    reached_first = reached_first || fixtures::VecNear(p.target, S_vector(0.5f, 0, 14));
  }
  EXPECT_TRUE(reached_first);
  EXPECT_EQ(p.path_mode, -1);  // on the walkway's graph again
  EXPECT_LT(std::fabs(p.target.x), 0.5f);
}

TEST_F(PedestrianServices, WalkersGiveUpACarSomebodyElseTakesAndWalkBackRoundIt) {
  Population({{"man.y3d", 3}});
  C_car car;
  const S_vector corner_first(1, 0, 3), corner_second(1, 0, 6), door(2, 0, 6);
  struct Case {
    int32_t path_mode;  // of the way: 2 to the first corner, 1 the second, 0 the door
    S_vector next;
    int32_t left;
  };
  const Case cases[] = {
      {0, corner_second, 1},  // at the door: back to the second corner, then the first
      {1, corner_first, 0},   // on the way to the second corner: back to the first
      {2, S_vector(0, 0, 0), -1},  // still on the way to the first corner: the path ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path_mode);
    C_pedestrian& p = First(kPedestrianOrdinary, S_vector(0, 0, 2), S_vector(0, 0, 1));
    p.path_points[2] = corner_first;
    p.path_points[1] = corner_second;
    p.path_points[0] = door;
    p.path_mode = c.path_mode;
    p.awaited_car = &car;
    ReleaseCarBoarders(nullptr);
    EXPECT_EQ(p.awaited_car, &car);
    ReleaseCarBoarders(&car);
    EXPECT_EQ(p.awaited_car, nullptr);
    EXPECT_EQ(p.path_mode, c.left);
    if (c.left >= 0) EXPECT_TRUE(fixtures::VecNear(p.target, c.next));
    p.Despawn();
  }
}

}  // namespace
