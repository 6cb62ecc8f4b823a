// Least form until the character AI is built: the state words work; the
// enemy perceives and decides nothing. The enemy as a whole; each area's
// operations are in enemy_<area>.cpp.
#include "game/ai/enemy.h"

C_enemy::C_enemy() { C_human::type = kActorEnemy; }

C_enemy::~C_enemy() = default;

void C_enemy::CreateUseArea() {}
