// Force feedback while the player drives: the steering's weight at low speed
// and its pull toward the direction of travel, a jolt when the velocity
// changes abruptly, the road's rumble by speed and surface, and the engine's
// by its revs. The five effects live from mission start to mission end; only
// the car the player drives updates them.
#include <cmath>
#include <cstdint>

#include "game/framework/vector_helpers.h"
#include "game/presentation/force_feedback.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/debug_print.h"

namespace {

// Keeps one global state block for the five device effects, shared by the free functions and by
// C_car::UpdateForceFeedback. CreateCarForceFeedback must run first, because the update returns at
// once while the pull effect's id is -1. Each update checks for a jolt, while weight, pull, engine
// and road wait for their own timers. New values mostly go to the device only when they differ
// enough from the last ones. ReleaseCarForceFeedback deletes the effects and sets the ids back to
// -1.
constexpr float kFfPi = 3.14159265f;

enum : int { kFfWeight, kFfPull, kFfJolt, kFfRoad, kFfEngine, kFfEffects };
enum : int { kFfTimerWeight, kFfTimerPull, kFfTimerRoad, kFfTimerEngine, kFfTimers };

// An id of -1 means no effect. The timers start at 5000, above the longest refresh limit of 300,
// so the first update refreshes weight, pull and road at once, and the engine too if it runs.
struct S_car_ff_state {
  int32_t ids[kFfEffects] = {-1, -1, -1, -1, -1};
  uint32_t timers[kFfTimers] = {5000, 5000, 5000, 5000};
  float overall = 1.0f, conditions = 1.0f, jolt = 1.0f, road = 1.0f, engine = 1.0f;
  S_vector previous_velocity{0, 0, 0};
  // The last strengths and offset recorded, against which the next update decides whether a change
  // is worth sending.
  float last_jolt = 0.0f, last_weight = 0.0f, last_pull = 0.0f, last_offset = 0.0f;
  // For the mission's log: frames the player's car drove the effects, effects started.
  uint32_t frames = 0, starts = 0;
};
S_car_ff_state g_car_ff;

C_force_feedback* CarFeedback() { return g_game ? &g_game->force_feedback : nullptr; }

bool CarFfPlaying(C_force_feedback& ff, int32_t id) {
  const C_ff_effect* e = ff.Find(id);
  return e && e->IsPlaying();
}

// Does nothing for an effect that is already playing, so it can be called at every refresh without
// restarting it. Only a successful start is counted.
void CarFfStartIdle(C_force_feedback& ff, int32_t id) {
  if (!CarFfPlaying(ff, id) && ff.Start(id)) ++g_car_ff.starts;
}

// The roughness the road effect feels on a surface material.
float CarFfRoughness(int32_t surface) {
  switch (surface) {
    case 2:
    case 8: return 0.3f;
    case 5: return 0.7f;
    case 6: return 0.4f;
    case 7:
    case 13:
    case 14:
    case 15: return 1.0f;
    case 10: return 0.2f;
    case 37: return 0.15f;
    // Any other surface adds nothing, so with all wheels on such ground the road effect's gain
    // falls to zero.
    default: return 0.0f;
  }
}

S_joy_condition CarFfBlock(float offset, float coefficient) {
  return {offset, coefficient, coefficient, 1.0f, 1.0f, 0.0f};
}

}  // namespace

// Overwrites the ids without deleting what they named, so ReleaseCarForceFeedback has to come
// before a second call. The periodic effects begin with gain 0 and stay unfelt until an update
// raises it.
void CreateCarForceFeedback() {
  C_force_feedback* ff = CarFeedback();
  if (!ff) return;
  int32_t* ids = g_car_ff.ids;
  g_car_ff.frames = g_car_ff.starts = 0;
  const S_joy_condition zero = {};
  ids[kFfWeight] = ff->Create(10, 0.0f, 0, 1.0f, 10, false);
  ff->SetCondition(ids[kFfWeight], &zero, &zero);
  ids[kFfPull] = ff->Create(7, 0.0f, 0, 1.0f, 300, false);
  ff->SetCondition(ids[kFfPull], &zero, &zero);
  ids[kFfJolt] = ff->Create(2, kFfPi / 2, 300000, 1.0f, 201, false);
  ff->SetPeriodic(ids[kFfJolt], 1.0f, 0.0f, 0.0f, 90000);
  ff->SetGain(ids[kFfJolt], 0.0f);
  ids[kFfRoad] = ff->Create(3, kFfPi / 2, 0, 1.0f, 200, false);
  ff->SetPeriodic(ids[kFfRoad], 1.0f, 0.0f, 0.0f, 100000);
  ff->SetGain(ids[kFfRoad], 0.0f);
  ids[kFfEngine] = ff->Create(3, kFfPi / 2, 0, 1.0f, 0, false);
  ff->SetPeriodic(ids[kFfEngine], 1.0f, 0.0f, 0.0f, 140000);
  ff->SetGain(ids[kFfEngine], 0.0f);
}

