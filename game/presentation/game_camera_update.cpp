// The per-frame placement of the camera: on foot behind the player with
// collision pull-in and the fall-back into the head, the car views, the race
// cameras and the scripted views, and the free look.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/framework/actor.h"
#include "game/framework/profile.h"
#include "game/human/human.h"
#include "game/human/input_mode.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/controls.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_camera.h"
#include "game/racing/race_manager.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/math3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Places the camera frame once per Update, which ends early for the watch and look-to views and
// otherwise eases the shared frame_values, then takes the foot or the car branch by whether
// links.car is set. The branches work out a point and a direction from the mode's params and the
// target's pose; the behind and chase views also pull the point in with a sphere cast. Those two
// smooth against the look_dir stored by the update before, so they rely on being called every
// frame. state.snap makes them drop that history once, and is cleared after the branch has run.
constexpr float kCamUpdPi = 3.14159265f;
// Longest step taken in one update: after a 500 ms hitch the timers and blends move on by 83 ms
// only.
constexpr int32_t kCamUpdMaxDt = 83;
constexpr float kCamUpdFootRadius = 0.29f;
constexpr float kCamUpdCarRadius = 0.35f;
constexpr uint32_t kCamUpdFootMask = 258;
constexpr uint32_t kCamUpdFootSkip = 0x100000;
constexpr uint32_t kCamUpdAllObjects = 0xFFFFFFFFu;
constexpr int32_t kCamUpdLookX = 18;
constexpr int32_t kCamUpdLookY = 19;

// The farthest free centre along the motion; its end when nothing is hit
// (and when there is no world to test against).
S_vector CamUpdCast(const S_vector& from, const S_vector& motion, float radius, uint32_t mask,
                    uint32_t skip) {
  S_vector out = from + motion;
  S_vector normal(0.0f, 1.0f, 0.0f);
  // On a miss the end is set again, so whatever CollTestSphere may have left in out does not
  // count.
  if (!CollTestSphere(from, motion, radius, &out, &normal, mask, skip)) out = from + motion;
  return out;
}

S_vector CamUpdNormalized(S_vector v) {
  v.Normalize();
  return v;
}

// The "neck" joint of an actor's frame, or null.
Y3D_frame* CamUpdNeck(const C_actor* actor) {
  Y3D_frame* frame = actor ? actor->GetFrame() : nullptr;
  return frame ? frame->FindChildFrame("neck", Y3DMASK_ANY) : nullptr;
}

void CamUpdTurn(Y3D_frame* frame, const S_vector& dir, const S_vector& up) {
  // A direction shorter than about 1e-6 has no usable heading, so the frame keeps the one it has.
  if (dir.LengthSquared() < 1e-12f) return;
  SetFrameDir(frame, dir, up);
}

// Stops at the target instead of stepping past it: 0.9 towards 1.0 by 0.25 gives 1.0. Update moves
// look_angle this way by 0.008 per ms, so a change of 1 takes 125 ms.
float CamUpdApproach(float value, float target, float step) {
  if (value < target) return std::min(value + step, target);
  return std::max(value - step, target);
}

}  // namespace

