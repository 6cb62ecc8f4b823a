// A person put into a car seat, or taken out of its car to a place, in one
// step without animation: scripts, traffic and police drivers, racing, the
// car screens and saved games seat people this way.
#include <vector>

#include "game/city/pedestrians.h"
#include "game/framework/profile.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/objects/bridge.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Seats a person in a car, or sets them down at a place, within one call, and runs the timed pose
// changes while they sit. SitInCar claims the seat, then poses and places the person, then sets up
// engine, camera, HUD, inventory and police; LeaveCarAt undoes these. The person's car.vehicle and
// car.seat and the car's own seat occupant have to agree, so they change together. UpdateSeatPose
// finishes the raise and lower animations that UpdateSeated starts, with car.seat_timer_ms and
// car.seat_state as the link between them.
C_police_manager* SeatingPolice() {
  C_mission* m = HumanMission();
  return m && m->GetPoliceManager()->IsActive() ? m->GetPoliceManager() : nullptr;
}

}  // namespace

// Resting poses: 246 for a driver, 247 for a driver in a doorless car, 248 for other seats.
int32_t C_human::SeatPose(const C_car& car, int32_t seat) {
  if (seat != 0) return 248;
  return car.IsDoorless() ? 247 : 246;
}

// Clears the aiming flag only. While the person stays seated, UpdateSeated sees the flag gone and
// plays the lowering animation.
void C_human::LowerWeaponInCar() {
  if (!weapon.weapon_ready) return;
  weapon.weapon_ready = 0;
  if (C_player* player = AsPlayer(this)) player->use.look_around = 0;
  if (C_mission* m = HumanMission(); m && IsMissionPlayer(this))
    m->GetCamera()->SetLookFlag(false, false);
}

void C_human::SitInCar(C_car* c, int32_t new_seat) {
  // A negative seat (a script's argument) is refused like one past the doors.
  if (!c || new_seat < 0 || new_seat >= c->vehicle.GetDoorCount() || carry.carried_box ||
      carry.carried_body)
    return;
  // Seated elsewhere already: that seat is given up first.
  if (C_car* old = GetCar(); old && car.seat >= 0 && old->GetSeatOccupant(car.seat) == this)
    old->SetSeatOccupant(nullptr, car.seat, 0.0f);
  // The last point of refusal: past it the rest of the seating is carried out without a way back.
  if (!c->SetSeatOccupant(this, new_seat, live[14])) return;
  ReleaseCarBoarders(c);
  C_mission* mission = HumanMission();
  const bool player = IsMissionPlayer(this);
  anim.root_moved = 0;
  if (player) CheckTaxiCar(c);
  EndFootActivityForSeat(c);
  anim.req_anim_state = SeatPose(*c, new_seat);
  SetAnimState(0.0f, 1, 0);
  // Runs the animation half a second ahead at once, so the seated pose is in effect before
  // PlaceInSeat.
  anim.anim_player.Update(500);
  if (frame) frame->Tick(500);
  UnfileVolumes(false);
  // last_vehicle stays set after LeaveCarAt, which clears only vehicle and pending_vehicle.
  car.vehicle = car.last_vehicle = c;
  car.no_fuel_car = nullptr;
  C_vehicle& v = c->vehicle;
  if (new_seat == 0) {
    v.SetEngineOn(true, false);
    v.SetSpeedLimit(car.speed_limited ? 16.0f : 1000.0f);
    // The player leaves the helper on unless he chose the manual gearbox.
    const C_player* p = player ? AsPlayer(this) : nullptr;
    c->riders.ai_driver = p ? (p->drive.manual_gearbox ? 0 : 1) : 1;
  }
  if (mission && frame) mission->DetachFrameEffect(frame, 0);
  frame_effect = 0;
  car.seat = new_seat;
  PlaceInSeat(*c);
  move.move_state = kMoveSeated;
  if (player && mission) {
    C_game_camera* camera = mission->GetCamera();
    camera->SetCar(c);
    c->SetCameraView(camera->frame_values.first_person > 0.5f ? 1 : 0);
    v.SetSteeringLinearity(g_profile.Options().steer_linearity);
    if (new_seat == 0) {
      // LeaveCarAt clears the bits set in this block, so a bit added here must be added there as
      // well. 0x20 marks a raised weapon, and a new driver starts with it lowered.
      g_input_mode |= 0x80002u;
      if (car.speed_limited) g_input_mode |= 0x100u;
      if (g_car_damage_visible) g_input_mode |= 0x10000u;
      g_input_mode &= ~0x20u;
      g_hud.SetShownCar(c);
    }
    c->UpdatePlayerDriven();
    c->riders.damage_message = 0;
  }
  // SetInCar needs a list, but its content is not used on entry; LeaveCarInventory is where items
  // get dropped.
  S_drop_list none;
  inventory.SetInCar(true, &none);
  const bool left_half = c->IsSeatFlagClear(new_seat);
  if (((weapon.weapon_kind == 2 || weapon.weapon_kind == 3) && !left_half) ||
      (new_seat == 0 && weapon.weapon_kind == 1 && c->IsSeatFlagClear(0)))
    UpdateWeaponModel();
  // Follows the update, so a model it has just changed is hidden too. UpdateSeated shows the main
  // one again when the weapon is raised.
  if (weapon.weapon_model) weapon.weapon_model->SetOn(false);
  if (weapon.weapon_model2) weapon.weapon_model2->SetOn(false);
  if (new_seat == 0)
    if (C_police_manager* police = SeatingPolice()) police->SetSuspectCar(this, c);
  dbgPrintf("C_human::SitInCar(%s): seat %d of %s, pose %d, engine %s",
            frame ? frame->GetName() : "", new_seat, c->GetFrame() ? c->GetFrame()->GetName() : "",
            anim.req_anim_state & 0x1FF,
            v.sounds.ignition_on || v.sounds.engine_running ? "starting" : "off");
}

