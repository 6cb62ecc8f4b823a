// The enemy's sight pass, its hearing and what it forgets: the sight list and
// the sense banks are filled here and weighed by the memory.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

// Fills the enemy's sense banks from what it can see and hear. Perceive updates the memory, runs
// the sight pass, then lets the mission's noise be heard. The sight pass picks candidates from the
// mission's shared sight grid into a few slots, tests one body part per due slot, and turns the
// visible parts into a score that adds the actor to the seen bank or removes it. Dead enemies are
// looked for separately and raise an event or alarm. The remaining methods drop one actor or empty
// the stores.
constexpr uint32_t kScanPeriodMs = 1000;
constexpr uint32_t kBodyScanPeriodMs = 2000;
constexpr uint32_t kCheckPeriodMs = 167;
constexpr uint32_t kNeutralCheckMs = 200;
constexpr uint32_t kSteadyCheckMs = 334;
constexpr float kBehindDot = -0.26f;
constexpr float kBodyAheadDot = 0.18f;
constexpr float kBodyRise = 0.25f;
// Moving volumes that cannot hide a person: persons' own and marks.
constexpr uint32_t kSightObjectMask = 0x200103;

C_mission* SenseMission() { return g_game ? g_game->GetMission() : nullptr; }

float Dot(const S_vector& a, const S_vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// |d|, with a squared length below 1e-8 as 0 and one within 1e-8 of 1 as 1.
float Length(const S_vector& d) {
  const float len2 = Dot(d, d);
  if (len2 < 1e-8f) return 0.0f;
  if (std::fabs(len2 - 1.0f) < 1e-8f) return 1.0f;
  return std::sqrt(len2);
}

// An actor without a frame is taken to stand at the world origin, and its distance is measured
// from there.
S_vector FramePos(const C_actor* actor) {
  Y3D_frame* f = actor ? actor->GetFrame() : nullptr;
  return f ? f->GetWorldPos() : S_vector(0.0f, 0.0f, 0.0f);
}

}  // namespace

// Falls from 2 at the eye to 1 at distance 4, where both pieces meet, then by 0.01 per unit: 24
// gives 0.8. Past 104 it is negative, which the caller's clamp turns into 0.
float SightDistanceFactor(float distance) {
  return distance < 4.0f ? 2.0f - 0.25f * distance : 1.0f - 0.01f * (distance - 4.0f);
}

// Takes the squared speed. Standing still gives 1, speed 1 gives 2, speed 1.5 (2.25 squared) about
// 2.06, and from 2 upward it stays at 3.
float SightSpeedFactor(float speed2) {
  const float s = speed2 < 1e-8f ? 0.0f : std::sqrt(speed2);
  if (s < 1.0f) return 1.0f + s;
  if (s < 2.0f) return 2.0f + 0.1111f * (s - 1.0f);
  return 3.0f;
}

bool C_enemy::SightBlocked(const S_vector& from, const S_vector& to, const C_actor* seen) {
  C_mission* mission = SenseMission();
  if (!mission) return false;
  C_collision_world& world = mission->collision_world;
  const S_vector dir = to - from;
  // Static geometry settles the answer first, so the objects on the line are gathered only when it
  // is clear.
  if (world.TestLineStatic(&from, &dir, nullptr, nullptr, 0)) return true;
  std::vector<S_coll_volume*> on_line;
  world.CollectObjectsOnLine(&from, &dir, on_line, kSightObjectMask);
  const C_human* seen_human = AsHuman(seen);
  const C_actor* seen_car = seen_human ? seen_human->car.vehicle : nullptr;
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  for (const S_coll_volume* v : on_line) {
    const C_actor* owner = v->owner;
    // Neither person hides the other with their own volumes, nor with the vehicle they are in, so
    // a driver can be seen from outside the car.
    if (!owner || owner == this || owner == seen || owner == car.vehicle || owner == seen_car)
      continue;
    if (owner->type == kActorCar || owner->type == kActorDoor || owner->type == kActorRailway) {
      // The view passes through windows: only the owner's solid visuals block.
      S_y3d_ray_hit hit;
      if (scene && owner->GetFrame() &&
          scene->RayTest(from, dir, owner->GetFrame(), Y3DRAY_IGNORE_ALPHA, &hit))
        return true;
      continue;
    }
    return true;
  }
  return false;
}

