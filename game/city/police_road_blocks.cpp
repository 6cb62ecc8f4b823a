// Road blocks against pursued suspects and the three pools of ready-made
// actors they and the police units draw on: police cars, barriers and
// policemen, built once when the manager is first switched on in a mission,
// parked (hidden, out of the mission's lists) while idle, and parked in the
// game's store or released at the mission's end.
#include <cmath>
#include <cstdio>

#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/city/barrier.h"
#include "game/city/chase_manager.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/city/traffic_later.h"
#include "game/city/traffic_routes.h"
#include "game/framework/engine_handles.h"
#include "game/framework/kstring.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/road_graph.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

// Keeps pools of police cars, barriers and policemen, and sets them across the road ahead of
// alerted suspects. BuildRoadBlockPools fills the pools, the Take and Place methods hand out idle
// entries, the Return methods park them again, and ReleaseRoadBlockPools empties everything. The
// idle mark of a slot is the state they share: a taken actor keeps its slot and must come back
// through a Return method before it can be used again. RoadBlockStep compares the suspects' cars
// with the mission's road-block points and either calls BuildRoadBlock or hands the units over for
// disposal.
int32_t g_police_car_rename_counter = 0;

namespace {

C_mission* PoolMission() { return g_game ? g_game->GetMission() : nullptr; }

const char* ActorName(const C_actor* a) {
  return a && a->GetFrame() ? a->GetFrame()->GetName() : "";
}

// Car models by RandomInt(5): with the manager's variant byte, and without.
constexpr const char* kRoadBlockCarModels[2][5] = {
    {"poli00.y3d", "poli00.y3d", "poli00.y3d", "polimFor00.y3d", "polimTud00.y3d"},
    {"polimFor00.y3d", "polimFor00.y3d", "polimTud00.y3d", "polimTud00.y3d", "polCad00.y3d"},
};
constexpr const char* kPolicemanModels[3] = {"pol11.y3d", "pol12.y3d", "pol13.y3d"};

// A model frame loaded through the model cache and named; null when the
// frame cannot be made or the model does not load.
Y3D_frame* LoadPoolModelFrame(const char* file, const char* name) {
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!frame) return nullptr;
  // A negative result means the model did not load; the new frame is released here because the
  // caller gets only null.
  if (g_model_cache.Load(frame, file, 0, nullptr, nullptr) < 0) {
    frame->Release();
    return nullptr;
  }
  frame->SetName(name);
  return frame;
}

// The r-th idle entry met walking from the last, for r = RandomInt(idle
// entries); null when none is idle.
S_road_block_slot* TakeRandomIdleSlot(std::vector<S_road_block_slot>& pool) {
  int32_t idle = 0;
  for (const S_road_block_slot& s : pool) idle += s.idle ? 1 : 0;
  if (idle == 0) return nullptr;
  // With entries 0, 2 and 3 idle and r = 1, the walk passes entry 3, which brings r to 0, and
  // returns entry 2. The slot is still marked idle on return, so the caller has to clear the mark.
  int32_t r = RandomInt(idle);
  for (size_t i = pool.size(); i-- > 0;) {
    if (!pool[i].idle) continue;
    if (r-- == 0) return &pool[i];
  }
  return nullptr;
}

S_road_block_slot* FindPoolSlot(std::vector<S_road_block_slot>& pool, const C_actor* actor) {
  // Null is turned away first; the Return methods use a null result to tell that an actor does not
  // belong to the pool.
  if (!actor) return nullptr;
  for (size_t i = pool.size(); i-- > 0;)
    if (pool[i].actor == actor) return &pool[i];
  return nullptr;
}

// An idle pool car is hidden and nothing meets it: the reset put its body's
// volumes into the world wherever its frame stands.
void ParkPoolCar(C_car& car) {
  car.GetFrame()->SetOn(false);
  car.vehicle.SetCollisions(false, false);
}

// The frame at the position facing the direction (no roll), brought up to date.
void PlacePoolFrame(Y3D_frame* frame, const S_vector& pos, const S_vector& dir) {
  SetFramePos(frame, pos);
  frame->SetDir(dir, 0.0f);
  frame->Update();
}

