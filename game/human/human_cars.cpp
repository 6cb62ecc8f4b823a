// A person getting into and out of car seats through the doors, sliding to
// the neighbouring seat, and the completions that the late update runs once a
// transition's animation has ended; using doors; the truck ride.
#include <cmath>
#include <string>
#include <vector>

#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/city/traffic_car.h"
#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/motion_cache.h"
#include "game/human/player.h"
#include "game/navigation/collision_world.h"
#include "game/objects/door.h"
#include "game/presentation/game_camera.h"
#include "game/rail/railway.h"
#include "game/rail/turnout.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Null both without a mission and while the police manager is inactive, so callers need a single
// test before they report a suspect car.
C_police_manager* CarsPolice() {
  C_mission* m = HumanMission();
  return m && m->GetPoliceManager()->IsActive() ? m->GetPoliceManager() : nullptr;
}

// The hunts on the person learn that its car changed.
void CarsTellHunts(C_human* h, C_actor* vehicle) {
  if (C_mission* m = HumanMission()) m->hunts.UpdateTargetSighting(h, vehicle, 0);
}

bool CarsMissionRuns() {
  const C_mission* m = HumanMission();
  return m && m->running;
}

// The ".tck" motion file of an animation id: the row's file name with its
// extension replaced; false without a row.
bool CarsTrackName(int32_t anim_id, std::string& out) {
  const int32_t row = FindAnimRow(static_cast<uint32_t>(anim_id));
  // Fails before out is touched, so a caller must not use the string after false.
  if (row < 0 || !g_anim_table || !g_anim_table[row].file) return false;
  out = g_anim_table[row].file;
  // Only the text after the last dot is replaced: "walk1.y3d" becomes "walk1.tck". A name without
  // a dot just gets ".tck" added.
  const size_t dot = out.rfind('.');
  if (dot != std::string::npos) out.resize(dot);
  out += ".tck";
  return true;
}

// A driver other than the player starts the engine quietly.
void CarsStartEngineQuietly(C_vehicle& v) {
  // The sounds must be off before the engine starts and on again afterwards, or the start would be
  // heard or the car would stay mute.
  v.SetSoundsOn(false);
  v.SetEngineOn(true, false);
  v.SetSoundsOn(true);
}

}  // namespace

// Picks the animation from the door's side and size, the seat row and the direction. It gives 0
// for a seat without a door; EnterCar and LeaveCar test QueryDoor themselves before they ask.
int32_t C_human::DoorAnimId(const C_car& c, int32_t seat, bool getting_out) {
  uint8_t right = 0, large = 0;
  if (!c.QueryDoor(seat, &right, nullptr, &large, nullptr)) return 0;
  return GetCarAnimId(right != 0, IsFrontSeat(seat), large != 0, false, getting_out,
                      c.IsDoorless());
}

// Dispatches on the target's type. For cars and rail vehicles mode 1 means getting in and any
// other value getting out; RunPendingSeatAction passes 2 for that. The door number and slide_over
// matter only when entering a car.
void C_human::UseActor(C_actor* target, int32_t mode, int32_t door, bool slide_over) {
  ResetLook();
  if (!target) return;
  switch (target->GetType()) {
    case kActorDoor: {
      C_door* d = AsDoor(target);
      if (d->GetState() == 0)
        d->Open(3, this, 1, 1);
      else if (d->GetState() == 1)
        d->Open(2, this, 1, 1);
      car.vehicle = nullptr;
      return;
    }
    case kActorTurnout: AsTurnout(target)->Toggle(); return;
    case kActorCar:
    case kActorRailway:
      if (C_player* player = IsMissionPlayer(this) ? AsPlayer(this) : nullptr) {
        player->SetSniperMode(false);
        g_input_mode &= ~0x1000u;
      }
      weapon.throw_charging = 0;
      // The case labels let only cars and rail vehicles get here, which is what makes the
      // static_cast below valid.
      if (target->GetType() != kActorCar) {
        UseRailVehicle(static_cast<C_railway*>(target), mode == 1);
        return;
      }
      if (mode == 1)
        EnterCar(AsCar(target), door, slide_over);
      else
        LeaveCar();
      return;
    default: return;
  }
}

