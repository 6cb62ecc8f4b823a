// A person's weapons in hand: the hand item's model, parts, sounds and
// holders; raising, putting away, holstering and dropping; the weapon's
// action list; the moving parts of firearms; and the friendly-fire rule.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/framework/safe_name.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/objects/dropped_item.h"
#include "game/objects/phys_object.h"
#include "game/presentation/sound_table.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "platform/debug_print.h"
#include "platform/y3d.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

constexpr uint32_t kWeaponsProgressBit = 0x1000;
constexpr uint32_t kWeaponsZoomFlag = 0x4000;
constexpr uint32_t kWeaponsTenPellets = 0x2;
constexpr uint32_t kWeaponsUnlimitedAmmo = 1u << 8;
constexpr int32_t kWeaponsPutAwaySound = 194;
constexpr int32_t kWeaponsShotgunPumpSound = 215;
constexpr int32_t kWeaponsPumpSound = 190;
constexpr uint8_t kWeaponsLoopedReload = 12;
// Kinds of action list entries.
constexpr int32_t kWeaponsActionReload = 1;
constexpr int32_t kWeaponsActionShell = 2;
constexpr int32_t kWeaponsActionEnd = 3;
constexpr int32_t kWeaponsActionRestart = 4;

C_def_record WeaponsRow(uint16_t item) { return GetItemRecord(item); }

std::string WeaponsModelName(const C_def_record& row) {
  return std::string(row.Text(item_field::kModelName, item_field::kModelNameWidth));
}

// Loads the row's model into the frame; false without a name or a model.
bool WeaponsLoadModel(Y3D_frame* target, const C_def_record& row) {
  const std::string name = WeaponsModelName(row);
  // The name comes from item data, so an empty name or one that IsSafeDataName refuses is turned
  // away before it can reach the cache as a file name.
  if (name.empty() || !IsSafeDataName(name)) return false;
  return g_model_cache.Load(target, name.c_str(), 0, nullptr, nullptr) >= 0;
}

// Starts an animation over the person's current one. If the cache yields no set, nothing is
// touched and the present overlay goes on. The reference obtained from the cache is given back as
// soon as the player has been handed the set.
void WeaponsPlayOverlay(C_human& h, const char* file, float weight, float rate, uint32_t once) {
  Y3D_anim_set* set = nullptr;
  g_anim_cache.Get(file, &set, nullptr, nullptr);
  if (!set) return;
  h.anim.anim_player.PlayOverlay(set, weight, rate, once);
  set->Release();
}

void WeaponsPlace(Y3D_frame* f, const S_vector& at) {
  SetFramePos(f, at);
  SetFrameDir(f, S_vector(0.0f, 0.0f, 1.0f), S_vector(0.0f, 1.0f, 0.0f));
}

// Seat -1 means no seat at all. Otherwise either vehicle field may hold the car, so a car that is
// still only pending counts too, while a vehicle that is not a car gives false.
bool WeaponsSeatedInCar(const C_human& h) {
  if (h.car.seat == -1) return false;
  return AsCar(h.car.vehicle) || AsCar(h.car.pending_vehicle);
}

// The part of the hand model (any frame kind); none without a model.
Y3D_frame* WeaponsPart(Y3D_frame* model, const char* name) {
  return model ? model->FindChildFrame(name, Y3DMASK_ANY) : nullptr;
}

void WeaponsSetRotation(Y3D_frame* f, const S_vector& axis, float angle) {
  if (!f) return;
  SetFrameRot(f, S_quat::Make(axis, angle));
  f->Update();
}

// The offset is absolute along the frame's own z, not added to the last one, so repeated calls do
// not pile up and 0 brings the part back to rest.
void WeaponsSetOffset(Y3D_frame* f, float z) {
  if (!f) return;
  SetFramePos(f, S_vector(0.0f, 0.0f, z));
  f->Update();
}

// The impact sound of a dropped item by its id; -1 none.
int32_t WeaponsImpactSoundKind(uint16_t item) {
  switch (item) {
    case 2:
    case 3:
    case 20:
    case 25:
    case 29:
    case 31: return 11;
    case 4:
    case 28: return 10;
    case 5:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: return 12;
    case 6:
    case 7:
    case 8:
    case 9: return 9;
    case 15: return 0;
    case 17: return 3;
    case 18: return 8;
    default: return -1;
  }
}

// Compares by address, not content: these three shared lists are told apart from an item's own
// list. ReattachWeapon uses this so that a fixed list does not count as a weapon still at work.
bool WeaponsIsFixedList(const S_weapon_action* list) {
  return list == kWeaponIdleActions || list == kWeaponRaiseActions || list == kWeaponPutAwayActions;
}

// A visual that copies the frame, placed where it is in the world; one
// reference for the caller, none when it cannot be made.
Y3D_frame* WeaponsCopyVisual(Y3D_frame* source, const char* name) {
  Y3D_frame* copy = Y3DNewFrame(Y3DFRAME_VISUAL);
  if (!copy) return nullptr;
  if (Y3D_FAILED(copy->Duplicate(source))) {
    copy->Release();
    return nullptr;
  }
  copy->SetName(name);
  const S_matrix& m = source->GetWorldMatrix();
  // The world placement replaces whatever Duplicate brought along, because the copy no longer
  // hangs under the source's parent and a local placement would put it elsewhere.
  SetFramePos(copy, source->GetWorldPos());
  SetFrameRot(copy, S_quat::Make(m));
  copy->Update();
  return copy;
}