// A road-block car shows it stands: beacons on, indicator hold off, both
// indicators flashing; the vehicle hears of every change.
void ShowRoadBlockLights(C_car& car) {
  C_vehicle& v = car.vehicle;
  v.SetLights(true);
  v.NotifyChange();
  v.SetIndicatorHold(false);
  v.SetIndicatorLeft(true);
  v.NotifyChange();
  v.SetIndicatorRight(true);
  v.NotifyChange();
}

// A car of the pool into the mission as a standing police car.
void RoadBlockCarIntoMission(C_car& car, C_mission* mission) {
  car.UnlockMode();
  // Without a mission the car still gets its lights and map mark but joins no actor list.
  if (mission) mission->AddActorNoActivate(&car);
  ShowRoadBlockLights(car);
  g_hud.AddMapMark(&car, static_cast<int32_t>(kPoliceMarkColour));
}

// The first node met walking a point's chain from the point through one of
// its neighbours (the neighbour itself when it is a node).
uint16_t RoadBlockWalkToNode(const C_road_graph& roads, uint16_t point_ref, uint16_t through) {
  if (through == kRoadNone) return kRoadNone;
  return roads.FollowChainToNode(through, point_ref);
}

// The link of node n to node target with the smallest angle value; -1 when
// none leads there.
int32_t RoadBlockLinkTo(const C_road_graph& roads, uint16_t n, uint16_t target) {
  // This also turns away references that are not node indices, such as kRoadNone or a road point,
  // before the array is read.
  if (n >= roads.nodes.size()) return -1;
  int32_t best = -1;
  for (int32_t k = 0; k < 4; ++k) {
    const S_road_link& l = roads.nodes[n].links[k];
    if (l.target != target) continue;
    // Two links can lead to the same node; the strict comparison keeps the first one when their
    // angles are equal.
    if (best < 0 || l.angular_gap < roads.nodes[n].links[best].angular_gap) best = k;
  }
  return best;
}

}  // namespace

// ---- the pools ----

