// The train's riders: boarding pedestrians walk to a door, climb or walk in,
// become part of their car, take a free place and sit for a number of stops,
// then walk out by the nearest door and go back to the city's pedestrians.
#include <algorithm>
#include <cmath>

#include "game/city/pedestrians.h"
#include "game/framework/vector_helpers.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

// Answers 0 for the locomotive and i + 1 for wagon i, the numbering used for places, floors and
// volumes. At equal distance the lower number stays, and squares are enough for comparing.
uint32_t C_railway::NearestCar(const S_vector& position) const {
  uint32_t best = 0;
  float best_d = (pos - position).LengthSquared();
  for (size_t i = 0; i < cars.wagon_pos.size(); ++i) {
    const float d = (cars.wagon_pos[i] - position).LengthSquared();
    if (d < best_d) {
      best = static_cast<uint32_t>(i) + 1;
      best_d = d;
    }
  }
  return best;
}

// Turns a pedestrian's figure into a rider that StepRider then leads to a door. False means that
// nothing was changed. No reference is added here although ReleaseRider gives one up, so the
// reference must come from the caller.
bool C_railway::BoardPedestrian(Y3D_frame* m, int32_t wanted_car, int32_t wanted_entry) {
  if (!m) return false;
  uint32_t car = NearestCar(m->GetPos());
  // The upper limit is included because 0 is the locomotive and the wagons run from 1 to
  // wagon_count.
  const bool chosen = wanted_car >= 0 && wanted_car <= params.wagon_count;
  if (chosen) car = static_cast<uint32_t>(wanted_car);
  if (places.CountFree(static_cast<int32_t>(car)) == 0) return false;
  auto* r = new C_rail_rider;
  r->state = kRiderChooseEntry;
  r->model = m;
  r->stops_left = 2 + RandomInt(2);
  r->car = car;
  // Until the first step this field carries the wanted entry, not an animation. StepRider reads it
  // while choosing the entry and sets it back to -1.
  r->current_anim = chosen && wanted_entry >= 0 && static_cast<size_t>(wanted_entry) < entries.size()
                        ? wanted_entry
                        : -1;
  r->wanted_anim = kRiderAnimStand;
  r->player = std::make_unique<C_anim_player>();
  r->player->BindFrame(m);
  r->busy = 0;
  r->CreateVolume(*this);
  for (const char* marker : {"targetE", "targetN"})
    if (Y3D_frame* f = m->FindChildFrame(marker, Y3DMASK_JOINT)) f->SetOn(false);
  riders.push_back(r);
  // This sphere stands for the figure while it walks outside, and the train as its owner gets the
  // contacts. It is freed when the rider joins the car, is dropped or the train goes far.
  auto* sphere = new S_coll_volume;
  sphere->shape = kVolumeCharacterSphere;
  sphere->kind_bits = 0x2002;
  sphere->frame = m;
  sphere->owner = this;
  m->UpdateHRBoundVol();
  sphere->radius = m->hr_sphere.radius;
  sphere->centre = m->hr_sphere.centre * m->GetWorldMatrix();
  if (C_collision_world* world = CollWorld()) world->InsertObject(sphere);
  rider_volumes.push_back(sphere);
  return true;
}

// The model is copied out first because the rider may be deleted before the city takes the figure
// over. The driver is part of the train and is not deleted.
void C_railway::ReleaseRider(C_rail_rider* r) {
  std::erase(riders, r);
  r->ReleaseResources();
  Y3D_frame* model = r->model;
  if (r != &driver) delete r;
  // The pedestrian takes its own reference; the train lets go of its one.
  SpawnPedestrianAtFrame(model, metro ? 0 : 1);
  if (model) model->Release();
}

// Shortens each rider's time by a random part, so they do not all calm down together: 10000 ms
// becomes 8000 to 10000 ms.
void C_railway::PanicCar(uint32_t duration_ms, uint32_t car) {
  for (C_rail_rider* r : riders)
    if (r != &driver && r->car == car)
      r->Panic(static_cast<uint32_t>(static_cast<float>(duration_ms) *
                                     (0.8f + 0.2f * RandomFloat())));
}

// Riders on their way out still count until they are taken off the list, since their stops stay at
// 0. The dead are left out, as they would hold the doors' answer at true.
bool C_railway::HasRidersLeaving() const {
  if (!IsNear()) return false;
  return std::any_of(riders.begin(), riders.end(), [](const C_rail_rider* r) {
    return r->state != kRiderDying && r->state != kRiderDead && r->stops_left == 0;
  });
}