void C_game_camera::Update(int32_t dt_ms) {
  Y3D_frame* frame = links.frame.Get();
  if (!frame || !links.target) return;
  if (state.mode == kCamLocked || state.mode == kCamMenu) return;
  // 1-2.
  dt_ms = std::min(dt_ms, kCamUpdMaxDt);
  const float dt_s = static_cast<float>(dt_ms) * 0.001f;
  S_camera_frame_values& fv = frame_values;
  // TurnRolled multiplies the phase by pi, so 2 is one full swing and taking 2 off causes no jump.
  // At 0.3 per second a swing lasts about 6.7 s.
  fv.swing_phase += 0.3f * dt_s;
  if (fv.swing_phase > 2.0f) fv.swing_phase -= 2.0f;
  // 3. The views that end the update.
  if (state.mode == kCamWatchAttacker) {
    UpdateWatch(dt_s);
    return;
  }
  if (state.mode == kCamLookTo) {
    UpdateLookTo();
    return;
  }
  // 4. The fall-back into the head while the view is too close to it.
  if (state.flags & kCameraFirstPersonFallback) {
    // The timer holds the head view for 0.25 s after the last update in which the point was closer
    // than 1 to the head, so the view does not flicker at that distance. The blend itself needs
    // 0.5 s each way. last_point comes from the update before.
    fv.near_head_timer = std::max(fv.near_head_timer - dt_s, 0.0f);
    const S_vector head = links.target->GetPos() + S_vector(0.0f, 1.65f - fv.crouch_offset, 0.0f);
    if ((fv.last_point - head).Length() < 1.0f) fv.near_head_timer = 0.25f;
    fv.first_person = fv.near_head_timer > 0.0f ? std::min(fv.first_person + 2.0f * dt_s, 1.0f)
                                                : std::max(fv.first_person - 2.0f * dt_s, 0.0f);
  }
  // 5.
  view.look_angle =
      CamUpdApproach(view.look_angle, view.look_side, 0.008f * static_cast<float>(dt_ms));
  if (!links.car) {
    // 6.
    const C_human* human = AsHuman(links.target);
    const bool crouched = human && human->move.crouched;
    fv.crouch_offset = crouched ? std::min(fv.crouch_offset + 2.3f * dt_s, 0.7f)
                                : std::max(fv.crouch_offset - 2.8f * dt_s, 0.0f);
    UpdateFoot(dt_s);
  } else {
    // 7.
    if (links.car->vehicle.GetFlag3())
      fv.car_stiffness = std::max(fv.car_stiffness - 10.0f * dt_s, 0.0f);
    else
      fv.car_stiffness = std::min(fv.car_stiffness + 3.0f * dt_s, 1.0f);
    if (state.snap) fv.car_stiffness = 0.0f;
    UpdateCar(dt_ms, dt_s);
  }
  // 8.
  state.snap = 0;
}

void C_game_camera::UpdateWatch(float dt_s) {
  Y3D_frame* frame = links.frame.Get();
  S_camera_frame_values& fv = frame_values;
  fv.watch_blend += dt_s;
  SetFramePos(frame, fv.watch_point);
  const C_human* human = AsHuman(links.target);
  C_actor* attacker = human ? human->body.last_attacker : nullptr;
  // A negative watch_blend works as a delay during which the camera keeps aiming at the target.
  // From 0 to 1 the aim slides to the attacker: at 0.25 it is a quarter attacker and three
  // quarters watch_look_point.
  if (fv.watch_blend >= 0.0f && attacker) {
    S_vector aim;
    if (Y3D_frame* neck = CamUpdNeck(attacker))
      aim = neck->GetWorldPos();
    else if (attacker->GetFrame())
      aim = attacker->GetFrame()->GetWorldPos() + S_vector(0.0f, 1.5f, 0.0f);
    else
      aim = attacker->GetPos() + S_vector(0.0f, 1.5f, 0.0f);
    if (fv.watch_blend < 1.0f)
      aim = aim * fv.watch_blend + fv.watch_look_point * (1.0f - fv.watch_blend);
    CamUpdTurn(frame, aim - fv.watch_point, S_vector(0.0f, 1.0f, 0.0f));
  } else {
    if (Y3D_frame* neck = CamUpdNeck(links.target))
      CamUpdTurn(frame, neck->GetWorldPos() - fv.watch_point, S_vector(0.0f, 1.0f, 0.0f));
    // The frame is updated before its world pose is read back. The point stored, one unit ahead of
    // the camera, is where the slide to the attacker starts.
    frame->Update();
    fv.watch_look_point = frame->GetWorldPos() + frame->GetWorldDir();
  }
  frame->Update();
}

void C_game_camera::UpdateLookTo() {
  Y3D_frame* frame = links.frame.Get();
  // The frame looked at may have gone with its actor: the view holds still.
  Y3D_frame* to = look_to_frame.Get();
  if (!to) return;
  CamUpdTurn(frame, to->GetWorldPos() - frame->GetWorldPos(), S_vector(0.0f, 1.0f, 0.0f));
  frame->Update();
}

