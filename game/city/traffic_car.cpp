/*
 * Builds the mission's traffic before the first tick and takes it down after the last, while the
 * driving itself runs elsewhere on the same state. GameInit turns the scene parameters into a
 * schedule, a car limit and one pool per kind, and GameDone undoes this and hands the cars to the
 * game's store. The pools own their slots, and the global lists point into them for the queries at
 * the end. A handed-back slot is owned by its own list instead and is deleted here. The density
 * and the police and gang factors must be set before GameInit, which reads them once.
 */
#include "game/city/traffic_car.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/ai/car_driver.h"
#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_later.h"
#include "game/framework/car_index.h"
#include "game/framework/chunk_file.h"
#include "game/framework/resource_cache.h"
#include "game/human/anim_table.h"
#include "game/navigation/road_graph.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_trace.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"

// Holds borrowed pointers: a slot belongs to a pool or to g_traffic_returned_slots, so it has to
// leave this list and the stopped cars before it is destroyed.
std::vector<S_traffic_slot*> g_traffic_slots;
std::vector<S_traffic_slot*> g_traffic_stopped_cars;
std::vector<C_car*> g_traffic_taken_cars;
std::vector<S_traffic_bridge_node> g_traffic_bridge_nodes;
// Unlike the other slot lists this one owns its entries: GameDone and ResetTrafficGlobals delete
// them.
std::vector<S_traffic_slot*> g_traffic_returned_slots;
uint8_t g_traffic_hidden = 0;
uint8_t g_traffic_spawn_off = 0;
int32_t g_traffic_police_count = 0;
int32_t g_traffic_gang_count = 0;
int32_t g_traffic_car_counter = 0;
int32_t g_traffic_detail = 0;
float g_traffic_gang_factor = 1.0f;

namespace {

// The largest block a reader takes: the header and the most kinds.
constexpr int32_t kMaxParamsBytes =
    static_cast<int32_t>(kTrafficParamsHeaderSize + kTrafficKindSize * kMaxTrafficKinds);
constexpr char kCarFrameName[] = "traffic_element";
// Farther than this from its frame's origin no part of a car reaches, m.
constexpr float kCarReach = 8.0f;
constexpr char kCounterPrefix[] = "Brevi auto";
// The driver's and the passenger's seated poses.
constexpr int32_t kSeatedAnims[2] = {246, 248};

C_mission* ManagerMission() { return g_game ? g_game->GetMission() : nullptr; }

// Parks a pooled car in the game's store, or ends it when the store does
// not take it.
void ParkCar(C_car* car) {
  if (!car) return;
  if (g_game && g_game->StoreActor(car, 1)) return;
  // The frame is fetched first because the car may be gone after its release, while the frame's
  // own reference still has to be dropped. A car the store accepts keeps both references.
  Y3D_frame* frame = car->GetFrame();
  car->GameDone();
  if (frame) frame->LinkTo(nullptr, 0);
  car->Release();
  if (frame) frame->Release();
}

}  // namespace

S_traffic_slot::S_traffic_slot() = default;
S_traffic_slot::~S_traffic_slot() = default;

// Each new manager puts the three factors back to 1, so other values have to be set after
// construction and before GameInit.
C_traffic_car::C_traffic_car() {
  type = kActorTrafficCar;
  g_traffic_density = 1.0f;
  g_traffic_police_factor = 1.0f;
  g_traffic_gang_factor = 1.0f;
}

C_traffic_car::~C_traffic_car() {
  // A manager that goes without its GameDone leaves no slot in the lists.
  for (auto& pool : pools)
    for (auto& slot : pool) {
      // The pools free their slots right after this body, so a pointer left in either list would
      // dangle.
      EraseFromList(g_traffic_slots, slot.get());
      EraseFromList(g_traffic_stopped_cars, slot.get());
    }
}

const std::vector<S_traffic_slot*>& GetTrafficSlots() { return g_traffic_slots; }
const std::vector<S_traffic_slot*>& GetStoppedTrafficCars() { return g_traffic_stopped_cars; }

// The bridge nodes are dropped even for a null frame. GameInit collects them only when the list is
// empty, so a new frame makes it search again.
bool C_traffic_car::SetFrame(Y3D_frame* new_frame) {
  g_traffic_bridge_nodes.clear();
  if (!new_frame) return false;
  return C_actor::SetFrame(new_frame);
}

