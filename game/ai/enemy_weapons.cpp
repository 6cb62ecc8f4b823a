// The enemy's choice of weapons and targets; least form until built.
#include "game/ai/enemy.h"

bool C_enemy::ChooseWeapon(uint16_t item) { return inventory.HasItem(item, false); }
