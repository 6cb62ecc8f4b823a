// The enemy's sight, senses and perception memory; least form until built.
#include "game/ai/enemy.h"

void C_enemy::ForgetActor(C_actor* actor) {
  ForgetLockedCar(actor);
  ForgetStateActor(actor);
}
void C_enemy::ClearPerceptionMemory() {}
void C_enemy::ResetPerceptionBanks() {}
void C_enemy::ResetSightList() {}
