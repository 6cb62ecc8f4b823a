// The vehicle's late step: everything that follows the body after the
// frame's step (sector, sounds, doors, tracks, collision volumes, road bumps,
// steering, lamp visuals and particles), the answer whether the vehicle may sleep, and
// the low gear for a car that starts from rest.
#include <cmath>
#include <cstdint>

#include "game/framework/actor_world.h"
#include "game/navigation/collision_world.h"
#include "game/vehicle/surface_table.h"
#include "game/vehicle/vehicle.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

// Brings all that hangs on the body in line with its new place, from state the motion step left in
// the shared vehicle object. StepLate calls the parts in a fixed order, and some of them can veto
// sleep. It answers 0 when the car falls too fast to go on, 2 when it may sleep and 1 otherwise.
// Road bumps work across steps: SubStep adds the distance driven to every wheel and DrawRoadBump
// uses it up. Requests such as keep_awake hold for one step and are cleared at the end, after
// their last reader.
Y3D_scene* LateStepScene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

void RefileVolume(S_coll_volume& v, const S_vector& position) {
  // The centre is written before UpdateObject runs, so the world files the volume at its new
  // place.
  v.centre = position;
  if (C_collision_world* w = CollWorld()) w->UpdateObject(&v);
}

struct S_bump_values {
  float a_min, a_max, b_min, b_max, height;
};

S_bump_values WheelBumpValues(const S_vehicle_wheel& w, bool own) {
  if (own) return {w.bump_a_min, w.bump_a_max, w.bump_b_min, w.bump_b_max, w.bump_height};
  // The mask stands in for a modulo only while kSurfaceIndexSize is a power of two.
  const uint32_t key = static_cast<uint32_t>(w.surface) & (kSurfaceIndexSize - 1);
  const size_t row = g_surface_index[key];
  // A row past the table gives zeros: no period and no height, so the wheel runs flat.
  if (row >= g_surface_table.size()) return {0, 0, 0, 0, 0};
  const S_vehicle_surface& s = g_surface_table[row];
  return {s.bump_a_min, s.bump_a_max, s.bump_b_min, s.bump_b_max, s.bump_height};
}

}  // namespace

void DrawRoadBump(S_vehicle_wheel& w, bool own_bumps) {
  const float period = w.bump_period_a + w.bump_period_b;
  // A period is a flat stretch a, then a raised stretch b. With a = 2 and b = 1 the offset is set
  // from 2 up to 3, and beyond 3 a new period is drawn.
  if (w.bump_distance <= period) {
    if (w.bump_distance >= w.bump_period_a) w.bump_offset = w.bump_level;
    return;
  }
  // The test below needs the old lengths and level, so it comes before the draw. At a distance of
  // 3.5 in a period of 3 the remainder 0.5 is short of a = 2, and the offset stays 0.
  w.bump_offset = 0.0f;
  // The period just overrun may have ended on its raised part.
  if (period > 0.0f &&
      w.bump_distance - std::floor(w.bump_distance / period) * period >= w.bump_period_a)
    w.bump_offset = w.bump_level;
  w.bump_distance = 0.0f;
  const S_bump_values b = WheelBumpValues(w, own_bumps);
  w.bump_period_a = b.a_min + (b.a_max - b.a_min) * static_cast<float>(GameRand() % 100) * 0.01f;
  w.bump_period_b = b.b_min + (b.b_max - b.b_min) * static_cast<float>(GameRand() % 100) * 0.01f;
  // The factor runs from -1.00 to 0.99. With a height of 0.04 a draw of 120 gives 0.008, which is
  // lifted to 0.02; a draw of exactly 0 becomes a dip of -0.02.
  float h = static_cast<float>(GameRand() % 200 - 100) * 0.01f * b.height;
  // Bumps are never lower than half the bump height.
  if (std::fabs(h) < 0.5f * b.height) h = h > 0.0f ? 0.5f * b.height : -0.5f * b.height;
  w.bump_level = h;
}

