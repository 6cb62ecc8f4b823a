// The player's use control: on foot the use areas ahead are offered with the
// items lying there in the pickup screen and the chosen use code is carried
// out; in a car the use stops the engine or leaves; a locked car is broken
// into; a passenger's weapon, inventory and drive-by control.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/framework/car_index.h"
#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/objects/detector.h"
#include "game/objects/door.h"
#include "game/objects/pumper.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_manager.h"
#include "game/ui/hud.h"
#include "game/ui/menu_screen.h"
#include "game/ui/screens/inventory_screen.h"
#include "game/vehicle/car.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Steal anything: the mission's flag word lets every car be taken.
constexpr uint32_t kUseMissionStealAny = 0x20;
// The break-in's length when the car table has none, and its bounds (ms).
constexpr int32_t kUseBreakInMin = 2000;
constexpr int32_t kUseBreakInMax = 30000;

bool UseRaceRuns() { return g_game && g_game->race_manager; }

// Two separate permissions: the mission's flag covers all cars, otherwise the profile decides by
// the car's name.
bool UseStealAllowed(const C_car& car) {
  const C_mission* m = HumanMission();
  return (m && (m->flags & kUseMissionStealAny)) || g_profile.CanStealCar(car.name.c_str());
}

// The entries as the pickup screen lists them: an item lying there as
// itself, a use entry as the special item that carries its use code.
S_drop_list UseGroundList(const std::vector<S_use_payload>& entries) {
  // The list has one item per entry in the same order. UseTakenEntries and the index in a chosen
  // result depend on this, so no entry may be skipped here.
  S_drop_list ground;
  for (const S_use_payload& e : entries) {
    S_inventory_item item;
    // Kind 1 is a use entry: its code travels in the ammo field of a special item. Other kinds are
    // item ids themselves, with loaded and spare rounds in words 1 and 2.
    if (e.Kind() == 1) {
      item.item = kItemSpecial;
      item.ammo = e.Id();
    } else {
      item.item = e.Kind();
      item.ammo = e.words[1];
      item.spare = e.words[2];
    }
    ground.push_back(item);
  }
  return ground;
}

int32_t UseRunPickupScreen(C_player& player, S_pickup_request& request) {
  S_drop_list ground;
  // Either part may be absent: the search of a body passes no entries, and the use of things near
  // by passes no body.
  if (request.entries) ground = UseGroundList(*request.entries);
  std::vector<C_inventory*> bodies;
  if (request.body) bodies.push_back(request.body);
  // The menu loop deletes the screens it closes: the screen is made on the heap.
  return RunMenu(
      new C_item_pickup_screen(&player.inventory, bodies, &ground, &request.drop, &request.taken),
      true);
}