void C_police_manager::BuildRoadBlockPools() {
  // Cars.
  if (pool_cars.empty()) {
    // Each pool is built only while empty, so a second call adds nothing. An actor that cannot be
    // made is skipped, which leaves the pool shorter than its constant.
    for (int32_t i = 0; i < kRoadBlockCarPool; ++i) {
      const char* model = kRoadBlockCarModels[car_variant ? 1 : 0][RandomInt(5)];
      // A car of this model parked in the game's store by an earlier release is used before a new
      // one is loaded; it is already initialised and needs only the reset.
      C_car* car = g_game ? AsCar(g_game->TakeStoredActor(model, kActorCar)) : nullptr;
      if (car) {
        car->Reset(0);
      } else {
        char name[32];
        std::snprintf(name, sizeof(name), "road_bl_C_%i", i);
        Y3D_frame* frame = LoadPoolModelFrame(model, name);
        if (!frame) continue;
        car = new C_car;
        // Standing across a road is their work: any police model binds (a
        // body alone will do), and no wheel of theirs lays tyre tracks.
        car->vehicle.vehicle_options = kVehicleNoTracks | kVehicleAnyModel;
        // When the car refuses the frame, the car and the frame are released separately, since the
        // car has not been told to own the frame yet.
        if (!car->SetFrame(frame)) {
          car->Release();
          frame->Release();
          continue;
        }
        car->SetOwnsFrame(1);
        car->traffic.police_pool = 1;
        car->GameInit();
        car->Reset(0);
      }
      // Set again because a car from the store skips the branch above.
      car->traffic.police_pool = 1;
      car->SetTransient(1);
      // This has to follow Reset, which puts the body's volumes back into the world.
      ParkPoolCar(*car);
      pool_cars.push_back({car, 1});
    }
  }
  // Barriers.
  if (pool_barriers.empty()) {
    for (int32_t i = 0; i < kRoadBlockBarrierPool; ++i) {
      Y3D_frame* frame = LoadPoolModelFrame("barrier.y3d", "road_bl_I");
      if (!frame) continue;
      auto* barrier = new C_barrier;
      if (!barrier->SetFrame(frame)) {
        barrier->Release();
        frame->Release();
        continue;
      }
      barrier->GameInit();
      barrier->SetTransient(1);
      // Ownership passes to the barrier only after SetFrame has succeeded; the failure path above
      // releases the frame itself.
      barrier->owns_frame = 1;
      barrier->Deactivate();
      pool_barriers.push_back({barrier, 1});
    }
  }
  // Policemen.
  if (pool_policemen.empty()) {
    for (int32_t i = 0; i < kRoadBlockPolicemanPool; ++i) {
      const char* model = kPolicemanModels[RandomInt(3)];
      C_enemy* man = g_game ? AsEnemy(g_game->TakeStoredActor(model, kActorEnemy)) : nullptr;
      if (man) {
        man->Deactivate();
      } else {
        Y3D_frame* frame = LoadPoolModelFrame(model, "road_bl_E");
        if (!frame) continue;
        man = new C_enemy;
        man->speech.voice = 10 + RandomInt(2);
        man->params[7] = 1.1f;
        if (!man->SetFrame(frame)) {
          man->Release();
          frame->Release();
          continue;
        }
        man->SetOwnsFrame(1);
        man->city_armed = 1;
        man->human_class = 4;
        man->params[15] = 1.0f;
        man->params[8] = 1.0f;
        man->params[10] = 0.9f;
        man->params[11] = 0.65f;
        man->params[7] = 0.9f;
        man->GameInit();
        man->Deactivate();
        man->ResetState();
      }
      // These values are repeated for a policeman from the store, who did not go through the
      // set-up of a new one.
      man->human_class = 4;
      man->params[15] = 1.0f;
      man->params[8] = 1.0f;
      man->params[10] = 0.9f;
      man->params[11] = 0.65f;
      man->SetTransient(1);
      pool_policemen.push_back({man, 1});
    }
  }
  dbgPrintf("C_police_manager: road-block pools of %zu cars, %zu barriers, %zu policemen",
            pool_cars.size(), pool_barriers.size(), pool_policemen.size());
}

void C_police_manager::ReleaseRoadBlockPools() {
  C_mission* mission = PoolMission();
  if (mission)
    for (S_roadblock_point& p : mission->road_blocks) {
      // The points are emptied first because their unit lists hold plain pointers to the pool
      // actors released below.
      p.in_use = 0;
      p.units.clear();
    }
  // The player and his car, as recorded for the mission change, may come from the pool; such a car
  // loses its slot below but is neither stored nor released.
  const C_actor* player = g_game ? g_game->mission_change.player : nullptr;
  const C_actor* player_car = g_game ? g_game->mission_change.player_car : nullptr;
  // Cars: out of the traffic, their own names back, parked or released.
  for (size_t i = pool_cars.size(); i-- > 0;) {
    auto* car = static_cast<C_car*>(pool_cars[i].actor);
    // The car is taken out of the traffic while its slot still exists, once for each traffic actor
    // in the list.
    for (size_t k = g_actor_list.size(); k-- > 0;)
      if (g_actor_list[k]->GetType() == kActorTrafficCar) RemoveCarFromTraffic(car);
    char name[32];
    // This undoes RenameRoadBlockCar. The number is the place in the pool, not the build counter:
    // if car 2 failed to load, the car built as 3 stands at place 2 and is named road_bl_C_2.
    std::snprintf(name, sizeof(name), "road_bl_C_%i", static_cast<int>(i));
    if (car->GetFrame()) car->GetFrame()->SetName(name);
    // Only cars in use are on the mission's lists; parked ones were removed when they were
    // returned.
    if (!pool_cars[i].idle && mission) mission->RemoveActor(car);
    if (car == player || car == player_car) continue;
    g_hud.RemoveMapMark(car);
    // A car accepted by the store stays alive for the next BuildRoadBlockPools; GameDone and
    // Release are only for those it turns down.
    if (g_game && g_game->StoreActor(car, 0)) continue;
    car->GameDone();
    car->Release();
  }
  pool_cars.clear();
  // Barriers are never parked.
  for (size_t i = pool_barriers.size(); i-- > 0;) {
    C_actor* barrier = pool_barriers[i].actor;
    if (!pool_barriers[i].idle && mission) mission->RemoveActor(barrier);
    barrier->GameDone();
    barrier->Release();
  }
  pool_barriers.clear();
  for (size_t i = pool_policemen.size(); i-- > 0;) {
    C_actor* man = pool_policemen[i].actor;
    if (!pool_policemen[i].idle && mission) mission->RemoveActor(man);
    if (g_game && g_game->StoreActor(man, 0)) continue;
    man->GameDone();
    man->Release();
  }
  pool_policemen.clear();
}

