// Hits on the enemy, the hits it lands, contacts and its death: each becomes
// an AI event that its memory weighs.
#include "game/ai/enemy.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"

bool C_enemy::Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                  float damage, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) {
  // A hit starts the steering's bump list afresh.
  obstacles.bumps.Reset();
  C_human::Hit(kind, dir, point, normal, damage, attacker, part, hit_frame);
  if (!attacker) return true;
  switch (attacker->type) {
    case kActorPlayer:
    case kActorEnemy: {
      uint32_t kind_of = kRelNeutral;
      // A friend's hit is forgiven.
      if (perception.memory.GetKind(attacker, &kind_of) && kind_of == kRelFriend) break;
      OnEvent(attacker, 0, damage);
      break;
    }
    case kActorCar: {
      // Its own car does not count; another car's driver does.
      if (attacker == car.vehicle) break;
      C_human* driver = static_cast<C_car*>(attacker)->GetSeatOccupant(0);
      if (!driver || driver == this) break;
      if (driver->type == kActorPlayer && state.kind == 0) break;
      if (C_enemy* other = AsEnemy(driver); other && state.kind == 0 && other->state.kind == 0)
        break;
      OnEvent(driver, 0, damage);
      break;
    }
    default: OnEvent(attacker, 0, damage); break;
  }
  return true;
}

bool C_enemy::OnContact(C_actor* other, const S_vector& point, const S_vector& v,
                        const S_vector& extra, float mass, int32_t word) {
  return C_human::OnContact(other, point, v, extra, mass, word);
}

void C_enemy::OnHitTarget(int32_t, float damage, C_human* victim) {
  uint32_t kind_of = kRelNeutral;
  if (!perception.memory.GetKind(victim, &kind_of) || kind_of != kRelHostile) return;
  OnEvent(victim, 2, damage);
  if (damage > 25.0f) voice.Say(12, 0, 0, 1000, 0, 30, 70);
}

void C_enemy::OnDeath() {
  // A death handler starts at once, inside this call.
  if (FindEvent(kEventDeath) && SendEvent(kEventDeath) && pc < commands.size()) {
    Execute(1);
    Run(1);
  }
  actions.Clear(false);
  ReleaseCarLocks();
  C_human::OnDeath();
  state.state_flags |= kEnemyStateFinished;
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr) {
    mission->car_trips.ForgetActor(this);
    mission->car_crews.LeaveCrew(this, nullptr);
  }
}