bool C_traffic_car::SaveToChunk(C_chunk_file* file) {
  if (!file || !file->IsWriting()) return true;
  ByteWriter out;
  WriteTrafficParams(out, params);
  file->Write(out.Data().data(), static_cast<uint32_t>(out.Size()));
  return true;
}

// A missing, empty or unreadable chunk also counts as success and leaves params as they were. At
// most kMaxParamsBytes are read, which bounds the buffer whatever length the chunk reports.
bool C_traffic_car::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  const int32_t left = std::min(file->BytesLeft(), kMaxParamsBytes);
  if (left <= 0) return true;
  std::vector<uint8_t> bytes(static_cast<size_t>(left));
  if (!file->Read(bytes.data(), static_cast<uint32_t>(left))) return true;
  ByteReader in(bytes.data(), bytes.size());
  ReadTrafficParams(in, params);
  return true;
}

// Only the parameters are copied beyond the base actor. Pools, cars and counters belong to one
// manager, and the copy gets its own from GameInit.
void C_traffic_car::CopyFrom(C_actor* other) {
  C_actor::CopyFrom(other);
  if (const C_traffic_car* t = AsTrafficCar(other)) params = t->params;
}

// ---- start of a mission ----

void C_traffic_car::GameInit() {
  camera_tracking = 1;
  C_actor::GameInit();
  // All run state is emptied before the early returns below, so a mission without traffic leaves
  // empty tables and not those of an earlier start.
  active_table.clear();
  pools.clear();
  schedule.clear();
  schedule_cursor = 0;
  active_count = 0;
  effective_max_cars = 0;
  spawn_timer = roadside_stop_timer = 0;
  counts = {};
  g_traffic_police_count = g_traffic_gang_count = 0;

  schedule = BuildTrafficSchedule(params.kinds, g_traffic_police_factor, g_traffic_gang_factor);
  if (schedule.empty()) return;
  // A limit of zero ends the start here with the schedule emptied again: no pools are built and
  // this call does not reach the line that sets initialised.
  effective_max_cars = EffectiveTrafficCars(params.max_cars, g_traffic_density);
  if (effective_max_cars == 0) {
    schedule.clear();
    return;
  }
  // One position for each car that may be on the road at once; null means that the position is
  // free.
  active_table.assign(static_cast<size_t>(effective_max_cars), nullptr);
  const std::vector<int32_t> sizes =
      TrafficPoolSizes(schedule, params.kinds.size(), effective_max_cars);
  // BuildPool looks up ids and variant counts in this table, so it must stay loaded until the last
  // pool is built.
  g_game_tables.LoadCarInfo();
  // The seated poses of the driver and the passenger, for this Init only.
  for (int seat = 0; seat < 2; ++seat) {
    // A pose without a table row or file stays null, and the pools are built all the same.
    const int32_t row = FindAnimRow(static_cast<uint32_t>(kSeatedAnims[seat]));
    seated_anims_[seat] = nullptr;
    if (row >= 0 && g_anim_table && g_anim_table[row].file)
      g_anim_cache.Get(g_anim_table[row].file, &seated_anims_[seat], nullptr, nullptr);
  }
  // The outer vector gets its full size first, since BuildPool writes to pools[j] by index.
  pools.resize(params.kinds.size());
  for (size_t j = 0; j < params.kinds.size(); ++j) BuildPool(j, sizes[j]);
  g_game_tables.FreeCarInfo();
  for (Y3D_anim_set*& set : seated_anims_) {
    if (set) set->Release();
    set = nullptr;
  }
  int32_t cars = 0, figures = 0;
  for (const auto& pool : pools)
    for (const auto& slot : pool) {
      // A slot whose car could not be made stays in its pool with a null car, so the cars are
      // counted one by one and not taken from the pool sizes.
      cars += slot->car != nullptr;
      figures += (slot->driver_model != nullptr) + (slot->second_figure != nullptr);
    }
  dbgPrintf("C_traffic_car::GameInit: %d cars in %zu pools, %d figures seated", cars, pools.size(),
            figures);

  C_mission* mission = ManagerMission();
  player = mission ? mission->GetPlayer() : nullptr;
  road_graph = g_game ? g_game->GetRoadGraph() : nullptr;
  if (road_graph) ClearTrafficCounts(*road_graph);
  // Each bridge is tied to a graph node in two steps: the nearest road point is found, then the
  // closer of that point's two end nodes is taken. With distances of 40 and 25 the second end is
  // stored; on a tie it is also the second. CountTrafficCarsAt compares waypoints with this node.
  if (g_traffic_bridge_nodes.empty() && road_graph) {
    for (size_t i = g_actor_list.size(); i-- > 0;) {
      C_actor* a = g_actor_list[i];
      if (a->type != kActorBridge) continue;
      S_vector p;
      a->GetWorldPos(&p);
      const uint16_t pt = road_graph->FindNearestPoint(p.x, p.y, p.z);
      if (pt == kRoadNone) continue;
      const S_road_point& rp = road_graph->points[pt];
      // An end whose position is unknown keeps this huge distance and so loses to an end that has
      // one.
      float d[2] = {1e30f, 1e30f};
      const uint16_t ends[2] = {rp.end_node_a, rp.end_node_b};
      for (int e = 0; e < 2; ++e) {
        float x, y, z;
        if (road_graph->PositionOf(ends[e], x, y, z))
          d[e] = (S_vector(x, y, z) - S_vector(rp.x, rp.y, rp.z)).Length();
      }
      g_traffic_bridge_nodes.push_back({a, d[0] < d[1] ? ends[0] : ends[1]});
    }
  }
  // Cars that left the traffic earlier keep their numbers.
  const size_t prefix = std::strlen(kCounterPrefix);
  for (C_actor* a : g_actor_list) {
    if (a->type != kActorCar || !a->GetFrame()) continue;
    const char* name = a->GetFrame()->GetName();
    if (std::strncmp(name, kCounterPrefix, prefix) != 0) continue;
    int32_t n = 0;
    // The counter ends one above the highest number in use, so new names cannot repeat an old one:
    // with "Brevi auto3" and "Brevi auto7" present it becomes at least 8. A name without a number
    // after the prefix is ignored.
    if (std::sscanf(name + prefix, "%d", &n) == 1 && g_traffic_car_counter <= n)
      g_traffic_car_counter = n + 1;
  }
  // Set only once everything is built; GameDone prints its summary only when it is set.
  initialised = 1;
  g_traffic_spawn_off = 0;
  g_traffic_hidden = 0;
}

