// The enemy's choice of weapons and targets (least form until built), its
// trigger and the combat values of the weapon in hand.
#include "game/ai/enemy.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/collision_world.h"
#include "game/world/game.h"
#include "game/world/mission.h"

bool C_enemy::ChooseWeapon(uint16_t item) { return inventory.HasItem(item, false); }

// Least form until the state choice is built: the state stays as the script,
// the events and the state switches set it.
void C_enemy::ChooseState() {}

// ---- the trigger and the combat values ----


namespace {
uint32_t WeaponClock() {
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
  const uint32_t now = WeaponClock();
  if (static_cast<int32_t>(now - combat.burst_end) > 0) {
    if (static_cast<int32_t>(now - combat.pause_end) < 0) return;
    combat.burst_end = now + combat.burst_base +
                       static_cast<uint32_t>(RandomInt(static_cast<int>(combat.burst_spread)));
    combat.pause_end = combat.burst_end + combat.pause_base +
                       static_cast<uint32_t>(RandomInt(static_cast<int>(combat.pause_spread)));
    if (static_cast<int32_t>(now - combat.burst_end) > 0) return;
  }
  ++combat.shots;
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

// Least form until the stances are built: a weapon in hand is ready at
// once; the ranges keep their values.
void C_enemy::FightStance() {
  const bool armed = IsArmed();
  combat.firearm_ready = armed ? 1 : 0;
  combat.aim_readiness = armed ? 1.0f : 0.0f;
}

bool C_enemy::IsArmed() const {
  return const_cast<C_inventory&>(inventory).GetRightHandItem() != 0;
}

// Least form until the inventory's own drawing is built: the item is only
// looked for.
bool C_enemy::DrawItem(uint16_t item) { return inventory.HasItem(item, false); }