// Relies on the order of the states: those before kRiderToAisle are the ones from choosing a door
// to joining the car.
bool C_railway::HasRidersBoarding() const {
  if (!IsNear()) return false;
  return std::any_of(riders.begin(), riders.end(),
                     [](const C_rail_rider* r) { return r->state < kRiderToAisle; });
}

void C_railway::UpdateRiders(int32_t dt_ms) {
  for (size_t i = 0; i < riders.size();) {
    C_rail_rider* r = riders[i];
    // A false result means the rider has been deleted, so nothing below may touch it, and the
    // index stays where it is.
    if (!StepRider(r, dt_ms)) continue;  // the next rider moved into this slot
    r->UpdateAnimation(dt_ms);
    r->UpdateVolume();
    ++i;
  }
}

// Looks for the floor from 0.3 above the feet to 0.3 below, so a rider at height 1.0 is tested
// from 1.3 down to 0.7. The test uses the position within the car, so the figure must be linked to
// its car already. With no floor found the height stays.
void C_railway::FloorTest(C_rail_rider* r) {
  C_collision_world* world = CollWorld();
  if (!world || r->car >= floors.size()) return;
  const S_vector at = r->model->GetPos();
  const S_vector from(at.x, at.y + 0.3f, at.z), down(0.0f, -0.6f, 0.0f);
  S_vector hit, normal;
  if (world->TestLineList(floors[r->car], &from, &down, &hit, &normal, 2)) SetFramePos(r->model, hit);
}

// Moves a figure from the city into its car without a visible jump: place and facing are worked
// out in the car's space before the link and set again after it.
void C_railway::RiderJoinsCar(C_rail_rider* r) {
  Y3D_frame* f = GetWagonFrame(static_cast<int32_t>(r->car));
  Y3D_frame* m = r->model;
  if (f) {
    const S_matrix inv = f->GetWorldMatrix().Inverse();
    S_vector facing = m->GetWorldDir();
    facing.y = 0.0f;
    RailNormalise(facing);
    const S_vector local = m->GetWorldPos() * inv;
    const S_vector local_dir = facing.RotateByMatrix(inv);
    m->LinkTo(f);
    SetFramePos(m, local);
    m->SetDir(local_dir, 0.0f);
    m->Update();
    // The animation player gets the same change of space as the figure.
    if (r->player) r->player->Transform(inv);
  }
  r->wanted_anim = kRiderAnimWalk;
  r->state = kRiderToAisle;
  // Comes after the link, because the floor is tested in the car's own space.
  FloorTest(r);
  const S_vector at = m->GetPos();
  // x = 0 is the middle of the car, so the rider first steps straight sideways to the aisle.
  r->target = S_vector(0.0f, at.y, at.z);
  r->target_dir = r->target - at;
  RailNormalise(r->target_dir);
  C_collision_world* world = CollWorld();
  for (auto it = rider_volumes.begin(); it != rider_volumes.end(); ++it) {
    // Inside the car the figure gives up both its collision volumes, this sphere and its own
    // below, each taken out of the world before it is freed.
    if ((*it)->frame != m) continue;
    if (world && (*it)->cell) world->RemoveObject(*it);
    delete *it;
    rider_volumes.erase(it);
    break;
  }
  if (r->volume) {
    if (world && r->volume->cell) world->RemoveObject(r->volume.get());
    r->volume.reset();
  }
  RemoveRider();
}

// The reverse of RiderJoinsCar: the place and facing within the car are turned into world values
// before the link changes, and then set again.
void C_railway::RiderLeavesCar(C_rail_rider* r) {
  Y3D_frame* f = GetWagonFrame(static_cast<int32_t>(r->car));
  Y3D_frame* m = r->model;
  S_vector world_pos = m->GetWorldPos();
  S_vector facing = m->GetDir();
  if (f) {
    const S_matrix& w = f->GetWorldMatrix();
    world_pos = m->GetPos() * w;
    facing = facing.RotateByMatrix(w);
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    m->LinkTo(scene ? scene->GetPrimarySector() : nullptr);
    SetFramePos(m, world_pos);
    m->SetDir(facing, 0.0f);
    m->Update();
    if (r->player) r->player->Transform(w);
    // The figure is filed in the sector it stands in now.
    if (scene) scene->SetFrameSector(m, world_pos);
  }
  r->state = kRiderStepOff;
  r->wanted_anim = kRiderAnimWalk;
  // One step ahead, away from the car; StepRider hands the figure to the city when it gets there.
  r->target = world_pos + facing;
}

