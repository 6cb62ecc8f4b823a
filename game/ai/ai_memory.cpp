// The perception memory: entries made by AI events, refreshed from the senses
// and scored for the reaction chooser.
#include "game/ai/ai_memory.h"

#include <algorithm>
#include <utility>

#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {

// Relationship by the enemy's behaviour class (rows) and the other's class
// (columns 0-6, then anyone else).
constexpr uint32_t kRelationTable[7][8] = {
    {0, 0, 3, 3, 1, 2, 2, 3}, {3, 3, 3, 3, 3, 3, 3, 3}, {2, 2, 2, 2, 2, 2, 2, 2},
    {3, 3, 0, 0, 3, 3, 3, 3}, {1, 3, 2, 3, 0, 1, 2, 3}, {3, 3, 2, 3, 1, 0, 2, 3},
    {2, 3, 2, 3, 2, 2, 0, 3},
};
// Interest weights by kind: present, armed, shooting.
constexpr float kInterestWeights[4][3] = {
    {0.0f, 0.0f, 0.0f}, {0.75f, 1.0f, 1.25f}, {0.5f, 0.75f, 1.0f}, {0.0f, 0.25f, 0.5f}};

constexpr uint32_t kHitEpisodeMs = 30000;
constexpr uint32_t kSeenEpisodeMs = 20000;
constexpr uint32_t kHeardEpisodeMs = 10000;
constexpr uint32_t kBodyLifeMs = 20000;
constexpr uint32_t kRefreshMs = 250;
constexpr float kAttackDamage = 25.0f;

const char* KindName(uint32_t kind) {
  switch (kind) {
    case kRelFriend: return "friend";
    case kRelHostile: return "hostile";
    case kRelSuspect: return "suspect";
    default: return "neutral";
  }
}

const char* ActorName(const C_actor* actor) {
  Y3D_frame* f = actor ? actor->GetFrame() : nullptr;
  return f ? f->GetName() : "?";
}

}  // namespace

// Mission time in ms, or 0 while no mission runs.
uint32_t C_ai_memory::Now() const {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->GetTime() : 0;
}

// Classes outside 0-6 are allowed: an unknown own class uses row 1, which holds 3 throughout, and
// an unknown other class uses the last column. Own class 0 gives 1 for class 4 and 3 for class -1.
uint32_t C_ai_memory::Relationship(int32_t own_class, int32_t other_class) {
  const uint32_t row = own_class >= 0 && own_class < 7 ? static_cast<uint32_t>(own_class) : 1;
  const uint32_t column =
      other_class >= 0 && other_class < 7 ? static_cast<uint32_t>(other_class) : 7;
  return kRelationTable[row][column];
}

void C_ai_memory::SetUp(C_enemy* new_owner) {
  owner = new_owner;
  entries.clear();
}

// The pointer leads into the entries vector, so adding or erasing an entry makes it stale.
S_ai_memory_entry* C_ai_memory::Find(const C_actor* actor) {
  for (S_ai_memory_entry& e : entries)
    if (e.actor == actor) return &e;
  return nullptr;
}

const S_ai_memory_entry* C_ai_memory::Find(const C_actor* actor) const {
  for (const S_ai_memory_entry& e : entries)
    if (e.actor == actor) return &e;
  return nullptr;
}

// Leaves *kind untouched when the actor is not remembered.
bool C_ai_memory::GetKind(const C_actor* actor, uint32_t* kind) const {
  const S_ai_memory_entry* e = Find(actor);
  if (!e) return false;
  if (kind) *kind = e->kind;
  return true;
}

// Both damage sums restart at 0, so callers must store the event's own amount after this call. The
// alarm value is not reset here but in CloseEpisode.
void C_ai_memory::StartEpisode(S_ai_memory_entry& e, uint32_t t, uint32_t end) {
  e.episode_start = t;
  e.episode_end = end;
  ++e.episodes;
  e.damage_dealt = e.damage_taken = 0.0f;
}

// Ends the episode but keeps the entry, its kind and its last seen and heard times. The smoothed
// rate leans three to one on the newest rate: 0.4 after an old 0 gives 0.3.
void C_ai_memory::CloseEpisode(S_ai_memory_entry& e) const {
  e.episode_start = e.episode_end = 0;
  e.smoothed_rate = (3.0f * e.damage_rate + e.smoothed_rate) / 4.0f;
  e.threat_factor = e.interest = e.hostility = e.fear = 0.0f;
  e.alarm = 0.0f;
}

