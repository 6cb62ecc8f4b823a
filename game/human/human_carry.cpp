// A person carrying one box or one body in its arms: taking it up swaps the
// walking and standing animations for carrying ones and shuts off weapons and
// the player's car and corpse uses; putting it down reverses that. A carried
// box can go into the load of a car standing next to the person.
#include <cstdint>

#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// The fourteen animations that carrying replaces, and the box's and the
// body's replacements.
struct S_carry_anim {
  const char* base;
  const char* box;
  const char* body;
};
constexpr S_carry_anim kCarryAnims[] = {
    {"breath01a.y3d", "BednaStativ.y3d", "NoseniMrtvolyVukStat.Y3D"},
    {"breath01b.y3d", "BednaStativ.y3d", "NoseniMrtvolyVukStat.Y3D"},
    {"breath01c.y3d", "BednaStativ.y3d", "NoseniMrtvolyVukStat.Y3D"},
    {"breath01d.y3d", "BednaStativ.y3d", "NoseniMrtvolyVukStat.Y3D"},
    {"walk1.y3d", "BednaWalk.y3d", "NoseniMrtvolyVukWalk.Y3D"},
    {"back1.y3d", "BednaBack.y3d", "NoseniMrtvolyVukBack.Y3D"},
    {"left1.y3d", "BednaLeft.y3d", "NoseniMrtvolyVukLeft.Y3D"},
    {"right1.y3d", "BednaRight.y3d", "NoseniMrtvolyVukRight.Y3D"},
    {"strafL1.y3d", "BednaStrafL.y3d", "NoseniMrtvolyVukStrafL.Y3D"},
    {"strafR1.y3d", "BednaStrafR.y3d", "NoseniMrtvolyVukStrafR.Y3D"},
    {"walkL1.y3d", "BednaWalkL.y3d", "NoseniMrtvolyVukWalkL.Y3D"},
    {"walkR1.y3d", "BednaWalkR.y3d", "NoseniMrtvolyVukWalkR.Y3D"},
    {"backL1.y3d", "BednaBackL.y3d", "NoseniMrtvolyVukBackL.Y3D"},
    {"backR1.y3d", "BednaBackR.y3d", "NoseniMrtvolyVukBackR.Y3D"},
};

// The player's uses of cars and corpses that carrying shuts off.
constexpr uint32_t kCarryExcludedUses[] = {2003, 2004, 2007, 2009, 2010, 2012, 2013, 2015};

enum class E_carry_load { kNone, kBox, kBody };

constexpr int32_t kCarryBodySound = 159;

void CarrySetAnims(C_human& h, E_carry_load load) {
  for (const S_carry_anim& a : kCarryAnims)
    h.ChangeAnim(a.base, load == E_carry_load::kBox    ? a.box
                         : load == E_carry_load::kBody ? a.body
                                                       : nullptr);
}

void CarryShowWeapons(C_human& h, bool on) {
  if (h.weapon.weapon_model) h.weapon.weapon_model->SetOn(on);
  if (h.weapon.weapon_model2) h.weapon.weapon_model2->SetOn(on);
}

// The player's car and corpse uses go off (exclude) or come back.
void CarryPlayerUses(C_human& h, bool exclude) {
  C_mission* mission = HumanMission();
  if (!mission || !IsMissionPlayer(&h)) return;
  for (uint32_t code : kCarryExcludedUses) {
    if (exclude)
      mission->use_areas.AddExcluded(code);
    else
      mission->use_areas.RemoveExcluded(code);
  }
}

// Taking up: nothing of a weapon stays raised or charged.
void CarryDropWeaponState(C_human& h) {
  h.weapon.throw_charging = 0;
  if (IsMissionPlayer(&h)) g_input_mode &= ~0x1000u;
  h.anim.anim_player.StopOverlay(4.0f);
  h.ResetWeaponParts();
  h.weapon.reload_wanted = 0;
  h.SetAiming(false);
  h.weapon.fire_held = 0;
}

// Both ways: the player's HUD flags, and outside a vehicle the shadow starts
// over for the changed outline.
void CarryUpdateHud(C_human& h) {
  if (C_player* p = IsMissionPlayer(&h) ? AsPlayer(&h) : nullptr) p->UpdateHudFlags();
  C_mission* mission = HumanMission();
  if (mission && !h.car.vehicle && h.GetFrame()) mission->SetFrameEffectIndex(h.GetFrame(), 0, 0);
}

// The player's hold on the box's pickup record: taking it up offers its
// delivery place and gives the box's number, putting it down releases it.
int32_t CarryBoxRecord(C_human& h, bool take, Y3D_frame* box) {
  C_mission* mission = HumanMission();
  if (!mission || !IsMissionPlayer(&h)) return h.carry.carried_box_id;
  return mission->SelectBoxDestination(take, box);
}

// Taking up a body is heard when the sounds are detailed and the camera is near.
void CarryBodySound(const C_human& h) {
  C_mission* mission = HumanMission();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  if (!mission || !camera || g_game->GetOptions().detail_level2 <= 1) return;
  const S_vector at = h.GetFrame() ? h.GetFrame()->GetWorldPos() : h.pos;
  if ((camera->GetWorldPos() - at).LengthSquared() > 400.0f) return;
  mission->PlaySoundId(at, kCarryBodySound);
}

// The load's frame below a parent at its origin, facing ahead.
void CarryHold(Y3D_frame* load, Y3D_frame* parent) {
  load->LinkTo(parent, 0);
  SetFramePos(load, S_vector(0.0f, 0.0f, 0.0f));
  load->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
  load->Update();
}

}  // namespace