void C_game_camera::TurnRolled(const S_vector& dir) {
  Y3D_frame* frame = links.frame.Get();
  if (!swing.on) {
    CamUpdTurn(frame, dir, S_vector(0.0f, 1.0f, 0.0f));
    return;
  }
  // Amplitude 0.1 at phase 0.5 gives r = 0.1 and an up vector of (0, 1, 0.1). The direction (0,
  // -r, 1) used below stays square to it, since -r + r = 0.
  const float r = std::sin(frame_values.swing_phase * kCamUpdPi) * swing.amplitude;
  const S_vector up(0.0f, 1.0f, r);
  CamUpdTurn(frame, dir, up);
  if (Y3D_frame* counter = swing.frame.Get()) {
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    if (Y3D_frame* backdrop = scene ? scene->GetBackdropSector() : nullptr) {
      SetFrameDir(backdrop, S_vector(0.0f, -r, 1.0f), up);
      backdrop->Update();
    }
    SetFrameDir(counter, S_vector(0.0f, -r, 1.0f), up);
    counter->Update();
  }
}

void C_game_camera::UpdateFoot(float dt_s) {
  Y3D_frame* frame = links.frame.Get();
  C_actor* target = links.target;
  S_camera_frame_values& fv = frame_values;
  const S_vector f = target->GetDir();
  const S_vector P = target->GetPos();
  const float c = fv.crouch_offset;
  // For a level f, a pitch of 0.5 looks straight ahead, 0 straight up and 1 straight down, as the
  // direction is f times the sine with the cosine as its height.
  const float a = view.pitch * kCamUpdPi;
  const float sa = std::sin(a), ca = std::cos(a);
  const float* p = state.params;
  const S_vector up(0.0f, 1.0f, 0.0f);
  switch (state.mode) {
    case kCamBehind: {
      const S_vector B = f * (10.0f * p[0] - 5.0f) + S_vector(0.0f, 5.0f * p[1] - c, 0.0f);
      // The camera point moves on an ellipse round B as the pitch changes: behind B by 5 * p[2]
      // when looking up, above it by 5 * p[3] when level. Params used as 10 * p - 5 are centred on
      // 0.5, so p[4] = 0.4 puts E one unit back along the view.
      const S_vector C = B - f * (5.0f * p[2] * ca) + S_vector(0.0f, 5.0f * p[3] * sa, 0.0f);
      const S_vector D(f.x * sa, ca, f.z * sa);
      const S_vector E = C + D * (10.0f * p[4] - 5.0f);
      if (Y3D_frame* neck = CamUpdNeck(target))
        fv.head_point = neck->GetWorldPos() + S_vector(0.0f, 0.2f, 0.0f);
      else
        fv.head_point = P + S_vector(0.0f, 1.65f, 0.0f);
      PlaceFootCamera(P + B, P + E, D, dt_s);
      return;
    }
    case kCamFirstPerson:
    case kCamSniper: {
      S_vector eye, F = f;
      S_vector dir;
      if (state.mode == kCamFirstPerson) {
        if (Y3D_frame* neck = CamUpdNeck(target)) {
          eye = neck->GetWorldPos() + S_vector(0.0f, 0.2f, 0.0f);
          F = neck->GetWorldDir();
        } else {
          eye = P + S_vector(0.0f, 1.75f, 0.0f);
        }
        dir = S_vector(F.x * sa, ca, F.z * sa);
      } else {
        constexpr float kTwoPi = 2.0f * kCamUpdPi;
        // Height and side sway run at different speeds, about 2.5 s and 2.1 s a round, so together
        // they repeat only after some 12.6 s.
        fv.sniper_phase[0] += 2.5f * dt_s;
        fv.sniper_phase[1] += 3.0f * dt_s;
        for (float& ph : fv.sniper_phase)
          if (ph >= kTwoPi) ph -= kTwoPi;
        eye = P + S_vector(0.0f, 1.65f - c, 0.0f);
        // Standing with no unsteadiness the sway is 0.0015. A full crouch (c = 0.7) multiplies it
        // by 0.65, and an unsteadiness of 1 by 3.
        const float s = (1.0f - 0.5f * c) * 0.0015f * (2.0f * view.aim_unsteadiness + 1.0f);
        const float x = f.x + std::sin(fv.sniper_phase[1]) * s * f.z;
        const float z = f.z + std::sin(fv.sniper_phase[1]) * s * x;
        dir = S_vector(x * sa, 2.0f * s * std::sin(fv.sniper_phase[0]) + ca, z * sa);
      }
      if (swing.on) eye += S_vector(f.x, 1.0f, f.z) * (0.2f * view.aim_unsteadiness);
      SetFramePos(frame, eye);
      TurnRolled(dir);
      break;
    }
    case kCamTrain:
    case kCamPassenger: {
      const S_vector dir(f.x * sa, ca, f.z * sa);
      const float rise = state.mode == kCamTrain ? 1.85f : 1.45f;
      // This is the frame's own position, not the world one that the neck views use; the two
      // differ for a frame linked below another.
      const S_vector local = target->GetFrame() ? target->GetFrame()->GetPos() : P;
      SetFramePos(frame, local + S_vector(0.0f, rise, 0.0f));
      CamUpdTurn(frame, dir, up);
      break;
    }
    case kCamDialog: UpdateDialog(); return;
    default: return;
  }
  frame->Update();
}