// The first event about an actor creates its entry, whatever the code; later ones update it. The
// owner himself is never remembered. A null data pointer counts as an amount of 0.
void C_ai_memory::OnEvent(C_actor* actor, int32_t code, const float* data) {
  if (!actor || actor == owner) return;
  const uint32_t t = Now();
  S_ai_memory_entry* e = Find(actor);
  if (!e) {
    int32_t other_class = -1;
    // Players count as class 0 and enemies bring their own class; anyone else stays at -1 and
    // takes the table's last column.
    if (actor->type == kActorPlayer) other_class = 0;
    if (const C_enemy* enemy = AsEnemy(actor)) other_class = enemy->state.kind;
    S_ai_memory_entry fresh;
    fresh.actor = actor;
    fresh.kind = Relationship(owner ? owner->state.kind : 1, other_class);
    fresh.next_update = t;
    entries.push_back(fresh);
    e = &entries.back();
    dbgPrintf("C_ai_memory(%s): %s remembered as %s (event %d)", ActorName(owner), ActorName(actor),
              KindName(e->kind), code);
  }
  e->last_event = t;
  const float amount = data ? *data : 0.0f;
  switch (code) {
    // The entry exists by now, so the nested calls cannot grow the vector. With no episode
    // running, damage taken goes to 25 and then 50.
    case 21:
      // Attacked: two hits of 25.
      OnEvent(actor, 0, &kAttackDamage);
      OnEvent(actor, 0, &kAttackDamage);
      return;
    case 0:
      if (!e->Running()) {
        StartEpisode(*e, t, t + kHitEpisodeMs);
        e->damage_taken = amount;
      } else {
        e->episode_end = t + kHitEpisodeMs;
        e->damage_taken += amount;
      }
      // A friend's hit is weighed by its threat; anyone else's is hostile.
      if (e->kind == kRelFriend) {
        // The threat factor dates from the last Score, so this hit is not in it yet. At courage
        // 0.5, 25 damage scored 500 ms into the episode gives a rate of 0.5 and a threat of 1.5,
        // and the next hit turns the friend hostile.
        if (e->threat_factor > 1.25f)
          e->kind = kRelHostile;
        else if (e->threat_factor > 1.125f)
          e->kind = kRelSuspect;
      } else if (e->kind == kRelSuspect || e->kind == kRelNeutral) {
        e->kind = kRelHostile;
      }
      if (owner) owner->tactics.AdjustBias(amount, true);
      break;
    case 1:
      if (!e->Running()) {
        StartEpisode(*e, t, t + kHitEpisodeMs);
        e->alarm = amount;
      } else {
        e->episode_end = t + kHitEpisodeMs;
        e->alarm += amount;
      }
      // An alarm about a friend raises its alarm value but leaves it a friend.
      if (e->kind == kRelSuspect || e->kind == kRelNeutral) e->kind = kRelHostile;
      break;
    // Damage the owner dealt. It lowers the rate and so the threat, and the kind stays as it is.
    case 2:
      if (!e->Running()) {
        StartEpisode(*e, t, t + kHitEpisodeMs);
        e->damage_dealt = amount;
      } else {
        e->episode_end = t + kHitEpisodeMs;
        e->damage_dealt += amount;
      }
      if (owner) owner->tactics.AdjustBias(amount, false);
      break;
    case 3:
      if (!e->Running()) {
        StartEpisode(*e, t, t + kSeenEpisodeMs);
        e->damage_rate = e->smoothed_rate;
      }
      break;
    // Shortens a running episode to at most 10 s more; one with less left keeps its end.
    case 4:
      if (e->Running()) {
        if (e->episode_end == 0)
          e->episode_end = t + kSeenEpisodeMs;
        else if (e->episode_end - t > kHeardEpisodeMs && e->episode_end > t)
          e->episode_end = t + kHeardEpisodeMs;
      }
      break;
    // Extends only: an end already further off than 10 s is not brought nearer.
    case 5:
    case 6:
      if (e->Running()) {
        if (t + kHeardEpisodeMs > e->episode_end) e->episode_end = t + kHeardEpisodeMs;
      } else {
        StartEpisode(*e, t, t + kHeardEpisodeMs);
        e->damage_rate = e->smoothed_rate;
      }
      break;
    case 7: {
      // Score multiplies alarm by 0.05, so a dog in the way adds 25 to the hostility sum, where
      // anyone else adds 0.25.
      if (actor->type == kActorDog) e->alarm += 500.0f;
      const bool player_on_guard = actor->type == kActorPlayer && owner && owner->state.kind == 3;
      if (e->kind != kRelFriend && !player_on_guard) e->alarm += 5.0f;
      break;
    }
    case 20: e->kind = kRelHostile; break;
    // Marks the entry as a body through the episode counter, so the real count is lost. Interest
    // is set by kind and stays for a dead actor, because Update does not score the dead.
    case 22:
      e->interest = e->kind == kRelFriend ? 2.0f : e->kind == kRelHostile ? 0.0f : 1.0f;
      e->episodes = kMemoryBody;
      e->episode_start = e->last_event;
      break;
    default: break;
  }
}

