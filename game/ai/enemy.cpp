// Least form until the character AI is built: the state words work; the
// enemy perceives and decides nothing.
#include "game/ai/enemy.h"

C_enemy::C_enemy() { C_human::type = kActorEnemy; }

C_enemy::~C_enemy() = default;

void C_enemy::Block(bool) {
  main_state += kEnemyBlockedState;
  Stop();
}

void C_enemy::Unblock() {
  if (main_state > kEnemyBlockedState - 1) main_state -= kEnemyBlockedState;
}

bool C_enemy::ChooseWeapon(uint16_t item) { return inventory.HasItem(item, false); }
void C_enemy::CreateUseArea() {}
void C_enemy::Enable(bool on) { enemy_flags = on ? enemy_flags & ~1u : enemy_flags | 1u; }
void C_enemy::ForceScript(int32_t) {
  SendEvent(kEventEnemyToScript);
  actions.Clear();
}
void C_enemy::ForgetActor(C_actor*) {}
void C_enemy::ResetState() {
  main_state = 0;
  actions.Clear();
}
void C_enemy::SetLeaving(bool on) { enemy_flags = on ? enemy_flags | 2u : enemy_flags & ~2u; }
void C_enemy::SetState(uint32_t state) { main_state = state; }

uint32_t C_enemy::GetScriptState() const {
  uint32_t s = main_state;
  if (s > kEnemyExtraState - 1) s -= kEnemyExtraState;
  return s % kEnemyBlockedState;
}

void C_enemy::ClearPerceptionMemory() {}
void C_enemy::ResetPerceptionBanks() {}
void C_enemy::ResetSightList() {}