void C_game_camera::PlaceFootCamera(const S_vector& T, const S_vector& E, S_vector D, float dt_s) {
  Y3D_frame* frame = links.frame.Get();
  S_camera_frame_values& fv = frame_values;
  const float* p = state.params;
  // 1-4. Pull the wanted point in against the world, then keep headroom.
  S_vector M = D + (E + T) * 0.5f;
  // The camera wants to stand at K0, a third of a unit ahead of E. It is reached by a cast from M,
  // which lies halfway between E and the pivot T and one D further on.
  const S_vector K0 = E + D * 0.33f;
  // When looking down, M is itself cast for from 1.6 above the target, so the second cast does not
  // start from a point the first could not reach.
  if (D.y < 0.0f) {
    const S_vector from = links.target->GetPos() + S_vector(0.0f, 1.6f, 0.0f);
    M = CamUpdCast(from, M - from, kCamUpdFootRadius, kCamUpdFootMask, kCamUpdFootSkip);
  }
  const S_vector K = CamUpdCast(M, K0 - M, kCamUpdFootRadius, kCamUpdFootMask, kCamUpdFootSkip);
  const S_vector H = CamUpdCast(K, S_vector(0.0f, 0.1f, 0.0f), kCamUpdFootRadius, kCamUpdAllObjects,
                                kCamUpdFootSkip);
  // 5.
  S_vector O = H - T;
  if (!state.snap) {
    // At 16 ms k is 0.64; from 25 ms on it is 1. With p[9] = 0.5 that mixes 0.32 of the new
    // direction with 0.68 of the old. The smoothed offset is relative to T, so a moving target
    // does not leave the camera behind.
    const float k = std::min(40.0f * dt_s, 1.0f);
    D = D * (k * p[9]) + fv.look_dir * (1.0f - k * p[9]);
    O = O * (k * p[8]) + fv.offset * (1.0f - k * p[8]);
  }
  // 6.
  const S_vector Q = T + O;
  // Stored before the blend towards the head. Otherwise the blend would bring the point close to
  // the head and keep Update's distance test true by itself.
  fv.last_point = Q;
  S_vector pos = Q * (1.0f - fv.first_person) + fv.head_point * fv.first_person;
  if (swing.on) {
    const S_vector f = links.target->GetDir();
    pos += S_vector(f.x, 1.0f, f.z) * (0.2f * view.aim_unsteadiness);
  }
  SetFramePos(frame, pos);
  if (!swing.on && view.look_flag)
    FreeLookFoot(g_controls.GetValue(kCamUpdLookX, 0), g_controls.GetValue(kCamUpdLookY, 0));
  else
    TurnRolled(D);
  // 7.
  fv.look_dir = D;
  fv.offset = O;
  frame->Update();
}