bool C_police_manager::IsPooled(const C_actor* actor) const {
  // Idle and taken entries both count, since a slot stays in its pool while its actor is in use.
  for (const auto* pool : {&pool_cars, &pool_barriers, &pool_policemen})
    for (const S_road_block_slot& s : *pool)
      if (s.actor == actor) return true;
  return false;
}

int32_t C_police_manager::CountIdlePolicemen() const {
  int32_t n = 0;
  for (const S_road_block_slot& s : pool_policemen) n += s.idle ? 1 : 0;
  return n;
}

// ---- taking and placing ----

C_car* C_police_manager::TakeRoadBlockCar() {
  S_road_block_slot* slot = TakeRandomIdleSlot(pool_cars);
  if (!slot) return nullptr;
  slot->idle = 0;
  auto* car = static_cast<C_car*>(slot->actor);
  if (C_mission* mission = PoolMission()) {
    // Sounds and contact effects still tied to the car from its last use are stopped before it
    // appears somewhere else. The car stays hidden here; PlaceRoadBlockCar shows it.
    mission->StopLinkedSounds(car->GetFrame());
    mission->StopCarContactEffects(car);
  }
  car->SetTransient(1);
  return car;
}

C_car* C_police_manager::TakeRoadBlockCarByModel(const char* model_name) {
  if (!model_name) return nullptr;
  for (size_t i = pool_cars.size(); i-- > 0;) {
    S_road_block_slot& slot = pool_cars[i];
    auto* car = static_cast<C_car*>(slot.actor);
    // The model is compared without regard to case, and the last idle match in the pool is taken
    // rather than a random one.
    if (!slot.idle || !EqualNoCase(car->GetModelName(), model_name)) continue;
    slot.idle = 0;
    car->GetFrame()->SetOn(true);
    car->SetTransient(1);
    C_mission* mission = PoolMission();
    // The car enters the mission wherever its frame stands, so unlike with PlaceRoadBlockCar,
    // moving it is left to the caller.
    RoadBlockCarIntoMission(*car, mission);
    if (mission) {
      mission->StopLinkedSounds(car->GetFrame());
      mission->StopCarContactEffects(car);
    }
    return car;
  }
  return nullptr;
}

C_actor* C_police_manager::TakeBarrier() {
  // Barriers are all built from one model, so the last idle one serves and no random choice is
  // needed.
  for (size_t i = pool_barriers.size(); i-- > 0;) {
    if (!pool_barriers[i].idle) continue;
    pool_barriers[i].idle = 0;
    return pool_barriers[i].actor;
  }
  return nullptr;
}

C_human* C_police_manager::TakeRoadBlockPoliceman() {
  S_road_block_slot* slot = TakeRandomIdleSlot(pool_policemen);
  if (!slot) return nullptr;
  slot->idle = 0;
  return AsHuman(slot->actor);
}

C_car* C_police_manager::PlaceRoadBlockCar(const S_vector& pos, const S_vector& dir) {
  C_car* car = TakeRoadBlockCar();
  if (!car) return nullptr;
  Y3D_frame* frame = car->GetFrame();
  frame->SetOn(true);
  PlacePoolFrame(frame, pos, dir);
  // The sector is looked up from the world position, so the frame must have been moved and updated
  // first.
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
    scene->SetFrameSector(frame, frame->GetWorldPos());
  car->SetSpeed(0.01f, 1);
  RoadBlockCarIntoMission(*car, PoolMission());
  return car;
}