// Does nothing without a car, a seat or a place. The car is held in a local because car.vehicle is
// cleared halfway through.
void C_human::LeaveCarAt(Y3D_frame* place) {
  C_car* c = GetCar();
  if (!c || car.seat == -1 || !place) return;
  C_mission* mission = HumanMission();
  const bool player = IsMissionPlayer(this);
  if (player) {
    CheckTaxiCar(nullptr);
    LowerWeaponInCar();
  }
  move.move_state = kMoveStanding;
  if (car.seat == 0) {
    c->vehicle.SetEngineOn(false, false);
    if (C_police_manager* police = SeatingPolice()) police->SetSuspectCar(this, nullptr);
  }
  car.vehicle = car.pending_vehicle = nullptr;
  pos = place->GetWorldPos();
  S_vector z = place->GetWorldMatrix().GetRow(2);
  // Normalized so that a scaled place does not pass its scale into the direction.
  z.Normalize();
  dir = z;
  PlaceInWorld(true);
  if (player) g_input_mode &= ~(0x2u | 0x100u | 0x10000u | 0x80000u);
  // Uses car.seat, so the seat number is reset only after this.
  c->SetSeatOccupant(nullptr, car.seat, 0.0f);
  car.seat = -1;
  if (mission && mission->running) {
    FileVolumes(0);
    frame_effect = frame && mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr) ? 1 : 0;
  }
  if (player && mission) {
    if (C_player* p = AsPlayer(this)) p->UpdateHudFlags();
    mission->GetCamera()->SetCar(nullptr);
  }
  LeaveCarInventory();
  anim.anim_player.StopAll();
  anim.anim_player.Reset();
  // A dead person gets no standing animation.
  if (alive) {
    anim.anim_state = 0;
    anim.req_anim_state = 1;
    SetAnimState(0.0f, 1, 0);
  }
}

// Counts down what UpdateSeated started; a negative timer means nothing is pending. A 1000 ms
// animation starts it at 750, and with 40 ms frames the 19th call brings it to -10 and switches to
// the holding pose.
void C_human::UpdateSeatPose(int32_t dt_ms) {
  C_car* c = GetCar();
  if (!c || car.seat == -1 || !alive) return;
  if (move.move_state != kMoveStanding && move.move_state != kMoveWalking &&
      move.move_state != kMoveSeated)
    return;
  if (anim.anim_player.overlay_on && anim.anim_player.overlay_tag != 0) return;
  if (car.seat_timer_ms < 0) return;
  car.seat_timer_ms -= dt_ms;
  if (car.seat_timer_ms >= 0) return;
  // Holding poses of a raised weapon: 265 for the driver, else 253 plus 3 when the seat flag is
  // set and 6 for kinds other than 1, so kind 3 with the flag set gives 262.
  if (car.seat_state == 2) {
    anim.req_anim_state = car.seat == 0 ? 265
                                        : 253 + (c->IsSeatFlagClear(car.seat) ? 0 : 3) +
                                              (weapon.weapon_kind == 1 ? 0 : 6);
  } else if (car.seat_state == 0) {
    anim.req_anim_state = SeatPose(*c, car.seat);
    // Hidden only now, so the weapon stays visible while it is being lowered.
    if (weapon.weapon_model) weapon.weapon_model->SetOn(false);
  } else {
    return;
  }
  SetAnimState(0.0f, 1, 0);
  // Aiming starts from the middle of the pose: UpdateSeated multiplies this by the length, so 1000
  // ms gives time 500.
  car.seat_aim_blend = 0.5f;
  int32_t time = 0, length = 0;
  anim.anim_player.GetTime(&time, &length);
  // The stage the pose plays on: the aim blend sets its time.
  car.seat_pose_channel = anim.anim_player.main_stage;
  car.seat_pose_length = static_cast<float>(length);
  if (frame) frame->Tick(0);
}

C_actor* C_human::FindNearBridge() const {
  const C_car* c = AsCar(car.vehicle);
  if (!c || !c->riders.bridge_ride) return nullptr;
  const S_vector at = frame ? frame->GetWorldPos() : pos;
  // Walks from the end and returns the first bridge in range, not the nearest one. An empty list
  // ends the loop at once.
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    const C_bridge* b = AsBridge(g_actor_list[i]);
    if (!b || b->GetState() < kBridgeRising || b->GetState() > kBridgeLowering) continue;
    S_vector p;
    b->GetWorldPos(&p);
    if ((p - at).LengthSquared() < kBridgeNearDistance2) return g_actor_list[i];
  }
  return nullptr;
}

void C_human::LeaveCarInventory() {
  S_drop_list drop;
  inventory.SetInCar(false, &drop);
  // Dropped before the model update, which then works from what the person still has.
  if (!drop.empty()) DropItems(drop);
  UpdateWeaponModel();
  if (weapon.weapon_model) weapon.weapon_model->SetOn(true);
  if (weapon.weapon_model2) weapon.weapon_model2->SetOn(true);
}