// The entries whose items the screen took, in list order.
std::vector<size_t> UseTakenEntries(const std::vector<S_use_payload>& entries,
                                    const S_drop_list& taken) {
  // The screen returns items by value, without indices, so the ground list is rebuilt and
  // compared. The used marks keep equal items apart: of two identical pistols, taking one yields
  // index 0, taking both yields 0 and 1. An item that was not on the ground matches nothing.
  const S_drop_list ground = UseGroundList(entries);
  std::vector<size_t> out;
  std::vector<uint8_t> used(entries.size(), 0);
  for (const S_inventory_item& t : taken)
    for (size_t k = 0; k < ground.size(); ++k)
      if (!used[k] && ground[k].item == t.item && ground[k].ammo == t.ammo &&
          ground[k].spare == t.spare) {
        used[k] = 1;
        out.push_back(k);
        break;
      }
  // The screen reports items in the order of taking, so the indices are brought back into list
  // order.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The choice goes through this pointer in UseNearby, in the search of a body and in UseInCar, so
// replacing it changes all three. A replacement must fill the request and return the same result
// codes.
int32_t (*g_pickup_chooser)(C_player& player, S_pickup_request& request) = UseRunPickupScreen;

int32_t PickupSoundOf(const std::vector<uint16_t>& taken_ids) {
  int32_t sound = -1;
  const uint32_t count = g_item_table.Count();
  // Walks from last to first and overwrites, so the first valid id decides: for 7 and 3, id 3
  // gives 239 and then id 7 gives 238. Ids outside the item table are passed over, and -1 means no
  // sound.
  for (size_t i = taken_ids.size(); i-- > 0;) {
    const uint16_t id = taken_ids[i];
    if (count && id >= count) continue;
    sound = id < 6 ? 239 : id <= 14 ? 238 : 239;
  }
  return sound;
}

void C_player::UseNearby() {
  // With a body in the arms, the use key only puts it down; nothing near by is offered in that
  // press.
  if (carry.carried_body) {
    PutDownBody();
    return;
  }
  C_mission* mission = HumanMission();
  if (!mission || !frame) return;
  S_vector forward = frame->GetWorldMatrix().GetRow(2);
  forward.Normalize();
  const S_vector probe = frame->GetWorldPos() + forward * 0.8f + S_vector(0.0f, 0.9f, 0.0f);
  std::vector<S_use_payload> entries;
  mission->use_areas.Collect(probe, &forward, entries,
                             reinterpret_cast<uintptr_t>(frame->GetParent()));
  if (entries.empty()) return;
  S_pickup_request request;
  request.entries = &entries;
  const int32_t result = g_pickup_chooser(*this, request);
  ApplyPickupResult(result, entries, request);
}

// Handles two outcomes: items were taken, or one use entry was chosen, with its index added to
// kPickupChosen. Other results change nothing.
void C_player::ApplyPickupResult(int32_t result, const std::vector<S_use_payload>& entries,
                                 S_pickup_request& request) {
  C_mission* mission = HumanMission();
  if (result == kPickupTaken) {
    const std::vector<size_t> taken = UseTakenEntries(entries, request.taken);
    std::vector<uint16_t> ids;
    for (size_t k : taken) ids.push_back(entries[k].Kind());
    for (size_t t = taken.size(); t-- > 0;) {
      S_use_area* area = entries[taken[t]].area;
      if (!area || !mission) continue;
      // An item that belongs to an actor goes away with it, and that removal is deferred. An area
      // without an owner is removed directly.
      if (area->owner)
        mission->RemoveActorLater(area->owner);
      else
        mission->use_areas.Remove(area);
    }
    const int32_t sound = PickupSoundOf(ids);
    if (sound >= 0 && mission && frame)
      mission->PlaySoundId(frame->GetWorldPos() + S_vector(0.0f, 1.0f, 0.0f), sound);
    if (!request.drop.empty()) DropItems(request.drop);
    UpdateWeaponModel();
    return;
  }
  if (result < kPickupChosen || result > kPickupChosen + 100) return;
  // The screen's index is checked against the list it was given.
  const size_t i = static_cast<size_t>(result - kPickupChosen);
  if (i >= entries.size()) return;
  const S_use_payload& entry = entries[i];
  // Only use entries can be carried out; choosing a lying item has no action of its own.
  if (entry.Kind() != 1) return;
  C_actor* owner = entry.area ? entry.area->owner : nullptr;
  // Detectors and enemies handle their entries here, before the general codes in UseEntry.
  if (owner && owner->GetType() == kActorDetector) {
    static_cast<C_detector*>(owner)->Use();
    return;
  }
  if (C_enemy* enemy = AsEnemy(owner)) {
    // On an enemy, 2012 opens its inventory for searching and 2013 picks the body up; other codes
    // are passed on as an event. The search result is not examined because there are no ground
    // entries to remove.
    if (entry.Id() == 2012) {
      S_pickup_request search;
      search.body = &enemy->inventory;
      g_pickup_chooser(*this, search);
      if (!search.drop.empty()) DropItems(search.drop);
      UpdateWeaponModel();
    } else if (entry.Id() == 2013) {
      CarryBody(enemy->GetFrame());
    } else {
      enemy->SendEvent(60000);
    }
    return;
  }
  UseEntry(entry, entries.size());
}

// Carries out a use code on the area's owner. The owner can be null, so the car cases test the
// converted pointer before touching it.
void C_player::UseEntry(const S_use_payload& entry, size_t entry_count) {
  S_use_area* area = entry.area;
  C_actor* owner = area ? area->owner : nullptr;
  const uint32_t code = entry.Id();
  switch (code) {
    case 2000:
    case 2001:
    case 2002:
      if (const C_door* door = AsDoor(owner); door && door->GetFrame())
        dbgPrintf("C_player::UseEntry(%s): the use key at the door %s (%s)",
                  frame ? frame->GetName() : "", door->GetFrame()->GetName(),
                  door->GetState() == kDoorOpen ? "open" : "closed");
      UseActor(owner, 0, 0, false);
      return;
    case 2003:
    case 2004:
    case 2015: {
      C_car* c = AsCar(owner);
      if (car.vehicle || !c) return;
      // Records whether the player had to choose from several entries. It is set before the seat
      // and lock tests, so it changes even if the entering fails.
      use.use_key_wait = entry_count > 1 ? 1 : 0;
      const int32_t seat = c->FindSeatOf(area);
      if (seat < 0) return;
      // A locked car turns codes 2003 and 2015 into a break-in at the same seat, while 2004 does
      // nothing on it.
      if (c->riders.locked) {
        if (code != 2004) StartBreakIn(c, seat);
        return;
      }
      UseActor(c, 1, seat, code == 2015);
      return;
    }
    case 2007:
    case 2016:
      if (car.vehicle) return;
      UseActor(owner, 1, 0, false);
      // The player's model is hidden once aboard.
      if (frame) frame->SetOn(false);
      return;
    case 2008:
    case 2017:
      if (car.vehicle && car.vehicle->GetType() == kActorRailway) UseActor(owner, 2, 0, false);
      return;
    case 2009: {
      C_car* c = AsCar(owner);
      if (car.vehicle || !c) return;
      // Police and gang cars of the traffic keep their drivers.
      const bool in_traffic = c->traffic.traffic_car != 0;
      // Without permission to steal, a car in traffic or a locked one is refused with a spoken
      // line, but a parked, unlocked one is not. Police and gang cars are refused in traffic even
      // with permission.
      if ((in_traffic && (c->police_model || c->traffic.gang_crew)) ||
          (!UseStealAllowed(*c) && (in_traffic || c->riders.locked))) {
        Say(132 + RandomInt(3));
        return;
      }
      const int32_t seat = c->FindSeatOf(area);
      if (seat < 0) return;
      // A living player, or a living enemy of class 2, cannot be pulled out. A dead occupant does
      // not block the seat.
      if (C_human* occupant = c->GetSeatOccupant(seat);
          occupant && occupant->alive &&
          (occupant->type == kActorPlayer ||
           (occupant->type == kActorEnemy && occupant->human_class == 2)))
        return;
      PullOutOccupant(c, seat);
      return;
    }
    case 2010:
      // The box leaves the pickup records once it is in the hands.
      if (area && TakeBox(area->frame)) {
        if (C_mission* m = HumanMission()) {
          m->RemoveBox(area->frame);
          m->RefreshBoxAreas();
        }
      }
      return;
    case 2014:
      if (area) {
        TaxiPassengerSay(area->frame);
        PedestrianAnswerPlayer(area->frame);
      }
      return;
    case 2011:
      // The box is set down at the drop place.
      if (auto* box = static_cast<Y3D_frame*>(carry.carried_box); box && area)
        if (C_mission* m = HumanMission()) m->PutBoxAt(box, area->frame);
      // Comes after PutBoxAt, which still needs the carried box; the null argument then empties
      // the hands.
      TakeBox(nullptr);
      return;
    default: return;
  }
}

// Puts the player at the car's door and starts the timed break-in. The refusals come first, so a
// rejected attempt leaves position, weapon and movement unchanged.
void C_player::StartBreakIn(C_car* c, int32_t seat) {
  if (!c) return;
  // Reported before the permission test, so even a refused attempt on a police car reaches the
  // police manager.
  if (c->police_model)
    if (C_mission* m = HumanMission()) m->GetPoliceManager()->OnSuspectItem(this, c);
  if (!UseStealAllowed(*c)) {
    Say(132 + RandomInt(3));
    return;
  }
  if (!c->QueryDoor(seat, nullptr, nullptr, nullptr, nullptr)) return;
  S_vector start, motion;
  // The player is placed where the seat's door animation starts and faces along its motion, so the
  // body fits the door.
  if (c->GetSeatMotion(static_cast<uint32_t>(seat),
                       static_cast<uint32_t>(DoorAnimId(*c, seat, false)), &start, &motion)) {
    S_vector facing = motion;
    facing.Normalize();
    dir = facing;
    pos = start;
    pos.y += GroundOffset(pos);
    // Half a metre from the car's body.
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    S_y3d_ray_hit hit;
    // The ray starts 1 m above the feet and reaches 2 m. A hit at 1.2 moves the player 0.7 forward
    // and leaves 0.5; at 0.5 or closer nobody is moved. The ground height is then taken again, as
    // it can differ at the new spot.
    if (scene && c->GetFrame() &&
        scene->RayTest(pos + S_vector(0.0f, 1.0f, 0.0f), facing * 2.0f, c->GetFrame(), 0, &hit) &&
        hit.distance > 0.5f) {
      pos += facing * (hit.distance - 0.5f);
      pos.y += GroundOffset(pos);
    }
    if (frame) {
      SetFramePos(frame, pos);
      frame->SetDir(dir, 0.0f);
      frame->Update();
    }
  }
  ReleaseTaxiPassengers(c);
  // A table time of 0 becomes 2000 ms and 45000 becomes 30000.
  const int32_t time =
      std::clamp(static_cast<int32_t>(g_game_tables.GetBreakInTime(c->name.c_str())),
                 kUseBreakInMin, kUseBreakInMax);
  // This state is not among those the input handlers accept, so movement and weapon commands are
  // refused while the break-in runs.
  move.move_state = kMoveUseAction;
  move.timed_move_ms = time;
  move.use_total = time;
  move.use_object = c;
  g_input_mode |= 0x1000u;
  g_hud.SetActionProgress(0.0f);
  anim.req_anim_state = 245;
  SetAnimState(0.0f, 1, 0);
  if (weapon.weapon_model) weapon.weapon_model->SetOn(false);
  if (weapon.weapon_model2) weapon.weapon_model2->SetOn(false);
  ResetLook();
  weapon.weapon_ready = 0;
  SetCrouch(false);
  C_mission* mission = HumanMission();
  if (mission) mission->GetCamera()->SetLookFlag(true, true);
  move.velocity = S_vector(0.0f, 0.0f, 0.0f);
  move.speed_blend = 0.0f;
  // The break-in's noise goes with the player and loops until the use ends.
  if (mission && frame) {
    // The position is an offset from the frame passed along with it, not a world position. The
    // returned id is kept in voice_sound and used at once to find the sound and make it loop.
    move.voice_sound = mission->PlaySoundId(S_vector(0.0f, 1.0f, 0.0f), 134, -1.0f, frame);
    for (S_one_shot_sound& one : mission->one_shot_sounds)
      if (one.id == move.voice_sound && one.sound) one.sound->SetLooping(1);
  }
  if (mission) mission->GetPoliceManager()->SetSuspectArmed(this, true, false);
}

// One press does one thing, in this order: lower a raised weapon, stop the engine, then leave the
// car or choose service. Leaving a running car therefore takes two presses.
void C_player::UseInCar() {
  // The use key is dead in a car during a race, so the player cannot get out.
  if (UseRaceRuns()) return;
  C_car* c = GetCar();
  if (!c) return;
  C_mission* mission = HumanMission();
  if (weapon.weapon_ready) {
    SetAiming(false);
    use.look_around = 0;
    if (mission) mission->GetCamera()->SetLookFlag(false, false);
    return;
  }
  // A passenger's use stops the AI driver's trip or lets it drive on.
  if (car.seat != 0 && mission) mission->car_trips.OnMemberEvent(kTripDriverUse, this);
  if (c->vehicle.GetSpeed() > 0.5f) return;
  if (c->vehicle.sounds.engine_running) {
    c->vehicle.SetEngineOn(false, false);
    return;
  }
  C_pumper* attendant = nullptr;
  if (mission)
    for (size_t i = mission->registered_actors.size(); i-- > 0 && !attendant;) {
      C_pumper* p = AsPumper(mission->registered_actors[i]);
      if (!p) continue;
      // Answer 2 ends the use at once, without leaving the car. Answer 1 makes this attendant the
      // one offered, and the search stops there.
      const int32_t answer = p->CheckService(c);
      if (answer == 2) return;
      if (answer == 1) attendant = p;
    }
  if (!attendant) {
    UseActor(c, 2, 0, false);
    return;
  }
  // Leave the car, or have it served.
  std::vector<S_use_payload> choices(2);
  // Word 0 set to 1 makes both use entries, as UseGroundList expects. Their order fixes the
  // results below: index 0 leaves the car, index 1 has it served.
  choices[0].words[0] = choices[1].words[0] = 1;
  choices[0].words[1] = 2005;
  choices[1].words[1] = 2006;
  S_pickup_request request;
  request.entries = &choices;
  const int32_t result = g_pickup_chooser(*this, request);
  if (result == kPickupChosen) {
    if (drive.horn_on) {
      drive.horn_on = 0;
      c->vehicle.sounds.horn_on = 0;
    }
    UseActor(c, 2, 0, false);
  } else if (result == kPickupChosen + 1) {
    // mission needs no test here, because an attendant can only have been found through it.
    mission->GetPoliceManager()->DisposeFinishedEnemies();
    attendant->Serve(c);
  }
}

// The driver's control without the car: map, weapon commands and firing share the same seat
// methods. Kind 3 fires directly from here as well as kind 1, and raising a weapon is not barred
// by a race.
void C_player::HandleInputPassenger(int32_t, const float* held, const float* pressed) {
  if (!alive || !held || !pressed) return;
  if (move.move_state != kMoveStanding && move.move_state != kMoveWalking &&
      move.move_state != kMoveSeated)
    return;
  if (anim.anim_player.overlay_on && anim.anim_player.overlay_tag != 0) return;
  SeatMapKey(held);
  SeatWeaponCommands(pressed);
  if (held[12] <= 0.25f && held[13] <= 0.25f) {
    Attack(false, nullptr);
    // Without fire the method ends here, so the aim point below is renewed only while fire is
    // held.
    return;
  }
  const int32_t kind = weapon.weapon_kind;
  if (kind == 1 || kind == 3) {
    SeatFireReadyGun();
  } else if (kind >= 0 && kind <= 7 && !weapon.weapon_ready) {
    SeatRaiseWeapon();
  }
  if (weapon.weapon_ready) weapon.aim_point = CameraAimPoint();
}