void C_enemy::SightPass() {
  C_mission* mission = SenseMission();
  if (!mission) return;
  const uint32_t t = mission->GetTime();
  const S_vector eye = GetEyePos();
  const S_vector view = GetViewDir();
  const float range = GetViewRange();
  C_ai_sight& sight = perception.sight;
  C_ai_senses& senses = perception.senses;
  C_ai_memory& memory = perception.memory;

  // Both stores must let go together: a seen entry whose slot is gone would no longer be rechecked
  // by step 2.
  auto drop = [&](C_actor* a) {
    senses.RemoveSeen(a);
    sight.Remove(a, a->type == kActorPlayer);
  };

  // 1. Candidates, once a second, from the sight index.
  if (sight.next_scan < t) {
    sight.next_scan = t + kScanPeriodMs;
    mission->sight_grid.Refresh(t, g_game->GetActors(), mission->registered_actors,
                                mission->GetPlayer());
    std::vector<C_actor*>& near = perception.candidates;
    mission->sight_grid.Near(eye, range, near);
    for (C_actor* a : near) {
      if (a == this) continue;
      const bool is_player = a->type == kActorPlayer;
      if (a->dead || !a->IsAlive()) {
        drop(a);
        continue;
      }
      const S_vector d = FramePos(a) - eye;
      // The small addition keeps the division below from dividing by zero when the actor is
      // exactly at the eye.
      const float dist = Length(d) + 0.001f;
      if (!(dist < range)) {
        drop(a);
        continue;
      }
      const S_vector dir(d.x / dist, d.y / dist, d.z / dist);
      // A cosine of -0.26 is about 105 degrees off the view direction, so candidates slightly
      // behind the shoulder are still kept.
      if (Dot(dir, view) <= kBehindDot) {
        drop(a);
        continue;
      }
      if (!sight.Consider(a, dist, is_player)) senses.RemoveSeen(a);
    }
    // Observed humans the index no longer lists near are out of range.
    for (S_ai_sight_slot& s : sight.slots) {
      if (!s.actor || std::find(near.begin(), near.end(), s.actor) != near.end()) continue;
      drop(s.actor);
    }
  }

  // 2. One body part of each observed human whose check is due.
  for (S_ai_sight_slot& s : sight.slots) {
    if (!s.actor || !(s.next_check < t)) continue;
    uint32_t kind = kRelNeutral;
    const bool known = memory.GetKind(s.actor, &kind);
    // A friend's next_check stays untouched, so testing resumes on the first pass after the memory
    // stops calling it a friend.
    if (known && kind == kRelFriend) continue;
    const S_vector at = FramePos(s.actor);
    s.distance = Length(at - eye);
    // The wait is 167 ms, or 367 ms for a known neutral. A part that was already visible and still
    // is adds 334 ms, making 501 or 701.
    s.next_check = t + kCheckPeriodMs + (known && kind == kRelNeutral ? kNeutralCheckMs : 0);
    if (!(s.distance < range)) {
      senses.RemoveSeen(s.actor);
      continue;
    }
    // One line test per check keeps the cost low. The mask remembers the last result for each
    // part, so the score below combines this test with earlier ones.
    s.part = (s.part + 1) % kSightParts;
    Y3D_frame* model = s.actor->GetFrame();
    Y3D_frame* bone = model ? model->FindChildFrame(kSightPartTable[s.part].bone) : nullptr;
    if (!bone) bone = model;
    const S_vector target = bone ? bone->GetWorldPos() : at;
    const uint32_t bit = 1u << s.part;
    if (!SightBlocked(eye, target, s.actor)) {
      if (s.mask & bit) s.next_check += kSteadyCheckMs;
      s.mask |= bit;
    } else {
      // With no part visible and the cycle back at the first, the actor is well hidden and can be
      // checked less often.
      if (s.mask == 0 && s.part == 0) s.next_check += kSteadyCheckMs;
      s.mask &= ~bit;
    }
    float weight = 0.0f;
    for (int32_t p = 0; p < kSightParts; ++p)
      if (s.mask & (1u << p)) weight += kSightPartTable[p].weight;
    const S_vector to = at - eye;
    const float to_len = Length(to);
    const float c =
        to_len > 0.0f ? Dot(view, S_vector(to.x / to_len, to.y / to_len, to.z / to_len)) : 0.0f;
    S_vector velocity(0.0f, 0.0f, 0.0f);
    s.actor->GetVelocity(&velocity);
    float v =
        weight * SightDistanceFactor(s.distance) * c * SightSpeedFactor(Dot(velocity, velocity));
    v = std::clamp(v, 0.0f, 1.0f);
    // Better sight lowers the bar: GetSight of 0.8 needs more than 0.25. Weight 0.5 at distance 4,
    // cosine 0.8 and no movement gives 0.4, so the actor is seen. As v never exceeds 1, sight
    // below 0.05 sees nobody.
    if (v > 1.05f - GetSight()) {
      S_ai_seen_slot r;
      r.first_time = r.last_time = t;
      r.actor = s.actor;
      r.value = v;
      senses.AddSeen(r);
    } else {
      senses.RemoveSeen(s.actor);
    }
  }

  // 3. Bodies, every 2 s.
  if (sight.next_body_scan < t) {
    sight.next_body_scan = t + kBodyScanPeriodMs;
    mission->sight_grid.Refresh(t, g_game->GetActors(), mission->registered_actors,
                                mission->GetPlayer());
    std::vector<C_actor*>& near = perception.candidates;
    mission->sight_grid.Near(eye, range, near);
    for (C_actor* a : near) {
      C_enemy* body = AsEnemy(a);
      if (!body || body == this || !body->dead) continue;
      // Aims slightly above the body's frame position rather than at the position itself.
      const S_vector b = FramePos(body) + S_vector(0.0f, kBodyRise, 0.0f);
      const S_vector d = b - eye;
      if (Dot(d, d) > range * range || Dot(d, view) < kBodyAheadDot) continue;
      if (SightBlocked(eye, b, body)) continue;
      const S_ai_memory_entry* entry = memory.Find(body);
      // A body already remembered as one causes no second event and no further alarm.
      if (entry && entry->IsBody()) continue;
      if (!entry) {
        perception.interest_gain = S_ai_ramp{2.0f, -0.0001f, 10000};
        OnEvent(body, 22);
      }
      C_actor* killer = body->body.last_attacker;
      S_ai_memory_entry* known = killer ? memory.Find(killer) : nullptr;
      // Finding the body alarms the enemy about the killer only if that killer is remembered, is
      // no friend, and was seen within 3 s or heard within 2 s. Seen 2500 ms ago counts; seen 4000
      // and heard 2500 ms ago does not.
      if (known && known->kind != kRelFriend &&
          (t - known->last_seen < 3000 || t - known->last_heard < 2000))
        known->alarm += 50.0f;
    }
  }
}