C_actor* C_police_manager::PlaceBarrier(const S_vector& pos, const S_vector& dir) {
  auto* barrier = static_cast<C_barrier*>(TakeBarrier());
  if (!barrier) return nullptr;
  // Dropped onto the ground below.
  S_vector at = pos;
  // The test starts one unit above the given position so that ground slightly higher than it is
  // still found. Without a hit the barrier stays at the given position.
  const S_vector from = pos + S_vector(0.0f, 1.0f, 0.0f);
  const S_vector down(0.0f, -5.0f, 0.0f);
  S_vector hit, normal;
  if (CollTestLine(&from, &down, &hit, &normal, 0, 0)) at = hit;
  PlacePoolFrame(barrier->GetFrame(), at, dir);
  barrier->Activate();
  barrier->UnlockMode();
  if (C_mission* mission = PoolMission()) mission->AddActorNoActivate(barrier);
  return barrier;
}

C_human* C_police_manager::PlaceRoadBlockPoliceman(const S_vector& pos, const S_vector& dir) {
  C_human* man = TakeRoadBlockPoliceman();
  if (!man) return nullptr;
  Y3D_frame* frame = man->GetFrame();
  PlacePoolFrame(frame, pos, dir);
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
    scene->SetFrameSector(frame, frame->GetWorldPos());
  // He is placed before he is reactivated, so he wakes at the road block and not where he was
  // parked.
  man->Reactivate();
  if (C_enemy* e = AsEnemy(man)) e->ResetAI();
  man->UnlockMode();
  if (C_mission* mission = PoolMission()) mission->AddActorNoActivate(man);
  S_inventory_item item;
  // An even chance between item 10 with 50 rounds and 300 spare, and item 11 with 8 rounds and 30
  // spare.
  if (RandomInt(2) != 0) {
    item.item = 10;
    item.ammo = 50;
    item.spare = 300;
  } else {
    item.item = 11;
    item.ammo = 8;
    item.spare = 30;
  }
  const uint16_t id = item.item;
  man->inventory.AddItem(item, false);
  man->inventory.ActivateWeapon(id, nullptr);
  // The weapon must be in the inventory and active before the model is brought into line with it.
  man->UpdateWeaponModel();
  return man;
}

// ---- giving back ----

bool C_police_manager::ReturnRoadBlockCar(C_car* car) {
  S_road_block_slot* slot = FindPoolSlot(pool_cars, car);
  // False means the car is not from this pool and the caller still has to deal with it. A car
  // already idle gives true with nothing done, so returning it twice does not reset it twice.
  if (!slot) return false;
  if (slot->idle) return true;
  slot->idle = 1;
  C_mission* mission = PoolMission();
  if (mission) mission->RemoveActor(car);
  car->Reset(0);
  ParkPoolCar(*car);
  car->SetTransient(1);
  // The hunts are told as well, so that none keeps a car that is back in the pool.
  if (mission) mission->hunts.RemoveActor(car);
  return true;
}

bool C_police_manager::ReturnBarrier(C_actor* actor) {
  S_road_block_slot* slot = FindPoolSlot(pool_barriers, actor);
  if (!slot) return false;
  if (slot->idle) return true;
  slot->idle = 1;
  if (C_mission* mission = PoolMission()) mission->RemoveActor(actor);
  static_cast<C_barrier*>(actor)->Deactivate();
  return true;
}

