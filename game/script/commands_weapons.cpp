// Bodies of the script commands on human weapons and inventory.
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/objects/dropped_item.h"
#include "game/objects/rigid_body.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/ui/hud.h"
#include "game/ui/inventory.h"
#include "game/ui/menu_screen.h"
#include "game/ui/screens/inventory_screen.h"
#include "game/world/mission.h"
#include "game/world/use_area.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// The body a frame let go from a hand falls as.
constexpr float kHandDropMass = 10.0f;
constexpr float kHandDropFallSpeed = 0.11f;
constexpr float kHandDropFriction = 0.45f;
// The pick-up CREATEWEAPONFROMFRAME offers: 1 m above the copy, reach 0.5.
constexpr float kFrameWeaponRise = 1.0f;
constexpr float kFrameWeaponRadius2 = 0.5f;
constexpr float kWeaponCmdDegToRad = 3.14159265f / 180.0f;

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
  if (human.type == kActorEnemy) static_cast<C_enemy&>(human).TakeWeapon(item);
}

void RunGunShop() {
  C_mission* mission = CommandMission();
  C_human* player = mission ? AsHuman(mission->player) : nullptr;
  if (!player) return;
  RunMenu(new C_gun_shop_screen(&player->inventory), false);
  g_hud.ResetAfterGunShop();
  player->UpdateWeaponModel();
}

bool IsWeaponCmdModel(const Y3D_frame* frame) {
  return frame && frame->GetType() == Y3DFRAME_MODEL;
}

// A scene frame leaves the scene: switched off and unlinked, its placement
// remembered for the mission's end, which also keeps it alive meanwhile. A
// frame the mission cannot keep (an actor's) is only switched off.
void WeaponCmdTakeAway(Y3D_frame* frame) {
  C_mission* mission = CommandMission();
  if (mission) mission->RememberFrameState(frame);
  frame->SetOn(false);
  if (mission && mission->HoldFrameState(frame)) frame->LinkTo(nullptr);
}

// A model copy of the frame beside it (same parent, same local placement);
// null when the engine has no frame to give.
Y3D_frame* WeaponCmdCopyFrame(Y3D_frame* source) {
  Y3D_frame* copy = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!copy) return nullptr;
  if (copy->Duplicate(source) != Y3D_OK) {
    copy->Release();
    return nullptr;
  }
  copy->LinkTo(source->GetParent(), 0);
  copy->Update();
  return copy;
}

// Into the scene's primary sector where it stands.
void WeaponCmdIntoScene(Y3D_frame* frame) {
  Y3D_scene* scene = CommandScene();
  if (!scene) return;
  frame->LinkTo(scene->GetPrimarySector(), 1);
  scene->UpdateFrame(frame);
}

void WeaponCmdLinkToHand(C_human& human, Y3D_frame* frame, bool left, bool dont_move) {
  if (!IsWeaponCmdModel(frame)) return;
  Y3D_frame* hand = left ? human.weapon.gun_joint_l : human.weapon.gun_joint_r;
  // A model without the hand joint has nothing to hold it.
  if (!hand) return;
  if (C_mission* mission = CommandMission()) mission->RememberFrameState(frame);
  if (dont_move) {
    frame->LinkTo(hand, 1);
    return;
  }
  frame->LinkTo(hand, 0);
  SetFramePos(frame, S_vector{0.0f, 0.0f, 0.0f});
  frame->SetDir(S_vector{0.0f, 0.0f, 1.0f}, 0.0f);
  frame->Update();
}

// What the hand holds falls as a dropped item carrying the item record; with
// an item id the body is a copy and the held frame itself goes away.
void WeaponCmdUnlinkFromHand(C_human& human, Y3D_frame* frame, const S_script_args& args) {
  if (!IsWeaponCmdModel(frame)) return;
  Y3D_frame* parent = frame->GetParent();
  if (!parent || (parent != human.weapon.gun_joint_r && parent != human.weapon.gun_joint_l)) return;
  const int32_t item_id = args.a[2].i;
  Y3D_frame* copy = nullptr;
  if (item_id >= 1) {
    copy = WeaponCmdCopyFrame(frame);
    if (!copy) return;
  }
  Y3D_frame* falling = copy ? copy : frame;
  WeaponCmdIntoScene(falling);
  auto* item = new C_dropped_item;
  if (!item->SetFrame(falling)) {
    item->Release();
    if (!copy) return;
    copy->LinkTo(nullptr);
    copy->Release();
  } else {
    // The copy's reference goes with the actor.
    if (copy) item->SetOwnsFrame(1);
    S_rb_box_params params;
    params.mass = kHandDropMass;
    params.velocity = S_vector{0.0f, -kHandDropFallSpeed, 0.0f};
    params.friction = kHandDropFriction;
    item->UpdateBoundVolume(params);
    item->item.item = static_cast<uint16_t>(item_id);
    item->item.ammo = static_cast<uint32_t>(args.a[3].i);
    item->item.spare = static_cast<uint32_t>(args.a[4].i);
    if (C_mission* mission = CommandMission())
      mission->AddActor(item);
    else
      item->Release();
  }
  if (copy) WeaponCmdTakeAway(frame);
}

