// The enemy's trigger and the combat values of the weapon in hand, as the
// combat actions use them.
#include "game/ai/enemy.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/collision_world.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {
uint32_t TriggerClock() {
  C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m ? static_cast<uint32_t>(m->time_ms) : 0;
}
}  // namespace

void C_enemy::PullTrigger(bool pull, const S_vector* aim, const C_actor* target) {
  if (!pull) {
    Attack(false, nullptr);
    return;
  }
  if (const C_human* h = AsHuman(const_cast<C_actor*>(target)); h && h->car.transfer != 0) return;
  const uint32_t now = TriggerClock();
  if (static_cast<int32_t>(now - combat.burst_end) > 0) {
    if (static_cast<int32_t>(now - combat.pause_end) < 0) return;
    combat.burst_end = now + combat.burst_base +
                       static_cast<uint32_t>(RandomInt(static_cast<int>(combat.burst_spread)));
    combat.pause_end = combat.burst_end + combat.pause_base +
                       static_cast<uint32_t>(RandomInt(static_cast<int>(combat.pause_spread)));
    if (static_cast<int32_t>(now - combat.burst_end) > 0) return;
  }
  ++combat.shots;
  if (combat.shots == 1)
    dbgPrintf("C_enemy::PullTrigger(%s): opens fire with item %u at %s",
              frame ? frame->GetName() : "", static_cast<unsigned>(inventory.hand.item),
              target && target->GetFrame() ? target->GetFrame()->GetName() : "a point");
  Attack(true, aim);
}

// Least form until the weapons' line tests are built: static geometry only,
// from the eye to the actor's chest.
bool C_enemy::HasLineOfFire(const C_actor* actor, int32_t, int32_t) const {
  if (!actor) return false;
  const S_vector from = state.eye_position;
  S_vector to = actor->GetFrame() ? actor->GetFrame()->GetWorldPos() : actor->pos;
  to.y += 1.2f;
  const S_vector segment = to - from;
  C_collision_world* world = CollWorld();
  if (!world) return true;
  S_vector hit, normal;
  return world->TestLineStatic(&from, &segment, &hit, &normal, 0) == nullptr;
}

// A weapon in hand is ready at once (also one a script put there, which
// the weapon choice has not seen yet); the ranges keep their values.
void C_enemy::FightStance() {
  const bool armed = IsArmed() || inventory.GetRightHandItem() != 0;
  combat.firearm_ready = armed ? 1 : 0;
  combat.aim_readiness = armed ? 1.0f : 0.0f;
}

bool C_enemy::DrawItem(uint16_t item) { return TakeWeapon(item); }

std::unique_ptr<S_ai_contact> C_enemy::FindVisibleTrailContact(C_actor* actor) {
  C_human* human = actor && (actor->type == kActorPlayer || actor->type == kActorEnemy)
                       ? static_cast<C_human*>(actor)
                       : nullptr;
  if (!human) return nullptr;
  for (int32_t n = 0; n < kTrailSamples; ++n) {
    std::unique_ptr<S_trail_sample> sample = human->trail.GetRecent(n);
    if (!sample) break;
    if (SightBlocked(state.eye_position, sample->pos, actor)) continue;
    auto contact = std::make_unique<S_ai_contact>();
    contact->position = sample->pos;
    contact->direction = sample->dir;
    contact->time = sample->time_ms;
    contact->human = human;
    return contact;
  }
  return nullptr;
}