// Needs the car info table loaded and pools already sized. The allowed variants are spread over
// the pool, one per slot, and variant 0 is used when the list is empty. When it is not empty it
// must hold pool_size entries, because it is indexed by slot.
void C_traffic_car::BuildPool(size_t j, int32_t pool_size) {
  const S_traffic_car_kind& kind = params.kinds[j];
  const uint32_t id = g_game_tables.CarIdByName(kind.name);
  const int32_t variants = static_cast<int32_t>(g_game_tables.GetCarInfoLink(id)) + 1;
  const std::vector<int32_t> v =
      PoolVariants(AllowedTrafficVariants(variants, kind.variant_limit, j), pool_size);
  auto& pool = pools[j];
  for (int32_t i = 0; i < pool_size; ++i) {
    // The slot is held by pointer, so its address stays the same when the pool vector grows and
    // the global lists can refer to it.
    pool.push_back(std::make_unique<S_traffic_slot>());
    pool.back()->kind = static_cast<int32_t>(j);
    PrepareSlot(*pool.back(), kind, v.empty() ? 0 : v[static_cast<size_t>(i)]);
  }
}

// Gives the slot a car, from the store if one is parked there, else freshly loaded, then a driver
// and figures. On false the slot has no car and no frame, which GameDone and the counting in
// GameInit allow for.
bool C_traffic_car::PrepareSlot(S_traffic_slot& slot, const S_traffic_car_kind& kind,
                                int32_t variant) {
  slot.variant = variant;
  char file[64];
  // The file name is the kind's name, a 1 and the variant: "car" with variant 2 gives "car12.y3d".
  // The same name is the key under which the store is asked for a parked car.
  std::snprintf(file, sizeof(file), "%s1%d.y3d", kind.name, variant);
  C_car* car = g_game ? AsCar(g_game->TakeStoredActor(file, kActorCar)) : nullptr;
  Y3D_frame* frame = car ? car->GetFrame() : nullptr;
  if (!car) {
    frame = Y3DNewFrame(Y3DFRAME_MODEL);
    if (!frame) return false;
    if (g_model_cache.Load(frame, file, 0, nullptr, nullptr) < 0) {
      frame->Release();
      return false;
    }
    car = new C_car;
    // Traffic cars lay no tyre tracks.
    car->vehicle.vehicle_options = kVehicleNoTracks;
    if (!car->SetFrame(frame)) {
      car->Release();
      frame->Release();
      return false;
    }
    car->GameInit();  // the frame's one reference goes with the car to the store
  }
  slot.car = car;
  slot.car_frame = frame;
  slot.police = kind.police;
  slot.no_roadside_stop = kind.no_roadside_stop;
  // Police wins when a kind has both marks, so a slot is never counted as both.
  slot.gang = kind.police ? 0 : kind.gang;
  slot.temporary = 0;
  frame->SetName(kCarFrameName);
  // From here on stored and new cars are treated alike: hidden, without shadow and inactive until
  // they are placed on the road.
  frame->SetOn(false);
  LinkFrameToActor(frame, car);

  car->SetTransient(1);
  car->vehicle.SetMaxStep(42);
  car->vehicle.SetSoundsOn(true);
  car->SetTrafficFlag(1);
  car->EnableUse(false);
  car->Reset(0);
  slot.active = 0;
  car->ShowShadow(false);

  // The driver is attached to the car before the figures are seated; GameDone takes the driver
  // away first, then the figures, then the car.
  slot.driver = std::make_unique<C_car_driver>();
  slot.driver->AttachCar(car);
  slot.driver->mode = kDriveTraffic;
  SeatFigures(slot, kind, seated_anims_);
  return true;
}