// The first sector above the frame, or none.
Y3D_frame* WeaponCmdSectorAbove(Y3D_frame* frame) {
  for (Y3D_frame* f = frame ? frame->GetParent() : nullptr; f; f = f->GetParent())
    if (f->GetType() == Y3DFRAME_SECTOR) return f;
  return nullptr;
}

// A pick-up from a copy of the frame; the frame itself leaves the scene
// (its placement remembered for the mission's end).
void WeaponCmdCreateFromFrame(C_program& p, const S_script_args& args) {
  Y3D_frame* frame = p.GetFrm(args.a[0].i);
  C_mission* mission = CommandMission();
  if (!IsWeaponCmdModel(frame) || args.a[1].i < 1 || !mission) return;
  Y3D_frame* copy = WeaponCmdCopyFrame(frame);
  if (!copy) return;
  WeaponCmdIntoScene(copy);
  auto* area = new S_use_area;
  area->pos = copy->GetWorldPos() + S_vector{0.0f, kFrameWeaponRise, 0.0f};
  area->radius2 = kFrameWeaponRadius2;
  area->flags = kUseAreaDroppedWeapon;
  area->frame = copy;
  area->filter = reinterpret_cast<uintptr_t>(WeaponCmdSectorAbove(copy));
  area->marker = 1;
  area->payload.words[0] = static_cast<uint16_t>(args.a[1].i);
  area->payload.words[1] = static_cast<uint32_t>(args.a[2].i);
  area->payload.words[2] = static_cast<uint32_t>(args.a[3].i);
  area->payload.area = area;
  mission->use_areas.Add(area);
  WeaponCmdTakeAway(frame);
}

void WeaponCmdThrowGrenade(C_human& human, float elevation, float speed) {
  Y3D_frame* frame = human.GetFrame();
  if (!frame) return;
  human.ThrowAt(GrenadeThrowVelocity(frame->GetWorldDir(), elevation, speed));
}

}  // namespace

S_vector GrenadeThrowVelocity(const S_vector& facing, float elevation_deg, float speed) {
  S_vector dir{facing.x, 0.0f, facing.z};
  const float length2 = dir.x * dir.x + dir.z * dir.z;
  if (std::fabs(length2 - 1.0f) < 1e-8f) {
    // Already of unit length.
  } else if (length2 < 1e-8f) {
    if (dir.x != 0.0f)
      dir.x = dir.x < 0.0f ? -1.0f : 1.0f;
    else if (dir.z != 0.0f)
      dir.z = dir.z < 0.0f ? -1.0f : 1.0f;
    else
      dir = S_vector{0.0f, 1.0f, 0.0f};
  } else {
    dir = dir * (1.0f / std::sqrt(length2));
  }
  const S_vector axis{dir.z, 0.0f, -dir.x};
  dir = dir * speed;
  // Below -45 degrees the throw goes up at 45 instead.
  if (elevation_deg < -45.0f) elevation_deg = 45.0f;
  if (elevation_deg > 80.0f) elevation_deg = 80.0f;
  return S_quat::Make(axis, elevation_deg * kWeaponCmdDegToRad).Rotate(dir);
}

S_command_end ExecWeaponCommand(C_program& program, int32_t opcode, S_script_args* args) {
  if (opcode == OP_GUNSHOP_MENU) {
    RunGunShop();
    return S_command_end::Advance();
  }
  if (!args) return S_command_end::Advance();
  const auto& a = args->a;
  if (opcode == OP_CREATEWEAPONFROMFRAME) {
    WeaponCmdCreateFromFrame(program, *args);
    return S_command_end::Advance();
  }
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
    case OP_HUMAN_LINKTOHAND:
      WeaponCmdLinkToHand(*human, program.GetFrm(a[1].i), a[2].i != 0, a[3].i != 0);
      break;
    case OP_HUMAN_UNLINKFROMHAND:
      WeaponCmdUnlinkFromHand(*human, program.GetFrm(a[1].i), *args);
      break;
    case OP_HUMAN_HOLSTER: human->Holster(); break;
    case OP_HUMAN_SETFIRETARGET:
      // Any frame; a missing or invalid one clears the target.
      human->SetFireTarget(program.GetFrm(a[1].i));
      break;
    case OP_INVENTORY_PUSH:
      if (C_mission* mission = CommandMission()) mission->PushInventory(human);
      break;
    case OP_INVENTORY_POP:
      if (C_mission* mission = CommandMission()) mission->PopInventory(human);
      human->UpdateWeaponModel();
      break;
    case OP_CHARACTER_PUSH:
      if (C_mission* mission = CommandMission()) mission->PushCharacter(human);
      break;
    case OP_CHARACTER_POP:
      if (C_mission* mission = CommandMission()) mission->PopCharacter(human);
      break;
    case OP_HUMAN_THROWGRENADE: WeaponCmdThrowGrenade(*human, a[1].f, a[2].f); break;
    default: break;
  }
  return S_command_end::Advance();
}
