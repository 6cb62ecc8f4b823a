// The space beside a car's doors, the ways out of a car that the door does
// not offer (crawling out of a wreck, bailing out beside the car), and
// car-jacking: pulling an occupant out and being thrown out.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/city/traffic_car.h"
#include "game/framework/vector_helpers.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/motion_cache.h"
#include "game/human/player.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/game_camera.h"
#include "game/vehicle/car.h"
#include "platform/y3d.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Moving volumes that the door-space tests pass by: people's.
constexpr uint32_t kExitsObjectMask = 0x102;

C_police_manager* ExitsPolice() {
  C_mission* m = HumanMission();
  // An inactive police manager is reported as null, so callers need a single test.
  return m && m->GetPoliceManager()->IsActive() ? m->GetPoliceManager() : nullptr;
}

// Turns the animation's file name into its motion track's, for instance "x.y3d" into "x.tck", and
// asks for the track's end position. False means there is no table row, no file or no track end,
// and the caller must do without.
bool ExitsTrackEnd(int32_t anim_id, S_vector* end) {
  const int32_t row = FindAnimRow(static_cast<uint32_t>(anim_id));
  if (row < 0 || !g_anim_table || !g_anim_table[row].file) return false;
  std::string name = g_anim_table[row].file;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  name += ".tck";
  return GetMotionEndPos(name.c_str(), end);
}

// The car frame's world matrix: the seat points are in its coordinates.
S_matrix ExitsCarMatrix(const C_car& c) {
  Y3D_frame* f = c.GetFrame();
  return f ? f->GetWorldMatrix() : c.vehicle.motion.body_matrix;
}

// The car's seat point in the world.
S_vector ExitsSeatWorld(const C_car& c, int32_t seat) {
  // The seat number is used as an index without a check, so callers must have a real seat, not -1.
  return c.seating.seats[static_cast<size_t>(seat)].point * ExitsCarMatrix(c);
}

// The one pattern of the three door-space tests: the side offset along the
// car's x axis toward the door, a ground probe fixing the start's height, a
// sweep (or a grid line) along the offset and a sphere rising at its end.
// The ignore settings are cleared on every way out.
struct S_door_space {
  float offset = 0.0f;
  bool line = false;  // a grid line along the offset instead of a sphere
  float rise = 0.3f;
};

bool ExitsDoorSpace(C_human& h, const C_car& c, int32_t seat, S_vector start, bool own_volumes,
                    const S_door_space& test, S_vector* far_end) {
  uint8_t right = 0;
  // A seat without a door counts as having no space, whereas a missing collision world below
  // counts as free.
  if (!c.QueryDoor(seat, &right, nullptr, nullptr, nullptr)) return false;
  C_collision_world* world = HumanCollisionWorld();
  if (!world) return true;
  // Only rotated, not moved, since it is an offset: for 1.3 the step is 1.3 along the car's
  // positive x axis for a right door and along the negative for a left one.
  const S_vector side =
      S_vector(right ? test.offset : -test.offset, 0.0f, 0.0f).RotateByMatrix(ExitsCarMatrix(c));
  std::vector<S_coll_volume*>& ignore = h.body.ignore_list;
  ignore.clear();
  if (own_volumes)
    for (size_t i = h.body.volumes.size(); i-- > 0;) ignore.push_back(h.body.volumes[i]);
  // The sweep starts at or in the car, so the car's own main volume would otherwise block each
  // test.
  ignore.push_back(const_cast<S_coll_volume*>(&c.vehicle.placement.main_volume));
  world->SetIgnoredFrames(ignore.data(), static_cast<uint32_t>(ignore.size()), nullptr);
  // The probe runs from 1 m above to 1 m below the start height, at the far end of the step. With
  // ground at 10.0 the start becomes 10.7, so a sphere of radius 0.3 clears kerbs up to 0.4 m
  // high.
  const S_vector probe_from = start + side + S_vector(0.0f, 1.0f, 0.0f);
  const S_vector probe(0.0f, -2.0f, 0.0f);
  S_vector ground;
  if (CollTestLine(&probe_from, &probe, &ground, nullptr, kExitsObjectMask, 0))
    start.y = ground.y + 0.7f;
  else
    start.y += 1.0f;
  bool hit =
      test.line
          ? CollTestLineGrid(world, &start, &side, nullptr, nullptr, kExitsObjectMask, 0) != nullptr
          : CollTestSphere(start, side, 0.3f, nullptr, nullptr, kExitsObjectMask, 0) != nullptr;
  // Uses the corrected height. The rising sphere asks for standing room: with a rise of 0.3 it
  // covers about 0.4 to 1.3 m above the ground found. It is skipped when the way there is already
  // blocked.
  const S_vector end = start + side;
  if (!hit)
    hit = CollTestSphere(end, S_vector(0.0f, test.rise, 0.0f), 0.3f, nullptr, nullptr,
                         kExitsObjectMask, 0) != nullptr;
  world->SetIgnoredFrame(nullptr, nullptr);
  // Written even when the space is blocked, so the point only means something together with a true
  // result.
  if (far_end) *far_end = end;
  return !hit;
}

}  // namespace