void C_enemy::Perceive() {
  perception.memory.Update();
  SightPass();
  if (C_mission* mission = SenseMission()) mission->noise.Hear(this);
}

// Clears the pointers to the actor held across the enemy's state. A new member that stores an
// actor pointer needs clearing here too, or it may outlive the actor.
void C_enemy::ForgetActor(C_actor* actor) {
  ForgetLockedCar(actor);
  if (!actor) return;
  perception.senses.ForgetActor(actor);
  perception.sight.Remove(actor, false);
  // Removal can empty the locked slot, so the lock is released rather than left on an empty one.
  // The range test comes first because the value is used as an index.
  if (perception.sight.locked_slot < kSightSlots &&
      !perception.sight.slots[perception.sight.locked_slot].actor)
    perception.sight.locked_slot = kSightNoSlot;
  perception.memory.Forget(actor);
  // Tactics and attack target first: the queue still names the target.
  ForgetFightActor(actor);
  // Threat, target, state actor, scripted path, queue and bump list.
  ForgetStateActor(actor);
  if (state.crew_key == actor) state.crew_key = nullptr;
  if (dialect.rail_vehicle == actor) dialect.rail_vehicle = nullptr;
  // The candidate list is a member that keeps its pointers between scans.
  std::erase(perception.candidates, actor);
}

// Null when the memory holds no hostile.
const C_actor* C_enemy::TopMemoryActor() const {
  const S_ai_memory_entry* best = perception.memory.BestHostile();
  return best ? best->actor : nullptr;
}

// The memory, the sense banks and the sight list are emptied separately; clearing one leaves the
// others filled.
void C_enemy::ClearPerceptionMemory() { perception.memory.Clear(); }
void C_enemy::ResetPerceptionBanks() { perception.senses.Clear(); }
void C_enemy::ResetSightList() { perception.sight.Reset(this); }