void C_railway::RiderDies(C_rail_rider* r) {
  Y3D_frame* m = r->model;
  Y3D_frame* car = GetWagonFrame(static_cast<int32_t>(r->car));
  Y3D_frame* neck = m->FindChildFrame("neck");
  Y3D_frame* foot = m->FindChildFrame("r_foot");
  // Only a rider inside its car is kept within the car's box.
  if (neck && foot && car && m->GetParent() == car) {
    const S_matrix to_car = car->GetWorldMatrix().Inverse();
    const S_vector n = neck->GetWorldPos() * to_car, f = foot->GetWorldPos() * to_car;
    // The line from foot to neck shows how the falling body lies, and going on along it by 0.2
    // gives the top of the head.
    S_vector up = n - f;
    RailNormalise(up);
    const S_vector head = n + up * 0.2f;
    const S_y3d_box& b = loco_box;
    // Just the part that sticks out is taken back: with the wall at 1.2 and the head at 1.5 the
    // body moves by -0.3. The same is done along z, and the height is left alone.
    const float px = head.x > b.max.x ? b.max.x - head.x : head.x < b.min.x ? b.min.x - head.x : 0.0f;
    const float pz = head.z > b.max.z ? b.max.z - head.z : head.z < b.min.z ? b.min.z - head.z : 0.0f;
    SetFramePos(m, m->GetPos() + S_vector(px, 0.0f, pz));
    m->Update();
  }
  int32_t t = 0, length = 0;
  if (r->player) r->player->GetTime(&t, &length);
  // The death counts as finished 250 before the animation's end. Without a player both values stay
  // 0, so it is finished at once.
  if (t + 250 > length) r->state = r == &driver ? kRiderDeadDriver : kRiderDead;
}