bool C_human::CheckDoorReach(C_car* c, int32_t seat, bool check_sight) {
  // Somebody already in a vehicle cannot reach for another door.
  if (!c || car.vehicle) return false;
  if (!c->QueryDoor(seat, nullptr, nullptr, nullptr, nullptr)) return false;
  S_vector end;
  if (!ExitsDoorSpace(*this, *c, seat, ExitsSeatWorld(*c, seat), true, {1.3f, true, 0.5f}, &end))
    return false;
  if (!check_sight || !frame) return true;
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (!scene) return true;
  const S_vector eye = frame->GetWorldPos() + S_vector(0.0f, 1.0f, 0.0f);
  S_y3d_ray_hit hit;
  // The ray goes from the point beside the door to 1 m above the person's origin. The car itself
  // is skipped so that it cannot hide its own door.
  if (!scene->RayTest(end, eye - end, c->GetFrame(), Y3DRAY_SKIP_FRAME, &hit)) return true;
  // The ray ends inside the human's own body: the nearest hit being the body
  // means nothing stands between the door and the human.
  for (const Y3D_frame* f = hit.frame; f; f = f->GetParent())
    if (f == frame) return true;
  return false;
}

bool C_human::CheckExitSpace(int32_t seat) {
  C_car* c = GetCar();
  if (!c) return false;
  // A seat of -1 stands for the person's own seat. The test starts from where the person is, not
  // from the seat point as the other two do.
  if (seat == -1) seat = car.seat;
  if (!c->QueryDoor(seat, nullptr, nullptr, nullptr, nullptr)) return false;
  const S_vector start = frame ? frame->GetWorldPos() : pos;
  return ExitsDoorSpace(*this, *c, seat, start, true, {1.2f, false, 0.3f}, nullptr);
}

bool C_human::CheckPullOutSpace(C_car* c, int32_t seat) {
  if (!c || !c->QueryDoor(seat, nullptr, nullptr, nullptr, nullptr)) return false;
  // Reaches 2.5 m out, about twice as far as the other tests, and leaves the person's own volumes
  // in the test.
  return ExitsDoorSpace(*this, *c, seat, ExitsSeatWorld(*c, seat), false, {2.5f, false, 0.3f},
                        nullptr);
}

