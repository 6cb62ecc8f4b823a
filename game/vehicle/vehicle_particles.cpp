// The vehicle's particle effects (engine smoke, exhaust, wheel slide and
// dust, body scrapes), emitted through the shared car particle table.
#include <cstddef>
#include <cstdint>

#include "game/framework/actor_world.h"
#include "game/vehicle/car_particles.h"
#include "game/vehicle/surface_table.h"
#include "game/vehicle/vehicle.h"
#include "platform/math3d.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"

namespace {

Y3D_scene* VehicleParticleScene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

}  // namespace

// Returns true when no smoke is called for or no usable row is set. False covers the rest: waiting
// for the interval, having emitted, or lacking an emitter or a visible model.
bool C_vehicle::UpdateEngineSmoke(uint32_t elapsed_ms) {
  if (!(features & kFeatureParticles)) return true;
  if (!(damage.engine_health < params.smoke_health_1 && motion.speed < params.smoke_max_speed))
    return true;
  const int32_t count = static_cast<int32_t>(g_car_particles.size());
  int32_t row = params.smoke_particle_1;
  // The second effect takes over at lower health only if its row is inside the table; otherwise
  // the first stays. Row 0 counts as no effect.
  if (damage.engine_health < params.smoke_health_2 && params.smoke_particle_2 >= 1 &&
      params.smoke_particle_2 <= count - 1)
    row = params.smoke_particle_2;
  if (row <= 0 || count == 0 || row >= count) return true;
  const S_car_particle& entry = g_car_particles[static_cast<size_t>(row)];
  if (!entry.emitter || !visuals.model_visible) return false;
  // The whole collected time is handed to the emitter and the timer restarts at zero. With an
  // interval of 50 and frames of 16, it emits on the fourth frame with 64.
  visuals.smoke_timer += elapsed_ms;
  if (visuals.smoke_timer < CarParticleInterval(entry)) return false;
  const S_vehicle_motion_state& m = motion;
  const S_vector point = engine_point * m.body_matrix;
  // The velocity of that point on the turning body: the vehicle's own, with the part due to spin
  // about the centre of mass subtracted in this code's sign convention.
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
  // The emitter's sector is set once, before the loop, and the emissions below are given no scene.
  if (Y3D_scene* scene = VehicleParticleScene()) scene->SetFrameSector(x, x->GetWorldPos());
  const S_vehicle_motion_state& m = motion;
  // A maximum of zero counts as no revs instead of dividing by it. At half revs, bounds of 1 and 3
  // give a jet of 2, which is then pointed against the exhaust's direction.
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
  // Reset only after the loop, so every exhaust point emits for the same stretch of time.
  visuals.exhaust_timer = 0;
}

void C_vehicle::UpdateWheelParticles(uint32_t elapsed_ms) {
  if (!(features & kFeatureParticles)) return;
  const float elapsed = static_cast<float>(elapsed_ms);
  for (size_t i = wheels.size(); i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w || !(w->flags & kWheelTouching) || (w->flags & kWheelLost)) continue;
    const S_vehicle_surface& surface = GetSurface(static_cast<uint8_t>(w->surface));
    const bool spinning = (w->flags & kWheelSpinning) != 0;
    // A wheel that slides throws no dust in that frame, even while its batch
    // is still owed.
    bool sliding = false;
    if (const S_car_particle* slide = UsableCarParticle(surface.slide_particle)) {
      // Spinning is enough by itself; a locked wheel must also move over the ground faster than 1,
      // compared here as a square.
      if ((w->flags & kWheelLocked || spinning) &&
          (w->ground_velocity.Dot(w->ground_velocity) > 1.0f || spinning)) {
        sliding = true;
        // Sliding and dust share this one timer, so time collected in one state counts towards the
        // next batch in the other.
        w->particle_time += elapsed;
        if (w->particle_time >= static_cast<float>(CarParticleInterval(*slide))) {
          EmitCarParticle(*slide, static_cast<uint32_t>(w->particle_time), w->contact_point,
                          w->ground_velocity, 0.01f, motion.ambient_sample, VehicleParticleScene());
          w->particle_time = 0.0f;
        }
      }
    }
    if (sliding || !(motion.speed > 3.0f)) continue;
    if (const S_car_particle* dust = UsableCarParticle(surface.dust_particle)) {
      w->particle_time += elapsed;
      if (w->particle_time >= static_cast<float>(CarParticleInterval(*dust))) {
        EmitCarParticle(*dust, static_cast<uint32_t>(w->particle_time), w->contact_point,
                        w->ground_velocity * 0.65f, 0.001f, motion.ambient_sample,
                        VehicleParticleScene());
        w->particle_time = 0.0f;
      }
    }
  }
}

// No timer is kept here: the caller passes its collected time, and true tells it that a batch was
// emitted for that time.
bool C_vehicle::EmitScrapeEffect(int32_t scrape_ms, const S_vector& point, uint8_t material) {
  if (!(features & kFeatureParticles)) return false;
  // In 64 bits even the lowest 32-bit number can be negated; the size test below then rejects it.
  const int64_t row = GetSurface(material).scrape_particle;
  // A negative row also asks for sparks on impacts; its size is the row.
  const int64_t size = row < 0 ? -row : row;
  const S_car_particle* entry =
      size <= INT32_MAX ? UsableCarParticle(static_cast<int32_t>(size)) : nullptr;
  // The sign is tested before the cast, because -1 would turn into 4294967295 and pass the
  // interval test.
  if (!entry || scrape_ms < 0 || static_cast<uint32_t>(scrape_ms) < CarParticleInterval(*entry))
    return false;
  const S_vehicle_motion_state& m = motion;
  const S_vector velocity = m.velocity - m.spin.Cross(point - m.com_world);
  EmitCarParticle(*entry, static_cast<uint32_t>(scrape_ms), point, velocity, 0.01f,
                  m.ambient_sample, VehicleParticleScene());
  return true;
}