// Puts the frame into the scene where its placement says and hands it to a
// new physical object; false (the frame switched off) when that refuses it.
bool WeaponsLetFall(Y3D_frame* f, float mass, const S_vector& velocity, int32_t impact_kind) {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  C_mission* mission = HumanMission();
  if (scene) {
    f->LinkTo(scene->GetPrimarySector(), 1);
    scene->SetFrameSector(f, f->GetWorldPos());
  }
  auto* object = new C_phys_object;
  // Without a mission SetFrame is not even tried. By now the frame may already be linked into the
  // scene, so on failure it is switched off, or it would hang in the air where it was let go.
  if (!mission || !object->SetFrame(f)) {
    object->Release();
    f->SetOn(false);
    return false;
  }
  object->impact_sound_kind = impact_kind;
  object->object_flags = 0x80000;
  S_rb_box_params params;
  params.mass = mass;
  params.velocity = velocity;
  params.friction = 0.45f;
  object->UpdateBoundVolume(params);
  mission->AddActor(object);
  return true;
}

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
  // Counts up from bit 0, so with several bits set the lowest decides: 0x8 gives 3, and 0x6 gives
  // 1. A zero mask would never end the search, which is why CanHurt turns zero classes away first.
  const uint32_t bits = static_cast<uint32_t>(human_class);
  int32_t index = 0;
  while (!(bits & (1u << index))) ++index;
  return index;
}

}  // namespace

// Decides whether a shot may harm its target. The default is yes: a missing person, a class of
// zero or a group above 10 allows it. In the table the zeros lie on the diagonal for groups 1 to
// 6, so members of those groups spare their own, and groups 3 and 4 also spare each other.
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

