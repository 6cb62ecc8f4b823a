// The enemy's choice of weapons and targets; least form until built.
#include "game/ai/enemy.h"

bool C_enemy::ChooseWeapon(uint16_t item) { return inventory.HasItem(item, false); }

// Least form until the state choice is built: the state stays as the script,
// the events and the state switches set it.
void C_enemy::ChooseState() {}

// Least form until the presets are built: a fighting enemy takes a fight
// preset at once (the crew's order is the argument of sub-state 8), and
// loses it back to sub-state 0.
void C_enemy::SetStatePreset(uint32_t main_state, int32_t sub_state, float argument, int32_t,
                             bool) {
  if (main_state != kEnemyFight || state.main_state != kEnemyFight) return;
  state.sub_state = sub_state;
  state.argument.value = argument;
}
void C_enemy::RemoveStatePreset(uint32_t main_state) {
  if (main_state == kEnemyFight && state.main_state == kEnemyFight && state.sub_state == 8)
    state.sub_state = 0;
}