// The ids are cleared even when there is no game to delete them from, so a later update cannot use
// them.
void ReleaseCarForceFeedback() {
  C_force_feedback* ff = CarFeedback();
  if (g_car_ff.frames > 0)
    dbgPrintf(
        "ReleaseCarForceFeedback: the driving effects freed after %u frames at the wheel, "
        "%u starts",
        static_cast<unsigned>(g_car_ff.frames), static_cast<unsigned>(g_car_ff.starts));
  g_car_ff.frames = g_car_ff.starts = 0;
  for (int32_t& id : g_car_ff.ids) {
    if (ff && id != -1) ff->Delete(id);
    // Ids restart with every mission: an old one would name another effect.
    id = -1;
  }
}

// Only stores the factors; the device feels them when the next update multiplies them in. The
// conditions factor scales both weight and pull.
void SetCarForceFeedbackGains(float overall, float conditions, float jolt, float road,
                              float engine) {
  g_car_ff.overall = overall;
  g_car_ff.conditions = conditions;
  g_car_ff.jolt = jolt;
  g_car_ff.road = road;
  g_car_ff.engine = engine;
}

void ResetCarForceFeedbackMemory() {
  g_car_ff.last_jolt = g_car_ff.last_weight = g_car_ff.last_pull = g_car_ff.last_offset = 0.0f;
}

// The ids stay valid, so a later update can start the same effects again through CarFfStartIdle.
void StopCarForceFeedback() {
  C_force_feedback* ff = CarFeedback();
  if (!ff) return;
  for (int32_t id : g_car_ff.ids)
    if (id != -1) ff->Stop(id);
}

