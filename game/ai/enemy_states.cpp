// The enemy's events and state switches; least form until the state machine
// is built.
#include "game/ai/enemy.h"

void C_enemy::Block(bool) {
  state.main_state += kEnemyBlockedState;
  Stop();
}

void C_enemy::Unblock() {
  if (state.main_state > kEnemyBlockedState - 1) state.main_state -= kEnemyBlockedState;
}

void C_enemy::Enable(bool on) {
  uint32_t& flags = state.enemy_flags;
  flags = on ? flags & ~1u : flags | 1u;
}

void C_enemy::ForceScript(int32_t) {
  SendEvent(kEventEnemyToScript);
  actions.Clear();
}

void C_enemy::OnEvent(C_actor* sender, int32_t code, float amount) {
  // The memory sees every event first.
  perception.memory.OnEvent(sender, code, &amount);
  state.last_event = code;
  ++state.events_taken;
}

void C_enemy::ResetState() {
  state.main_state = 0;
  actions.Clear();
}

void C_enemy::SetLeaving(bool on) {
  uint32_t& flags = state.enemy_flags;
  flags = on ? flags | 2u : flags & ~2u;
}

void C_enemy::SetState(uint32_t new_state) { state.main_state = new_state; }

uint32_t C_enemy::GetScriptState() const {
  uint32_t s = state.main_state;
  if (s > kEnemyExtraState - 1) s -= kEnemyExtraState;
  return s % kEnemyBlockedState;
}