void C_game_camera::UpdateDialog() {
  Y3D_frame* frame = links.frame.Get();
  // DialogBegin clears both, so the view holds still until DialogSwitch names a pair.
  if (!dialog.speaker || !dialog.listener) return;
  const S_vector s = dialog.speaker->GetPos() + S_vector(0.0f, 1.7f, 0.0f);
  const S_vector l = dialog.listener->GetPos() + S_vector(0.0f, 1.7f, 0.0f);
  const S_vector n = CamUpdNormalized(l - s);
  const S_vector w = CamUpdNormalized(S_vector(n.z, 0.0f, -n.x));
  const float g = static_cast<float>(dialog.side);
  const S_vector at = s - n * 0.3f + w * (0.5f * g) + S_vector(0.0f, 0.3f, 0.0f);
  // The aim lies between speaker and listener, nearer the speaker: for heads 2 apart the two
  // points are 0.6 and 0.5 along the line, so the camera looks at 0.55.
  const S_vector look = ((s * 0.7f + l * 0.3f) + (s + n * 0.5f)) * 0.5f;
  SetFramePos(frame, at);
  CamUpdTurn(frame, look - at, S_vector(0.0f, 1.0f, 0.0f));
  frame->Update();
}

void C_game_camera::UpdateCar(int32_t dt_ms, float dt_s) {
  (void)dt_ms;
  Y3D_frame* frame = links.frame.Get();
  const float b = view.look_angle * kCamUpdPi;
  switch (state.mode) {
    case kCamCarChase:
    case kCamCarBehind:
    case kCamCarBehind3: UpdateChase(dt_s, false); return;
    case kCamCarChaseAlt: UpdateChase(dt_s, true); return;
    case kCamBumper:
    case kCamWheel:
      // Only the turn is set, the position stays. An angle of 0 looks along +z and one of pi along
      // -z, with no term for the car's own heading.
      CamUpdTurn(frame, S_vector(std::sin(b), 0.0f, std::cos(b)), S_vector(0.0f, 1.0f, 0.0f));
      frame->Update();
      return;
    case kCamDriver: UpdateDriver(); return;
    case kCamRace: UpdateRace(); return;
    default: return;
  }
}

void C_game_camera::UpdateChase(float dt_s, bool alt) {
  C_car* car = links.car;
  const C_vehicle& vehicle = car->vehicle;
  S_camera_frame_values& fv = frame_values;
  const float* p = state.params;
  const float s = vehicle.GetSpeed();
  const S_vector F = vehicle.motion.axis_forward;
  const S_vector V = vehicle.motion.velocity;
  const float S = fv.car_stiffness;
  const float k = 40.0f * dt_s;
  float& stored_lead = alt ? fv.chase_alt_lead_y : fv.chase_lead_y;
  // 1.
  float w;
  if (state.snap) {
    w = 1.0f;
    stored_lead = 0.0f;
  } else {
    const float q = s / 15.0f;
    // The weight grows with the square of the speed, so a standing car leaves the view where it
    // was. At speed 7.5, k = 0.64 and p[9] and S at 1 it is 0.25 * 0.64 = 0.16.
    w = std::min(1.0f, q * q * k * p[9] * S);
  }
  // 2-3.
  S_vector L = F * (10.0f * p[3]);
  // Dividing by s leaves only the direction of travel, hence the guard against a speed near 0. In
  // a slide the view then leads towards where the car goes as well as where it points.
  if (!state.snap && s > 0.001f) L += V * (10.0f * p[4] / s);
  stored_lead = (w * L.y + (1.0f - w) * stored_lead) * S;
  L.y = stored_lead;
  S_vector d = CamUpdNormalized(L);
  if (alt) {
    const float q = std::min(s / 15.0f, 1.0f);
    float e = 0.0f;
    // Below speed 15 the car's axis is mixed in, forward or reversed by the heading angle. Up to
    // 0.4 the sign is 0, so a car that barely rolls does not flip the view.
    if (s > 0.4f) e = vehicle.motion.heading_angle < 1.570796f ? 1.0f : -1.0f;
    d = CamUpdNormalized(d * q + F * ((1.0f - q) * e));
  }
  // 4.
  S_vector o = d * (20.0f * p[2]);
  o.y -= 10.0f * p[1];
  const S_vector G = fv.look_dir * (1.0f - w) + o * w;
  fv.look_dir = G;
  const S_vector c0(-o.x, 10.0f * p[0] - o.y, -o.z);
  fv.offset = state.snap ? c0 : c0 * (k * p[8]) + fv.offset * (1.0f - k * p[8]);
  // 5. Looking to a side swings the view round the car.
  S_vector A = CamUpdNormalized(G) * (10.0f * p[7]);
  const float b = view.look_angle * kCamUpdPi;
  const float sb = std::sin(b), cb = std::cos(b);
  const S_vector r = CamUpdNormalized(S_vector(F.z, 0.0f, -F.x));
  // Both halves meet at a quarter turn, where each gives r * 10 * p[6]. At 0 the first leaves A as
  // it is; at a half turn the second gives F * -10 * p[6], the view to the rear.
  if (cb >= 0.0f)
    A = A * (1.0f - std::fabs(sb)) + r * (sb * 10.0f * p[6]);
  else
    A = F * ((std::fabs(sb) - 1.0f) * 10.0f * p[6]) + r * (sb * 10.0f * p[6]);
  // 6. Never below the rear axle's height.
  A.y = std::min(A.y, 10.0f * p[0] - vehicle.GetAxlePoint(false).y);
  // 7.
  const S_vector base = car->GetFrame() ? car->GetFrame()->GetWorldPos() : car->GetPos();
  PlaceCarCamera(base + S_vector(0.0f, 10.0f * p[0], 0.0f), A);
}