bool C_human::TakeBox(Y3D_frame* box) {
  if (carry.carried_body) return false;
  if (box ? carry.carried_box != nullptr : carry.carried_box == nullptr) return false;
  if (!weapon.gun_joint_r) return false;
  if (!box) {
    CarryBoxRecord(*this, false, static_cast<Y3D_frame*>(carry.carried_box));
    carry.carried_box = nullptr;
    CarrySetAnims(*this, E_carry_load::kNone);
    anim.anim_state = 0;
    CarryShowWeapons(*this, true);
    CarryPlayerUses(*this, false);
  } else {
    if (IsMissionPlayer(this)) carry.carried_box_id = CarryBoxRecord(*this, true, box);
    carry.carried_box = box;
    CarryHold(box, weapon.gun_joint_r);
    CarrySetAnims(*this, E_carry_load::kBox);
    anim.anim_state = 0;
    CarryShowWeapons(*this, false);
    CarryDropWeaponState(*this);
    CarryPlayerUses(*this, true);
  }
  CarryUpdateHud(*this);
  return true;
}

bool C_human::PutBoxInCar() {
  auto* box = static_cast<Y3D_frame*>(carry.carried_box);
  C_mission* mission = HumanMission();
  if (!box || !weapon.gun_joint_r || !mission) return false;
  const S_vector box_pos = box->GetWorldPos();
  const std::vector<C_actor*>& actors = mission->registered_actors;
  C_car* found = nullptr;
  for (size_t i = actors.size(); i-- > 0 && !found;) {
    C_car* c = AsCar(actors[i]);
    if (!c || c->GetMode() == kModeHeld || !c->GetFrame()) continue;
    Y3D_frame* f = c->GetFrame();
    if ((f->GetWorldPos() - box_pos).LengthSquared() >= 100.0f) continue;
    // Inside the car's box grown by 0.4 on every side.
    const S_vector local = box_pos * f->GetWorldMatrix().Inverse();
    const S_vector lo = -c->vehicle.GetBoxOffset(false) - S_vector(0.4f, 0.4f, 0.4f);
    const S_vector hi =
        c->vehicle.GetBoxSize(false) - c->vehicle.GetBoxOffset(false) + S_vector(0.4f, 0.4f, 0.4f);
    if (local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y &&
        local.z >= lo.z && local.z <= hi.z)
      found = c;
  }
  if (!found) return false;
  // The box rides in the car's load where it was let go.
  box->LinkTo(found->GetFrame(), 1);
  // Nearer its delivery place than where it was picked up, it is delivered
  // there; otherwise it is registered again with its number where it lies.
  Y3D_frame* registered = mission->FindBoxFrame(this, carry.carried_box_id);
  S_vector picked_at(0.0f, -10000.0f, 0.0f);
  mission->GetPlacementPos(box, &picked_at);
  if (registered && (box_pos - picked_at).LengthSquared() >
                        (box_pos - registered->GetWorldPos()).LengthSquared()) {
    mission->PutBoxAt(box, registered);
  } else {
    mission->RemoveBox(box);
    mission->AddBox(box, carry.carried_box_id);
    mission->RefreshBoxAreas();
  }
  if (IsMissionPlayer(this)) CarryBoxRecord(*this, false, box);
  carry.carried_box = nullptr;
  CarrySetAnims(*this, E_carry_load::kNone);
  anim.anim_state = 0;
  CarryShowWeapons(*this, true);
  CarryPlayerUses(*this, false);
  CarryUpdateHud(*this);
  return true;
}

bool C_human::CarryBody(Y3D_frame* body_frame) {
  if (carry.carried_box) return false;
  if (body_frame ? carry.carried_body != nullptr : carry.carried_body == nullptr) return false;
  if (!weapon.gun_joint_r) return false;
  C_mission* mission = HumanMission();
  if (!body_frame) {
    auto* held = static_cast<Y3D_frame*>(carry.carried_body);
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    held->LinkTo(scene ? scene->GetPrimarySector() : nullptr, 1);
    if (scene) scene->SetFrameSector(held, held->GetWorldPos());
    if (C_human* corpse = AsHuman(carry.carried_corpse)) {
      corpse->pos = held->GetWorldPos();
      S_vector z = held->GetWorldMatrix().GetRow(2);
      z.Normalize();
      corpse->dir = z;
      const S_vector centre = held->GetWorldPos() + S_vector(0.0f, 0.5f, 0.0f);
      for (S_use_area& area : corpse->body.corpse_areas) area.pos = centre;
      if (mission) mission->use_areas.Add(&corpse->body.corpse_areas[0]);
      carry.carry_release_ms = corpse->PlayAnim("NoseniMrtvolyMrtShozeni.Y3D", 1, 0);
    }
    carry.carried_body = nullptr;
    CarrySetAnims(*this, E_carry_load::kNone);
    anim.anim_state = 0;
    CarryShowWeapons(*this, true);
    CarryPlayerUses(*this, false);
  } else {
    carry.carried_body = body_frame;
    CarryHold(body_frame, frame);
    carry.carried_corpse = nullptr;
    carry.carry_release_ms = -1;
    if (C_human* owner = AsHuman(GetFrameActor(body_frame))) {
      carry.carried_corpse = owner;
      owner->anim.anim_player.Reset();
      if (mission)
        for (S_use_area& area : owner->body.corpse_areas) mission->use_areas.Remove(&area);
    }
    CarrySetAnims(*this, E_carry_load::kBody);
    anim.anim_state = 0;
    anim.req_anim_state = 167;
    SetAnimState(0.0f, 1, 0);
    CarryShowWeapons(*this, false);
    CarryBodySound(*this);
    CarryDropWeaponState(*this);
    CarryPlayerUses(*this, true);
  }
  CarryUpdateHud(*this);
  return true;
}