bool C_police_manager::ReturnRoadBlockPoliceman(C_actor* actor) {
  S_road_block_slot* slot = FindPoolSlot(pool_policemen, actor);
  if (!slot) return false;
  if (slot->idle) return true;
  C_mission* mission = PoolMission();
  auto* man = static_cast<C_human*>(actor);
  // Near the camera he walks on as a police pedestrian rather than vanish.
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  Y3D_frame* own = man->GetFrame();
  // Distances are compared squared, so kPoliceDisposeNear2 is a squared length. If any condition
  // fails, he is simply parked.
  if (camera && own && mission && !mission->mission_done && g_pedestrians_active &&
      (own->GetWorldPos() - camera->GetWorldPos()).LengthSquared() < kPoliceDisposeNear2) {
    Y3D_frame* copy = Y3DNewFrame(Y3DFRAME_MODEL);
    // The pedestrian gets a copy of the frame because the policeman keeps his own for the next
    // use.
    if (copy && copy->Duplicate(own) == Y3D_OK) {
      copy->SetName(own->GetName());
      // Linked to the same parent, the copy stands exactly where the original does.
      copy->LinkTo(own->GetParent(), 0);
      copy->Update();
      SpawnPedestrianAtFrame(copy, 0);
      for (size_t i = g_pedestrians.size(); i-- > 0;)
        if (g_pedestrians[i] && g_pedestrians[i]->model == copy) {
          g_pedestrians[i]->role = kPedestrianPolice;
          break;
        }
    }
    // The link (or the pedestrian) holds the copy now.
    if (copy) copy->Release();
  }
  // He becomes idle only after the copy is made, because the copy needs his frame still standing
  // in the scene.
  slot->idle = 1;
  if (mission) mission->RemoveActor(man);
  man->Deactivate();
  if (C_enemy* e = AsEnemy(man)) e->ResetState();
  return true;
}

bool C_police_manager::ReturnRoadBlockActor(C_actor* actor) {
  if (!actor) return false;
  // The type decides the pool and also makes the cast to C_car valid; each Return method then
  // checks that the actor really is pooled.
  switch (actor->GetType()) {
    case kActorCar:
      return ReturnRoadBlockCar(static_cast<C_car*>(actor));
    case kActorEnemy:
      return ReturnRoadBlockPoliceman(actor);
    case kActorBarrier:
      return ReturnBarrier(actor);
    default:
      return false;
  }
}

void C_police_manager::RenameRoadBlockCar(C_actor* car) {
  if (!car || !FindPoolSlot(pool_cars, car) || !car->GetFrame()) return;
  char name[32];
  // The counter runs on across calls, so names do not repeat: a counter of 7 gives corepoli_0007.
  // ReleaseRoadBlockPools gives the pool name back.
  std::snprintf(name, sizeof(name), "corepoli_%04i", g_police_car_rename_counter++);
  car->GetFrame()->SetName(name);
}

// ---- bridges ----

void C_police_manager::RebuildBridgeNodes() {
  // The list is made anew on each call, so calling again adds no duplicates from the last time;
  // without a road graph it stays empty.
  bridge_nodes.clear();
  const C_road_graph* roads = g_game ? g_game->GetRoadGraph() : nullptr;
  if (!roads) return;
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_actor* bridge = g_actor_list[i];
    if (bridge->GetType() != kActorBridge) continue;
    S_vector at;
    bridge->GetWorldPos(&at);
    const uint16_t p = roads->FindNearestPoint(at.x, at.y, at.z);
    // An index past the end means no usable point was found near the bridge, and the bridge is
    // left out.
    if (p >= roads->points.size()) continue;
    const uint16_t a = roads->points[p].end_node_a, b = roads->points[p].end_node_b;
    S_vector pa, pb;
    const bool has_a = roads->PositionOf(a, pa.x, pa.y, pa.z);
    const bool has_b = roads->PositionOf(b, pb.x, pb.y, pb.z);
    if (!has_a && !has_b) continue;
    // The end node nearer to the bridge is kept, or the only one that has a position. With squared
    // distances of 900 to a and 400 to b, b is taken; equal distances also give b.
    if (!has_b || (has_a && (pa - at).LengthSquared() < (pb - at).LengthSquared()))
      bridge_nodes.push_back(a);
    else
      bridge_nodes.push_back(b);
  }
}

// ---- road blocks ----

