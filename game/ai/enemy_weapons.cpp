// The enemy's choice of weapons and targets; least form until built.
#include "game/ai/enemy.h"

bool C_enemy::ChooseWeapon(uint16_t item) { return inventory.HasItem(item, false); }

// Least form until the state choice is built: the state stays as the script,
// the events and the state switches set it.
void C_enemy::ChooseState() {}

// Least forms until the tactics are built: the weapon goes up, and the
// distance is a pistol's.
void C_enemy::FightStance() { SetAiming(true); }
float C_enemy::GetFightDistance() const { return 10.0f; }