// Brings what is seen and heard into line with inventory.hand, so callers change the inventory
// first and call this afterwards. The same model frame is used again for each item: taken out of
// the hands, emptied, loaded and hung back. It also serves as the general abort, since reload,
// throw, aim and put-away states are all cleared on the way.
void C_human::UpdateWeaponModel() {
  // 1. Every weapon word back to rest.
  weapon.putting_away = 0;
  // Must come before the model is emptied in step 5: it clears part_frame, which points at a child
  // of that model, and it lets go of a magazine held in the left hand.
  ResetWeaponParts();
  weapon.reload_wanted = weapon.weapon_ready = weapon.fire_held = weapon.throw_charging = 0;
  const bool is_player = IsMissionPlayer(this);
  // A use action still going on keeps its progress bit; in any other move state the bit is cleared
  // with the rest.
  if (is_player && move.move_state != kMoveUseAction) g_input_mode &= ~kWeaponsProgressBit;
  anim.anim_player.StopOverlay(4.0f);
  weapon.reload_running = weapon.reloading = weapon.auto_reload = 0;
  weapon.melee_overlay_ms = -1;
  weapon.weapon_detached = 0;
  C_player* player = is_player ? AsPlayer(this) : nullptr;
  if (player && player->use.look_around) {
    player->use.look_around = 0;
    if (C_mission* mission = HumanMission()) mission->GetCamera()->SetLookFlag(false, false);
  }

  // 2. The AI and the player's HUD learn of it.
  const uint16_t item = inventory.hand.item;
  const C_def_record row = WeaponsRow(item);
  if (type == kActorEnemy) OnHandWeaponChanged();
  if (player) {
    // Sniper mode survives the change only if the new item's row has the zoom flag.
    if (!(row.U32(item_field::kFlags) & kWeaponsZoomFlag)) player->SetSniperMode(false);
    int32_t spare = 0;
    const int32_t loaded = inventory.GetHandAmmo(&spare);
    g_hud.SetAmmo(loaded, spare);
  }

  // 3. The old weapon leaves the hands.
  Y3D_frame* model = weapon.weapon_model;
  // Without a model frame the work ends here, but the states above have already been reset and the
  // ammunition display is up to date.
  if (!model) return;
  if (player) {
    // Their visuals go with the old weapon; steps 6 and 7 add the new ones.
    player->RemoveFadeVisuals(model);
    if (weapon.weapon_model2) player->RemoveFadeVisuals(weapon.weapon_model2);
  }
  // A seated person, or one with a box or body in the arms, still gets the weapon loaded and
  // linked, only switched off.
  const bool hidden = IsSeated() || carry.carried_box || carry.carried_body;
  model->SetOn(!hidden);
  if (weapon.weapon_model2) weapon.weapon_model2->SetOn(!hidden);
  // Both holders are handled while the model still hangs in the hand. Op20 follows only in step 7,
  // once the new model has been loaded and linked again.
  if (weapon.hand_dummy_l) weapon.hand_dummy_l->Op21();
  if (weapon.hand_dummy_r) weapon.hand_dummy_r->Op21();
  model->LinkTo(nullptr);
  if (weapon.weapon_model2) weapon.weapon_model2->LinkTo(nullptr);

  // 4. Kind and sounds.
  weapon.weapon_kind = row.S32(item_field::kWeaponKind);
  // The sound is switched off before it gets its new id, so the change is not made on one that is
  // still switched on. A person without that sound frame is passed over.
  auto configure = [](Y3D_frame* sound, int32_t id) {
    if (!sound) return;
    sound->SetOn(false);
    ConstructSound(&g_sound_table, sound, id);
  };
  configure(sounds.fire_sound, row.S32(item_field::kSoundId));
  configure(sounds.reload_sound, row.S32(item_field::kReloadSound));
  // For other items the pump sound keeps its earlier id. That does no harm because StartWeaponPart
  // switches it on only for items 11, 13 and 14.
  if (item == 11) configure(sounds.pump_sound, kWeaponsShotgunPumpSound);
  if (item == 13 || item == 14) configure(sounds.pump_sound, kWeaponsPumpSound);

  // 5. The new model.
  model->Op21();
  // The old parts have to go first, so that the searches by name below find parts of the new
  // weapon and not those of the last one.
  DetachChildren(model);
  const bool loaded = WeaponsLoadModel(model, row);
  if (loaded) {
    model->SetName("weapon");
    // The missing magazine is remembered in the inventory slot, not in the model, so it has to be
    // applied again after each load.
    if (inventory.hand.clip_removed) HideWeaponClip(item, model);
  }

  // 6. The left hand's model of item 0.
  if (Y3D_frame* second = weapon.weapon_model2) {
    if (WeaponsLoadModel(second, WeaponsRow(0))) {
      WeaponsPlace(second, S_vector(0.0f, 0.0f, 0.0f));
      if (weapon.gun_joint_l) second->LinkTo(weapon.gun_joint_l, 0);
      second->Update();
      ResetVisualsA(second);
      ResetVisualsB(second);
      if (player) player->AddFadeVisuals(second);
    }
  }

  // 7. Into the hands, the parts found, the holders take it.
  weapon.muzzle_flash = -1;
  weapon.bolt_frame = weapon.muzzle_frame = nullptr;
  if (loaded && weapon.gun_joint_r && weapon.gun_joint_l) {
    ResetVisualsA(model);
    ResetVisualsB(model);
    WeaponsPlace(model, S_vector(0.0f, 0.0f, 0.0f));
    model->LinkTo(weapon.gun_joint_r, 0);
    model->Update();
    if (player) player->AddFadeVisuals(model);
    weapon.bolt_frame = model->FindChildFrame("zaver", Y3DMASK_ANY);
    weapon.muzzle_frame = model->FindChildFrame("muzzle", Y3DMASK_ANY);
    weapon.muzzle_flash = 0;
    // The number of the flash is written in the model itself, as the user text of its "muzzle"
    // frame. At night the next number is taken: text "3" gives 3 by day and 4 in a night mission.
    // Text without a leading number counts as 0.
    if (weapon.muzzle_frame) weapon.muzzle_flash = std::atoi(weapon.muzzle_frame->GetUserText());
    const C_mission* mission = HumanMission();
    if (mission && mission->night_mission) ++weapon.muzzle_flash;
    const int32_t kind = weapon.weapon_kind;
    const bool two_handed = kind == 2 || kind == 3;
    // The right hand is the default set above, and a car seat may change it. Kind 1 goes to the
    // left hand in seat 0. A two-handed weapon stays in the right hand with the left holder on it
    // if the seat's flag is clear; otherwise it moves to the left hand and the right holder takes
    // it. Other kinds stay where they are.
    if (WeaponsSeatedInCar(*this)) {
      const C_car* in_car = AsCar(car.vehicle);
      if (!in_car) in_car = AsCar(car.pending_vehicle);
      if (kind == 1 && car.seat == 0) {
        model->LinkTo(weapon.gun_joint_l, 0);
        model->Update();
      } else if (two_handed) {
        if (in_car && in_car->IsSeatFlagClear(car.seat)) {
          if (weapon.hand_dummy_l) weapon.hand_dummy_l->Op20(model);
        } else {
          model->LinkTo(weapon.gun_joint_l, 0);
          model->Update();
          if (weapon.hand_dummy_r) weapon.hand_dummy_r->Op20(model);
        }
      }
    } else if (two_handed && weapon.hand_dummy_l) {
      weapon.hand_dummy_l->Op20(model);
    }
  }

  if (loaded && frame)
    dbgPrintf(
        "C_human::UpdateWeaponModel(%s): item %u (kind %d) in hand, bolt %s, muzzle "
        "flash %d",
        frame->GetName(), static_cast<unsigned>(item), weapon.weapon_kind,
        weapon.bolt_frame ? "found" : "none", weapon.muzzle_flash);

  // 8. The idle list.
  weapon.weapon_actions = kWeaponIdleActions;
  weapon.weapon_action_index = weapon.weapon_action_ms = 0;

  // 9. The kick the player feels with each shot.
  SetFireFeedbackLength(item);

  // 10. The frames whose swing is tested for blows.
  weapon.auto_reload = 0;
  // The list is packed: a joint or dummy that is missing is skipped and leaves no gap, so only the
  // first hit_point_count entries are set. Kinds 0 and 5 strike with the hands themselves, kinds 6
  // and 7 with up to four dummies in the model, and the remaining kinds have none.
  weapon.hit_point_count = 0;
  for (Y3D_frame*& h : weapon.hit_points) h = nullptr;
  if (weapon.weapon_kind == 0 || weapon.weapon_kind == 5) {
    for (Y3D_frame* joint : {weapon.gun_joint_l, weapon.gun_joint_r})
      if (joint) weapon.hit_points[weapon.hit_point_count++] = joint;
  } else if ((weapon.weapon_kind == 6 || weapon.weapon_kind == 7) && loaded) {
    for (const char* name : {"hit1", "hit2", "hit3", "hit4"})
      if (Y3D_frame* f = model->FindChildFrame(name, Y3DMASK_DUMMY))
        weapon.hit_points[weapon.hit_point_count++] = f;
  }

  // 11. The shadow on foot; the player's HUD flags.
  if (!car.vehicle) {
    if (C_mission* mission = HumanMission(); mission && frame)
      mission->SetFrameEffectIndex(frame, 0, 0);
  }
  if (player) player->UpdateHudFlags();
}

// Raises or lowers the weapon. With a box or body in the arms the weapon stays down whatever is
// asked.
void C_human::SetAiming(bool on) {
  if (carry.carried_box || carry.carried_body) {
    weapon.weapon_ready = 0;
    return;
  }
  // Raising during a put-away breaks that off and restores the model. It has to happen before the
  // flag is set, because UpdateWeaponModel clears weapon_ready.
  if (on && weapon.putting_away) UpdateWeaponModel();
  weapon.weapon_ready = on ? 1 : 0;
  if (!on && weapon.guard_overlay) {
    anim.anim_player.StopOverlay(4.0f);
    weapon.guard_overlay = 0;
  }
}

