// The enemy's choice of weapons and targets; least form until built.
#include "game/ai/enemy.h"

bool C_enemy::ChooseWeapon(uint16_t item) { return inventory.HasItem(item, false); }

// Least form until the state choice is built: the state stays as the script,
// the events and the state switches set it.
void C_enemy::ChooseState() {}