// Starts getting in; FinishCarTransition(true) completes it. Until then the car stands in
// car.pending_vehicle and car.vehicle is not set here. The number n serves both as the door and as
// the seat index, with 0 the driver's.
void C_human::EnterCar(C_car* c, int32_t n, bool slide_over) {
  if (!c || carry.carried_box || carry.carried_body) return;
  // An enemy skips the reach test; everyone else must pass it for this door.
  if (type != kActorEnemy && !CheckDoorReach(c, n, true)) return;
  uint8_t open = 0;
  // Read before ReplaceTrafficCar, since the replacement does not carry the door's state over by
  // itself: an open door is opened again on the new car below. The flag later decides whether the
  // door-opening part of the animation is skipped.
  c->QueryDoor(n, nullptr, nullptr, nullptr, &open);
  // A traffic car may be swapped for a standalone one.
  C_car* used = ReplaceTrafficCar(c);
  if (!used) return;
  C_mission* mission = HumanMission();
  if (used != c) {
    if (open) used->vehicle.SetDoorOpen(n, 1.0f, true);
    if (mission) mission->GetPoliceManager()->AddSpawnedActor(used);
  }
  if (mission) mission->GetPoliceManager()->RenameRoadBlockCar(used);
  // From here on c is the car really used, so nothing below may rely on the one passed in.
  c = used;
  ReleaseCarBoarders(c);
  car.seat = n;
  if (!c->QueryDoor(n, nullptr, nullptr, nullptr, nullptr)) return;
  const int32_t anim_id = DoorAnimId(*c, n, false);
  S_vector start, motion;
  if (!c->GetSeatMotion(static_cast<uint32_t>(n), static_cast<uint32_t>(anim_id), &start, &motion))
    return;
  const bool player = IsMissionPlayer(this);
  if (player) {
    CheckTaxiCar(c);
    g_hud.AddConsoleText(g_game_tables.GetCarModel(g_game_tables.FindCar(c->name.c_str())),
                         0xffffff);
  }
  // A 1 asks for a slide to the neighbouring seat after sitting down. FinishCarTransition turns it
  // into 101, which RunPendingSeatAction answers with ChangeSeat.
  car.pending_seat_action = slide_over ? 1 : 0;
  EndFootActivityForSeat(c);
  car.pending_vehicle = car.last_vehicle = c;
  pos = start;
  // Height is dropped so the person stays upright: a motion of (3, 1, 4) gives (3, 0, 4) and,
  // normalized, (0.6, 0, 0.8). With almost no horizontal motion the old direction stays, as a zero
  // vector cannot be normalized.
  S_vector facing(motion.x, 0.0f, motion.z);
  if (facing.LengthSquared() > 1e-8f) {
    facing.Normalize();
    dir = facing;
  }
  if (frame) {
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    frame->Update();
  }
  anim.req_anim_state = anim_id;
  SetAnimState(0.0f, 1, 0);
  if (open) {
    // The door-opening part is skipped without its sounds.
    g_anim_note_sounds = false;
    SkipToNote(86);
    // The flag is global and not this person's own, so it goes back on right after the skip.
    g_anim_note_sounds = true;
  }
  // Set after the animation has been started and perhaps skipped ahead, so that lift_stage records
  // the stage that is current now.
  anim.anim_player.lift = GroundOffset(start);
  anim.anim_player.lift_falling = 1;
  anim.anim_player.lift_stage = static_cast<uint8_t>(anim.anim_player.main_stage);
  // The seat counts as taken from the start of the animation, so ChangeSeat, which tests the
  // occupant, refuses it to others meanwhile.
  c->SetSeatOccupant(this, n, live[14]);
  // FinishCarTransition makes the matching call with false once the person sits, and disables the
  // door again that is enabled here.
  c->vehicle.ChangeUseCount(true);
  c->SetDoorDisabled(n, false);
  car.transfer = 1;
  if (mission && mission->running) {
    if (frame) mission->DetachFrameEffect(frame, 0);
    frame_effect = 0;
  }
  if (player && mission) {
    c->riders.exploded_mark = 0;
    g_input_mode &= ~0x20u;
    C_game_camera* camera = mission->GetCamera();
    camera->SetCar(c);
    camera->SelectCarMode(true);
    g_hud.AddMapMark(c, -1);
    if (C_player* p = AsPlayer(this)) p->ResetFade();
    g_profile.SetLastStolenCar(c);
    mission->GetPoliceManager()->RemoveDisposableActor(c);
  }
  S_drop_list aside;
  inventory.SetInCar(true, &aside);
  // Kinds 2 and 3 refresh the model on a seat whose flag is set, kind 1 only on seat 0 with its
  // flag clear. This comes before the hiding below, so whichever models the weapon holds
  // afterwards are switched off.
  if (((weapon.weapon_kind == 2 || weapon.weapon_kind == 3) && !c->IsSeatFlagClear(n)) ||
      (n == 0 && weapon.weapon_kind == 1 && c->IsSeatFlagClear(0)))
    UpdateWeaponModel();
  if (weapon.weapon_model) weapon.weapon_model->SetOn(false);
  if (weapon.weapon_model2) weapon.weapon_model2->SetOn(false);
  if (n == 0) {
    const C_player* p = player ? AsPlayer(this) : nullptr;
    // The player's gearbox setting is stored inverted: manual 1 gives automatic 0. Any other
    // driver gets the automatic.
    c->vehicle.drive.auto_gearbox = p ? (p->drive.manual_gearbox ? 0 : 1) : 1;
    if (C_police_manager* police = CarsPolice()) police->SetSuspectCar(this, c);
  }
}