// Starts the arm movement that ends with another item, or none, in the hand. Mode 0 is a normal
// change, any other mode a throwing away. In a vehicle, or when no mission is running, there is no
// movement and the model is changed at once.
void C_human::PutAwayWeapon(int32_t mode, bool hide) {
  if (car.vehicle) {
    UpdateWeaponModel();
    return;
  }
  // A second call during the movement is ignored; UpdateWeaponModel clears the flag again.
  if (weapon.putting_away) return;
  weapon.putting_away = 1;
  if (weapon.hand_dummy_l) weapon.hand_dummy_l->Op21();
  // Holster asks for this when something falls to the ground, so that the item is not seen in the
  // hand and on its way down at once.
  if (hide && weapon.weapon_model) weapon.weapon_model->SetOn(false);
  ResetWeaponParts();
  weapon.reload_wanted = weapon.weapon_ready = weapon.fire_held = weapon.throw_charging = 0;
  anim.anim_player.StopOverlay(4.0f);
  weapon.reload_running = weapon.reloading = weapon.auto_reload = 0;
  weapon.melee_overlay_ms = -1;
  anim.idle_timer_ms = 5000 + RandomInt(5000);
  anim.anim_remaining_ms = -1;
  C_mission* mission = HumanMission();
  if (!mission || !mission->running) {
    UpdateWeaponModel();
    return;
  }
  weapon.weapon_actions = kWeaponPutAwayActions;
  weapon.weapon_action_index = weapon.weapon_action_ms = 0;
  const char* file = nullptr;
  if (mode == 0) {
    file = move.crouched ? "gun drep on off.y3d" : "gun stoj on off.y3d";
  } else {
    // Thrown away: the hand is empty at once, the arm still swings.
    UpdateWeaponModel();
    file = move.crouched ? "gun drep zahozeni.y3d" : "gun stoj zahozeni.y3d";
  }
  WeaponsPlayOverlay(*this, file, 1.0f, 4.0f, 1);
  S_game_options* options = g_game ? &g_game->GetOptions() : nullptr;
  // Each silent change uses up one of the counter and skips only the sound here; the arm has
  // already begun to move. Holster spends the same counter but leaves out the movement as well.
  if (options && options->silent_changes > 0) {
    --options->silent_changes;
    return;
  }
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  if (!options || options->detail_level2 < 2 || !camera) return;
  const S_vector d = camera->GetWorldPos() - pos;
  // The distance is compared squared, so 64 means within 8 units of the camera. The sound is
  // placed one unit above the person's position.
  if (d.Dot(d) <= 64.0f)
    mission->PlaySoundId(pos + S_vector(0.0f, 1.0f, 0.0f), kWeaponsPutAwaySound);
}

// Puts the hand item away into the inventory. Someone carrying a box or body only sets that down,
// and the weapon is left for a further call.
void C_human::Holster() {
  if (carry.carried_box || carry.carried_body) {
    if (carry.carried_box)
      PutDownBox();
    else
      PutDownBody();
    return;
  }
  S_drop_list dropped;
  const uint16_t before = inventory.hand.item;
  inventory.HolsterHandItem(&dropped, false, IsMissionPlayer(this));
  // Compares the item before and after, so a call that left the same item in the hand causes no
  // movement.
  if (inventory.hand.item != before) {
    S_game_options* options = g_game ? &g_game->GetOptions() : nullptr;
    if (options && options->silent_changes > 0) {
      --options->silent_changes;
      UpdateWeaponModel();
    } else {
      PutAwayWeapon(0, !dropped.empty());
    }
  }
  // Whatever the inventory put on the list falls to the ground here, after the hand has been dealt
  // with.
  if (!dropped.empty()) DropItems(dropped);
}

void C_human::DropHandItem() {
  if (carry.carried_box || carry.carried_body) {
    if (carry.carried_box)
      PutDownBox();
    else
      PutDownBody();
    return;
  }
  if (inventory.hand.item == kItemNone) return;
  // The slot is copied before RemoveItem takes the item out, since the fallen item needs its
  // ammunition and magazine state.
  S_drop_list dropped{inventory.hand};
  inventory.RemoveItem(inventory.hand, nullptr);
  if (DropItems(dropped)) PutAwayWeapon(1, false);
}

