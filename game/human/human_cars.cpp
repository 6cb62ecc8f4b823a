// A person getting into, riding and leaving cars; the truck ride is whole,
// the seats are a least form until built.
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/game_camera.h"
#include "game/vehicle/truck.h"
#include "platform/y3d_scene.h"

void C_human::LeaveCarAt(Y3D_frame*) {
  car.vehicle = nullptr;
  car.seat = -1;
}

void C_human::RideTruck(C_actor* actor, bool board) {
  C_truck* truck = AsTruck(actor);
  if (!truck || !truck->rider_flag || carry.carried_box || carry.carried_body) return;
  C_mission* mission = HumanMission();
  C_collision_world* world = HumanCollisionWorld();
  Y3D_frame* truck_frame = truck->GetFrame();
  if (board) {
    car.pending_vehicle = nullptr;
    car.vehicle = truck;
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
    if (car.vehicle != truck) {
      car.transfer = 0;
      return;
    }
    car.vehicle = car.pending_vehicle = nullptr;
    // Beside the truck: the corner at -x, -z of its footprint grown by 0.5.
    const S_vector& lo = truck->vehicle.box_min;
    S_vector exit(lo.x - 0.5f, lo.y, lo.z - 0.5f);
    if (truck_frame) exit = exit * truck_frame->GetWorldMatrix();
    truck->GetWorldDir(&dir);
    exit.y += GroundOffset(exit);
    pos = exit;
    if (frame) {
      Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
      frame->LinkTo(scene ? scene->GetPrimarySector() : nullptr, 0);
      SetFramePos(frame, pos);
      frame->SetDir(dir, 0.0f);
      frame->Update();
    }
    truck->RemoveRider(this);
    if (mission) {
      for (size_t i = body.volumes.size(); i-- > 0;)
        if (world) world->MoveObjectToGrid(body.volumes[i], truck->rider_volumes);
      frame_effect = frame && mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr);
      if (mission->GetPlayer() == this) mission->GetCamera()->SetRideFrame(nullptr);
    }
  }
  move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
  move.speed_blend = 0.0f;
  move.move_state = kMoveStanding;
  car.transfer = 0;
}

void C_human::SitInCar(C_car*, int32_t new_seat) { car.seat = new_seat; }

std::vector<S_coll_volume*>* C_human::TruckRiderVolumes(C_actor* actor) {
  C_truck* truck = AsTruck(actor);
  return truck ? &truck->rider_volumes : nullptr;
}
// Least forms until the cars' racing flag and the door option exist.
bool C_human::IsRacingCar(const C_actor*) { return false; }
bool C_human::CarDoorsAnimated() { return true; }