// Starts getting out, or finds another way when the door side is blocked. On the normal path the
// person is moved from car to world coordinates first and animated there;
// FinishCarTransition(false) ends it.
void C_human::LeaveCar() {
  const bool player = IsMissionPlayer(this);
  if (player) CheckTaxiCar(nullptr);
  C_car* c = GetCar();
  if (!c || car.seat == -1) return;
  if (c->riders.bridge_ride && FindNearBridge()) return;
  if (player) LowerWeaponInCar();
  if (ClimbOutOfWreck()) return;
  if (!CheckExitSpace(-1)) {
    // The neighbour differs in the lowest bit: 0 pairs with 1, 2 with 3. It serves only if it
    // exists, is empty and has room to get out on its side; otherwise the person bails out beside
    // the car.
    const int32_t m = car.seat ^ 1;
    if (m < c->GetSeatCount() && c->seating.seats[static_cast<size_t>(m)].exists &&
        !c->GetSeatOccupant(m) && CheckExitSpace(m)) {
      ChangeSeat();
      // FinishSlide turns the 2 into 102, and RunPendingSeatAction then calls UseActor to leave
      // from the new seat. So a blocked exit becomes a slide followed by a second LeaveCar.
      car.pending_seat_action = 2;
    } else {
      BailOutBesideCar();
    }
    return;
  }
  if (!c->QueryDoor(car.seat, nullptr, nullptr, nullptr, nullptr)) return;
  move.move_state = kMoveStanding;
  if (car.seat == 0) {
    c->vehicle.SetEngineOn(false, false);
    if (C_police_manager* police = CarsPolice()) police->SetSuspectCar(this, nullptr);
  }
  // The seat is free at once, but car.seat keeps its number: the door animation and
  // FinishCarTransition still need it, and the latter sets it to -1.
  c->SetSeatOccupant(nullptr, car.seat, 0.0f);
  c->seating.hold_timer = 2000;
  c->SetDoorDisabled(car.seat, false);
  car.vehicle = nullptr;
  CarsTellHunts(this, nullptr);
  // Takes over from car.vehicle, which is already cleared, so that FinishCarTransition can still
  // find the car and its door.
  car.pending_vehicle = c;
  PlaceOutOfCar(*c);
  const int32_t anim_id = DoorAnimId(*c, car.seat, true);
  anim.req_anim_state = anim_id;
  SetAnimState(0.0f, 1, 0);
  car.transfer = 2;
  if (CarsMissionRuns()) {
    // Puts back the volumes that EndFootActivityForSeat unfiled when the person got in.
    FileVolumes(1);
    body.volumes_partial = 1;
  }
  std::string track;
  S_vector end;
  if (CarsTrackName(anim_id, track) && GetMotionEndPos(track.c_str(), &end)) {
    // The motion's end is relative to the person. The frame's matrix can be used because
    // PlaceOutOfCar has already put the frame in the world. Without a track the lift values stay
    // as they were.
    const S_vector end_world = frame ? end * frame->GetWorldMatrix() : pos + end;
    anim.anim_player.lift = GroundOffset(end_world);
    anim.anim_player.lift_falling = 0;
    anim.anim_player.lift_stage = static_cast<uint8_t>(anim.anim_player.main_stage);
  }
  if (player) {
    // These are the bits SetDriverHud can set: 0x80002, 0x100 and 0x10000 together make 0x90102.
    g_input_mode &= ~0x90102u;
    if (C_mission* mission = HumanMission()) mission->GetCamera()->SelectCarMode(true);
  }
}