// Turns each listed item into a falling pick-up in the world and tells whether at least one was
// made. Both hand joints are needed. An item without a model name, or whose model does not load,
// is skipped and the others still fall. The caller's list itself is not changed.
bool C_human::DropItems(std::vector<S_inventory_item>& items) {
  if (!weapon.gun_joint_l || !weapon.gun_joint_r || items.empty()) return false;
  anim.idle_timer_ms = 5000 + RandomInt(5000);
  anim.anim_remaining_ms = -1;
  weapon.weapon_ready = weapon.fire_held = weapon.throw_charging = 0;
  if (IsMissionPlayer(this)) g_input_mode &= ~kWeaponsProgressBit;
  C_mission* mission = HumanMission();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  bool dropped_any = false;
  for (size_t i = items.size(); i-- > 0;) {
    const S_inventory_item slot = items[i];
    const C_def_record row = WeaponsRow(slot.item);
    if (WeaponsModelName(row).empty()) continue;
    // 1. The item's model in a frame of its own.
    Y3D_frame* f = Y3DNewFrame(Y3DFRAME_MODEL);
    if (!f) continue;
    if (!WeaponsLoadModel(f, row)) {
      f->Release();
      continue;
    }
    // 2. Where the hand is, facing as the person does.
    const S_vector at = move.crouched && frame ? frame->GetWorldPos() + S_vector(0.0f, 0.6f, 0.0f)
                                               : weapon.gun_joint_r->GetWorldPos();
    SetFramePos(f, at);
    SetFrameDir(f, dir, S_vector(0.0f, 1.0f, 0.0f));
    f->SetScale(S_vector(1.0f, 1.0f, 1.0f));
    if (scene) {
      f->LinkTo(scene->GetPrimarySector(), 0);
      f->Update();
      scene->SetFrameSector(f, at);
    } else {
      f->Update();
    }
    // 3. The weapon shows the state it left the hand in.
    if (slot.item == 9 && slot.ammo == 0) SetWeaponBoltBack(f, slot.item);
    if (slot.clip_removed) HideWeaponClip(slot.item, f);
    // 4, 5. A falling pick-up that never carries more than its row allows.
    auto* item = new C_dropped_item;
    // On refusal the frame leaves the scene before its reference is given back. On success it is
    // not released here, as the pick-up is marked as its owner below.
    if (!mission || !item->SetFrame(f)) {
      item->Release();
      f->LinkTo(nullptr);
      f->Release();
      continue;
    }
    item->SetOwnsFrame(1);
    item->impact_sound_kind = WeaponsImpactSoundKind(slot.item);
    S_rb_box_params params;
    params.mass = 10.0f;
    // A push at right angles to the facing with a little lift: facing (0, 0, 1) gives (1, 0.2, 0).
    params.velocity = S_vector(dir.z, 0.2f, -dir.x);
    params.friction = 0.45f;
    item->UpdateBoundVolume(params);
    item->item = slot;
    // Anything above the row's limits is lost: 20 rounds loaded with a capacity of 8 leave 8 in
    // the pick-up.
    item->item.ammo = std::min(slot.ammo, row.U32(item_field::kCapacity));
    item->item.spare = std::min(slot.spare, row.U32(item_field::kAmmo2));
    mission->AddActor(item);
    dropped_any = true;
  }
  return dropped_any;
}

// Applies the same limits as DropItems, but in place, to the hand, the belt and the spare slot.
// Amounts are only ever lowered. Items 0 and 1 and ids outside the table are left alone.
void C_human::ClampDropAmmo() {
  auto clamp = [](S_inventory_item& slot) {
    if (slot.item <= 1 || !IsItemInTable(slot.item)) return;
    const C_def_record row = WeaponsRow(slot.item);
    slot.ammo = std::min(slot.ammo, row.U32(item_field::kCapacity));
    slot.spare = std::min(slot.spare, row.U32(item_field::kAmmo2));
  };
  clamp(inventory.hand);
  for (S_inventory_item& slot : inventory.belt) clamp(slot);
  clamp(inventory.spare_slot);
}

// Begins a reload without a shot by entering the item's list just ahead of its reload entry. It
// needs a weapon of kind 1 to 3, free arms, a current list that has run out and at least one spare
// round; otherwise nothing changes.
void C_human::RestartWeaponSequence() {
  const int32_t kind = weapon.weapon_kind;
  if (kind < 1 || kind > 3 || carry.carried_box || carry.carried_body) return;
  const S_weapon_action* list = weapon.weapon_actions;
  if (list && list[weapon.weapon_action_index].kind != kWeaponsActionEnd) return;
  int32_t spare = 0;
  inventory.GetHandAmmo(&spare);
  if (spare <= 0) return;
  // The hand item's own list from its reload entry.
  RestartItemActions();
  int32_t index = 0;
  while (weapon.item_actions[index].kind != kWeaponsActionReload &&
         weapon.item_actions[index].kind != kWeaponsActionEnd)
    ++index;
  weapon.weapon_action_ms = 0;
  // RunWeaponActions acts on an entry only when it steps onto it, so starting right on the reload
  // entry would skip its sound and animation. Instead the entry before it is chosen with its time
  // already used up: if reload is entry 3 and entry 2 lasts 200 ms, this sets index 2 at 200 ms,
  // and the next run steps straight to 3.
  if (weapon.item_actions[index].kind == kWeaponsActionReload && index > 0) {
    --index;
    weapon.weapon_action_ms = weapon.item_actions[index].ms;
  }
  weapon.weapon_action_index = index;
  // With reloading set, RunWeaponActions accepts the reload entry although rounds are still
  // loaded, and shell entries throw out no case.
  weapon.reloading = weapon.reload_wanted = 1;
  if (inventory.hand.item == 11 && inventory.CanReload()) {
    // Item 11 takes one round at a time, so this flag keeps RunWeaponActions coming back here. The
    // weapon is taken off the left holder for that time, and weapon_detached tells ReattachWeapon
    // to put it back.
    weapon.auto_reload = 1;
    if (weapon.hand_dummy_l) {
      weapon.hand_dummy_l->Op21();
      weapon.weapon_detached = 1;
    }
  }
}