// ---- end of a mission ----

void C_traffic_car::GameDone() {
  if (initialised)
    dbgPrintf(
        "C_traffic_car::GameDone: %u cars placed, %u taken off, %u junctions passed, %.0f m "
        "driven, %u roadside stops, %u drivers got out",
        counts.spawned, counts.recycled, counts.junctions, counts.metres_driven,
        counts.roadside_stops, counts.figures_out);
  g_traffic_bridge_nodes.clear();
  // The gang chases end with the mission: the chase lets their cars go.
  if (C_mission* mission = ManagerMission())
    for (const S_traffic_chase& c : g_traffic_chases)
      if (c.car) mission->chase.RemoveCar(c.car);
  g_traffic_chases.clear();
  // Cars still on the road are recycled while their pools exist, since the active table only
  // borrows the slots that the pools free further down.
  if (!active_table.empty()) {
    g_traffic_stopped_cars.clear();
    for (int32_t i = static_cast<int32_t>(active_table.size()); i-- > 0;)
      if (active_table[static_cast<size_t>(i)] && active_table[static_cast<size_t>(i)]->active)
        RecycleCar(i, true);
  }
  for (size_t k = pools.size(); k-- > 0;) {
    for (size_t i = pools[k].size(); i-- > 0;) {
      S_traffic_slot& slot = *pools[k][i];
      // A slot without a frame never got a car, so there is nothing to park.
      if (!slot.car_frame) continue;
      EraseFromList(g_traffic_slots, &slot);
      slot.driver.reset();
      ReleaseFigures(slot);
      // The pointers are cleared after this call because the car now belongs to the store or has
      // been released.
      ParkCar(slot.car);
      slot.car = nullptr;
      slot.car_frame = nullptr;
    }
  }
  pools.clear();
  active_table.clear();
  schedule.clear();
  active_count = 0;
  // These slots are in no pool, so each is deleted here. A car that ReturnRoadBlockCar does not
  // take is left to the mission to remove later, and the police count drops by one but not below
  // zero.
  for (size_t i = g_traffic_returned_slots.size(); i-- > 0;) {
    S_traffic_slot* slot = g_traffic_returned_slots[i];
    if (slot->car && !ReturnRoadBlockCar(slot->car)) {
      if (C_mission* mission = ManagerMission()) mission->RemoveActorLater(slot->car);
      g_traffic_police_count = std::max(0, g_traffic_police_count - 1);
    }
    delete slot;
  }
  g_traffic_returned_slots.clear();
  initialised = 0;
  C_actor::GameDone();
}

// Only active cars marked temporary leave the road; the pool's regular cars stay.
void C_traffic_car::RemoveAddedCars() {
  for (int32_t i = static_cast<int32_t>(active_table.size()); i-- > 0;) {
    S_traffic_slot* s = active_table[static_cast<size_t>(i)];
    if (s && s->active && s->temporary) RecycleCar(i, false);
  }
}

