// A person's weapons in hand, firing and throwing; least form until built.
#include <cstdint>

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

namespace {

// Row: the shooter's group, column: the target's; 1 may hurt.
const uint8_t kWeaponsHurtTable[11][11] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

// The index of the lowest set bit of a class mask (non-zero).
int32_t WeaponsGroupOf(int32_t human_class) {
  const uint32_t bits = static_cast<uint32_t>(human_class);
  int32_t index = 0;
  while (!(bits & (1u << index))) ++index;
  return index;
}

}  // namespace

bool C_human::CanHurt(const C_human* shooter, const C_human* target) {
  if (!shooter || !target || !shooter->human_class || !target->human_class) return true;
  const int32_t from = WeaponsGroupOf(shooter->human_class);
  const int32_t to = WeaponsGroupOf(target->human_class);
  if (from > 10 || to > 10) return true;
  // Group 1 hurts group 0 only while that target leads the shooter's memory;
  // a shooter without a memory has no such entry.
  if (from == 1 && to == 0) return shooter->TopMemoryActor() == target;
  return kWeaponsHurtTable[from][to] != 0;
}