// Gives a two-handed weapon back to its holder after a shell-by-shell reload. It does nothing
// until auto_reload is over and the item's own list has ended.
void C_human::ReattachWeapon() {
  if (weapon.auto_reload) return;
  const S_weapon_action* list = weapon.weapon_actions;
  if (list && list[weapon.weapon_action_index].kind != kWeaponsActionEnd &&
      !WeaponsIsFixedList(list))
    return;
  if (!weapon.weapon_detached) return;
  // Cleared before the kind is checked, so a detachment left over from another weapon is simply
  // forgotten.
  weapon.weapon_detached = 0;
  const int32_t kind = weapon.weapon_kind;
  Y3D_frame* model = weapon.weapon_model;
  if ((kind != 2 && kind != 3) || !model || !weapon.gun_joint_r || !weapon.gun_joint_l) return;
  WeaponsPlace(model, S_vector(0.0f, 0.0f, 0.0f));
  model->LinkTo(weapon.gun_joint_r, 0);
  model->Update();
  // The same seat rule as in step 7 of UpdateWeaponModel. The two have to stay in step, or the
  // weapon would change hands after a reload.
  if (WeaponsSeatedInCar(*this)) {
    const C_car* in_car = AsCar(car.vehicle);
    if (!in_car) in_car = AsCar(car.pending_vehicle);
    if (in_car && in_car->IsSeatFlagClear(car.seat)) {
      if (weapon.hand_dummy_l) weapon.hand_dummy_l->Op20(model);
    } else {
      model->LinkTo(weapon.gun_joint_l, 0);
      model->Update();
      if (weapon.hand_dummy_r) weapon.hand_dummy_r->Op20(model);
    }
  } else if (weapon.hand_dummy_l) {
    weapon.hand_dummy_l->Op20(model);
  }
}

// Empties both hands: first the weapon or carried load through Holster, then any loose model or
// visual hanging from the hand joints.
void C_human::DropHeldProps() {
  Holster();
  if (!frame) return;
  C_mission* mission = HumanMission();
  for (const char* joint_name : {"r_hand", "l_hand"}) {
    Y3D_frame* joint = frame->FindChildFrame(joint_name, Y3DMASK_ANY);
    if (!joint) continue;
    // Props are models and visuals hung there; the person's own weapon
    // frames and holders stay.
    std::vector<Y3D_frame*> held;
    // The props are gathered first and let fall afterwards, because letting one fall gives it a
    // new parent and would change the list of children during the walk.
    for (Y3D_frame* child : joint->Children()) {
      if (child->GetType() != Y3DFRAME_MODEL && child->GetType() != Y3DFRAME_VISUAL) continue;
      if (child == weapon.weapon_model || child == weapon.weapon_model2 ||
          child == weapon.clip_in_hand)
        continue;
      held.push_back(child);
    }
    for (Y3D_frame* prop : held) {
      // Has to come before the fall, while the prop still has its old parent and placement.
      if (mission) mission->RememberFrameState(prop);
      prop->AddRef();  // kept while it changes parent
      WeaponsLetFall(prop, 5.0f, S_vector(0.0f, -0.1f, 0.0f), -1);
      prop->Release();
    }
  }
}

void C_human::HideWeaponClip(uint16_t item, Y3D_frame* model) {
  if (item != 9 && item != 10) return;
  if (Y3D_frame* clip = WeaponsPart(model, "clip")) clip->SetOn(false);
}

// The offset equals the full travel UpdateWeaponPart gives the bolt of item 9, so a dropped weapon
// matches one whose bolt was moved back in the hand.
void C_human::SetWeaponBoltBack(Y3D_frame* model, uint16_t item) {
  if (item != 9) return;
  WeaponsSetOffset(WeaponsPart(model, "zaver1"), -0.04f);
}

// Breaks off any part movement and puts the idle list back. It goes by the item now in the hand
// and the model now loaded; a part that the model lacks is passed over.
void C_human::ResetWeaponParts() {
  weapon.weapon_actions = kWeaponIdleActions;
  weapon.weapon_action_index = weapon.weapon_action_ms = 0;
  Y3D_frame* model = weapon.weapon_model;
  const uint16_t item = inventory.hand.item;
  if (model) {
    if (item == 9) WeaponsSetOffset(WeaponsPart(model, "zaver1"), 0.0f);
    if (item == 11) WeaponsSetOffset(WeaponsPart(model, "foregrip"), 0.0f);
    if (item == 10 || item == 11)
      if (Y3D_frame* clip = WeaponsPart(model, "clip")) clip->SetOn(true);
    if (item == 12) WeaponsSetRotation(WeaponsPart(model, "hlavne"), S_vector(1, 0, 0), 0.0f);
    if (item >= 6 && item <= 8)
      WeaponsSetRotation(WeaponsPart(model, "cylinder"), S_vector(0, 0, 1), 0.0f);
  }
  weapon.part_anim = 0;
  weapon.part_frame = nullptr;
  weapon.pump_ms = -1;
  // clip_in_hand holds a reference of its own, unlike part_frame, which only points into the
  // model. So it is unlinked and released here and not merely forgotten.
  if (Y3D_frame* clip = weapon.clip_in_hand) {
    weapon.clip_in_hand = nullptr;
    clip->LinkTo(nullptr);
    clip->Release();
  }
}