// Expects pos and dir in the car's coordinates, as PlaceInSeat left them. The position takes the
// whole matrix, the direction only its rotation. A second call would apply the car's matrix twice.
void C_human::PlaceOutOfCar(C_car& c) {
  Y3D_frame* car_frame = c.GetFrame();
  if (car_frame) {
    const S_matrix& m = car_frame->GetWorldMatrix();
    pos = pos * m;
    dir = dir.RotateByMatrix(m);
    dir.Normalize();
  }
  PlaceInWorld(true);
}

void C_human::PlaceInWorld(bool file_sector) {
  if (!frame) return;
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  frame->LinkTo(scene ? scene->GetPrimarySector() : nullptr, 0);
  SetFramePos(frame, pos);
  frame->SetDir(dir, 0.0f);
  frame->Update();
  // Must follow the update above, since the sector is looked up from the base joint's new world
  // position.
  if (file_sector && scene && body.base_joint)
    scene->SetFrameSector(frame, body.base_joint->GetWorldPos());
}

void C_human::EndFootActivityForSeat(C_car* car) {
  ReleaseTaxiPassengers(car);
  anim.anim_player.StopOverlay(4.0f);
  weapon.weapon_ready = 0;
  ResetLook();
  UpdateLook(1000);
  UnfileVolumes(false);
  weapon.fire_held = 0;
}

// Uses car.seat unchecked as an index, so it must name an existing seat; -1 would read far outside
// the list. ChangeSeat calls it before changing the number, so the slide starts from the old seat.
void C_human::PlaceInSeat(C_car& c) {
  // The get-in's motion ran in the world; left running, it would write world
  // positions into the seat's car coordinates.
  anim.anim_player.DropMotion();
  dir = S_vector(0.0f, 0.0f, 1.0f);
  pos = c.seating.seats[static_cast<size_t>(car.seat)].point;
  if (!frame) return;
  // Linked to the car first, because the seat point and the ahead direction are in the car's
  // coordinates.
  frame->LinkTo(c.GetFrame(), 0);
  SetFramePos(frame, pos);
  frame->SetDir(dir, 0.0f);
  frame->Update();
}

void C_human::SetDriverHud(C_car& c, bool player) {
  C_mission* mission = HumanMission();
  if (!player || !mission) return;
  c.SetCameraView(mission->GetCamera()->frame_values.first_person > 0.5f ? 1 : 0);
  c.vehicle.SetSteeringLinearity(g_profile.Options().steer_linearity);
  // The camera view and the steering setting apply to the player on any seat; the flags and the
  // shown car below are the driver's alone.
  if (car.seat != 0) return;
  g_input_mode |= 0x80002u;
  if (car.speed_limited) g_input_mode |= 0x100u;
  if (g_car_damage_visible) g_input_mode |= 0x10000u;
  g_hud.SetShownCar(&c);
}