void C_police_manager::RoadBlockStep() {
  C_mission* mission = PoolMission();
  const C_road_graph* roads = g_game ? g_game->GetRoadGraph() : nullptr;
  if (!mission || !roads) return;
  for (size_t i = mission->road_blocks.size(); i-- > 0;) {
    S_roadblock_point& point = mission->road_blocks[i];
    if (point.road_point >= roads->points.size()) continue;
    const S_road_point& rp = roads->points[point.road_point];
    const S_vector at(rp.x, rp.y, rp.z);
    // 1. An alerted suspect driving in the band (or, while it stands, near).
    C_actor* match = nullptr;
    const C_actor* nearest = nullptr;  // the log tells how far the alerted are
    float nearest2 = 0.0f;
    for (size_t k = suspects.size(); k-- > 0 && !match;) {
      const S_police_suspect& s = *suspects[k];
      // Only suspects with a car count; one on foot or incognito neither raises a road block nor
      // holds one in place.
      if (!s.car || !s.road_block_alert || s.incognito || !s.car->GetFrame()) continue;
      const float d2 = (s.car->GetFrame()->GetWorldPos() - at).LengthSquared();
      // An idle point needs the suspect between the near and far limits, so nothing is set up
      // right in front of him. Once it stands, being closer than the far limit is enough;
      // otherwise the block would be taken away just as he drove up to it.
      const bool in = point.in_use ? d2 < kRoadBlockFar2 : d2 >= kRoadBlockNear2 && d2 < kRoadBlockFar2;
      if (in) match = s.actor;
      if (!nearest || d2 < nearest2) {
        nearest = s.actor;
        nearest2 = d2;
      }
    }
    if (point.in_use && !match) {
      // 2. Nobody near: its people are told and everything is taken away
      // once out of the way.
      point.in_use = 0;
      for (size_t k = point.units.size(); k-- > 0;) {
        C_actor* unit = point.units[k];
        if (C_enemy* e = AsEnemy(unit)) e->OnEvent(nullptr, kAiEventReleased);
        // The units are queued for disposal instead of being parked at once, so they stay in sight
        // until they may go.
        AddDisposableActor(unit);
      }
      point.units.clear();
      if (nearest)
        dbgPrintf("C_police_manager: the road block at road point %u is released, %s %.1f m off",
                  static_cast<unsigned>(point.road_point), ActorName(nearest),
                  std::sqrt(nearest2));
      else
        dbgPrintf("C_police_manager: the road block at road point %u is released",
                  static_cast<unsigned>(point.road_point));
    } else if (!point.in_use && match) {
      // 3.
      point.in_use = 1;
      BuildRoadBlock(i, match);
    }
  }
}