// Must run before the actor is destroyed, or the pointers kept here would dangle. A driver whose
// own car is the actor is not told, as he goes with that car.
void C_traffic_car::ForgetActor(const C_actor* actor) {
  if (player == actor) player = nullptr;
  for (auto& pool : pools)
    for (auto& slot : pool)
      if (slot->driver && slot->car != actor) slot->driver->ForgetActor(actor);
  for (size_t i = g_traffic_chases.size(); i-- > 0;) {
    S_traffic_chase& c = g_traffic_chases[i];
    if (static_cast<const C_actor*>(c.driver) == actor) c.driver = nullptr;
    if (static_cast<const C_actor*>(c.passenger) == actor) c.passenger = nullptr;
    if (c.car == actor) {
      // The last entry fills the gap. Since the loop runs from the back, the moved entry has
      // already been checked and none is skipped.
      c = g_traffic_chases.back();
      g_traffic_chases.pop_back();
    }
  }
  for (size_t i = g_traffic_taken_cars.size(); i-- > 0;)
    if (g_traffic_taken_cars[i] == actor) {
      g_traffic_taken_cars[i] = g_traffic_taken_cars.back();
      g_traffic_taken_cars.pop_back();
    }
}

// ---- the save blob: the actor's own, then a version word; the traffic
// itself is built again by GameInit after a load ----

int32_t C_traffic_car::GetSaveSize() { return C_actor::GetSaveSize() + 2; }

bool C_traffic_car::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  out.U16(kTrafficSaveVersion);
  return true;
}

// The base actor's data is read first, in the order it was written. A blob that is too short or
// carries another version word fails the load.
bool C_traffic_car::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  return in.Remaining() >= 2 && in.U16() == kTrafficSaveVersion && in.Ok();
}

// ---- the other actor operations ----

void C_traffic_car::OnModeChange() {
  // Other modes leave the frames as they are.
  if (mode != kModeActive && mode != kModeIdle) return;
  for (size_t i = active_table.size(); i-- > 0;) {
    S_traffic_slot* s = active_table[i];
    if (s && s->car_frame) s->car_frame->SetOn(mode == kModeActive);
  }
}

bool C_traffic_car::TestObstacle(C_actor* mover, float sx, float sy, float sz, float mx, float my,
                                 float mz, float r, float* out_f, C_actor** out_hit) {
  // A value near the largest float stands for no hit; out_f receives it even when nothing is met,
  // while out_hit is then left untouched.
  float nearest = 3.4e38f;
  if (out_f) *out_f = nearest;
  bool any = false;
  // A car farther from the sweep's start than the sweep and a car's reach
  // cannot be met; it is not asked.
  const S_vector start(sx, sy, sz);
  // The reach is the sweep's length plus its radius plus the car's own extent: a move of (3, 4, 0)
  // with radius 1 gives 5 + 1 + 8 = 14 m, and cars beyond that are skipped.
  const float reach = std::sqrt(mx * mx + my * my + mz * mz) + r + kCarReach;
  for (size_t i = g_traffic_slots.size(); i-- > 0;) {
    S_traffic_slot* s = g_traffic_slots[i];
    if (!s->active || !s->car || s->car == mover || !s->car_frame) continue;
    if ((s->car->vehicle.motion.position - start).LengthSquared() > reach * reach) continue;
    float f = 3.4e38f;
    C_actor* hit = nullptr;
    if (!s->car->TestObstacle(mover, sx, sy, sz, mx, my, mz, r, &f, &hit)) continue;
    // Only hits within the sweep count, up to and including 1, and the smallest wins, so the order
    // of the list matters only on a tie, where the first one met stays.
    if (f <= 1.0f && f < nearest) {
      nearest = f;
      if (out_f) *out_f = f;
      if (out_hit) *out_hit = hit ? hit : s->car;
      any = true;
    }
  }
  return any;
}

bool C_traffic_car::Hit(int32_t kind, const S_vector*, const S_vector* point,
                        const S_vector* normal, float amount, C_actor* attacker, int32_t part,
                        Y3D_frame* hit_frame) {
  // The mission's area hit: the centre is the point, the radius the third
  // vector's x.
  if (!point || !normal || !(normal->x > 0.0f)) return true;
  const float radius = normal->x;
  for (size_t i = g_traffic_slots.size(); i-- > 0;) {
    S_traffic_slot* s = g_traffic_slots[i];
    if (!s->active || !s->car) continue;
    S_vector pos;
    s->car->GetWorldPos(&pos);
    S_vector to = pos - *point;
    const float d = to.Length();
    // A car exactly on the rim takes nothing, and the inverted test also drops a distance that is
    // not a number.
    if (!(d < radius)) continue;
    to.Normalize();
    // The blow points away from the centre and weakens evenly with distance: an amount of 100 with
    // radius 10 reaches a car at 4 m as 60.
    s->car->Hit(kind, &to, point, normal, amount * (1.0f - d / radius), attacker, part, hit_frame);
  }
  return true;
}