void C_human::FinishCarTransition(bool entering) {
  C_mission* mission = HumanMission();
  const bool player = IsMissionPlayer(this);
  // Taken from car.pending_vehicle both ways, because LeaveCar has already cleared car.vehicle.
  C_car* c = AsCar(car.pending_vehicle);
  if (entering) {
    if (!c) {
      car.transfer = 0;
      return;
    }
    anim.req_anim_state = SeatPose(*c, car.seat);
    SetAnimState(0.0f, 1, 0);
    car.seat_timer_ms = 250;
    car.seat_state = 0;
    car.vehicle = c;
    if (car.seat == 0) {
      if (!player) CarsStartEngineQuietly(c->vehicle);
      // Set in both cases, so a limit left on the car by an earlier driver does not carry over.
      c->vehicle.SetSpeedLimit(car.speed_limited ? 16.0f : 1000.0f);
    }
    c->vehicle.ChangeUseCount(false);
    c->SetDoorDisabled(car.seat, true);
    PlaceInSeat(*c);
    move.move_state = kMoveSeated;
    if (player && mission) {
      SetDriverHud(*c, true);
      mission->GetCamera()->SelectCarMode(false);
      c->UpdatePlayerDriven();
    }
    CarsTellHunts(this, nullptr);
    car.pending_vehicle = nullptr;
    car.transfer = 0;
    if (car.pending_seat_action != 0) {
      // Adding 100 marks the action as ready: 1 becomes 101 and 2 becomes 102.
      // RunPendingSeatAction does nothing for the unmarked values.
      car.pending_seat_action += 100;
      car.pending_seat_ms = 250;
    }
    return;
  }
  car.pending_vehicle = car.vehicle = nullptr;
  // Needs the old seat number, so it must come before car.seat is reset.
  if (c) c->SetDoorDisabled(car.seat, true);
  car.seat = -1;
  if (mission && mission->running && frame)
    frame_effect = mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr) ? 1 : 0;
  if (player && mission) {
    if (C_player* p = AsPlayer(this)) p->UpdateHudFlags();
    mission->GetCamera()->SelectCarMode(false);
    mission->GetCamera()->SetCar(nullptr);
  }
  LeaveCarInventory();
  move.fall_speed = 0.1f;
  car.transfer = 0;
}

// Starts a slide to the paired seat and gives false, with nothing changed, when that seat is
// missing or taken. FinishSlide completes it.
bool C_human::ChangeSeat() {
  C_car* c = GetCar();
  if (!c || car.seat < 0) return false;
  const int32_t old_seat = car.seat;
  const int32_t m = old_seat ^ 1;
  if (m >= c->GetSeatCount() || !c->seating.seats[static_cast<size_t>(m)].exists ||
      c->GetSeatOccupant(m))
    return false;
  const bool player = IsMissionPlayer(this);
  if (old_seat == 0) {
    c->vehicle.SetEngineOn(false, false);
    if (C_police_manager* police = CarsPolice()) police->SetSuspectCar(this, nullptr);
    if (player) g_input_mode &= ~0x90102u;
  }
  PlaceInSeat(*c);
  c->SetSeatOccupant(nullptr, old_seat, 0.0f);
  // An even seat gives 304 and an odd one 305, so each direction of the slide has its own
  // animation.
  const int32_t anim_id = 304 | (old_seat & 1);
  anim.req_anim_state = anim_id;
  // Stretches the slide to the real distance between the seats. With seat points at x -0.4 and 0.4
  // and a motion that travels 1.0, the scale is 0.8. Without a track, or with a travel of 0.1 or
  // less, it stays 1, which also avoids dividing by almost nothing.
  anim.motion_scale[0] = 1.0f;
  std::string track;
  S_vector end;
  if (CarsTrackName(anim_id, track) && GetMotionEndPos(track.c_str(), &end) &&
      std::fabs(end.x) > 0.1f)
    anim.motion_scale[0] = std::fabs(c->seating.seats[static_cast<size_t>(old_seat)].point.x -
                                     c->seating.seats[static_cast<size_t>(m)].point.x) /
                           std::fabs(end.x);
  SetAnimState(0.0f, 1, 0);
  car.transfer = 6;
  c->SetSeatOccupant(nullptr, old_seat, 0.0f);
  c->SetSeatOccupant(this, m, live[14]);
  // Changed while the animation still runs, so FinishSlide poses and places the person in the new
  // seat.
  car.seat = m;
  if (weapon.weapon_kind == 2 || weapon.weapon_kind == 3 || (m == 0 && weapon.weapon_kind == 1))
    UpdateWeaponModel();
  return true;
}