// One step of a rider's way: choose a door, walk there, get in, join the car, find a place and
// sit, then the same in reverse. WalkTo and TurnTo are true while there is still way to go. A
// false result from here means that the rider is gone.
bool C_railway::StepRider(C_rail_rider* r, int32_t dt) {
  Y3D_frame* m = r->model;
  if (!m) return true;
  const bool tram = !metro;
  switch (r->state) {
    case kRiderChooseEntry: {
      bool found = false;
      if (r->current_anim != -1)
        found = GetEntryPoint(r->current_anim, static_cast<int32_t>(r->car), &r->target,
                              &r->target_dir);
      // This search may also change the rider's car, as the nearest door can belong to another
      // one.
      if (!found) found = FindNearestEntryOnWagon(m->GetWorldPos(), &r->target, &r->target_dir, &r->car);
      r->current_anim = -1;
      // The matching RemoveRider comes in RiderJoinsCar, or at the end of kRiderStepOff if no door
      // was found.
      AddRider();
      if (!found) {
        // No door to walk to: the pedestrian walks on where it stands.
        r->target = m->GetPos();
        r->state = kRiderStepOff;
        return true;
      }
      r->state = kRiderWalkToEntry;
      return true;
    }
    case kRiderWalkToEntry:
      if (!r->WalkTo(r->target, dt)) r->state = kRiderFaceCar;
      return true;
    case kRiderFaceCar:
      if (r->TurnTo(r->target_dir, dt)) return true;
      if (tram) {
        r->state = kRiderClimbIn;
        r->wanted_anim = kRiderAnimClimbIn;
        // The flag is raised together with the animation, and the next state waits until it is 0.
        // Without it the rider would join the car before the climb had begun.
        r->busy = 1;
      } else {
        r->state = kRiderWalkIn;
        r->wanted_anim = kRiderAnimWalk;
        r->target = m->GetPos() + m->GetDir();
      }
      return true;
    case kRiderClimbIn:
      if (r->busy == 0) r->state = kRiderJoinCar;
      return true;
    case kRiderWalkIn:
      if (!r->WalkTo(r->target, dt)) r->state = kRiderJoinCar;
      return true;
    case kRiderJoinCar: RiderJoinsCar(r); return true;
    case kRiderToAisle: {
      if (r->WalkTo(r->target, dt)) return true;
      const S_vector at = m->GetPos();
      const uint32_t place = places.FindFree(static_cast<int32_t>(r->car), &at, cars.middle_of_length);
      if (place == kNoPlace) {
        // With no place left the rider makes for a door again. If there is no door either, the
        // state stays and both are tried again at the next step.
        if (FindNearestEntry(at, &r->target, &r->target_dir)) r->state = kRiderToDoor;
        return true;
      }
      r->target = S_vector(0.0f, at.y, places.GetPosition(place).z);
      // The place is reserved before the walk, so that another rider does not choose it meanwhile;
      // it is occupied once the rider sits.
      places.Reserve(place, m);
      r->place = place;
      r->state = kRiderAlongAisle;
      FloorTest(r);
      return true;
    }
    case kRiderAlongAisle: {
      if (r->WalkTo(r->target, dt)) return true;
      const S_vector p = places.GetPosition(r->place);
      // The rider stops half a metre from the middle, on the side of its place: a place at x =
      // -0.9 gives -0.5.
      r->target = S_vector(p.x < 0.0f ? -0.5f : 0.5f, m->GetPos().y, p.z);
      r->target_dir = places.GetNormal(r->place);
      r->state = kRiderToPlace;
      return true;
    }
    case kRiderToPlace: {
      // First the step to the place, then the turn to face the aisle.
      if (r->WalkTo(r->target, dt) || r->TurnTo(r->target_dir, dt)) return true;
      r->state = kRiderSeated;
      r->wanted_anim = r->SeatedAnimation();
      places.Occupy(r->place, m);
      return true;
    }
    case kRiderSeated:
      // Here a rider waits out its journey; once its stops reach 0 it frees the place and steps
      // 0.5 out along the seat's normal.
      if (r->stops_left != 0) return true;
      places.Release(r->place, m);
      r->target = m->GetPos() + S_vector(places.GetNormal(r->place).x, 0.0f,
                                         places.GetNormal(r->place).z) *
                                    0.5f;
      r->state = kRiderStandUp;
      AddRider();
      return true;
    case kRiderStandUp: {
      if (r->WalkTo(r->target, dt)) return true;
      const S_vector at = m->GetPos();
      S_vector e, o;
      if (!FindNearestEntry(at, &e, &o)) {
        // No door on the car's right side: the rider gets off where it stands.
        r->state = kRiderLeaveCar;
        return true;
      }
      // The rider stops half a metre inside the door, at its present height, to turn before
      // getting out.
      r->target = e - o * 0.5f;
      r->target.y = at.y;
      r->target_dir = o;
      r->state = kRiderToDoor;
      return true;
    }
    case kRiderToDoor:
      if (r->WalkTo(r->target, dt)) return true;
      r->target = r->target + r->target_dir * 0.5f;
      r->target.y = m->GetPos().y;
      r->state = kRiderFaceDoor;
      return true;
    case kRiderFaceDoor:
      if (r->TurnTo(r->target_dir, dt)) return true;
      if (tram) {
        r->state = kRiderClimbOut;
        r->wanted_anim = kRiderAnimClimbOut;
        r->busy = 1;
      } else {
        r->state = kRiderWalkOut;
        r->wanted_anim = kRiderAnimWalk;
        r->target = m->GetPos() + m->GetDir();
      }
      return true;
    case kRiderClimbOut:
      if (r->busy == 0) r->state = kRiderLeaveCar;
      return true;
    case kRiderWalkOut:
      if (!r->WalkTo(r->target, dt)) r->state = kRiderLeaveCar;
      return true;
    case kRiderLeaveCar: RiderLeavesCar(r); return true;
    case kRiderStepOff:
      if (r->WalkTo(r->target, dt)) return true;
      ReleaseRider(r);
      RemoveRider();
      return false;
    case kRiderDying: RiderDies(r); return true;
    case kRiderSeatedPanic:
      // A negative step would become a huge unsigned number and end the panic at once, so it
      // counts as 0.
      r->timer += static_cast<uint32_t>(std::max(0, dt));
      if (r->timer > r->timer_limit) {
        r->timer -= r->timer_limit;
        r->state = kRiderSeated;
        r->wanted_anim = r->SeatedAnimation();
      }
      return true;
    case kRiderStandingPanic: {
      int32_t t = 0, length = 0;
      if (r->player) r->player->GetTime(&t, &length);
      // Near the end of one panic animation another is drawn, but not while an earlier change is
      // still waiting to be played. The loop draws again until the number differs, as the same one
      // would not count as a change.
      if (t + 250 > length && r->wanted_anim == r->current_anim) {
        do r->wanted_anim = 17 + RandomInt(6);
        while (r->wanted_anim == r->current_anim);
      }
      r->timer += static_cast<uint32_t>(std::max(0, dt));
      if (r->timer > r->timer_limit) {
        r->timer -= r->timer_limit;
        // A standing rider may have been anywhere on its way when the panic began, so the saved
        // state and animation are put back.
        r->state = r->saved_state;
        r->wanted_anim = r->saved_anim;
      }
      return true;
    }
    default: return true;  // dead, the driver at work, the dead driver
  }
}