void C_game_camera::PlaceCarCamera(const S_vector& T, S_vector A) {
  Y3D_frame* frame = links.frame.Get();
  // The whole vector is scaled, so the view keeps its slope: (0, -10, 20) becomes (0, -5, 10).
  if (A.y < -5.0f) A = A * (-5.0f / A.y);
  // Casting from the pivot back along A keeps the pivot in the middle of the view however far the
  // camera is pulled in.
  SetFramePos(frame, CamUpdCast(T, -A, kCamUpdCarRadius, kCamUpdAllObjects, 0));
  if (view.look_flag)
    FreeLookCar(g_controls.GetValue(kCamUpdLookX, 0), g_controls.GetValue(kCamUpdLookY, 0), A);
  else
    CamUpdTurn(frame, A, S_vector(0.0f, 1.0f, 0.0f));
  frame->Update();
}

void C_game_camera::UpdateDriver() {
  Y3D_frame* frame = links.frame.Get();
  C_car* car = links.car;
  const C_vehicle& vehicle = car->vehicle;
  S_camera_frame_values& fv = frame_values;
  const float b = view.look_angle * kCamUpdPi;
  S_vector dir(std::sin(b), -0.03f, std::cos(b));
  S_vector force(0.0f, 0.0f, 0.0f);
  for (const S_vehicle_wheel* wheel : vehicle.wheels)
    if (wheel) force += wheel->tyre_force;
  force = force.RotateByMatrix(car->GetInvMatrix()) * 3e-6f;
  // Each update takes a tenth of the new force, so single jolts are damped: about 65% of a lasting
  // change has arrived after ten updates.
  fv.driver_sway.x = 0.1f * force.x + 0.9f * fv.driver_sway.x;
  fv.driver_sway.z = 0.1f * force.z + 0.9f * fv.driver_sway.z;
  fv.driver_sway.y = 1.0f;
  dir.y += fv.driver_sway.z;
  CamUpdTurn(frame, dir, fv.driver_sway);
  SetFramePos(frame, vehicle.GetHeadPos() - S_vector(0.0f, 0.0f, fv.driver_sway.z));
  frame->Update();
}