void C_human::FinishSlide() {
  C_car* c = GetCar();
  if (!c || car.seat < 0) {
    car.transfer = 0;
    car.pending_vehicle = nullptr;
    return;
  }
  const bool player = IsMissionPlayer(this);
  anim.req_anim_state = SeatPose(*c, car.seat);
  SetAnimState(0.0f, 1, 0);
  car.seat_timer_ms = 250;
  car.seat_state = 0;
  car.no_fuel_car = nullptr;
  if (car.seat == 0) {
    if (!player) CarsStartEngineQuietly(c->vehicle);
    c->vehicle.SetSpeedLimit(car.speed_limited ? 16.0f : 1000.0f);
    // ChangeSeat withdrew the suspect car only when the driver's seat was left; arriving on that
    // seat reports it again.
    if (C_police_manager* police = CarsPolice()) police->SetSuspectCar(this, c);
  }
  PlaceInSeat(*c);
  move.move_state = kMoveSeated;
  if (player) {
    SetDriverHud(*c, true);
    if (car.seat == 0)
      if (const C_player* p = AsPlayer(this))
        c->vehicle.drive.auto_gearbox = p->drive.manual_gearbox ? 0 : 1;
  } else {
    c->vehicle.drive.auto_gearbox = 1;
  }
  if (car.pending_seat_action != 0) {
    car.pending_seat_action += 100;
    car.pending_seat_ms = 250;
  }
  car.transfer = 0;
  car.pending_vehicle = nullptr;
}

// Runs the completion that fits car.transfer: 1 in and 2 or 5 out of a car, 3 on and 4 off a rail
// vehicle, 6 a slide. The clearing comes last because the completions read car.pending_vehicle,
// and it also covers those that return early.
void C_human::FinishTransfer() {
  switch (car.transfer) {
    case 1: FinishCarTransition(true); break;
    case 2:
    case 5: FinishCarTransition(false); break;
    case 3: FinishRailTransition(true); break;
    case 4: FinishRailTransition(false); break;
    case 6: FinishSlide(); break;
    default: break;
  }
  car.transfer = 0;
  car.pending_vehicle = nullptr;
}

// Starts getting on or off; without an entry nothing changes. FinishRailTransition later moves the
// person between world and wagon coordinates.
void C_human::UseRailVehicle(C_railway* train, bool boarding) {
  S_vector at, facing;
  int32_t place = 0;
  if (!train->FindEntry(this, &at, &facing, &place)) return;
  if (boarding) {
    ResetLook();
    anim.anim_player.StopOverlay(4.0f);
    weapon.weapon_ready = 0;
    // Stored only when boarding and used again when getting off, so the person leaves from the
    // same wagon it entered.
    car.rail_place = place;
    car.last_vehicle = train;
  }
  // Called for getting on and off alike; FinishRailTransition makes the matching RemoveRider call,
  // so the pair spans just the transition.
  train->AddRider();
  facing.y = 0.0f;
  facing.Normalize();
  pos = at;
  dir = facing;
  // Getting off, the entry is in the car's own space, where the human stays
  // until the step off ends.
  if (frame) {
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    frame->Update();
  }
  if (boarding)
    if (C_mission* mission = HumanMission(); mission && mission->running && frame) {
      mission->DetachFrameEffect(frame, 0);
      frame_effect = 0;
    }
  car.pending_vehicle = train;
  anim.anim_state = 0;
  // Such a vehicle is entered and left by walking: a timed move of 800 ms at speed 1.5 along the
  // facing replaces the step animations 320 and 321.
  if (train->walk_on) {
    anim.req_anim_state = 6;
    move.last_velocity = facing * 1.5f;
    move.timed_move_ms = 800;
    move.move_state = kMoveTimed;
  } else {
    anim.req_anim_state = boarding ? 320 : 321;
  }
  SetAnimState(0.0f, 1, 0);
  car.transfer = boarding ? 3 : 4;
}

