// The motion of the vehicle's body; least forms until the integration and
// the late step are built: the sub-steps run only the engine, the late step
// only the drive train's per-frame bytes and the rest answer.
#include "game/vehicle/vehicle.h"

void C_vehicle::SetVelocity(const S_vector& v) {
  motion.velocity = v;
  motion.speed = v.Length();
}

bool C_vehicle::SubStep(float dt, float drive_a, float drive_b) {
  if (controls.brake == 0.0f) controls.brake_held = 0.0f;  // the brake ramp restarts
  int32_t n = 1;
  float h = dt;
  if (dt > motion.max_step) {
    n = static_cast<int32_t>(dt / motion.max_step) + 1;
    h = dt / static_cast<float>(n);
  }
  for (int32_t i = 0; i < n; ++i)
    if (drive.drive_mode == 0 || drive.drive_mode == 2) UpdateEngineRevs(h, drive_a + drive_b);
  controls.ramp_step = dt;
  return true;
}

int32_t C_vehicle::StepLate(uint32_t) {
  if (sounds.engine_cutout) sounds.engine_running = sounds.engine_cutout_saved;
  if (motion.velocity.y < -85.0f) return 0;
  drive.wheelspin = 0;
  if (!(motion.state_flags & kVehicleAwake) && !controls.driver_present && !sounds.engine_running &&
      !motion.keep_awake)
    return 2;
  motion.keep_awake = 0;
  controls.steer_to_target = 0;
  return 1;
}
