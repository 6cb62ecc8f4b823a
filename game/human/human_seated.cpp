// A person seated in a car (movement state 9), once per frame: the driver
// shuts the doors while the car creeps, the weapon goes up and down with the
// aiming flag (the window with it), the driver's hands follow the steering
// wheel and a raised weapon follows the aim point.
#include <algorithm>
#include <cmath>

#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/presentation/game_camera.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/y3d_model.h"

namespace {

// The driver shuts open doors between these speeds (m/s).
constexpr float kSeatedDoorsMinSpeed = 0.5f;
constexpr float kSeatedDoorsMaxSpeed = 3.0f;
// The aim blend moves at most this much per ms.
constexpr float kSeatedAimRate = 0.003f;
// Aim points nearer than this to the muzzle keep the blend.
constexpr float kSeatedAimMinDistance = 1.0f;
// The weapon's raise and lower end this many ms before their animations.
constexpr int32_t kSeatedPoseLeadMs = 250;
// The player's HUD bit of a weapon raised in a car.
constexpr uint32_t kSeatedHudArmed = 0x20u;

// Raising is allowed with a one-handed gun anywhere, a kind-3 gun outside
// the driver's seat.
bool SeatedMayRaise(int32_t kind, int32_t seat) { return kind == 1 || (kind == 3 && seat != 0); }

// The raise (251) or lower (252) animation of the seat: the right-hand
// side and the long guns have their own.
int32_t SeatedArmAnim(const C_car& c, int32_t seat, int32_t kind, bool raise) {
  if (seat == 0) return raise ? 263 : 264;
  return (raise ? 251 : 252) + (c.IsSeatFlagClear(seat) ? 0 : 3) + (kind != 1 ? 6 : 0);
}

}  // namespace

void C_human::UpdateSeated(int32_t dt_ms) {
  C_car* c = GetCar();
  if (!c || car.seat < 0) return;
  C_anim_player& player = anim.anim_player;
  const float speed = c->vehicle.GetSpeed();
  if (car.seat == 0 && speed > kSeatedDoorsMinSpeed && speed < kSeatedDoorsMaxSpeed) {
    for (int32_t door = c->vehicle.GetDoorCount(); door-- > 0;) {
      uint8_t open = 0;
      if (c->QueryDoor(door, nullptr, nullptr, nullptr, &open) && open)
        c->vehicle.SetDoorOpen(door, 0.0f, false);
    }
  }
  if (car.seat_timer_ms < 0) {
    const int32_t kind = weapon.weapon_kind;
    const bool aiming = weapon.weapon_ready != 0;
    const bool raise = aiming && car.seat_state != 2 && SeatedMayRaise(kind, car.seat);
    const bool lower = !aiming && car.seat_state == 2;
    if (raise || lower) {
      const bool window_open = c->vehicle.IsWindowOpen(car.seat);
      if (raise && !window_open) c->vehicle.SetWindowDown(car.seat, true);
      if (lower && window_open) c->vehicle.SetWindowDown(car.seat, false);
      car.seat_state = raise ? 2 : 0;
      anim.req_anim_state = SeatedArmAnim(*c, car.seat, kind, raise);
      SetAnimState(0.0f, 0, 1);
      int32_t time = 0, length = 0;
      player.GetTime(&time, &length);
      car.seat_timer_ms = length - kSeatedPoseLeadMs;
      if (IsMissionPlayer(this)) {
        HumanMission()->GetCamera()->SetLookFlag(raise, raise);
        if (raise)
          g_input_mode |= kSeatedHudArmed;
        else
          g_input_mode &= ~kSeatedHudArmed;
      }
      if (raise && weapon.weapon_model) weapon.weapon_model->SetOn(true);
    } else if (car.seat == 0 && car.seat_state == 0) {
      // At the wheel: the steering pose, shown at once rather than faded in,
      // since its time is set from the wheel below.
      car.seat_state = 1;
      anim.req_anim_state = c->IsDoorless() ? 250 : 249;
      SetAnimState(0.0f, 1, 0);
      car.seat_pose_channel = player.main_stage;
      if (player.fading) player.weight0 = player.fade_rate > 0.0f ? 1.0f : 0.0f;
    }
    Y3D_model* model = player.GetModel();
    if (car.seat_state == 1 && model) {
      const C_mission* mission = HumanMission();
      const float length = mission ? mission->wheel_anim_length[c->IsDoorless() ? 1 : 0] : 0.0f;
      const float t = (c->SteeringShare() + 1.0f) * 0.5f * length;
      model->SetAnimTime(car.seat_pose_channel, static_cast<int32_t>(t));
      model->Tick(0);
    } else if (car.seat_state == 2 && model) {
      float target = 0.5f;
      if (weapon.muzzle_frame) {
        const S_vector to_aim = weapon.aim_point - weapon.muzzle_frame->GetWorldPos();
        const S_vector forward = frame ? frame->GetWorldDir() : dir;
        target = to_aim.Length() < kSeatedAimMinDistance ? car.seat_aim_blend
                                                         : forward.AngleTo(to_aim) / kMathPi;
      }
      const float step = static_cast<float>(dt_ms) * kSeatedAimRate;
      car.seat_aim_blend += std::clamp(target - car.seat_aim_blend, -step, step);
      model->SetAnimTime(car.seat_pose_channel,
                         static_cast<int32_t>(car.seat_pose_length * car.seat_aim_blend));
      model->Tick(0);
    }
  }
  if (player.fading) player.UpdateFadeOnly(dt_ms);
}