void C_ai_memory::Update() {
  const uint32_t t = Now();
  // Backwards, so erasing an entry does not skip another.
  for (size_t i = entries.size(); i-- > 0;) {
    S_ai_memory_entry& e = entries[i];
    // A dead actor with a running episode becomes a body without interest, and bodies go 20 s
    // after their start time. One without a running episode is erased at once.
    if (!e.actor || !e.actor->IsAlive()) {
      if (e.IsBody()) {
        if (t - e.episode_start > kBodyLifeMs)
          entries.erase(entries.begin() + static_cast<long>(i));
      } else if (e.Running()) {
        e.episodes = kMemoryBody;
        e.interest = 0.0f;
        e.episode_start = t;
      } else {
        entries.erase(entries.begin() + static_cast<long>(i));
      }
      continue;
    }
    const uint32_t length = t - e.episode_start;
    // Net damage times ten per ms: 50 taken and 20 dealt over 3000 ms give 0.1. Below zero the
    // owner is winning. In the episode's first ms a length of 10 avoids dividing by zero.
    e.damage_rate =
        (e.damage_taken - e.damage_dealt) * 10.0f / static_cast<float>(length ? length : 10u);
    if (e.episode_end && e.episode_end < t) CloseEpisode(e);
    // Each entry has its own 250 ms timer. Score must follow Refresh, as it reads the times set
    // there.
    if (e.next_update < t) {
      e.next_update = t + kRefreshMs;
      Refresh(e, t);
      Score(e, t);
    }
  }
}

// Takes the best sense available: sight, then hearing, then a fresh contact. Sight and hearing
// hold the episode open for 20 s, a contact for 10 s.
void C_ai_memory::Refresh(S_ai_memory_entry& e, uint32_t t) {
  if (!owner) return;
  C_ai_senses& senses = owner->perception.senses;
  const C_human* human = AsHuman(e.actor);
  // Without the t > 250 test, a last shot time of 0 would pass for a shot at the start of the
  // mission.
  const bool fired_lately =
      human && t > 250 && t - static_cast<uint32_t>(human->weapon.last_shot_ms) < 250;
  if (senses.IsSeen(e.actor)) {
    e.last_seen = t;
    if (human) {
      const bool armed = human->inventory.FindWeapon(true, 0x20);
      // Someone armed inside a vehicle counts as armed only with the weapon ready.
      if (armed && (!human->car.vehicle || human->weapon.weapon_ready)) e.seen_armed = t;
    }
    if (fired_lately) e.seen_shooting = t;
    // The unsigned difference does two jobs. With the end at 50000 and t at 45000, 5000 are left
    // and the end moves to 65000. With the end at 0 it wraps to a huge number, so a closed episode
    // is not reopened.
    if (e.episode_end - t < kSeenEpisodeMs) e.episode_end = t + kSeenEpisodeMs;
  } else if (senses.IsHeard(e.actor, 0, true)) {
    e.last_heard = t;
    if (e.episode_end - t < kSeenEpisodeMs) e.episode_end = t + kSeenEpisodeMs;
    if (fired_lately) e.seen_shooting = t;
  } else {
    if (fired_lately && senses.IsHeard(e.actor, 2, false)) e.seen_shooting = t;
    if (senses.IsContactFresh(e.actor, t)) {
      e.last_contact = t;
      if (e.episode_end - t < kHeardEpisodeMs) e.episode_end = t + kHeardEpisodeMs;
    }
  }
}