// The shared end of both exits without a door. The caller works out the point and facing first,
// because they depend on the seat, and this then frees the seat, detaches the person and places
// them. It starts no animation; that is left to the caller.
void C_human::LeaveSeatAt(C_car& c, const S_vector& point, const S_vector& facing) {
  C_mission* mission = HumanMission();
  const bool player = IsMissionPlayer(this);
  move.move_state = kMoveStanding;
  // Seat 0 is the driver's: leaving it stops the engine and tells an active police manager that
  // the suspect no longer has this car.
  if (car.seat == 0) {
    c.vehicle.SetEngineOn(false, false);
    if (C_police_manager* police = ExitsPolice()) police->SetSuspectCar(this, nullptr);
  }
  if (player) g_input_mode &= ~0x12102u;
  // The seat is emptied and its door enabled while car.seat still holds the number; it becomes -1
  // only afterwards.
  c.SetSeatOccupant(nullptr, car.seat, 0.0f);
  c.seating.hold_timer = 2000;
  c.SetDoorDisabled(car.seat, false);
  car.vehicle = car.pending_vehicle = nullptr;
  car.seat = -1;
  car.transfer = 0;
  pos = point;
  dir = facing;
  PlaceInWorld(true);
  // Collision volumes are filed only in a running mission, and after PlaceInWorld, so they are
  // entered at the new position.
  if (mission && mission->running) {
    FileVolumes(0);
    frame_effect = frame && mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr) ? 1 : 0;
  }
  if (player && mission) {
    if (C_player* p = AsPlayer(this)) p->UpdateHudFlags();
    // Done after UpdateHudFlags, so these bits end up clear whatever that call set.
    g_input_mode &= ~0x90102u;
    mission->GetCamera()->SetCar(nullptr);
  }
  LeaveCarInventory();
}

namespace {

// The overlay's weight snaps to its target after an exit without animation.
void ExitsSnapOverlay(C_anim_player& p) {
  if (p.overlay_on) p.overlay_weight = p.overlay_target > 0.0f ? 1.0f : 0.0f;
}

}  // namespace

// Picks the way out by the car's tilt. Returning false means the car stands nearly upright and the
// person stays seated; true means the person has left, by crawling or by bailing out.
bool C_human::ClimbOutOfWreck() {
  C_car* c = GetCar();
  if (!c || car.seat == -1) return false;
  const S_matrix rot = ExitsCarMatrix(*c);
  S_vector up = rot.GetRow(1);
  up.Normalize();
  // The clamp keeps rounding from pushing the value outside -1 to 1, where acos gives NaN. An
  // upright car gives about 3.14 here and one flat on its roof 0.
  const float from_down = std::acos(std::fmax(-1.0f, std::fmin(1.0f, -up.y)));
  if (from_down > 0.55f) {
    // On its side, up.y is 0 and both angles are 1.57, so the person bails out. Within 0.7 rad,
    // about 40 degrees, of upright nothing happens.
    if (std::acos(std::fmax(-1.0f, std::fmin(1.0f, up.y))) > 0.7f) {
      BailOutBesideCar();
      return true;
    }
    return false;
  }
  // On its roof: crawl out 2.5 m to the seat's side.
  const S_vector seat_point = c->seating.seats[static_cast<size_t>(car.seat)].point;
  const bool left = seat_point.x < 0.0f;
  // Set in the car's coordinates and then transformed, so the exit lies on the seat's own side
  // even though the car is upside down.
  S_vector exit(left ? -2.5f : 2.5f, seat_point.y, seat_point.z);
  exit = exit * rot;
  S_vector facing = S_vector(left ? -1.0f : 1.0f, 0.0f, 0.0f).RotateByMatrix(rot);
  facing.Normalize();
  exit.y += GroundOffsetAll(exit);
  const S_vector from = ExitsSeatWorld(*c, car.seat);
  // Aims half a metre above the exit, so the ground there does not count as an obstacle. Anything
  // else in between turns the crawl into a bail-out.
  const S_vector to = exit + S_vector(0.0f, 0.5f, 0.0f) - from;
  if (CollTestLineGrid(HumanCollisionWorld(), &from, &to, nullptr, nullptr, 0, 0)) {
    BailOutBesideCar();
    return true;
  }
  const bool player = IsMissionPlayer(this);
  LeaveSeatAt(*c, exit, facing);
  if (player)
    if (C_mission* mission = HumanMission()) {
      C_game_camera* camera = mission->GetCamera();
      camera->PushState();
      Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
      if (Y3D_camera* cam = scene ? scene->GetCamera() : nullptr)
        camera->LookTo(cam->GetWorldPos(), frame);
    }
  anim.req_anim_state = 303;
  const int32_t length = SetAnimState(0.0f, 1, 0);
  ExitsSnapOverlay(anim.anim_player);
  // As with the heavy blows, the last 250 ms are not waited for: an animation of 2000 ms holds the
  // person for 1750.
  if (length > 250) {
    move.move_state = kMoveTimed;
    move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
    move.timed_move_ms = length - 250;
  }
  return true;
}