int32_t C_vehicle::StepLate(uint32_t dt) {
  // A step of 0 ms counts as 1 ms, so dts is above zero for the calls that take it.
  if (dt == 0) dt = 1;
  const float dts = static_cast<float>(dt) * 0.001f;
  S_vehicle_motion_state& m = motion;
  if (sounds.engine_cutout) sounds.engine_running = sounds.engine_cutout_saved;
  if (m.velocity.y < -85.0f) return 0;

  Y3D_scene* scene = LateStepScene();
  if (model) {
    model->Update();
    if (scene) scene->SetFrameSector(model, m.com_world);
  }

  if (sounds.sounds_on) {
    UpdateHornSound(sounds.horn_on != 0);
    UpdateSirenSound(sounds.siren_on != 0);
    UpdateSkidSound(dts);
    UpdateSpeedSound();
    // The flat tyre sounds on for a second after a punctured wheel last rolled.
    wheel_state.flat_tyre_timer += dt;
    for (const S_vehicle_wheel* w : wheels)
      if (w && (w->flags & kWheelPunctured) && (w->flags & kWheelTouching) &&
          !(w->flags & (kWheelLost | kWheelLocked)))
        wheel_state.flat_tyre_timer = 0;
    if (wheel_state.flat_tyre_timer < 1000) {
      UpdateFlatTyreSound(true);
    } else {
      UpdateFlatTyreSound(false);
      // Held at the limit, the timer stays in the silent state and does not grow while no flat
      // tyre rolls.
      wheel_state.flat_tyre_timer = 1000;
    }
  }

  late.ambient_timer += dt;
  // The timer runs on while the model is hidden, so a car that comes back into view after 300 ms
  // is sampled at once.
  if (late.ambient_timer > 300 && visuals.model_visible) {
    late.ambient_timer = 0;
    if (scene) m.ambient_sample = scene->GetLightLevelAt(m.com_world);
  }

  if (!wheels.empty() && wheels[0])
    m.odometer += wheels[0]->roll_dir.Dot(m.velocity_dir) * m.step_distance;

  UpdateDoors(dts);
  UpdateWindows(dts);
  if (features & 0x40) {
    for (size_t i = wheels.size(); i-- > 0;) {
      S_vehicle_wheel* w = wheels[i];
      if (!w) continue;
      if (w->flags & kWheelSkidding)
        UpdateTyreTrack(*w);
      else
        EndTyreTrack(*w);
    }
  }

  if (m.state_flags & kVehicleAwake) {
    S_vehicle_placement_state& p = placement;
    if (p.volumes_registered) {
      if (p.special_collision) {
        for (size_t i = 0; i < p.special_volumes.size(); ++i) {
          // Volumes that are switched off follow the body too but are not refiled; an index past
          // special_enabled counts as off.
          p.special_volumes[i].centre = m.position;
          if (i < p.special_enabled.size() && p.special_enabled[i].on)
            RefileVolume(p.special_volumes[i], m.position);
        }
      } else {
        RefileVolume(p.main_volume, m.position);
      }
    }
    if (p.second_registered) RefileVolume(p.second_volume, m.position);
    for (size_t i = wheels.size(); i-- > 0;) {
      S_vehicle_wheel* w = wheels[i];
      if (!w) continue;
      // A lost wheel draws no bumps; it turns on the feature that makes Integrate run the
      // collision pass.
      if (w->flags & kWheelLost)
        features |= kFeatureBodyCollisions;
      else if (wheel_state.bumpiness != 0.0f)
        DrawRoadBump(*w, wheel_state.own_bumps != 0);
    }
  }

  if (drive.drive_mode == 0) {
    UpdateSteering(dts);
  } else if (drive.drive_mode == 2) {
    for (S_vehicle_wheel* w : wheels) {
      if (!w || !(w->flags & kWheelSteered) || !w->hub_frame) continue;
      // A turn by zero angle sets the steered hubs straight, as UpdateSteering is not called here
      // in this mode.
      S_quat q = S_quat::Make(S_vector(0, 1, 0), 0.0f);
      q.Normalize();
      SetFrameRot(w->hub_frame, q);
    }
  }
  UpdateLights(dts);
  if (features & 0x4) UpdateWheelSpin(dts);
  if (visuals.model_visible) {
    // Full lock turns the wheel by 1.57, a quarter turn; half of steer_max gives 0.785. The test
    // on steer_max guards the division.
    if (steering_wheel && (features & 0x2) && controls.steer_max != 0.0f)
      steering_wheel->SetDir(steering_wheel_axis,
                             controls.steer_angle / controls.steer_max * 1.57f);
    UpdateWheelParticles(dt);
    UpdateExhaust(dt);
    UpdateStrips();
    UpdateBandStrips(dts);
  } else if (features != features_prev) {
    UpdateStrips();
  }
  // From here on the answer can only be turned to false.
  bool may_sleep = UpdateEngineSmoke(dt);

  m.ext_force = m.ext_torque = S_vector(0, 0, 0);
  drive.wheelspin = 0;

  // The damage follow-up: hit bits cleared, wobble for wheels hurt this frame.
  ClearFrameDamage();

  for (const S_vehicle_seat& seat : loads.seats)
    if (seat.door && (seat.door->flags & kDoorMoving)) may_sleep = false;
  // UpdateLights hangs projectors under this parent; its call above used the value stored before.
  if (model) placement.model_parent = model->GetParent();
  if (lights.light_word & (kLightIndicatorLeft | kLightIndicatorRight | kLightOn))
    may_sleep = false;
  // Stored after UpdateLights and the strips, which compare both words to notice a feature that
  // was just switched.
  features_prev = features;

  if (m.touched_platform) {
    m.rest_timer = m.idle_timer = 0;
    m.state_flags |= kVehicleAwake | kVehiclePlatformContact;
  } else {
    m.state_flags &= ~kVehiclePlatformContact;
  }

  if (!(m.state_flags & kVehicleAwake) && may_sleep && !controls.driver_present &&
      !sounds.engine_running && !m.keep_awake)
    return 2;

  if (m.keep_awake || (controls.brake > 0.9f && drive.throttle_used[0] > 0.0f)) {
    const bool gearbox_works = !(features & kFeatureDamage) || damage.gearbox_health > 0.0f;
    if (gearbox_works && sounds.engine_running && drive.auto_gearbox && drive.gear != 0 &&
        (drive.drive_contact || drive.torque_split) && drive.gear_requested > 0 &&
        drive.drive_wheel_circumference > 0.0f) {
      // Both tables are shifted by one to leave room for gear -1. A speed of 4 on a circumference
      // of 2 with ratio 3 gives 6, which is held against the limits of gears 2 and 3.
      const float w = m.speed / drive.drive_wheel_circumference * drive.gear_ratio[drive.gear + 1];
      if (drive.gear_count > 1 && w < drive.downshift_revs[2 + 1])
        SetGear(1);
      else if (drive.gear_count > 2 && w < drive.downshift_revs[3 + 1])
        SetGear(2);
    }
  }
  m.keep_awake = 0;
  m.touched_platform = 0;
  controls.steer_to_target = 0;
  return 1;
}
