/*
 * An item in flight runs as a rigid body and ends as a plain use area on its frame. GameInit lists
 * the member area for a non-weapon, UpdateLate moves it with the fall, and OnModeChange swaps it
 * for a heap area once the body goes idle, then queues the actor's removal. The area_listed flag
 * guards the listing and holds_frame guards the item's extra frame reference.
 */
#include "game/objects/dropped_item.h"

#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

C_mission* DroppedItemMission() { return g_game ? g_game->GetMission() : nullptr; }

// The payload points back at the area itself, so fill the area where it will stay: a copy would
// still point at the old one.
void DroppedItemFillArea(S_use_area& area, Y3D_frame* frame, const S_inventory_item& item) {
  area.pos = frame->GetWorldPos() + S_vector(0.0f, kDroppedItemAreaRise, 0.0f);
  area.radius2 = kDroppedItemAreaRadius * kDroppedItemAreaRadius;
  area.frame = frame;
  area.payload.words[0] = item.item;
  area.payload.words[1] = item.ammo;
  area.payload.words[2] = item.spare;
  area.payload.area = &area;
}

}  // namespace

C_dropped_item::C_dropped_item() { type = kActorDroppedItem; }

// The mission lists pickup_area by address, so it must leave the list before the item's memory
// goes.
C_dropped_item::~C_dropped_item() {
  if (area_listed)
    if (C_mission* mission = DroppedItemMission()) mission->use_areas.Remove(&pickup_area);
  if (holds_frame && frame) frame->Release();
}

void C_dropped_item::GameInit() {
  // A sound column that is already set (0 or above) wins over impact_sound_kind.
  if (impact_sound_kind >= 0 && sound_column < 0) sound_column = impact_sound_kind;
  C_rigid_body::GameInit();
  volume.kind_bits = kDroppedItemVolumeKind;
  C_mission* mission = DroppedItemMission();
  if (!IsWeapon() && frame && mission) {
    DroppedItemFillArea(pickup_area, frame, item);
    pickup_area.owner = this;
    mission->use_areas.Add(&pickup_area);
    area_listed = 1;
  }
}

void C_dropped_item::UpdateLate(int32_t dt_ms) {
  C_rigid_body::UpdateLate(dt_ms);
  if (frame) pickup_area.pos = frame->GetWorldPos() + S_vector(0.0f, kDroppedItemAreaRise, 0.0f);
}

void C_dropped_item::OnModeChange() {
  C_rigid_body::OnModeChange();
  C_mission* mission = DroppedItemMission();
  if (mode == kModeIdle) {
    if (!mission) return;
    if (area_listed) {
      mission->use_areas.Remove(&pickup_area);
      area_listed = 0;
    }
    if (frame) {
      // The frame stays in the scene as the pick-up; the area holds a reference.
      auto* area = new S_use_area;
      // This runs before the weapon branch, which then overrides the raised position and the 0.25
      // squared radius.
      DroppedItemFillArea(*area, frame, item);
      if (IsWeapon()) {
        area->pos = frame->GetWorldPos();
        area->radius2 = kDroppedItemRadius2;
        area->flags = kUseAreaDroppedWeapon;
      } else {
        area->flags = kUseAreaListFrees;
        area->marker = kDroppedItemAreaKind;
      }
      frame->AddRef();
      area->flags |= kUseAreaListReleasesFrame;
      // The item keeps the frame alive until it is destroyed too: the pick-up
      // may be taken before the mission's removal queue runs.
      if (!holds_frame) {
        frame->AddRef();
        holds_frame = 1;
      }
      mission->use_areas.Add(area);
    }
    mission->ForgetActor(this, false);
    mission->RemoveActorLater(this);
  } else if (mode == kModeHeld) {
    // A held item can no longer be picked up from where it fell.
    if (area_listed && mission) mission->use_areas.Remove(&pickup_area);
    area_listed = 0;
  }
}

void C_dropped_item::GameDone() {
  if (frame) {
    // The base puts the frame back where the item ended, not where it started.
    init_pos = frame->pos;
    SyncFrameMatrix(frame);
    init_rot = frame->rot;
    init_parent = frame->GetParent();
  }
  C_rigid_body::GameDone();
  if (area_listed)
    if (C_mission* mission = DroppedItemMission()) mission->use_areas.Remove(&pickup_area);
  // Cleared so that the destructor does not remove the area a second time.
  area_listed = 0;
}

bool C_dropped_item::OnContact(C_actor*, const S_vector&, const S_vector&, const S_vector&, float,
                               int32_t) {
  return false;
}

bool C_dropped_item::Hit(int32_t, const S_vector*, const S_vector*, const S_vector*, float,
                         C_actor*, int32_t, Y3D_frame*) {
  return false;
}
