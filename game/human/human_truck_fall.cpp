// A person thrown off a truck and a person burning in an exploded car. Least
// forms until the falls and the burnt poses are built: the ride, the
// volumes, the health and the death are whole; no fall or burnt animation
// plays.
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/game_camera.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "platform/y3d_scene.h"

void C_human::FallFromTruck(const S_vector& direction, float damage) {
  C_truck* truck = AsTruck(car.vehicle);
  if (!truck || car.seat >= 0) return;
  C_mission* mission = HumanMission();
  C_collision_world* world = HumanCollisionWorld();
  // Back into the scene where the person stands on the deck.
  car.vehicle = car.pending_vehicle = nullptr;
  if (frame) {
    const S_vector at = frame->GetWorldPos();
    const S_vector facing = frame->GetWorldDir();
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    frame->LinkTo(scene ? scene->GetPrimarySector() : nullptr, 0);
    pos = at;
    SetFramePos(frame, pos);
    frame->SetDir(facing, 0.0f);
    frame->Update();
  }
  truck->RemoveRider(this);
  if (mission) {
    for (size_t i = body.volumes.size(); i-- > 0;)
      if (world) world->MoveObjectToGrid(body.volumes[i], truck->rider_volumes);
    frame_effect = frame && mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr);
    if (mission->GetPlayer() == this) mission->GetCamera()->SetRideFrame(nullptr);
  }
  float& health = live[1];
  health -= damage;
  if (health < 0.01f) {
    if (mission) mission->StopSpeechOf(this);
    health = 0.0f;
    alive = 0;
  }
  S_vector flat(direction.x, 0.0f, direction.z);
  if (flat.Dot(flat) > 0.0f) {
    flat.Normalize();
    dir = flat;
  }
  move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
  move.speed_blend = 0.0f;
  move.move_state = kMoveStanding;
}

void C_human::BurnInCar(C_car* wreck) {
  if (!car.vehicle) return;
  // Without a wreck the person stays where the car was.
  if (wreck) {
    if (frame && wreck->GetFrame()) {
      frame->LinkTo(wreck->GetFrame(), 0);
      frame->Update();
    }
    car.vehicle = wreck;
  }
  C_mission* mission = HumanMission();
  if (mission) mission->StopSpeechOf(this);
  ChangeModel("ohorelec01.y3d", false);
  if (alive) {
    live[1] = 0.0f;
    alive = 0;
    anim.anim_player.suspended = 1;
    OnDeath();
    SetMode(kModeHeld);
  }
}