void C_human::FinishRailTransition(bool boarding) {
  // Getting on, the vehicle is still pending; getting off, it is the one being ridden. The
  // fallback tries the pending one and then the last one used.
  C_railway* train = AsRailway(boarding ? car.pending_vehicle : car.vehicle);
  if (!train) train = AsRailway(car.pending_vehicle ? car.pending_vehicle : car.last_vehicle);
  if (!train) return;
  // Place 0 means the vehicle's own frame and a positive one a wagon; a wagon without a frame
  // falls back to the first.
  Y3D_frame* place = car.rail_place > 0 ? train->GetWagonFrame(car.rail_place) : train->GetFrame();
  if (!place) place = train->GetFrame();
  C_mission* mission = HumanMission();
  const bool runs = mission && mission->running;
  const bool player = IsMissionPlayer(this);
  C_collision_world* world = runs ? HumanCollisionWorld() : nullptr;
  if (boarding) {
    car.vehicle = train;
    car.pending_vehicle = nullptr;
    if (place && frame) {
      const S_matrix to_place = place->GetWorldMatrix().Inverse();
      pos = pos * to_place;
      dir = dir.RotateByMatrix(to_place);
      frame->LinkTo(place);
      SetFramePos(frame, pos);
      frame->SetDir(dir, 0.0f);
      frame->Update();
      // The running motion holds world positions, so it must be converted along with the person,
      // or it would go on writing them into the wagon's coordinates.
      anim.anim_player.Transform(to_place);
    }
    // While aboard, the volumes live in the train's own list instead of the world's grid; getting
    // off moves them back from that same list.
    if (world)
      for (size_t i = body.volumes.size(); i-- > 0;)
        world->MoveObjectToList(body.volumes[i], train->wagon_objects);
    if (player && mission) {
      mission->GetCamera()->SetRideFrame(place);
      train->UnregisterUseAreas();
      train->RegisterUseAreas2();
    }
  } else {
    car.vehicle = car.pending_vehicle = nullptr;
    if (place && frame) {
      // Read only now, at the end of the step off, so the person comes out where the wagon is at
      // this moment.
      const S_matrix& to_world = place->GetWorldMatrix();
      pos = pos * to_world;
      dir = dir.RotateByMatrix(to_world);
      PlaceInWorld(true);
      anim.anim_player.Transform(to_world);
    }
    if (world) {
      for (size_t i = body.volumes.size(); i-- > 0;)
        world->MoveObjectToGrid(body.volumes[i], train->wagon_objects);
      frame_effect = frame && mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr) ? 1 : 0;
    }
    if (player && mission) {
      C_game_camera* camera = mission->GetCamera();
      camera->SetRideFrame(nullptr);
      train->UnregisterUseAreas2();
      train->RegisterUseAreas();
      // Shows the body again after the ride unless the camera's state asks for it to be hidden.
      if (frame) frame->SetOn(!camera->state.hide_body);
    }
  }
  train->RemoveRider();
  if (mission) mission->hunts.UpdateTargetSighting(this, boarding ? nullptr : train, 0);
  train->SetInsideWagon(boarding, place);
  car.transfer = 0;
}