// Carries out one moving-part code of a weapon. Some codes take effect at once; the others only
// note part, start and speed, and UpdateWeaponPart then moves the part over the following frames.
// Codes that do not suit the item do nothing.
void C_human::StartWeaponPart(int32_t code) {
  Y3D_frame* model = weapon.weapon_model;
  const uint16_t item = inventory.hand.item;
  const bool revolver = item >= 6 && item <= 8;
  // The rate is progress per millisecond: 0.01 covers the way from 0 to 1 in 100 ms. If the model
  // lacks the part, a movement already under way is left as it is.
  auto start = [&](const char* part, float from, float rate) {
    Y3D_frame* f = WeaponsPart(model, part);
    if (!f) return;
    weapon.part_frame = f;
    weapon.part_anim = code;
    weapon.part_progress = from;
    weapon.part_rate = rate;
  };
  switch (code) {
    case 73:
      if (revolver || item == 12) {
        start(revolver ? "cylinder" : "hlavne", 0.0f, 0.01f);
      } else if ((item == 9 || item == 10) && !inventory.hand.clip_removed) {
        // The magazine falls out: hidden in the hand, a copy drops.
        if (Y3D_frame* clip = WeaponsPart(model, "clip")) {
          clip->SetOn(false);
          if (Y3D_frame* copy = WeaponsCopyVisual(clip, "OBJ_clip")) {
            // The clip was switched off just before it was copied, so the copy has to be switched
            // on by itself.
            copy->SetOn(true);
            WeaponsLetFall(copy, 0.5f, S_vector(0.0f, -1.0f, 0.0f), 8);
            copy->Release();
          }
        }
        // Keeps a second magazine from falling in the same reload. The mark goes with the slot, so
        // a weapon dropped now shows no magazine.
        inventory.hand.clip_removed = 1;
      }
      break;
    // Runs the movement of code 73 backwards, from 1 to 0, and lets go of the magazine held in the
    // left hand.
    case 74:
      if (revolver || item == 12) start(revolver ? "cylinder" : "hlavne", 1.0f, -0.01f);
      if (item == 9) start("zaver1", 1.0f, -0.05f);
      if (item == 10)
        if (Y3D_frame* clip = WeaponsPart(model, "clip")) clip->SetOn(true);
      if (Y3D_frame* clip = weapon.clip_in_hand) {
        weapon.clip_in_hand = nullptr;
        clip->LinkTo(nullptr);
        clip->Release();
      }
      break;
    case 75:
      // This code runs on to a progress of 2, out and back again, so the whole stroke takes 200
      // ms.
      if (item == 11) start("foregrip", 0.0f, 0.01f);
      if ((item == 11 || item == 13 || item == 14) && sounds.pump_sound)
        sounds.pump_sound->SetOn(true);
      break;
    case 76:
      // Revolvers have no magazine here and use clip_removed to note that the cases are out. That
      // way six fall once per reload, until the end of the action list clears the mark.
      if (revolver && !inventory.hand.clip_removed) {
        inventory.hand.clip_removed = 1;
        Y3D_frame* cylinder = WeaponsPart(model, "cylinder");
        C_mission* mission = HumanMission();
        if (cylinder && mission) {
          const S_matrix& m = cylinder->GetWorldMatrix();
          const S_vector along = S_vector(m.m[1][0], m.m[1][1], m.m[1][2]) * 0.1f;
          for (int i = 0; i < 6; ++i) mission->EjectShellCase(&cylinder, &along, false, true);
        }
      }
      break;
    // Puts a copy of the magazine into the left hand, unless one is there already. The copy's
    // reference stays in clip_in_hand until code 74 or ResetWeaponParts releases it.
    case 77:
      if ((item == 9 || item == 10) && !weapon.clip_in_hand && weapon.gun_joint_l) {
        Y3D_frame* clip = WeaponsPart(model, "clip");
        Y3D_frame* copy = clip ? WeaponsCopyVisual(clip, "clip") : nullptr;
        if (!copy) break;
        copy->SetOn(true);
        if (item == 9) {
          WeaponsPlace(copy, S_vector(0.0f, 0.0f, 0.0f));
        } else {
          SetFramePos(copy, S_vector(0.01f, 0.068f, 0.071f));
          S_quat q(-0.7f, 0.5f, -0.509f, 1.185f);
          // The four numbers above have a length of about 1.55, so they must be brought to unit
          // length before they can serve as a rotation.
          q.Normalize();
          SetFrameRot(copy, q);
        }
        copy->LinkTo(weapon.gun_joint_l, 0);
        copy->Update();
        weapon.clip_in_hand = copy;
      }
      break;
    case 80:
      if (item == 9) start("zaver1", 0.0f, 0.03f);
      break;
    // Same part as code 80, but one way only: the bolt reaches its back position after 20 ms and
    // stays there.
    case 81:
      if (item == 9) start("zaver1", 0.0f, 0.05f);
      break;
    default: break;
  }
}

// Moves the part chosen by StartWeaponPart on by one time step. Codes 73 and 81 end at 1, code 74
// at 0, and the others at 2, having gone out and back.
void C_human::UpdateWeaponPart(uint32_t dt_ms) {
  const int32_t code = weapon.part_anim;
  Y3D_frame* f = weapon.part_frame;
  if (!code || !f) {
    weapon.part_anim = 0;
    return;
  }
  float step = static_cast<float>(dt_ms) * weapon.part_rate;
  // Keeps a long frame from jumping over the visible part of the stroke: 50 ms at 0.03 would be
  // 1.5, but capped to 1 the bolt is shown fully back for that frame.
  if (code == 80) step = std::min(step, 1.0f);
  float& p = weapon.part_progress;
  p += step;
  bool done = false;
  switch (code) {
    case 73:
    case 81:
      if (p >= 1.0f) {
        p = 1.0f;
        done = true;
      }
      break;
    case 74:
      if (p <= 0.0f) {
        p = 0.0f;
        done = true;
      }
      break;
    default:
      if (p >= 2.0f) {
        p = 2.0f;
        done = true;
      }
      break;
  }
  // Folds the second half of a stroke back: progress 0.5 and 1.5 both give 0.5, and 2 gives 0, the
  // rest position.
  const float t = p > 1.0f ? 2.0f - p : p;
  const uint16_t item = inventory.hand.item;
  if (item >= 6 && item <= 8)
    WeaponsSetRotation(f, S_vector(0, 0, 1), p * -0.6f);
  else if (item == 12)
    WeaponsSetRotation(f, S_vector(1, 0, 0), p * -1.57f);
  else if (item == 9)
    WeaponsSetOffset(f, (code == 80 ? t : p) * -0.04f);
  else if (item == 11)
    WeaponsSetOffset(f, t * -0.1f);
  // Only after the end position has been set is the movement forgotten, so the part stays exactly
  // at its limit.
  if (done) {
    weapon.part_anim = 0;
    weapon.part_frame = nullptr;
  }
}