void C_human::BailOutBesideCar() {
  C_car* c = GetCar();
  if (!c || car.seat == -1) return;
  const S_matrix rot = ExitsCarMatrix(*c);
  S_vector facing = rot.GetRow(2);
  facing.Normalize();
  S_vector right = rot.GetRow(0);
  right.Normalize();
  const S_vector centre = c->GetFrame() ? c->GetFrame()->GetWorldPos() : c->pos;
  // Left-half seats bail out to the car's left.
  const float side = c->IsSeatFlagClear(car.seat) ? -1.0f : 1.0f;
  const S_vector rise(0.0f, 0.5f, 0.0f);
  // Tries a spot 0.5 m beyond one end of the car and 0.4 m toward the seat's side. A sphere sweeps
  // 1.6 m along the car's direction, starting 1.3 m short of the spot and ending 0.3 m past it,
  // and a second one rises there to check the headroom. The output is written only on success.
  auto candidate = [&](bool front, S_vector* out) {
    const S_vector end = *c->GetEndPoint(front);
    S_vector d = end - centre;
    const float reach = d.Length();
    d.Normalize();
    S_vector p = centre + d * (reach + 0.5f) + right * (0.4f * side);
    p.y += GroundOffsetAll(p);
    const S_vector from = front ? p + rise - facing * 1.3f : p + rise + facing * 1.3f;
    const S_vector along = front ? facing * 1.6f : facing * -1.6f;
    if (CollTestSphere(from, along, 0.25f, nullptr, nullptr, 2, 0) ||
        CollTestSphere(p + rise, rise, 0.3f, nullptr, nullptr, 2, 0))
      return false;
    *out = p;
    return true;
  };
  S_vector point;
  // The front is preferred and the rear is tried only when it fails. If both are blocked, the
  // person is put above the seat with no space test, so this exit does not fail once there is a
  // car and a seat.
  if (!candidate(true, &point) && !candidate(false, &point)) {
    point = ExitsSeatWorld(*c, car.seat) + S_vector(0.0f, 1.5f, 0.0f);
    point.y += GroundOffsetAll(point);
  }
  LeaveSeatAt(*c, point, facing);
  move.move_state = kMoveStanding;
  Stop();
  SetAnimState(0.0f, 1, 0);
  ExitsSnapOverlay(anim.anim_player);
}

bool C_human::PullOutOccupant(C_car* c, int32_t seat) {
  // Space and hands are checked before anything changes, so a false result leaves both people and
  // the car as they were.
  if (!c || carry.carried_box || carry.carried_body || !CheckPullOutSpace(c, seat)) return false;
  uint8_t right = 0;
  if (!c->QueryDoor(seat, &right, nullptr, nullptr, nullptr)) return false;
  const bool front = IsFrontSeat(seat);
  const S_matrix m = ExitsCarMatrix(*c);
  S_vector car_dir = m.GetRow(2);
  car_dir.Normalize();
  // Faces the puller toward the car: with the car pointing along +z, a right door gives a facing
  // of -x and a left door +x.
  dir = right ? S_vector(-car_dir.z, 0.0f, car_dir.x) : S_vector(car_dir.z, 0.0f, -car_dir.x);
  dir.Normalize();
  const bool odd = seat == 1 || seat == 3;
  const S_vector offset =
      front ? (odd ? S_vector(1.581f, 0.0f, 0.251f) : S_vector(-1.2517f, 0.0f, -0.6723f))
            : (odd ? S_vector(1.343f, 0.0f, 1.148f) : S_vector(-1.364f, 0.0f, 0.231f));
  // The offset is added in the car's coordinates before the transform, so it turns with the car.
  // The odd seats have a positive x and the others a negative one, which puts the puller outside
  // the door.
  pos = (c->seating.seats[static_cast<size_t>(seat)].point + offset) * m;
  pos.y += GroundOffset(pos);
  if (frame) {
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    frame->Update();
  }
  weapon.weapon_ready = 0;
  anim.anim_player.StopOverlay(4.0f);
  anim.anim_state = 0;
  // Front left and rear right give 306, front right and rear left 307.
  anim.req_anim_state = front == (right == 0) ? 306 : 307;
  SetAnimState(0.0f, 1, 0);
  if (C_mission* mission = HumanMission())
    mission->GetPoliceManager()->SetSuspectArmed(this, true, true);
  C_human* occupant = c->GetSeatOccupant(seat);
  if (AsPlayerOrEnemy(occupant)) {
    if (C_mission* mission = HumanMission()) mission->chase.RemoveCar(c);
    if (C_enemy* enemy = AsEnemy(occupant)) {
      // The scripted hold is lifted and the event delivered while the enemy is still in the seat,
      // before the throw.
      enemy->ForceScript(false);
      enemy->OnEvent(this, kAiEventPulledOut);
    }
    occupant->BeThrownOut();
    if (occupant->alive) occupant->Say(161 + RandomInt(7));
  } else if (!occupant && c->traffic.traffic_car)
    PullOutTrafficDriver(*c, seat, TakeCarFromTraffic(c));
  return true;
}

