// The script value stacks: inventories, character values and floats parked
// in the mission, also for the mission after it. The first push after
// GameInit empties all three stacks.
#include <cstring>
#include <memory>
#include <vector>

#include "game/human/human.h"
#include "game/ui/hud.h"
#include "game/ui/inventory.h"
#include "game/world/mission.h"

namespace {

// The order in which a push lays down the sixteen character values; the last
// one ends on top.
constexpr int kCharacterPushOrder[16] = {0, 7, 11, 10, 6, 15, 14, 9, 12, 5, 4, 3, 2, 1, 13, 8};
constexpr size_t kCharacterValues = 16;
// Restored healths below this make a corpse.
constexpr float kLowestLivingHealth = 0.01f;

uint32_t CharacterBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float CharacterFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The record of an inventory taken off a human: its selection cleared.
std::unique_ptr<C_inventory> StoredInventory(const C_inventory& from) {
  auto record = std::make_unique<C_inventory>(from);
  record->weapon_cycle.clear();
  record->cycle_current = kNoWeaponSelected;
  return record;
}

}  // namespace

void C_mission::ApplyStaleStacks() {
  if (!stacks_stale) return;
  stacks_stale = 0;
  ClearFloatStack();
  ClearCharacterStack();
  ClearInventoryStack();
}

void C_mission::ClearInventoryStack() { inventory_stack.clear(); }
void C_mission::ClearCharacterStack() { character_stack.clear(); }
void C_mission::ClearFloatStack() { float_stack.clear(); }

void C_mission::PushInventory(C_human* human) {
  if (!human) return;
  ApplyStaleStacks();
  inventory_stack.push_back(StoredInventory(human->inventory));
}

void C_mission::PopInventory(C_human* human) {
  if (!human || inventory_stack.empty()) return;
  human->inventory = *inventory_stack.back();
  inventory_stack.pop_back();
  if (human != player) return;
  const bool seated =
      human->car.vehicle && human->car.vehicle->type == kActorCar && human->car.seat != -1;
  if (seated) {
    human->inventory.SetInCar(true, nullptr);
  } else {
    std::vector<S_inventory_item> dropped;
    human->inventory.SetInCar(false, &dropped);
  }
}

void C_mission::PushCharacter(C_human* human) {
  if (!human) return;
  ApplyStaleStacks();
  for (int index : kCharacterPushOrder)
    character_stack.push_back(CharacterBits(human->live[index]));
}

void C_mission::PopCharacter(C_human* human) {
  if (!human || character_stack.size() < kCharacterValues) return;
  // Indices 8 and 13 lie on top; the five energies follow.
  character_stack.pop_back();
  character_stack.pop_back();
  for (int index = 1; index <= 5; ++index) {
    human->live[index] = CharacterFloat(character_stack.back());
    character_stack.pop_back();
  }
  character_stack.resize(character_stack.size() - 9);
  const float health = human->live[1];
  if (health < kLowestLivingHealth) human->SetDead();
  const float maximum = human->params[1];
  const auto percent = static_cast<int32_t>(maximum != 0.0f ? health / maximum * 100.0f : 0.0f);
  if (human == player) g_hud.SetHealth(percent == 0 && !human->IsDead() ? 1 : percent);
  if (human->wingman_slot >= 0)
    g_hud.SetWingmanHealth(static_cast<uint32_t>(human->wingman_slot),
                           percent < 1 && !human->IsDead() ? 1 : percent);
}

void C_mission::PushFloat(float value) {
  ApplyStaleStacks();
  float_stack.push_back(value);
}

void C_mission::PopFloat(float* out) {
  if (float_stack.empty()) return;
  if (out) *out = float_stack.back();
  float_stack.pop_back();
}