void C_game_camera::UpdateRace() {
  Y3D_frame* frame = links.frame.Get();
  C_race_manager* manager = g_game ? g_game->race_manager.get() : nullptr;
  if (!manager || race.cameras.empty() || !links.car || !frame) return;
  if (!race.current) race.current = race.cameras.front();
  // The race segment of the racer whose car is followed, among the ranked.
  int32_t n = -1;
  for (uint32_t i = 0; i < manager->ranked_racers && i < kMaxRacers; ++i) {
    const C_racer* racer = manager->racers[i];
    if (racer && racer->car == links.car) {
      n = racer->race_segment ? static_cast<int32_t>(racer->race_segment->index) : -1;
      break;
    }
  }
  const auto covers = [n](const S_race_camera_record* rc) { return rc->Covers(n); };
  // The current camera is kept while it covers the segment, even if an earlier one in the list
  // does too, which avoids needless cuts. When none covers it, the current one stays.
  if (!covers(race.current)) {
    for (S_race_camera_record* rc : race.cameras)
      if (covers(rc)) {
        race.current = rc;
        break;
      }
  }
  if (!race.current->frame) return;
  const S_vector at = race.current->frame->GetWorldPos();
  const S_vector car_pos =
      links.car->GetFrame() ? links.car->GetFrame()->GetWorldPos() : links.car->GetPos();
  SetFramePos(frame, at);
  CamUpdTurn(frame, car_pos - at, S_vector(0.0f, 1.0f, 0.0f));
  frame->Update();
}

void C_game_camera::FreeLookFoot(float h, float v) {
  Y3D_frame* frame = links.frame.Get();
  const S_profile_options& o = g_profile.Options();
  // The cast drops fractions, so a deflection worth less than one step does not turn the view. A
  // step is 0.36 degrees: a setting of 0.5 and h = 0.01 give 4 steps, or 1.44 degrees.
  const int32_t yaw_steps = static_cast<int32_t>(o.control_values[0] * h * 800.0f);
  int32_t pitch_steps = static_cast<int32_t>(o.control_values[1] * v * 800.0f);
  if (o.switches[2]) pitch_steps = -pitch_steps;
  if (yaw_steps == 0 && pitch_steps == 0) {
    // PlaceFootCamera has already moved the frame, so it needs the update even without a turn.
    frame->Update();
    return;
  }
  constexpr float kStep = 2.0f * kCamUpdPi / 1000.0f;
  const S_vector fwd = CamUpdNormalized(frame->GetDir());
  const float yaw = std::atan2(-fwd.x, fwd.z) - static_cast<float>(yaw_steps) * kStep;
  float pitch = std::atan2(fwd.y, std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z));
  if (pitch_steps != 0) pitch -= static_cast<float>(pitch_steps) * kStep;
  // About 89.8 degrees: at the pole the direction would be parallel to the up vector and the roll
  // undefined.
  pitch = std::clamp(pitch, -1.5676548f, 1.5676548f);
  const S_vector dir(-std::cos(pitch) * std::sin(yaw), std::sin(pitch),
                     std::cos(pitch) * std::cos(yaw));
  CamUpdTurn(frame, dir, S_vector(0.0f, 1.0f, 0.0f));
  frame->Update();
}

void C_game_camera::FreeLookCar(float h, float v, const S_vector& basis) {
  Y3D_frame* frame = links.frame.Get();
  const S_profile_options& o = g_profile.Options();
  if (!(g_input_mode & 1u)) {
    constexpr float kTwoPi = 2.0f * kCamUpdPi;
    view.free_yaw -= 3.0f * o.control_values[0] * h;
    view.free_yaw = std::fmod(view.free_yaw, kTwoPi);
    // fmod keeps the sign, so -0.5 is brought back into range as about 5.78.
    if (view.free_yaw < 0.0f) view.free_yaw += kTwoPi;
    const float dp = 2.0f * o.control_values[1] * v;
    view.free_pitch += o.switches[2] ? dp : -dp;
    view.free_pitch = std::clamp(view.free_pitch, -1.5f, 1.5f);
  }
  const S_vector d = CamUpdNormalized(basis);
  // Rounding can leave d.y a little outside -1 to 1, where asin gives no number.
  const float pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f)) + view.free_pitch;
  const float yaw = std::atan2(d.x, d.z) - view.free_yaw;
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const S_vector fwd(cp * std::sin(yaw), sp, cp * std::cos(yaw));
  // Built from the same angles and so square to fwd. A fixed vertical would fail here, as the
  // basis pitch plus up to 1.5 can go past straight up.
  const S_vector up(-std::sin(yaw) * sp, cp, -std::cos(yaw) * sp);
  CamUpdTurn(frame, fwd, up);
  frame->Update();
}
