// A person's weapons in hand, firing and throwing; least form until built.
#include "game/human/human.h"

void C_human::DropItems(std::vector<S_inventory_item>&) {}
void C_human::Holster() {}
void C_human::PutAwayWeapon() { weapon.putting_away = 0; }
bool C_human::PlaceWeaponModel() { return false; }
void C_human::ResetWeaponAction() {}
bool C_human::ThrowGrenade(const S_vector&) { return false; }
void C_human::UpdateWeaponModel() {}
void C_human::ReattachWeapon() { weapon.weapon_detached = 0; }
void C_human::WeaponPartAction(int32_t) {}
