// A pedestrian's frame on ground and walkways built by the test: walking the
// graph at its pace within the way's width, waiting at the kerb for a fast
// car, falling where the ground is gone, turning the head, stopping for or
// stepping round a person in the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "platform/y3d_model.h"
#include "tests/game/city/pedestrian_fixture.h"

namespace {

using fixtures::PedestrianTest;

// The fixed seed makes the walker's random choices repeat. 100 ticks of 40 ms at 1.4 m/s would
// cover 5.6 m, so the upper bound of 5.7 m catches a walker that is too fast and the lower one of
// 4.5 m leaves about a metre for turns.
TEST_F(PedestrianTest, AWalkerKeepsItsPaceAlongTheWayAndWithinItsWidth) {
  Ground({{-50, -50, 50, 50, 0, 3}});
  Walkway(S_vector(0, 0, 0), S_vector(0, 0, 60), 100);
  GameSrand(4);
  Population({{"man.y3d", 1}});
  C_pedestrian& p = Place(0, S_vector(0, 0, 2.6f), S_vector(0, 0, 1));
  float widest = 0.0f;
  for (int i = 0; i < 100; ++i) {  // 4 s
    Ticks(1);
    // Sampled after every tick, because a walker that strayed and came back would pass a check
    // made only at the end.
    widest = std::max(widest, std::fabs(p.pos.x));
  }
  EXPECT_EQ(p.anim_state, 6);  // walking
  EXPECT_TRUE(p.on_pavement);
  EXPECT_GT(p.pos.z, 2.6f + 4.5f);  // 1.4 m/s, less the turns
  EXPECT_LT(p.pos.z, 2.6f + 5.7f);
  EXPECT_LT(widest, 1.0f);  // inside the 1 m way
  EXPECT_NEAR(p.model->GetWorldPos().z, p.pos.z, 1e-4f);  // the figure goes with it
}

// The traffic manager's sweep, as the pedestrian's ground probe asks it.
class FakeTraffic : public C_actor {
public:
  // The type is what makes the actor list entry pass for the traffic manager; the sweep's
  // arguments are ignored.
  FakeTraffic() { type = kActorTrafficCar; }
  // Each sweep reports a hit halfway along, whatever its direction. Both out pointers are written
  // unconditionally, so a caller must pass both, and car must be set before the first tick or the
  // hit names no car.
  bool TestObstacle(C_actor*, float, float, float, float, float, float, float, float* out_f,
                    C_actor** out_hit) override {
    *out_f = 0.5f;
    *out_hit = car;
    return true;
  }
  C_car* car = nullptr;
};

TEST_F(PedestrianTest, OnTheStreetAWalkerWaitsThreeSecondsForAFastCar) {
  struct Case {
    uint32_t material;
    float car_speed;
    bool waits;
  };
  // Each of the last two cases changes one thing from the first: a slower car, then ground of
  // material 3. So the wait needs both the material and the speed.
  const Case cases[] = {{1, 8.0f, true}, {1, 4.0f, false}, {3, 8.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "material " << c.material << ", car " << c.car_speed);
    Ground({{-50, -50, 50, 50, 0, c.material}});
    Walkway(S_vector(0, 0, 0), S_vector(0, 0, 60));
    GameSrand(4);
    Population({{"man.y3d", 1}});
    C_car car;
    car.vehicle.motion.speed = c.car_speed;
    FakeTraffic traffic;
    traffic.car = &car;
    mission->active_actors.push_back(&traffic);
    C_pedestrian& p = Place(0, S_vector(0, 0, 2.6f), S_vector(0, 0, 1));
    // 2 s lies within the three-second wait. A walker that doesn't wait would cover up to 2.8 m in
    // that time, well past the 3.0 m line, while one that stops has gone less than 0.4 m.
    Ticks(50);  // 2 s
    EXPECT_EQ(p.pos.z < 3.0f, c.waits);
    EXPECT_EQ(p.anim_state == 1, c.waits);  // standing
    // The list holds plain pointers to this case's locals, so it is emptied before traffic and car
    // go out of scope.
    mission->active_actors.clear();
    FreePedestrians();
    population_->GameDone();
    population_->Release();
    // TearDown releases any population still set here, so the pointer is cleared to prevent a
    // second release. The graph is cleared too, since Walkway adds its nodes to whatever is
    // already there.
    population_ = nullptr;
    g_game->GetWalkGraph()->Clear();
  }
}

TEST_F(PedestrianTest, WhereTheGroundEndsAWalkerFallsAndIntoMaterial31ItIsLost) {
  struct Case {
    const char* name;
    std::vector<fixtures::S_floor_piece> ground;
    bool gone;
    float lands_at;
  };
  // The walkway stays at height 0 in each case and only the floor changes. In the last one the
  // floor lies 100 m away, so nothing is under the walker from the start.
  const Case cases[] = {
      {"a drop of 3 m", {{-50, -50, 50, 50, -3, 3}}, false, -3.0f},
      {"water", {{-50, -50, 50, 50, 0, 31}}, true, 0},
      {"nothing below", {{100, 100, 110, 110, 0, 3}}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ground(c.ground);
    Walkway(S_vector(0, 0, 0), S_vector(0, 0, 60));
    GameSrand(4);
    C_traffic_person& t = Population({{"man.y3d", 1}});
    C_pedestrian& p = Place(0, S_vector(0, 0, 2.6f), S_vector(0, 0, 1));
    Ticks(250);  // 10 s
    // The record belongs to the population and not to the walker, so it can still be read once the
    // walker is gone; active_count must drop along with its active flag.
    EXPECT_EQ(!p.active, c.gone) << p.pos.y << " " << p.fall_speed;
    EXPECT_EQ(t.active_count, c.gone ? 0 : 1);
    if (!c.gone) {
      EXPECT_NEAR(p.pos.y, c.lands_at, 0.3f);  // the probe keeps it on the ground
      EXPECT_LT(p.fall_speed, 0.0f);  // on its feet again
    }
    FreePedestrians();
    population_->GameDone();
    population_->Release();
    population_ = nullptr;
    g_game->GetWalkGraph()->Clear();
  }
}

TEST_F(PedestrianTest, TheHeadTurnsToWhatItWatchesAtPiPerSecondAndGivesUpBehind) {
  Ground({{-50, -50, 50, 50, 0, 3}});
  Walkway(S_vector(0, 0, 0), S_vector(0, 0, 60));
  GameSrand(4);
  Population({{"man.y3d", 2}});
  C_pedestrian& p = Place(0, S_vector(0, 0, 1), S_vector(0, 0, 1));
  p.wait_time = 100000;  // it stands facing +z
  Y3D_frame* thing = AddFrame(Y3DFRAME_DUMMY, "thing");
  struct Case {
    S_vector at;  // relative to the figure's neck height
    bool keeps;
  };
  // The first target is about 30 degrees off the facing, far more than one tick can turn, so the
  // speed limit shows. The second is about 117 degrees off, behind the shoulder.
  const Case cases[] = {{{1.0f, 0, 1.7f}, true}, {{1.0f, 0, -0.5f}, false}};
  for (const Case& c : cases) {
    // The head starts straight ahead in each case, so the angle measured afterwards is the turn of
    // a single tick.
    p.neck_anim->SetDir(S_vector(0, 0, 1), 0.0f);
    SetFramePos(thing, p.pos + S_vector(0, 1.5f, 0) + c.at);
    thing->Update();
    p.look_target = thing;
    Ticks(1);
    const S_vector h = p.neck_anim->rot.Rotate(S_vector(0, 0, 1));
    if (c.keeps) {
      EXPECT_EQ(p.look_target, thing);
      // 0.04 s at pi rad/s is 0.126 rad, about 7 degrees of the 30 needed.
      EXPECT_NEAR(h.AngleTo(S_vector(0, 0, 1)), 0.04f * 3.14159f, 0.02f);  // 40 ms at pi rad/s
    } else {
      EXPECT_EQ(p.look_target, nullptr);
      EXPECT_EQ(p.look_reset, 1);
    }
  }
}

TEST_F(PedestrianTest, APersonInTheWayStopsTheWalkerOrIsWalkedRound) {
  struct Case {
    float ahead;  // of the walker's probe point
    bool detour;
  };
  // The probe point is 0.5 m in front of the walker at z = 1, so the person stands at z = 1.6 or z
  // = 1.9. The nearer one leaves no room to turn aside and makes the walker wait.
  for (const Case& c : {Case{0.1f, false}, Case{0.4f, true}}) {
    SCOPED_TRACE(c.ahead);
    Ground({{-50, -50, 50, 50, 0, 3}});
    Walkway(S_vector(0, 0, 0), S_vector(0, 0, 60), 300);
    GameSrand(4);
    Population({{"man.y3d", 1}});
    C_pedestrian& p = Place(0, S_vector(0, 0, 1), S_vector(0, 0, 1));
    p.target = S_vector(0, 0, 5);
    C_human person;
    person.SetPos(S_vector(0, 0, 1.5f + c.ahead));
    Ticks(1);
    if (c.detour) {
      EXPECT_EQ(p.to_node_after_path, 1);
      // The path is walked from the higher index down: point 1 is the step aside, point 0 lies 2 m
      // further along. Either side will do, hence the absolute value.
      EXPECT_NEAR(std::fabs(p.path_points[1].x), 1.5f, 0.01f);  // 1.5 m to the side
      EXPECT_NEAR(p.path_points[0].z - p.path_points[1].z, 2.0f, 0.01f);  // then 2 m on
      EXPECT_EQ(p.wait_time, 0);
    } else {
      EXPECT_EQ(p.wait_time, 1000);
      // 400 ms more, still inside the 1000 ms wait.
      Ticks(10);
      EXPECT_NEAR(p.pos.z, 1.0f, 0.01f);  // stands for a second
      EXPECT_EQ(p.anim_state, 1);
    }
    FreePedestrians();
    population_->GameDone();
    population_->Release();
    population_ = nullptr;
    g_game->GetWalkGraph()->Clear();
  }
}

// A car of no model coming along +z at 10 m/s from z.
struct ComingCar {
  C_car car;
  // The place is stored in both the actor and the body matrix, and the speed as both a number and
  // a vector; each pair must agree, because code may read either one. The contact points make the
  // car 4 m long.
  explicit ComingCar(float z) {
    car.SetPos(S_vector(0, 0, z));
    S_vehicle_motion_state& m = car.vehicle.motion;
    m.body_matrix = S_matrix::MakeIdentity();
    m.body_matrix.SetPos(S_vector(0, 0, z));
    car.contact.front_point = S_vector(0, 0, 2);
    car.contact.rear_point = S_vector(0, 0, -2);
    m.speed = 10.0f;
    m.velocity = S_vector(0, 0, 10);
    m.axis_forward = S_vector(0, 0, 1);
  }
};

TEST_F(PedestrianTest, WithTheHornSoundingAWalkerJumpsOutOfTheCarsPathByHowItFaces) {
  Ground({{-50, -50, 50, 50, 0, 3}});
  Walkway(S_vector(0, 0, -40), S_vector(0, 0, 40), 100);
  GameSrand(4);
  Population({{"man.y3d", 1}});
  struct Case {
    const char* name;
    S_vector facing;
    float horn;
    std::vector<int32_t> jumps;  // none: it walks on
  };
  // The walker at z = 2.6 is 37.6 m from the car, nearly 4 s at 10 m/s. At that distance only the
  // horn sets off a jump, as the last case shows. Several animations are accepted where the choice
  // among them may vary.
  const Case cases[] = {
      {"its back to the car", {0, 0, 1}, 1000, {324, 325}},
      {"facing the car", {0, 0, -1}, 1000, {322, 323}},
      {"crossing its path", {1, 0, 0}, 1000, {326, 327, 328, 329}},
      {"no horn, the car 38 m off", {0, 0, 1}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComingCar coming(-35.0f);
    mission->active_actors.push_back(&coming.car);
    C_pedestrian& p = Place(0, S_vector(0, 0, 2.6f), c.facing);
    p.dir = c.facing;
    g_horn_level = c.horn;
    C_traffic_person::Tick(20);
    if (c.jumps.empty())
      EXPECT_LT(p.anim_state, 300);
    else
      EXPECT_NE(std::find(c.jumps.begin(), c.jumps.end(), p.anim_state), c.jumps.end())
          << p.anim_state;
    mission->active_actors.clear();
    // Ground, graph and population serve all the cases, so only the walker is taken off and record
    // 0 is placed again.
    p.Despawn();
  }
}

TEST_F(PedestrianTest, RunOverByACarThatStopsAWalkerLiesDownUntilNoCarIsNear) {
  Ground({{-50, -50, 50, 50, 0, 3}});
  Walkway(S_vector(0, 0, -40), S_vector(0, 0, 40), 100);
  GameSrand(4);
  Population({{"man.y3d", 1}});
  C_pedestrian& p = Place(0, S_vector(0, 0, 2.6f), S_vector(0, 0, 1));
  C_car car;
  car.SetPos(S_vector(1.5f, 0, 2.6f));
  // The car stands 1.5 m to the side and the push points away from it.
  p.React(5, S_vector(-1, 0, 0), 5, &car, 20.0f);  // knocked down, hurt by nobody's car
  ASSERT_EQ(p.hitting_car, &car);
  Ticks(1);
  EXPECT_TRUE(p.lying);
  EXPECT_EQ(p.anim_state, 337);
  Ticks(50);  // the car stands by: it stays down
  EXPECT_TRUE(p.lying);
  car.SetPos(S_vector(30, 0, 2.6f));
  bool got_up = false;
  // The getting-up animation passes, so it is looked for after each tick; by the end of the 2 s
  // the walker may be doing something else.
  for (int i = 0; i < 50; ++i) {
    Ticks(1);
    got_up = got_up || p.anim_state == 338;
  }
  EXPECT_FALSE(p.lying);
  EXPECT_TRUE(got_up);
  EXPECT_EQ(p.in_collision_world, 1);  // people bump into it again
  // The pointer must be dropped here, since the car is a local and dies before TearDown frees the
  // pedestrians.
  EXPECT_EQ(p.hitting_car, nullptr);
}

}  // namespace