// Turns damage rate, weapon sightings and alarm into interest, hostility and fear, scaled by the
// owner's traits and gains. Without an owner, traits count as 0.5 and gains as 1.
void C_ai_memory::Score(S_ai_memory_entry& e, uint32_t t) const {
  const float courage = owner ? owner->perception.traits.GetCourage() : 0.5f;
  const float aggressivity = owner ? owner->perception.traits.GetAggressivity() : 0.5f;
  const float r = e.damage_rate;
  float threat;
  // While the owner is winning, courage deepens the fall in threat; while he is losing, it dampens
  // the rise, from 2r at courage 0 to 0.5r at courage 1. The two losing branches meet at 1r for
  // courage 0.5.
  if (r < 0.0f)
    threat = 1.0f + (courage + 0.5f) * r;
  else if (courage >= 0.5f)
    threat = 1.0f + (1.5f - courage) * r;
  else
    threat = 1.0f + 2.0f * (1.0f - courage) * r;
  e.threat_factor = std::max(threat, 0.0f);
  // A sighted shot fades from 1.25 to 0 in 25 s, a sighted weapon in 6.25 s. A time of 0 means it
  // was never noticed.
  const float shooting =
      e.seen_shooting ? std::max(0.0f, 1.25f - 0.00005f * static_cast<float>(t - e.seen_shooting))
                      : 0.0f;
  const float s = std::max(0.0f, shooting * e.threat_factor);
  const float armed =
      e.seen_armed ? std::max(0.0f, 1.25f - 0.0002f * static_cast<float>(t - e.seen_armed)) : 0.0f;
  // Shooting takes its share first, armed gets part of the rest and mere presence what remains. A
  // fresh shot at threat 1 makes s 1.25, which leaves both others at 0.
  const float a = std::max(0.0f, armed * e.threat_factor * (1.0f - s));
  const float b = std::max(0.0f, (1.0f - s) - a);
  const float* w = kInterestWeights[e.kind < 4 ? e.kind : kRelNeutral];
  const float interest_gain = owner ? owner->perception.interest_gain.value : 1.0f;
  const float hostility_gain = owner ? owner->perception.hostility_gain.value : 1.0f;
  const float fear_gain = owner ? owner->perception.fear_gain.value : 1.0f;
  e.interest = (b * w[0] + a * w[1] + s * w[2]) * interest_gain;
  e.hostility = hostility_gain * (aggressivity + 0.5f) * (0.05f * e.alarm + e.interest);
  float h = 0.0f;
  // Rises from 0 at full live[1] to 0.5 when it is used up; the test keeps a zero params[1] from
  // being a divisor.
  if (owner && owner->params[1] > 0.0f) h = 0.5f * (1.0f - owner->live[1] / owner->params[1]);
  e.fear = fear_gain * 2.0f * (1.0f - courage) * (h + e.interest);
}

// Ties go to the older entry. Null when no running, living entry scores above kMemoryNoScore.
const S_ai_memory_entry* C_ai_memory::BestHostile() const {
  const S_ai_memory_entry* best = nullptr;
  float score = kMemoryNoScore;
  for (const S_ai_memory_entry& e : entries) {
    if (!e.Running() || e.IsBody() || !(e.hostility > score)) continue;
    score = e.hostility;
    best = &e;
  }
  return best;
}

// The cast is sound because this object is not const here.
S_ai_memory_entry* C_ai_memory::BestHostile() {
  return const_cast<S_ai_memory_entry*>(std::as_const(*this).BestHostile());
}

S_ai_memory_entry* C_ai_memory::BestFear() {
  S_ai_memory_entry* best = nullptr;
  float score = kMemoryNoScore;
  for (S_ai_memory_entry& e : entries) {
    if (!e.Running() || e.IsBody() || !(e.fear > score)) continue;
    score = e.fear;
    best = &e;
  }
  return best;
}

S_ai_memory_entry* C_ai_memory::BestBody() {
  S_ai_memory_entry* best = nullptr;
  float score = kMemoryNoScore;
  for (S_ai_memory_entry& e : entries) {
    if (!e.Running() || !e.IsBody() || !(e.interest > score)) continue;
    score = e.interest;
    best = &e;
  }
  return best;
}

float C_ai_memory::TopInterest() const {
  float top = 0.0f;
  for (const S_ai_memory_entry& e : entries)
    if (e.Running() && !e.IsBody() && e.interest > top) top = e.interest;
  return top;
}

// Stops at the first match, since OnEvent keeps one entry per actor.
void C_ai_memory::Forget(const C_actor* actor) {
  for (size_t i = entries.size(); i-- > 0;) {
    if (entries[i].actor == actor) {
      entries.erase(entries.begin() + static_cast<long>(i));
      return;
    }
  }
}

// Closes the episode when three of four signs agree: unseen for 15 s, unheard for 5 s, no contact
// within 10 s, further than 200 units away. The entry stays, so its kind is still known when the
// actor returns.
void C_ai_memory::ForgetStale() {
  if (!owner) return;
  const uint32_t t = Now();
  C_ai_senses& senses = owner->perception.senses;
  Y3D_frame* own = owner->GetFrame();
  for (size_t i = entries.size(); i-- > 0;) {
    S_ai_memory_entry& e = entries[i];
    if (!e.actor) continue;
    int reasons = 0;
    if (t - e.last_seen > 15000) ++reasons;
    if (t - e.last_heard > 5000) ++reasons;
    uint32_t contact_time = 0;
    if (!senses.GetContact(e.actor, nullptr, nullptr, &contact_time, nullptr))
      ++reasons;
    else if (t - contact_time > 10000)
      ++reasons;
    Y3D_frame* other = e.actor->GetFrame();
    if (own && other) {
      const S_vector d = other->GetWorldPos() - own->GetWorldPos();
      if (d.x * d.x + d.y * d.y + d.z * d.z > 40000.0f) ++reasons;
    }
    if (reasons >= 3) CloseEpisode(e);
  }
}
