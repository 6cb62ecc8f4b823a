// Engine smoke, exhaust, wheel slide and dust and body scrapes of a bound car
// through a hand-made car particle table.
#include <gtest/gtest.h>

#include <memory>

#include "game/vehicle/car_particles.h"
#include "game/vehicle/surface_table.h"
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
    ClearSurfaceTable();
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

TEST_F(VehicleParticles, WheelsThrowSlideParticlesOrElseDustByTheirSurface) {
  C_vehicle& v = Car();
  Y3D_particle* slide = g_car_particles[1].emitter;
  Y3D_particle* dust = g_car_particles[2].emitter;
  S_vehicle_surface ground;
  ground.slide_particle = 1;
  ground.dust_particle = 2;
  SetSurfaceTable({ground});
  for (S_vehicle_wheel* w : v.wheels) w->flags &= ~kWheelTouching;
  S_vehicle_wheel& w = *v.wheels[0];
  w.flags |= kWheelTouching;
  struct Case {
    uint32_t flags;
    float ground_speed, car_speed;
    uint32_t slides, dusts;  // batches after 100 ms
  };
  const Case cases[] = {
      {kWheelLocked, 2.0f, 0.0f, 1, 0},    // a locked wheel sliding over the ground
      {kWheelLocked, 1.0f, 5.0f, 0, 1},    // at 1 m/s it does not slide: dust
      {kWheelSpinning, 0.0f, 0.0f, 1, 0},  // spinning slides even standing
      {0, 5.0f, 3.0f, 0, 0},               // rolling at 3 m/s: no dust yet
      {kWheelLost | kWheelLocked, 5.0f, 5.0f, 0, 0},
  };
  for (const Case& c : cases) {
    w.flags = (w.flags & ~(kWheelLocked | kWheelSpinning | kWheelLost)) | c.flags;
    w.ground_velocity = S_vector(0.0f, 0.0f, c.ground_speed);
    v.motion.speed = c.car_speed;
    w.particle_time = 0.0f;
    const uint32_t slides = slide->emitted, dusts = dust->emitted;
    v.UpdateWheelParticles(100);
    EXPECT_EQ(slide->emitted - slides, c.slides) << c.flags << " " << c.ground_speed;
    EXPECT_EQ(dust->emitted - dusts, c.dusts) << c.flags << " " << c.ground_speed;
  }

  // A sliding wheel throws no dust while its slide batch is owed; the timer
  // keeps its milliseconds.
  w.flags = (w.flags & ~kWheelLost) | kWheelLocked;
  w.ground_velocity = S_vector(0.0f, 0.0f, 2.0f);
  v.motion.speed = 5.0f;
  w.particle_time = 0.0f;
  const uint32_t dusts = dust->emitted;
  v.UpdateWheelParticles(40);
  EXPECT_EQ(dust->emitted, dusts);
  EXPECT_EQ(w.particle_time, 40.0f);
  v.features &= ~kFeatureParticles;
  v.UpdateWheelParticles(400);
  EXPECT_EQ(w.particle_time, 40.0f);
}

TEST_F(VehicleParticles, ScrapesTakeTheRowsSizeOnceTheTimerHoldsAnInterval) {
  C_vehicle& v = Car();
  Y3D_particle* x = g_car_particles[2].emitter;
  S_vehicle_surface ground;
  ground.scrape_particle = -2;  // sparks as well: the row is its size
  SetSurfaceTable({ground});
  EXPECT_FALSE(v.EmitScrapeEffect(99, S_vector(1, 0, 0), 0));
  EXPECT_TRUE(v.EmitScrapeEffect(250, S_vector(1, 0, 0), 0));
  EXPECT_EQ(x->emitted, 2u);
  EXPECT_EQ(x->GetPos(), S_vector(1, 0, 0));
  const int32_t rows[] = {0, 3, INT32_MIN};
  for (int32_t row : rows) {
    ground.scrape_particle = row;
    SetSurfaceTable({ground});
    EXPECT_FALSE(v.EmitScrapeEffect(500, S_vector(1, 0, 0), 0)) << row;
  }
  ground.scrape_particle = 2;
  SetSurfaceTable({ground});
  v.features &= ~kFeatureParticles;
  EXPECT_FALSE(v.EmitScrapeEffect(500, S_vector(1, 0, 0), 0));
  EXPECT_EQ(x->emitted, 2u);
}