void C_car::UpdateForceFeedback(uint32_t dt) {
  S_car_ff_state& s = g_car_ff;
  C_force_feedback* ff = CarFeedback();
  if (!ff || s.ids[kFfPull] == -1 || seating.seats.empty() || !seating.seats[0].occupant ||
      !drive.player_driving)
    return;
  const C_vehicle& v = vehicle;
  const S_vehicle_motion_state& m = v.motion;
  if (!v.controls.steer_direct) {
    StopCarForceFeedback();
    return;
  }
  ++s.frames;
  for (uint32_t& timer : s.timers) timer += dt;
  const float speed = m.speed;

  // A jolt: each stronger one plays from its start for 300 ms.
  const S_vector dv = m.velocity - s.previous_velocity;
  s.previous_velocity = m.velocity;
  const float dv2 = dv.LengthSquared();
  // A velocity change of 2 between updates gives 0.4, which is not yet a jolt; 3 gives 0.6, and 5
  // or more gives the full 1.
  const float j = std::fmin(dv2 < 1e-8f ? 0.0f : std::sqrt(dv2) * 0.2f, 1.0f);
  if (j > 0.4f) {
    const int32_t id = s.ids[kFfJolt];
    // Once the last jolt has faded, its strength no longer counts. While one of 0.5 still plays,
    // 0.55 is ignored and 0.65 replaces it.
    if (!CarFfPlaying(*ff, id)) s.last_jolt = 0.0f;
    const float g = s.jolt * s.overall * j;
    if (g - s.last_jolt > 0.1f) {
      ff->SetGain(id, g);
      const C_ff_effect* e = ff->Find(id);
      const float current = e ? e->direction : 0.0f;
      if (ff->IsDeviceKind6(id)) {
        if (std::fabs(current - kFfPi / 2) > 0.1f) ff->SetDirection(id, kFfPi / 2);
      } else {
        const S_vector b = dv.RotateByMatrix(m.body_rotation_inverse);
        float a = AngleBetween2D(S_vector2{b.x, b.z}, S_vector2{0.0f, 1.0f}) + kFfPi;
        // Brings the angle back into one turn after half a turn was added: 2.5 pi becomes 0.5 pi.
        if (a > 2.0f * kFfPi) a -= 2.0f * kFfPi;
        if (std::fabs(current - a) > 0.5f) ff->SetDirection(id, a);
      }
      // CarFfStartIdle skips a playing effect, so without this stop a stronger jolt would not play
      // from its start.
      ff->Stop(id);
      s.last_jolt = g;
      CarFfStartIdle(*ff, id);
    }
  }

  // Road roughness and the load on the wheels.
  float load_sum = 0.0f, rough_sum = 0.0f;
  for (size_t i = v.wheels.size(); i-- > 0;) {
    const S_vehicle_wheel* w = v.wheels[i];
    if (!w) continue;
    load_sum += w->set1_grip2_high * w->spring_force;
    rough_sum += CarFfRoughness(w->surface);
  }
  // Divides by all wheel slots, empty ones included: two of four wheels on surface 5 and two on
  // smooth ground give 1.4 / 4 = 0.35.
  const float roughness = v.wheels.empty() ? 0.0f : rough_sum / static_cast<float>(v.wheels.size());
  // The factor 1.1 means that a load_sum equal to mass times gravity gives a load of about 0.91,
  // not 1.
  const float weight = m.mass * m.gravity * 1.1f;
  const float load = weight > 0.0f ? std::fmin(std::fmax(load_sum, 0.0f) / weight, 1.0f) : 0.0f;

  if (s.timers[kFfTimerWeight] > 230) {
    s.timers[kFfTimerWeight] = 0;
    // Full weight at a standstill, half at speed 3, and the floor of 0.034 from about 5.8 upward.
    const float f = std::fmax(1.0f - speed / 6.0f, 0.034f);
    const float mag = s.conditions * s.overall * load * f;
    // Changes of up to 0.05 are not sent, but a drop to exactly zero is, so that no small force
    // lingers.
    if (std::fabs(mag - s.last_weight) > 0.05f || (mag == 0.0f && s.last_weight > 0.0f)) {
      s.last_weight = mag;
      const S_joy_condition a = CarFfBlock(0.0f, mag), b = CarFfBlock(0.0f, 0.0f);
      ff->SetCondition(s.ids[kFfWeight], &a, &b);
    }
    CarFfStartIdle(*ff, s.ids[kFfWeight]);
  }

  if (s.timers[kFfTimerPull] > 80) {
    s.timers[kFfTimerPull] = 0;
    float alpha = m.velocity.LengthSquared() < 1e-8f ? 0.0f : m.axis_forward.AngleTo(m.velocity);
    // When the car moves against dir, the angle is taken from its rear: 170 degrees becomes 10, so
    // reversing straight gives almost no offset.
    if (m.velocity.Dot(dir) < 0.0f) alpha = kFfPi - alpha;
    const float k = s.conditions * s.overall * load * std::fmin(speed * 0.5f, 1.0f);
    // The offset is a share of the steering range: an angle of 0.3 with steer_max 0.6 gives 0.5,
    // and the next step gives it its side.
    float o = v.controls.steer_max > 0.0f ? std::fmin(alpha / v.controls.steer_max, 1.0f) : 0.0f;
    if (m.velocity.Dot(m.axis_right) < 0.0f) o = -o;
    if (std::fabs(k - s.last_pull) > 0.05f || (k == 0.0f && s.last_pull > 0.0f) ||
        std::fabs(o - s.last_offset) > 0.05f) {
      // Nothing is sent while both the old and the new strength are at most 0.1, yet both memories
      // are updated. A fall from 0.3 to 0.05 is still sent.
      if (k > 0.1f || s.last_pull > 0.1f) {
        const S_joy_condition a = CarFfBlock(o, k), b = CarFfBlock(0.0f, k);
        ff->SetCondition(s.ids[kFfPull], &a, &b);
      }
      s.last_pull = k;
      s.last_offset = o;
    }
    CarFfStartIdle(*ff, s.ids[kFfPull]);
  }

  const int32_t engine = s.ids[kFfEngine];
  // A stopped engine silences its effect at once, without waiting for the timer.
  if (!v.sounds.engine_running) {
    if (CarFfPlaying(*ff, engine)) ff->Stop(engine);
  } else if (s.timers[kFfTimerEngine] > 120) {
    s.timers[kFfTimerEngine] = 0;
    const float g = s.engine * s.overall * 0.4f;
    const auto* e = static_cast<const C_ff_periodic*>(ff->Find(engine));
    if (e && (std::fabs(e->gain - g) > 0.04f || (g == 0.0f && e->gain > 0.0f)))
      ff->SetGain(engine, g);
    const float revs = v.drive.max_revs > 0.0f ? v.drive.engine_revs / v.drive.max_revs : 0.0f;
    // The period shrinks as revs rise: 140000 at zero, 80000 at half and 20000 at max_revs. The
    // check below resends it only after revs move by more than a twelfth of the range.
    const float p = 140000.0f - revs * 120000.0f;
    if (e && std::fabs(static_cast<float>(e->period) - p) > 10000.0f)
      ff->SetPeriodic(engine, 1.0f, 0.0f, 0.0f, static_cast<int32_t>(p));
    CarFfStartIdle(*ff, engine);
  }

  if (s.timers[kFfTimerRoad] > 300) {
    s.timers[kFfTimerRoad] = 0;
    const int32_t road = s.ids[kFfRoad];
    // The factor is 1/21, so the rumble starts above speed 3, is half at 13.5 and full at 24; the
    // period then goes from 200000 through 130000 to 60000.
    const float f = std::fmin(std::fmax((speed - 3.0f) * 0.04761905f, 0.0f), 1.0f);
    const float p = 200000.0f - f * 140000.0f;
    const auto* e = static_cast<const C_ff_periodic*>(ff->Find(road));
    if (e && std::fabs(static_cast<float>(e->period) - p) > 20000.0f)
      ff->SetPeriodic(road, 1.0f, 0.0f, 0.0f, static_cast<int32_t>(p));
    // A product, so a smooth surface, unloaded wheels or a speed of 3 or less each bring the
    // rumble to zero.
    const float g = s.road * s.overall * load * roughness * f;
    if (e && (std::fabs(e->gain - g) > 0.05f || (g == 0.0f && e->gain > 0.0f)))
      ff->SetGain(road, g);
    CarFfStartIdle(*ff, road);
  }
}
