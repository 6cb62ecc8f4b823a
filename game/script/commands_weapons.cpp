// Bodies of the script commands on human weapons and inventory.
#include <vector>

#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/ui/hud.h"
#include "game/ui/inventory.h"
#include "game/ui/menu_screen.h"
#include "game/ui/screens/inventory_screen.h"
#include "game/world/mission.h"

namespace {

C_human* WeaponCommandHuman(C_program& p, int32_t index) {
  return p.IsActIndex(index) ? AsHuman(p.act[index]) : nullptr;
}

void SetWeaponResult(C_program& p, int32_t index, float value) {
  if (p.IsFltIndex(index)) p.flt[index] = value;
}

void DropWeaponCommandItems(C_human& human, S_drop_list& dropped) {
  if (!dropped.empty()) human.DropItems(dropped);
}

// An enemy takes the weapon into its weapon logic at once.
void EnemyTakesWeapon(C_human& human, uint16_t item) {
  if (human.type == kActorEnemy) static_cast<C_enemy&>(human).ChooseWeapon(item);
}

void RunGunShop() {
  C_mission* mission = CommandMission();
  C_human* player = mission ? AsHuman(mission->player) : nullptr;
  if (!player) return;
  RunMenu(new C_gun_shop_screen(&player->inventory), false);
  g_hud.ResetAfterGunShop();
  player->UpdateWeaponModel();
}

}  // namespace

S_command_end ExecWeaponCommand(C_program& program, int32_t opcode, S_script_args* args) {
  if (opcode == OP_GUNSHOP_MENU) {
    RunGunShop();
    return S_command_end::Advance();
  }
  if (!args) return S_command_end::Advance();
  const auto& a = args->a;
  if (opcode == OP_HUMAN_ISWEAPON) {
    // The result is cleared before the actor is checked.
    if (!program.IsFltIndex(a[1].i)) return S_command_end::Advance();
    program.flt[a[1].i] = 0.0f;
    if (C_human* h = WeaponCommandHuman(program, a[0].i))
      program.flt[a[1].i] =
          h->inventory.HasItem(static_cast<uint16_t>(a[2].i), false) ? 1.0f : 0.0f;
    return S_command_end::Advance();
  }
  C_human* human = WeaponCommandHuman(program, a[0].i);
  if (!human) return S_command_end::Advance();
  C_inventory& inv = human->inventory;
  S_drop_list dropped;
  switch (opcode) {
    case OP_HUMAN_ADDWEAPON: {
      S_inventory_item item;
      item.item = static_cast<uint16_t>(a[1].i);
      item.ammo = static_cast<uint32_t>(a[2].i);
      item.spare = static_cast<uint32_t>(a[3].i);
      inv.AddItem(item, false);
      human->UpdateWeaponModel();
      EnemyTakesWeapon(*human, inv.GetRightHandItem());
      break;
    }
    case OP_HUMAN_CANADDWEAPON:
      SetWeaponResult(program, a[2].i,
                      inv.CanAddItem(static_cast<uint16_t>(a[1].i), true) ? 1.0f : 0.0f);
      break;
    case OP_HUMAN_DELWEAPON: {
      S_inventory_item item;
      item.item = static_cast<uint16_t>(a[1].i);
      inv.RemoveItem(item, nullptr);
      human->UpdateWeaponModel();
      break;
    }
    case OP_HUMAN_THROWITEM: {
      S_inventory_item item;
      item.item = static_cast<uint16_t>(a[1].i);
      if (!inv.HasItem(item.item, false)) break;
      inv.RemoveItem(item, &dropped);
      if (!dropped.empty()) {
        human->DropItems(dropped);
        human->UpdateWeaponModel();
      }
      break;
    }
    case OP_HUMAN_ACTIVATEWEAPON:
      inv.ActivateWeapon(static_cast<uint16_t>(a[1].i), &dropped);
      human->UpdateWeaponModel();
      DropWeaponCommandItems(*human, dropped);
      EnemyTakesWeapon(*human, static_cast<uint16_t>(a[1].i));
      break;
    case OP_HUMAN_ANYWEAPONINHAND:
    case OP_HUMAN_ANYWEAPONININVENTORY:
      SetWeaponResult(
          program, a[1].i,
          inv.FindWeapon(opcode == OP_HUMAN_ANYWEAPONINHAND, item_flag::kFirearm) ? 1.0f : 0.0f);
      break;
    case OP_HUMAN_GETITEMINRHAND:
      SetWeaponResult(program, a[1].i, static_cast<float>(inv.GetRightHandItem()));
      break;
    case OP_HUMAN_SET8SLOT:
      inv.SetEightSlots(a[1].i != 0, &dropped);
      DropWeaponCommandItems(*human, dropped);
      break;
    case OP_INVENTORY_CLEAR:
      inv.Clear();
      human->UpdateWeaponModel();
      break;
    default: break;
  }
  return S_command_end::Advance();
}