// A traffic car's driver is only a model, so a real enemy is built from a copy of it, put in the
// seat and then thrown out like any other occupant. Without a model or a mission nothing is
// created.
void C_human::PullOutTrafficDriver(C_car& c, int32_t seat, Y3D_frame* driver_model) {
  C_mission* mission = HumanMission();
  const bool driver_dead = c.riders.driver_dead != 0;
  if (!driver_model || !mission) return;
  // A driver whose "back1" joint's name begins with 'B' is of the second kind.
  const Y3D_frame* back = driver_model->FindChildFrame("back1", 0xffff);
  const char* back_name = back ? back->GetName() : "";
  const bool second_kind = std::strlen(back_name) >= 3 && back_name[0] == 'B';
  auto* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  if (!model) return;
  model->SetName(driver_model->GetName());
  if (driver_model->GetType() == Y3DFRAME_MODEL)
    model->CopyFrom(static_cast<const Y3D_model*>(driver_model));
  else
    model->Duplicate(driver_model);
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene) model->LinkTo(scene->GetPrimarySector(), 0);
  SetFramePos(model, S_vector(0.0f, 0.0f, 0.0f));
  model->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
  model->Update();
  model->SetOn(true);
  if (scene) scene->SetFrameSector(model, model->GetWorldPos());
  auto* enemy = new C_enemy;
  // Only the first kind can be armed, when the roll of three gives 0. This also decides params[8],
  // the class and whether a weapon is handed out below.
  const bool armed = !second_kind && RandomInt(3) == 0;
  enemy->params[8] = armed ? 0.75f : 0.25f;
  // On failure the new model is still owned here, so it is unlinked and released along with the
  // enemy. On success SetOwnsFrame passes it to the enemy.
  if (!enemy->SetFrame(model)) {
    enemy->Release();
    model->LinkTo(nullptr);
    model->Release();
    return;
  }
  enemy->SetOwnsFrame(1);
  enemy->speech.voice = RandomInt(3) + (second_kind ? 29 : 26);
  enemy->human_class = armed ? 64 : 128;
  mission->AddActor(enemy);
  enemy->body.disposable = 1;
  // BeThrownOut does nothing for a person without a car and a seat, so sitting down has to come
  // first.
  enemy->SitInCar(&c, seat);
  if (driver_dead) {
    const int32_t priority = enemy->speech.speech_priority;
    // A driver already dead in traffic has to die again as an enemy: the hit is one more than
    // live[1]. The speech priority is raised for the hit and put back afterwards.
    enemy->speech.speech_priority = 1000;
    S_vector car_pos = c.GetFrame() ? c.GetFrame()->GetWorldPos() : c.pos;
    S_vector car_dir = ExitsCarMatrix(c).GetRow(2);
    enemy->Hit(5, &car_dir, &car_pos, nullptr, enemy->live[1] + 1.0f, &c, 0, nullptr);
    enemy->SetMode(kModeHeld);
    enemy->anim.anim_player.Update(250);
    model->Tick(250);
    enemy->anim.anim_player.Reset();
    enemy->speech.speech_priority = priority;
  }
  enemy->BeThrownOut();
  enemy->OnEvent(this, kAiEventPulledOut);
  c.riders.locked = 0;
  mission->GetPoliceManager()->AddDisposableActor(enemy);
  if (driver_dead) return;
  if (armed) {
    S_inventory_item item;
    // Armed does not guarantee a weapon: item 6 comes up on the first roll, item 4 on the second,
    // and otherwise the item stays unset and nothing is added.
    if (RandomInt(5) == 0) {
      item.item = 6;
      item.ammo = 5;
      item.spare = 30;
    } else if (RandomInt(2) == 0) {
      item.item = 4;
    }
    if (item.item) enemy->inventory.AddItem(item, false);
    S_drop_list drop;
    enemy->inventory.SetEightSlots(true, &drop);
    enemy->inventory.HolsterHandItem(&drop, false, false);
    enemy->UpdateWeaponModel();
  }
  enemy->Say(161 + RandomInt(7));
}

