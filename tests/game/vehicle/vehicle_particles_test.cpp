// Engine smoke of a bound car through a hand-made car particle table.
#include <gtest/gtest.h>

#include <memory>

#include "game/vehicle/car_particles.h"
#include "platform/y3d.h"
#include "platform/y3d_particle.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

class VehicleParticles : public vehicle_test::VehicleTest {
protected:
  void SetUp() override {
    VehicleTest::SetUp();
    std::vector<S_car_particle> entries(3);  // row 0 empty, rows 1 and 2 emit
    for (size_t i = 1; i < entries.size(); ++i) {
      auto* x = static_cast<Y3D_particle*>(Y3DNewFrame(Y3DFRAME_PARTICLE));
      x->SetParam(0, 100u);
      entries[i].emitter = x;
      entries[i].vectors = std::make_shared<S_car_particle_vectors>();
    }
    SetCarParticles(entries);
  }
  void TearDown() override {
    FreeCarParticles();
    VehicleTest::TearDown();
  }
  C_vehicle& Car() {
    C_vehicle& v = Bind(fixtures::TestCarParts());
    v.damage.engine_health = 10.0f;
    v.params.smoke_health_1 = 50.0f;
    v.params.smoke_health_2 = 20.0f;
    v.params.smoke_max_speed = 10.0f;
    v.params.smoke_particle_1 = 1;
    v.motion.speed = 0.0f;
    return v;
  }
};

}  // namespace

TEST_F(VehicleParticles, EngineSmokeEmitsWholeIntervalsAndKeepsTheCarAwake) {
  C_vehicle& v = Car();
  Y3D_particle* first = g_car_particles[1].emitter;
  Y3D_particle* second = g_car_particles[2].emitter;
  EXPECT_FALSE(v.UpdateEngineSmoke(60));  // smoking, but below one interval
  EXPECT_EQ(first->emitted, 0u);
  EXPECT_FALSE(v.UpdateEngineSmoke(190));  // 250 ms: a batch of 2, the 50 ms dropped
  EXPECT_EQ(first->emitted, 2u);
  EXPECT_EQ(v.visuals.smoke_timer, 0u);

  v.params.smoke_particle_2 = 2;  // below the second health: the second row
  EXPECT_FALSE(v.UpdateEngineSmoke(100));
  EXPECT_EQ(second->emitted, 1u);
  v.params.smoke_particle_2 = 3;  // past the table: back to the first row
  EXPECT_FALSE(v.UpdateEngineSmoke(100));
  EXPECT_EQ(first->emitted, 3u);

  const struct {
    float speed, health;
    int32_t row;
  } idle[] = {{10.0f, 10.0f, 1}, {0.0f, 50.0f, 1}, {0.0f, 10.0f, 0}, {0.0f, 10.0f, 3}};
  for (const auto& c : idle) {
    v.motion.speed = c.speed;
    v.damage.engine_health = c.health;
    v.params.smoke_particle_1 = c.row;
    v.params.smoke_particle_2 = 0;
    EXPECT_TRUE(v.UpdateEngineSmoke(500)) << c.speed << " " << c.health << " " << c.row;
  }
  EXPECT_EQ(first->emitted, 3u);
}

TEST_F(VehicleParticles, EveryExhaustGetsTheSameBatchWhileTheEngineRuns) {
  C_vehicle& v = Car();
  Y3D_particle* x = g_car_particles[1].emitter;
  v.params.exhaust_particle = 1;
  v.params.exhaust_max_speed = 20.0f;
  v.visuals.exhaust_points.assign(3, S_vehicle_exhaust{S_vector(0, 0, -2), S_vector(0, 0, -1)});
  v.UpdateExhaust(250);  // engine off: nothing, no time kept
  EXPECT_EQ(v.visuals.exhaust_timer, 0u);
  v.sounds.engine_running = 1;
  v.UpdateExhaust(60);
  EXPECT_EQ(x->emitted, 0u);
  EXPECT_EQ(v.visuals.exhaust_timer, 60u);  // kept for the next update
  v.UpdateExhaust(190);                     // 250 ms: three batches of 2
  EXPECT_EQ(x->emitted, 6u);
  EXPECT_EQ(v.visuals.exhaust_timer, 0u);
  v.params.exhaust_particle = 0;  // row 0 never emits
  v.UpdateExhaust(500);
  EXPECT_EQ(x->emitted, 6u);
}