bool C_police_manager::BuildRoadBlock(size_t index, C_actor* suspect) {
  C_mission* mission = PoolMission();
  const C_road_graph* roads = g_game ? g_game->GetRoadGraph() : nullptr;
  if (!mission || !roads || index >= mission->road_blocks.size()) return false;
  S_roadblock_point& point = mission->road_blocks[index];
  const uint16_t p = point.road_point;
  if (p >= roads->points.size()) return false;
  // The bit marks the index as a road point, so walking the chain can tell it from a node.
  const uint16_t p_ref = static_cast<uint16_t>(p | kRoadPointBit);
  const uint16_t a = roads->points[p].neighbour_a, b = roads->points[p].neighbour_b;
  // 1. The road between its two nodes, a link each way.
  const uint16_t n1 = RoadBlockWalkToNode(*roads, p_ref, a), n2 = RoadBlockWalkToNode(*roads, p_ref, b);
  if (n1 == kRoadNone || n2 == kRoadNone) return false;
  // The link in each direction holds the lanes of one side of the road, so both are needed to fill
  // the whole width.
  const int32_t l1 = RoadBlockLinkTo(*roads, n1, n2);
  const int32_t l2 = RoadBlockLinkTo(*roads, n2, n1);
  if (l1 < 0 || l2 < 0) return false;
  // 2. Along the road and across it.
  S_vector pa, pb;
  // The direction comes from the two neighbours and not from the end nodes, so on a bend it
  // follows the road at this point.
  roads->PositionOf(a, pa.x, pa.y, pa.z);
  roads->PositionOf(b, pb.x, pb.y, pb.z);
  S_vector d = pb - pa;
  d.Normalize();
  // The direction turned by a right angle in the ground plane: (0, 0, 1) gives (1, 0, 0).
  const S_vector across(d.z, 0.0f, -d.x);
  const S_vector q(roads->points[p].x, roads->points[p].y, roads->points[p].z);
  int32_t cars = 0, barriers = 0;
  std::vector<C_actor*> members;
  // 3. Each side's lanes, the cars alternating before and behind the point.
  const struct {
    // The link from n1 to n2 has its lanes on the positive side of across, and the link back has
    // them on the other.
    int32_t node, link;
    S_vector axis;
    float along;
  } sides[2] = {{n1, l1, across, -1.5f}, {n2, l2, across * -1.0f, 1.5f}};
  for (const auto& side : sides) {
    const S_road_link& link = roads->nodes[static_cast<size_t>(side.node)].links[side.link];
    float along = side.along;
    // Width already passed, counted from the point outwards; lanes that get no units still add to
    // it.
    float acc = 0.0f;
    for (int32_t k = 0; k < 4; ++k) {
      const uint8_t type = LaneType(link, k);
      const float w = LaneWidth(link, k);
      if (type == 1 || type == 2) {
        // The middle of the lane: two lanes of 3.5 give 1.75 and 5.25.
        const float c = acc + w * 0.5f;
        const int32_t r = RandomInt(3);
        const S_vector lane = q + side.axis * c;
        // The first two units are always cars, counted over both sides; after that a lane gets a
        // car two times in three and a barrier otherwise.
        if (r < 2 || cars < 2) {
          S_vector facing = side.axis * (RandomInt(2) != 0 ? 1.0f : -1.0f);
          RotateYFlat(facing, RandomFloat() - 0.5f);
          if (C_car* car = PlaceRoadBlockCar(lane + d * along, facing)) {
            point.units.push_back(car);
            ++cars;
            // The sign changes only when something was placed. On the first side the cars stand at
            // -1.5, then 1.5, then -1.5 along the road.
            along = -along;
          }
        } else {
          S_vector facing = side.axis * (RandomInt(2) != 0 ? 1.0f : -1.0f);
          RotateYFlat(facing, RandomFloat() * 0.4f - 0.2f);
          // Barriers stand at half the offset, 0.75 from the line of the point.
          if (C_actor* barrier = PlaceBarrier(lane + d * (0.5f * along), facing)) {
            point.units.push_back(barrier);
            ++barriers;
            along = -along;
          }
        }
        // He stands on the line itself, between the cars before and behind it. He is listed as a
        // unit so that he is taken away later, as a member for the hunt, and as a pursuer of the
        // suspect.
        if (C_human* man = PlaceRoadBlockPoliceman(lane, d)) {
          point.units.push_back(man);
          members.push_back(man);
          AddPursuer(suspect, man);
        }
      }
      acc += w;
    }
  }
  // 4. The policemen hunt the suspect from where they stand.
  if (!members.empty()) {
    const float range = 50.0f;
    mission->hunts.CreateHunt(suspect, kRoadBlockHuntKind, members, false, &range);
  }
  // Counted even when the pools were empty and nothing could be placed, as the method then returns
  // true as well.
  ++road_blocks_built;
  const S_police_suspect* s = FindSuspect(suspect);
  // The distance serves only the log; it is 0 when the suspect has no car or no frame.
  const float off = s && s->car && s->car->GetFrame()
                        ? std::sqrt((s->car->GetFrame()->GetWorldPos() - q).LengthSquared())
                        : 0.0f;
  dbgPrintf(
      "C_police_manager: a road block at road point %u, %.1f m from %s: %d cars, %d barriers, "
      "%zu policemen",
      static_cast<unsigned>(p), off, ActorName(suspect), cars, barriers, members.size());
  return true;
}
