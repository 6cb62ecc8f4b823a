// The vehicle's particle effects, emitted through the shared car particle
// table.
#include <cstdint>

#include "game/framework/actor_world.h"
#include "game/vehicle/car_particles.h"
#include "game/vehicle/vehicle.h"
#include "platform/math3d.h"

namespace {

Y3D_scene* VehicleParticleScene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

}  // namespace

bool C_vehicle::UpdateEngineSmoke(uint32_t elapsed_ms) {
  if (!(features & kFeatureParticles)) return true;
  if (!(damage.engine_health < params.smoke_health_1 && motion.speed < params.smoke_max_speed))
    return true;
  const int32_t count = static_cast<int32_t>(g_car_particles.size());
  int32_t row = params.smoke_particle_1;
  if (damage.engine_health < params.smoke_health_2 && params.smoke_particle_2 >= 1 &&
      params.smoke_particle_2 <= count - 1)
    row = params.smoke_particle_2;
  if (row <= 0 || count == 0 || row >= count) return true;
  const S_car_particle& entry = g_car_particles[static_cast<size_t>(row)];
  if (!entry.emitter || !visuals.model_visible) return false;
  visuals.smoke_timer += elapsed_ms;
  if (visuals.smoke_timer < CarParticleInterval(entry)) return false;
  const S_vehicle_motion_state& m = motion;
  const S_vector point = engine_point * m.body_matrix;
  const S_vector velocity = m.velocity - m.spin.Cross(point - m.com_world);
  EmitCarParticle(entry, visuals.smoke_timer, point, velocity, 0.1f, m.ambient_sample,
                  VehicleParticleScene());
  visuals.smoke_timer = 0;
  return false;
}
