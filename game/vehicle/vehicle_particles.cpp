// The vehicle's particle effects, emitted through the shared car particle
// table.
#include <cstdint>

#include "game/framework/actor_world.h"
#include "game/vehicle/car_particles.h"
#include "game/vehicle/vehicle.h"
#include "platform/math3d.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"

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

void C_vehicle::UpdateExhaust(uint32_t elapsed_ms) {
  if (!(features & kFeatureParticles) || !sounds.engine_running ||
      !(motion.speed < params.exhaust_max_speed))
    return;
  const S_car_particle* entry = UsableCarParticle(params.exhaust_particle);
  if (!entry) return;
  visuals.exhaust_timer += elapsed_ms;
  if (visuals.exhaust_timer < CarParticleInterval(*entry)) return;
  Y3D_particle* x = entry->emitter;
  if (Y3D_scene* scene = VehicleParticleScene()) scene->SetFrameSector(x, x->GetWorldPos());
  const S_vehicle_motion_state& m = motion;
  const float revs = drive.max_revs != 0.0f ? drive.engine_revs / drive.max_revs : 0.0f;
  const float jet_length = params.exhaust_low + (params.exhaust_high - params.exhaust_low) * revs;
  for (size_t i = visuals.exhaust_points.size(); i-- > 0;) {
    const S_vehicle_exhaust& e = visuals.exhaust_points[i];
    const S_vector jet = e.direction.RotateByMatrix(m.body_matrix) * -jet_length;
    const S_vector point = e.position * m.body_matrix;
    const S_vector velocity = m.velocity - m.spin.Cross(point - m.com_world) + jet;
    EmitCarParticle(*entry, visuals.exhaust_timer, point, velocity, 0.1f, m.ambient_sample,
                    nullptr);
  }
  visuals.exhaust_timer = 0;
}