// Carries out a requested rebuild of the hand once the person stands, walks or sits and the action
// list has ended. Until then the request stays set and RunWeaponActions tries again on each call.
// True means the model was rebuilt.
bool C_human::PlaceWeaponModel() {
  if (!weapon.weapon_place_request) return false;
  const int32_t ms = move.move_state;
  const bool idle_state = ms == kMoveStanding || ms == kMoveWalking || ms == kMoveSeated;
  const S_weapon_action* actions = weapon.weapon_actions;
  const bool list_done = !actions || actions[weapon.weapon_action_index].kind == kWeaponsActionEnd;
  if (!idle_state || !list_done) return false;
  weapon.weapon_place_request = 0;
  UpdateWeaponModel();
  return true;
}

// Steps the weapon's timed list forward: reload and shell entries act at the moment they are
// entered, and the ammunition changes only when the list has ended.
void C_human::RunWeaponActions(int32_t dt_ms) {
  // Comes first because a rebuild replaces the action list, which is read into a local pointer
  // just below.
  if (weapon.weapon_place_request) PlaceWeaponModel();
  const S_weapon_action* actions = weapon.weapon_actions;
  auto current_kind = [&]() {
    return actions ? actions[weapon.weapon_action_index].kind : kWeaponsActionEnd;
  };
  const C_def_record row = WeaponsRow(inventory.hand.item);
  // 6. The list.
  if (current_kind() != kWeaponsActionEnd) {
    weapon.weapon_action_ms += dt_ms;
    // One call may pass several entries, and time left over is carried on: 130 ms against an entry
    // of 100 ms leaves 30 ms for the next.
    while (current_kind() != kWeaponsActionEnd &&
           weapon.weapon_action_ms >= actions[weapon.weapon_action_index].ms) {
      weapon.weapon_action_ms -= actions[weapon.weapon_action_index].ms;
      ++weapon.weapon_action_index;
      int32_t kind = current_kind();
      // After a plain shot the reload entry is stepped over, unless the magazine is empty and
      // spare rounds remain; then the weapon reloads by itself.
      if (kind == kWeaponsActionReload && !weapon.reloading) {
        int32_t spare = 0;
        const int32_t magazine = inventory.GetHandAmmo(&spare);
        if (!(magazine == 0 && spare > 0)) {
          ++weapon.weapon_action_index;
          kind = current_kind();
        }
      }
      if (kind == kWeaponsActionEnd) {
        inventory.hand.clip_removed = 0;
        break;
      }
      if (kind == kWeaponsActionReload) {
        weapon.reload_running = 1;
        if (sounds.reload_sound) sounds.reload_sound->SetOn(true);
        // A seated person reloads with the sound and the timing but without the body animation,
        // and the weapon is not lowered.
        if (!IsSeated()) {
          weapon.weapon_ready = 0;
          anim.anim_remaining_ms = -1;
          anim.idle_timer_ms = 5000 + RandomInt(5000);
          const int32_t group = row.S32(item_field::kReloadAnimGroup);
          char file[64];
          std::snprintf(file, sizeof(file),
                        move.crouched ? "gun0%i drep Reload.y3d" : "gun0%i stoj Reload.y3d", group);
          C_anim_player& player = anim.anim_player;
          if (group == 8) {
            // The tag shows that the looped animation is already playing, so loading shell after
            // shell does not start it afresh for each one. It runs until the overlay is stopped.
            if (player.overlay_tag != kWeaponsLoopedReload) {
              WeaponsPlayOverlay(*this, file, 1.0f, 4.0f, 0);
              player.overlay_tag = kWeaponsLoopedReload;
            }
          } else {
            WeaponsPlayOverlay(*this, file, 1.0f, 4.0f, 1);
          }
        }
      } else if (kind == kWeaponsActionShell) {
        // The case belongs to a shot, so none is thrown out while the list is run for a reload.
        if (!weapon.reloading && weapon.bolt_frame)
          if (C_mission* mission = HumanMission())
            mission->EjectShellCase(&weapon.bolt_frame, &dir,
                                    (row.U32(item_field::kFlags) & kWeaponsTenPellets) != 0, false);
      } else if (kind == kWeaponsActionRestart) {
        weapon.weapon_action_ms = dt_ms;
      }
    }
  }
  // 7. The end of a reload.
  if (weapon.reload_running && current_kind() == kWeaponsActionEnd) {
    weapon.reload_running = weapon.reloading = weapon.reload_wanted = 0;
    const uint32_t spare_before = inventory.hand.spare;
    if (inventory.hand.item == 11)
      inventory.LoadOneRound();
    else
      inventory.Reload();
    const C_mission* mission = HumanMission();
    // With unlimited ammunition the weapon fills as usual but the spare count is put back: with 20
    // spare and 8 loaded, 20 remain.
    if (mission && (mission->flags & kWeaponsUnlimitedAmmo)) inventory.hand.spare = spare_before;
    if (IsMissionPlayer(this)) {
      int32_t spare = 0;
      const int32_t loaded = inventory.GetHandAmmo(&spare);
      g_hud.SetAmmo(loaded, spare);
    }
  }
  // 8. Continuous fire keeps the weapon up; the shotgun reloads shell by shell.
  if (weapon.auto_reload) {
    weapon.weapon_ready = 1;
    if (current_kind() == kWeaponsActionEnd) {
      if (inventory.hand.item == 11 && inventory.CanReload()) {
        RestartWeaponSequence();
      } else {
        weapon.auto_reload = 0;
        anim.anim_player.StopOverlay(4.0f);
      }
    }
  }
}