void C_human::RunPendingSeatAction() {
  const int32_t action = car.pending_seat_action;
  // Cleared before acting, because LeaveCar may set a new action of 2 when the exit is blocked;
  // clearing afterwards would lose it.
  car.pending_seat_action = 0;
  if (action == 101)
    ChangeSeat();
  else if (action == 102 && GetCar() && car.seat > -1)
    UseActor(car.vehicle, 2, 0, false);
}

// Boards or leaves at once, with no transition to finish later. It does nothing for a truck
// without rider_flag or for a person who carries a box or a body.
void C_human::RideTruck(C_actor* actor, bool board) {
  C_truck* truck = AsTruck(actor);
  if (!truck || !truck->rider_flag || carry.carried_box || carry.carried_body) return;
  C_mission* mission = HumanMission();
  C_collision_world* world = HumanCollisionWorld();
  Y3D_frame* truck_frame = truck->GetFrame();
  if (board) {
    car.pending_vehicle = nullptr;
    car.vehicle = truck;
    // A rider has no seat, and with -1 LeaveCar returns early.
    car.seat = -1;
    pos = truck->rider_pos;
    dir = truck->rider_dir;
    if (frame) {
      frame->LinkTo(truck_frame, 0);
      SetFramePos(frame, pos);
      frame->SetDir(dir, 0.0f);
      frame->Update();
    }
    truck->AddRider(this);
    CarsTellHunts(this, truck);
    if (mission) {
      for (size_t i = body.volumes.size(); i-- > 0;)
        if (world) world->MoveObjectToList(body.volumes[i], truck->rider_volumes);
      if (frame) mission->DetachFrameEffect(frame, 0);
      frame_effect = 0;
    }
    anim.anim_player.Reset();
    if (mission && mission->GetPlayer() == this) {
      mission->GetCamera()->SetRideFrame(truck_frame);
      mission->GetCamera()->SetMode(23, true);
    }
  } else {
    // Leaving a truck the person is not on only cancels a running transfer.
    if (car.vehicle != truck) {
      car.transfer = 0;
      return;
    }
    car.vehicle = car.pending_vehicle = nullptr;
    CarsTellHunts(this, nullptr);
    // Beside the truck: the corner at -x, -z of its footprint grown by 0.5.
    const S_vector& lo = truck->vehicle.box_min;
    // In the truck's coordinates: a box_min of (-1.2, 0.3, -4) gives (-1.7, 0.3, -4.5). The matrix
    // takes that to the world, and GroundOffset then corrects the height there.
    S_vector exit(lo.x - 0.5f, lo.y, lo.z - 0.5f);
    if (truck_frame) exit = exit * truck_frame->GetWorldMatrix();
    truck->GetWorldDir(&dir);
    exit.y += GroundOffset(exit);
    pos = exit;
    PlaceInWorld(false);
    truck->RemoveRider(this);
    if (mission) {
      for (size_t i = body.volumes.size(); i-- > 0;)
        if (world) world->MoveObjectToGrid(body.volumes[i], truck->rider_volumes);
      frame_effect = frame && mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr);
      if (mission->GetPlayer() == this) mission->GetCamera()->SetRideFrame(nullptr);
    }
  }
  // Both ways end standing still, so no speed from before carries over.
  move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
  move.speed_blend = 0.0f;
  move.move_state = kMoveStanding;
  car.transfer = 0;
}

std::vector<S_coll_volume*>* C_human::TruckRiderVolumes(C_actor* actor) {
  C_truck* truck = AsTruck(actor);
  return truck ? &truck->rider_volumes : nullptr;
}
// A racing car is a racer's car while its race runs (the racer set-up marks
// it); no option turns the door animation off, so doors always move.
bool C_human::IsRacingCar(const C_actor* actor) {
  // Gives false for an actor that is no car, and also for a marked car while the game has no race
  // manager.
  const C_car* car = AsCar(actor);
  return car && car->race.racing != 0 && g_game && g_game->race_manager;
}
bool C_human::CarDoorsAnimated() { return true; }
