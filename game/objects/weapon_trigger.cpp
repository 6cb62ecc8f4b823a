// Least form until the weapon trigger is built.
#include "game/objects/weapon_trigger.h"

C_weapon_trigger::C_weapon_trigger() { type = kActorWeaponTrigger; }
C_weapon_trigger::~C_weapon_trigger() = default;

void C_weapon_trigger::SetItem(int32_t item) { weapon = item; }