void C_human::BeThrownOut() {
  C_car* c = GetCar();
  if (!c || car.seat == -1) return;
  uint8_t right = 0;
  if (!c->QueryDoor(car.seat, &right, nullptr, nullptr, nullptr)) return;
  const bool front = IsFrontSeat(car.seat);
  const bool player = IsMissionPlayer(this);
  move.move_state = kMoveStanding;
  if (car.seat == 0) {
    c->vehicle.SetThrottle(0.0f, true);
    c->vehicle.SetBrake(0.0f);
    if (C_police_manager* police = ExitsPolice()) police->SetSuspectCar(this, nullptr);
  }
  c->SetSeatOccupant(nullptr, car.seat, 0.0f);
  c->seating.hold_timer = 2500;
  // The car is kept as pending and car.seat keeps its number, unlike in LeaveSeatAt, because the
  // throw is still in progress; transfer is set to 5 below.
  car.pending_vehicle = c;
  car.vehicle = nullptr;
  PlaceOutOfCar(*c);
  // Front left 0, front right 1, rear left 2, rear right 3. A living person in the rear right seat
  // thus takes 311 and a dead one 315.
  const int32_t side = (front ? 0 : 2) + (right ? 1 : 0);
  if (alive) {
    if (C_mission* mission = HumanMission(); mission && mission->running) FileVolumes(0);
    anim.req_anim_state = 308 + side;
  } else {
    // The dead fall on as animated corpses.
    if (C_mission* mission = HumanMission()) mission->AddAnimatedHuman(this);
    c->SetSeatOccupant(nullptr, car.seat, 0.0f);
    anim.req_anim_state = 312 + side;
  }
  S_vector end;
  // Needs the state chosen above, since the track belongs to that animation. The lift is the
  // ground offset where the motion will end, which may differ from the height beside the car. It
  // is set before SetAnimState starts the animation.
  if (ExitsTrackEnd(anim.req_anim_state, &end)) {
    const S_vector end_world = frame ? end * frame->GetWorldMatrix() : pos + end;
    anim.anim_player.lift = GroundOffset(end_world);
    anim.anim_player.lift_falling = 0;
    anim.anim_player.lift_stage = static_cast<uint8_t>(anim.anim_player.main_stage);
  }
  SetAnimState(0.0f, 1, 0);
  car.transfer = 5;
  if (player)
    if (C_mission* mission = HumanMission()) {
      g_input_mode &= ~0x90102u;
      mission->GetCamera()->SetCar(nullptr);
      LowerWeaponInCar();
    }
  if (C_mission* mission = HumanMission()) mission->hunts.UpdateTargetSighting(this, c, 0);
  S_drop_list drop;
  // Leaving the car can turn out items, which are dropped at once. The weapon model is updated
  // last, when the inventory has settled.
  inventory.SetInCar(false, &drop);
  if (!drop.empty()) DropItems(drop);
  UpdateWeaponModel();
}