// ---- queries of other subsystems ----

Y3D_frame* TakeCarFromTraffic(C_car* car) {
  S_traffic_slot* slot = nullptr;
  for (size_t i = g_traffic_slots.size(); i-- > 0 && !slot;)
    if (g_traffic_slots[i]->car == car) slot = g_traffic_slots[i];
  if (!slot) return nullptr;
  g_traffic_taken_cars.push_back(car);
  // The passenger is handed over first and his pointer cleared, so the slot no longer holds him.
  // Without a passenger the driver is given, and driver_model keeps pointing at him.
  Y3D_frame* figure = slot->passenger_model;
  if (figure)
    slot->passenger_model = nullptr;
  else
    figure = slot->driver_model;
  if (figure) {
    if (C_mission* mission = ManagerMission())
      mission->DetachSteeringWheel(static_cast<Y3D_model*>(figure));
    figure->SetOn(false);
    figure->Update();
  }
  // The slot stays in g_traffic_slots; this mark tells that nobody drives it, and seat 0 is
  // emptied to match.
  slot->driverless = 1;
  car->SetSeatOccupant(nullptr, 0, 0.0f);
  return figure;
}

C_car* FindTrafficCarAhead(const S_vector* point) {
  if (!point) return nullptr;
  // The search runs from the back, so of several matching cars the one latest in the list is
  // returned.
  for (size_t i = g_traffic_slots.size(); i-- > 0;) {
    S_traffic_slot* s = g_traffic_slots[i];
    if (s->active && s->car && s->car->IsPointAhead(*point, 0.0f)) return s->car;
  }
  return nullptr;
}

int32_t CountTrafficCarsAt(const C_actor* bridge) {
  uint16_t node = 0;
  for (const S_traffic_bridge_node& b : g_traffic_bridge_nodes)
    if (b.bridge == bridge) node = b.node;
  int32_t n = 0;
  for (const S_traffic_slot* s : g_traffic_slots) {
    if (!s->driver) continue;
    const C_car_driver& d = *s->driver;
    // The current waypoint is tested first and the previous one only if that fails, so a car
    // counts once. With index 5 and five waypoints only number 4 is tested; with index 0 there is
    // no previous one.
    const uint32_t c = d.current_index;
    if (c < d.waypoints.size() && d.waypoints[c].point_word == node) {
      ++n;
    } else if (c > 0 && c - 1 < d.waypoints.size() && d.waypoints[c - 1].point_word == node) {
      ++n;
    }
  }
  return n;
}

void SetTrafficHidden(uint8_t hide) {
  g_traffic_hidden = hide;
  C_mission* mission = ManagerMission();
  for (size_t i = g_traffic_slots.size(); i-- > 0;) {
    S_traffic_slot* s = g_traffic_slots[i];
    if (!s->car || !s->car_frame) continue;
    // Collisions go off together with the frame, so that a car nobody can see does not get in the
    // way.
    s->car->vehicle.SetCollisions(!hide, false);
    s->car_frame->SetOn(!hide);
    s->car_frame->Update();
    s->car->UpdateLate(1);
  }
  (void)mission;
}


// The pool slots are left to their manager; only the handed-back ones are deleted, after the lists
// that might point to them have been emptied.
void ResetTrafficGlobals() {
  g_traffic_slots.clear();
  g_traffic_stopped_cars.clear();
  g_traffic_taken_cars.clear();
  g_traffic_bridge_nodes.clear();
  for (S_traffic_slot* s : g_traffic_returned_slots) delete s;
  g_traffic_returned_slots.clear();
  g_traffic_chases.clear();
  g_traffic_hidden = 0;
  g_traffic_spawn_off = 0;
  g_traffic_police_count = g_traffic_gang_count = 0;
  g_traffic_car_counter = 0;
  g_traffic_detail = 0;
  g_traffic_gang_factor = 1.0f;
}
