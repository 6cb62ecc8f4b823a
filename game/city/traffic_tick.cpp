// The traffic manager's frame: where the camera is, when a pooled car is put
// on the road and where, how each car is driven and routed on, and when it
// is taken off again.
#include <algorithm>
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_junctions.h"
#include "game/city/traffic_later.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/road_graph.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

namespace {

// The timer that runs against this is set back to zero, not reduced by the period, so the
// overshoot is lost: at 100 ms a tick an attempt comes on every fourth tick, 400 ms apart.
constexpr uint32_t kSpawnPeriodMs = 350;
// A squared distance, compared with LengthSquared, so the reach is 8 units and no root is taken.
constexpr float kPlayerLightDistanceSq = 64.0f;
constexpr float kSpawnSpeed = 8.0f;
constexpr uint32_t kForcedOffLights = 0x1040;
constexpr uint32_t kNearPlayerLights = 0x10;
constexpr float kMinRouteLength = 5.0f;
// Least distance between a new car and the frame position of an elevated train.
constexpr float kKeepClear = 7.0f;
// The log tells of the first few placements and junctions passed, not of
// every one.
constexpr uint32_t kLoggedEvents = 4;
// The door target's height while no door is open: far below the world.
constexpr float kNoDoorTarget = -900000.0f;

C_mission* TickMission() { return g_game ? g_game->GetMission() : nullptr; }

// The car's length from the driver's two body spheres.
float CarLength(const C_car_driver& d) {
  // The distance between the centres misses one radius at each end: centres 3 apart with a radius
  // of 1 give a length of 5.
  return (d.front_sphere_centre - d.rear_sphere_centre).Length() + 2.0f * d.sphere_radius;
}

}  // namespace

float C_traffic_car::ViewFactor(const S_vector& point) const {
  const S_vector to = point - camera_pos;
  const float a = camera_dir.AngleTo(to);
  return a >= 1.571f ? 0.7f : 0.7f + 0.3f * (1.0f - std::sin(a));
}

void C_traffic_car::RefreshCamera() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  // Without a camera the last known position and direction stay in use.
  if (!camera) return;
  camera_pos = camera->GetWorldPos();
  camera_dir = camera->GetWorldDir();
  camera_dir.Normalize();
}

// ---- the tick ----

void C_traffic_car::Tick(int32_t dt_ms) {
  // While the traffic is hidden the timers stand still too, so no time is saved up for the moment
  // it is shown again.
  if (active_table.empty() || g_traffic_hidden) return;
  // A negative step counts as zero; cast to unsigned as it is, it would push the timers forward by
  // a huge amount.
  const uint32_t dt = dt_ms > 0 ? static_cast<uint32_t>(dt_ms) : 0;
  if (camera_tracking) {
    RefreshCamera();
    spawn_timer += dt;
    if (spawn_timer >= kSpawnPeriodMs) {
      if (g_game) g_traffic_detail = g_game->GetOptions().detail_level1;
      // Below the limit an attempt places a car. At the limit ReleaseForReturned is called
      // instead, and only when a handed-back car is waiting.
      if (g_traffic_slots.size() < static_cast<size_t>(effective_max_cars)) {
        if (!g_traffic_spawn_off) SpawnCar();
      } else if (!g_traffic_returned_slots.empty()) {
        ReleaseForReturned();
      }
      spawn_timer = 0;
    }
  }
  if (active_count == 0) return;
  // With tracking on the camera was already read above; otherwise it is read here, and only when
  // there are cars to measure against it.
  if (!camera_tracking) RefreshCamera();
  C_mission* mission = TickMission();
  if (!player && mission) player = mission->GetPlayer();

  roadside_stop_timer += dt;
  // The division is a whole-number one: a limit of 10 gives 3, so a new stop is allowed with up to
  // three cars already stopped. TickCar takes the flag by reference, and the first car that starts
  // a stop clears it for the rest of the loop.
  bool stop_allowed =
      g_traffic_stopped_cars.size() <= static_cast<size_t>(effective_max_cars / 3) &&
      roadside_stop_timer > 5000;
  for (int32_t i = 0; i < effective_max_cars; ++i)
    if (active_table[static_cast<size_t>(i)]) TickCar(i, dt, stop_allowed);
}

// Returns false exactly when the slot was recycled. RecycleCar deletes a temporary slot, so after
// that call neither s nor its car or driver may be touched, and each such path leaves at once.
bool C_traffic_car::TickCar(int32_t i, uint32_t dt, bool& stop_allowed) {
  S_traffic_slot& s = *active_table[static_cast<size_t>(i)];
  if (s.release_request) {
    RecycleCar(i, false);
    return false;
  }
  if (!s.active) return true;
  // These cars are not driven here: the slot has no car, has lost its driver, or someone sits in
  // seat 0 of a car that is not temporary. Of them only a driverless car is measured against the
  // camera and recycled when too far; the rest just keep their slot.
  if (!s.car_frame || !s.car || s.driverless || (!s.temporary && s.car->GetSeatOccupant(0))) {
    if (s.car_frame && s.driverless) {
      s.camera_distance = (s.car_frame->GetWorldPos() - camera_pos).Length();
      if (s.camera_distance >= params.recycle_distance * ViewFactor(s.car_frame->GetWorldPos())) {
        RecycleCar(i, false);
        return false;
      }
    }
    return true;
  }
  C_car_driver& d = *s.driver;
  C_car& car = *s.car;
  // A figure getting out or in: the car waits until it is done.
  if (s.door_anim_running) {
    StepDoorAnim(s, dt);
    return true;
  }
  car.contact.obstacle_point = S_vector(0.0f, kNoDoorTarget, 0.0f);
  uint32_t lights = car.vehicle.GetFlag3() ? kNearPlayerLights : 0;
  // Only a car with a negative task_index, as PlaceSlot sets it, is taken off for its distance.
  // With a recycle distance of 200 it goes at 200 units straight ahead but at 140 behind the
  // camera.
  if (s.route.task_index < 0) {
    const S_vector pos = s.car_frame->GetWorldPos();
    s.camera_distance = (pos - camera_pos).Length();
    if (s.camera_distance >= params.recycle_distance * ViewFactor(pos)) {
      RecycleCar(i, false);
      return false;
    }
  }
  if (!d.Update(dt)) {
    RecycleCar(i, false);
    return false;
  }
  // Clears the one-tick requests and keeps only the stop request. It has to follow d.Update: a
  // kTrafficYield raised by the blocking check since the last tick is then still set during one
  // update.
  s.route.request_flags &= kTrafficStopRequest;
  // Speed times milliseconds times 0.001: 10 m/s over 50 ms adds 0.5 m.
  counts.metres_driven += car.vehicle.GetSpeed() * static_cast<float>(dt) * 0.001f;
  // The roadside stop: given up when the kerb lane is taken; the driver gets
  // out once the car stands at the kerb; at most one new stop a tick.
  if ((d.lane_options & kLaneChangePark) && (d.secondary_flags & kDriverParkRefused))
    GiveUpRoadsideStop(s);
  const bool stopped = (d.secondary_flags & kDriverParked) != 0;
  // The search through the stopped cars keeps DriverGetsOut from being called again for a slot
  // that is already listed there.
  if (stopped && s.driver_model &&
      std::find(g_traffic_stopped_cars.begin(), g_traffic_stopped_cars.end(), &s) ==
          g_traffic_stopped_cars.end())
    DriverGetsOut(s);
  if (stop_allowed && StartRoadsideStop(s)) stop_allowed = false;
  // Junctions: hold the way across or stand back; a car at the kerb holds
  // nothing.
  if (!stopped)
    UpdateJunctions(*road_graph, d, s.route);
  else
    ReleaseAllJunctions(*road_graph, s.route);
  // The count goes up for each junction left; only the log message ends after the first few.
  if (d.state_flags & kDriverLeftJunction) {
    EnterNewLink(*road_graph, d, s.route);
    if (++counts.junctions <= kLoggedEvents)
      dbgPrintf("C_traffic_car::Tick: car %d drove through node %u at %.1f m/s", i,
                static_cast<unsigned>(s.route.occupied_node), car.vehicle.GetSpeed());
  }
  if (player) {
    S_vector p;
    player->GetWorldPos(&p);
    if ((p - s.car_frame->GetWorldPos()).LengthSquared() < kPlayerLightDistanceSq)
      lights |= kNearPlayerLights;
  }
  ShowFigures(s, stopped);
  // The driver is close to its last waypoint. When no further link can be added the car is
  // recycled, so it does not run off the end of its route.
  if (d.near_end) {
    if (!ExtendRoute(*road_graph, d, s.route)) {
      RecycleCar(i, false);
      return false;
    }
  }
  car.SetForcedDetailOn(lights);

  // Two cars that block each other: the one with the other behind it yields.
  for (size_t k = g_traffic_slots.size(); k-- > 0;) {
    S_traffic_slot* b = g_traffic_slots[k];
    if (b == &s || !b->driver || !b->car) continue;
    // Both cars must name each other as the obstacle; a car that merely waits behind another is
    // left alone.
    if (d.obstacle != b->car || b->driver->obstacle != s.car) continue;
    const S_matrix* inv = car.GetInvMatrix(false);
    // The other car's position in this car's own space: at z = -3 it is behind, so this car
    // yields; at z = 3 the other one does. Without an inverse matrix z is taken as 1 and the other
    // car yields. Clearing the yielding car's obstacle ends the mutual block, so the pair is not
    // matched again from the other side.
    const S_vector local = inv ? b->car_frame->GetWorldPos() * *inv : S_vector(0, 0, 1);
    C_car_driver& yielding = local.z <= 0.0f ? d : *b->driver;
    S_traffic_slot& yielding_slot = local.z <= 0.0f ? s : *b;
    yielding.obstacle = nullptr;
    yielding_slot.route.request_flags |= kTrafficYield;
  }
  return true;
}

// Ticks the car actors themselves, while Tick steers them through their drivers. Replaced and
// temporary slots are passed over, as are cars that are not in the active mode.
void C_traffic_car::UpdateCars(int32_t dt_ms) {
  if (active_table.empty() || g_traffic_hidden) return;
  if (active_count != 0) {
    for (int32_t i = 0; i < static_cast<int32_t>(active_table.size()); ++i) {
      S_traffic_slot* s = active_table[static_cast<size_t>(i)];
      if (!s || !s->active || s->replaced || s->temporary || !s->car) continue;
      if (s->car->GetMode() != kModeActive) continue;
      // A dead car is recycled before it would be ticked. That empties its table position without
      // moving the others, so the index loop can go on.
      if (s->car->IsDead()) {
        RecycleCar(i, false);
        continue;
      }
      s->car->Tick(dt_ms);
    }
  }
  // Runs even when no car is active, but not while the traffic is hidden.
  EndGangChases();
}

// ---- placing a car ----

void C_traffic_car::SpawnCar() {
  // Places at most one car a call. A free position in active_table is looked for first, since a
  // slot on the road has to be reachable by position for TickCar and RecycleCar.
  if (active_count >= effective_max_cars || !road_graph || schedule.empty()) return;
  auto empty = std::find(active_table.begin(), active_table.end(), nullptr);
  if (empty == active_table.end()) return;

  // A car handed back to the traffic goes first, where it stands.
  for (size_t k = 0; k < g_traffic_returned_slots.size(); ++k) {
    S_traffic_slot* back = g_traffic_returned_slots[k];
    if (back->active) continue;
    g_traffic_returned_slots.erase(g_traffic_returned_slots.begin() + static_cast<long>(k));
    *empty = back;
    // The slot is already in the table at this point, because RecycleCar finds it by position. The
    // call ends here whether or not the placement worked, so a failed return uses up this attempt.
    if (!PlaceReturnedSlot(*back)) RecycleCar(static_cast<int32_t>(empty - active_table.begin()), false);
    return;
  }
  S_traffic_slot* slot = nullptr;
  // Tries the kinds in the order of the schedule, starting at the cursor, for at most one full
  // round.
  for (size_t tries = 0; tries < schedule.size() && !slot; ++tries) {
    const size_t kind = static_cast<size_t>(schedule[static_cast<size_t>(schedule_cursor)]);
    auto& pool = pools[kind];
    for (size_t j = pool.size(); j-- > 0 && !slot;)
      if (!pool[j]->active && !pool[j]->schedule_used) slot = pool[j].get();
    if (!slot) {
      // Each idle slot of the kind has had its turn, so the marks are cleared and the round starts
      // again. With three slots, each back off the road in time, the order is 2, 1, 0 and then 2
      // again. The mark is set only when PlaceSlot succeeds, so a refused slot stays first in
      // line.
      for (auto& p : pool) p->schedule_used = 0;
      for (size_t j = pool.size(); j-- > 0 && !slot;)
        if (!pool[j]->active) slot = pool[j].get();
    }
    // The cursor moves on even if the placement below fails; the next attempt then begins with the
    // next kind.
    schedule_cursor = (schedule_cursor + 1) % static_cast<int32_t>(schedule.size());
  }
  if (!slot || slot->active || !slot->car_frame) return;
  // A police or gang slot needs room beyond its own count: with a limit of 10, 8 cars active and a
  // count of 2 it is refused, while an ordinary slot passes.
  if (slot->police && effective_max_cars <= active_count + g_traffic_police_count) return;
  if (slot->gang && effective_max_cars <= active_count + g_traffic_gang_count) return;
  // The table position is filled only after success, so a refusal leaves it free.
  if (!PlaceSlot(*slot)) return;
  *empty = slot;
}

// All checks come before the slot is counted or listed. A refused attempt can leave the route and
// waypoints half built, which is harmless because the next attempt clears both first.
bool C_traffic_car::PlaceSlot(S_traffic_slot& slot) {
  C_road_graph& g = *road_graph;
  C_car_driver& d = *slot.driver;
  S_traffic_route& r = slot.route;
  // Drawn anew for each attempt, and before FindSpawnSegment, which measures with it. Limits of 80
  // and 120 with a draw of 0.25 give 90.
  current_spawn_distance = params.spawn_distance_low +
                           RandomFloat() * (params.spawn_distance_high - params.spawn_distance_low);
  uint16_t near_element, far_element;
  if (!FindSpawnSegment(near_element, far_element)) return false;
  // The car starts at near_element and heads for far_element, so swapping the two turns its
  // direction round.
  if (RandomFloat() > 0.65f) std::swap(near_element, far_element);
  // near_element can be a node here, because FindSpawnSegment accepts a pair by distance before it
  // looks at the kind of its nearer end. Only a road point can start a route.
  if (!IsRoadPoint(near_element)) return false;

  d.waypoints.clear();
  r = S_traffic_route{};
  d.current_index = 1;
  d.near_end = 0;
  const S_vector start = RoadPosition(g, near_element);
  const S_vector towards = RoadPosition(g, far_element);
  if (!g.AppendDriveWaypoints(near_element & 0x7fff, towards - start, d.waypoints) ||
      d.waypoints.size() < 2)
    return false;
  const S_road_link* first_link = d.waypoints[0].road_link;
  const int32_t lanes = first_link ? DrivingLanes(*first_link) : 0;
  // Also keeps the remainder below from dividing by zero.
  if (lanes == 0) return false;
  const int32_t lane = GameRand() % lanes;
  uint16_t occupied_node;
  int32_t occupied_link;
  // FindLinkRecord must come first: it fills in the node and link that are stored as occupied
  // further down. The link must also end where the waypoints end and still have room for a car.
  if (!FindLinkRecord(g, first_link, occupied_node, occupied_link) ||
      first_link->target != d.waypoints.back().point_word || LinkFull(*first_link))
    return false;
  r.lanes.resize(d.waypoints.size());
  r.lanes[0].reserving = LinkReserving(*first_link);
  S_vector in = towards - start;
  // Only the direction in the ground plane is kept, so the height is dropped before normalizing.
  in.y = 0.0f;
  in.Normalize();
  r.incoming_x = in.x;
  r.incoming_z = in.z;
  FinishWaypoints(g, d, r, 0, lane);
  if (!ChooseLink(g, d, r, false)) return false;

  // Room to drive and a place at the edge of the camera's reach.
  float route = 0.0f;
  // Adds up waypoints 1 to size - 2; the first segment is measured on its own below. With just two
  // waypoints the sum is zero, which is why the minimum applies only to longer lists.
  for (size_t i = 1; i + 1 < d.waypoints.size(); ++i) route += d.waypoints[i].Length();
  if (!(route > kMinRouteLength) && d.waypoints.size() > 2) return false;
  const S_vector a = d.waypoints[0].Point(), b = d.waypoints[1].Point();
  const float length = std::max(CarLength(d), 1.0f);
  const float segment = (b - a).Length();
  S_vector heading = b - a;
  heading.Normalize();
  S_vector place;
  bool placed = false;
  // Walks the first segment in steps of a tenth of the car's length, 0.5 for a car of 5, and takes
  // the first point within the spawn distance of the camera. If the segment starts inside, that is
  // its very start.
  for (float t = 0.0f; t <= segment && !placed; t += length * 0.1f) {
    const S_vector p = a + heading * t;
    if ((p - camera_pos).Length() <= current_spawn_distance * ViewFactor(p)) {
      place = p;
      placed = true;
    }
  }
  if (!placed) return false;
  // Half the car and 3 units more must fit on the road ahead: 5.5 for a car of length 5.
  const float reach = length * 0.5f + 3.0f;
  if ((b - place).Length() + route < reach) return false;
  for (const S_traffic_slot* o : g_traffic_slots) {
    if (!o->active || !o->car || !o->car_frame) continue;
    const S_vector other = o->car_frame->GetWorldPos();
    // A cheap distance test first. Only cars close by get the box test in their own space, 2 units
    // to one side, 3 to the other and 7 to front and back.
    if ((other - place).Length() > length * 0.5f + 5.0f) continue;
    const S_matrix* inv = o->car->GetInvMatrix(false);
    if (!inv) continue;
    const S_vector local = place * *inv;
    if (local.x > -2.0f && local.x < 3.0f && local.z > -7.0f && local.z < 7.0f) return false;
  }
  if (C_mission* mission = TickMission())
    for (C_actor* blocking : mission->active_actors)
      if (blocking->type == kActorElevatedTrain && blocking->GetFrame() &&
          (blocking->GetFrame()->GetWorldPos() - place).Length() < kKeepClear)
        return false;
  // Only bridges in a non-zero state at either end node of the starting road count. The dot
  // product is negative when the bridge lies behind the starting point, seen along the heading,
  // and then the place is refused.
  for (const S_traffic_bridge_node& bridge : g_traffic_bridge_nodes) {
    const S_road_point& sp = g.points[near_element & 0x7fff];
    if (GetBridgeState(bridge.bridge) == 0) continue;
    if (bridge.node != sp.end_node_a && bridge.node != sp.end_node_b) continue;
    S_vector bp;
    bridge.bridge->GetWorldPos(&bp);
    if (heading.Dot(bp - a) < 0.0f) return false;
  }

  // On the road.
  slot.active = 1;
  slot.schedule_used = 1;
  ++active_count;
  ++counts.spawned;
  Y3D_frame* frame = slot.car_frame;
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene && !frame->GetParent()) frame->LinkTo(scene->GetPrimarySector());
  frame->SetOn(true);
  SetFramePos(frame, place);
  frame->SetDir(heading, 0.0f);
  frame->Update();
  if (scene) scene->UpdateFrame(frame);
  C_car& car = *slot.car;
  car.Reset(0);
  car.SetSpeed(kSpawnSpeed, 0);
  car.SetDriverFlag(1);
  car.vehicle.SetEngineOn(true, true);
  car.SetSeatOccupant(nullptr, 0, 0.0f);
  car.EnableUse(true);
  if (slot.Ordinary()) slot.passenger_model = nullptr;
  slot.door_anim_getting_in = 0;
  // The remainder runs from 0 to 7999, so the delay lies between 3000 and 10999.
  r.delay = static_cast<float>(GameRand() % 8000 + 3000);
  d.Restart();
  d.final_speed = kDriverNoSpeedLimit;
  // Stored before the route is passed to RaiseOccupancy. RecycleCar gives the occupancy back for
  // an active slot only, so the two calls stay paired.
  r.occupied_node = occupied_node;
  r.occupied_link = occupied_link;
  RaiseOccupancy(g, d, r);
  if (r.signals & kTurnPendingNegative) d.state_flags |= kDriverTurnLeft;
  if (r.signals & kTurnPendingPositive) d.state_flags |= kDriverTurnRight;

  // From now on the slot counts in the distance test of later placements and in the check for cars
  // that block each other.
  g_traffic_slots.push_back(&slot);
  if (counts.spawned <= kLoggedEvents)
    dbgPrintf("C_traffic_car::SpawnCar: %s on the road at (%.1f, %.1f), %d of %d",
              params.kinds[static_cast<size_t>(slot.kind)].name, place.x, place.z, active_count,
              effective_max_cars);
  car.ShowShadow(true);
  if (slot.driver_model) slot.driver_model->SetOn(true);
  slot.door_anim_running = 0;
  slot.driverless = 0;
  car.vehicle.SetDoorOpen(0, 0.0f, true);
  if (C_mission* mission = TickMission(); mission && slot.driver_model)
    mission->AttachSteeringWheel(static_cast<Y3D_model*>(slot.driver_model), &car, 2, false);
  for (int32_t door = 0; door < 4; ++door) car.SetDoorDisabled(door, false);
  car.vehicle.SetSteering(0.0f);

  car.SetForcedDetailOff(kForcedOffLights);
  r.task_index = -1;
  ReadyToDrive(car, slot);
  return true;
}

void C_traffic_car::ReadyToDrive(C_car& car, const S_traffic_slot& slot) {
  car.vehicle.SetSeatWeight(0, 10.0f);
  if (slot.passenger_model) car.vehicle.SetSeatWeight(1, 10.0f);
  // The setup is read, changed in its four steering rates and applied again, so the car's other
  // values stay as they were.
  S_car_setup setup;
  car.vehicle.GetSetup(setup);
  setup.steer_rate_standing = setup.steer_rate_top_speed = 160.0f;
  setup.steer_return_standing = setup.steer_return_top_speed = 260.0f;
  car.vehicle.ApplyParams(setup, 0);
  car.vehicle.SetCollisions(true, false);
  // The car's own fuel; a car without one of its own fills its tank.
  if (car.GetFuelSetting() > 0.0f)
    car.vehicle.SetFuel(car.GetFuelSetting());
  else if (setup.tank_size > 0.0f)
    car.vehicle.SetFuel(setup.tank_size);
}

// Picks a node out beyond the spawn distance, roughly in the view direction, and walks from it
// along one link until the pair of elements touches the spawn distance. With a reach of 100 and
// points at 120, 105 and 95 it returns 105 as the far and 95 as the near element.
bool C_traffic_car::FindSpawnSegment(uint16_t& near_element, uint16_t& far_element) {
  const C_road_graph& g = *road_graph;
  const uint16_t p0 = g.FindNearestPoint(camera_pos.x, camera_pos.y, camera_pos.z);
  if (p0 == kRoadNone) return false;
  const S_road_point& pt = g.points[p0];
  if (pt.end_node_a >= g.nodes.size() || pt.end_node_b >= g.nodes.size()) return false;
  const S_vector pp(pt.x, pt.y, pt.z);
  // Of the two ends of the road nearest the camera, the one closer to the view direction is taken.
  const float aa = camera_dir.AngleTo(RoadPosition(g, pt.end_node_a) - pp);
  const float ab = camera_dir.AngleTo(RoadPosition(g, pt.end_node_b) - pp);
  uint16_t n = aa < ab ? pt.end_node_a : pt.end_node_b;
  const uint16_t other = n == pt.end_node_a ? pt.end_node_b : pt.end_node_a;
  const float reach_n = current_spawn_distance * ViewFactor(RoadPosition(g, n));
  int32_t k = -1;
  // If that node is already far enough away, the link from it back to the other end is used.
  // Otherwise FindFarNode goes on outwards and replaces both n and k.
  if ((RoadPosition(g, n) - camera_pos).Length() >= reach_n) {
    k = g.FindLinkTo(n, other, static_cast<uint16_t>(p0 | kRoadPointBit));
    if (k < 0) return false;
  } else if (!FindFarNode(n, k)) {
    return false;
  }
  const uint16_t first = g.nodes[n].first_point[k];
  if (!IsRoadPoint(first) || (first & 0x7fff) >= g.points.size()) return false;
  // The pair moves one element on from the node.
  uint16_t previous = n, current = first;
  // Gives the neighbour the walk did not come from, so it never turns back.
  auto next_after = [&](uint16_t p, uint16_t from) {
    const S_road_point& q = g.points[p & 0x7fff];
    return q.neighbour_a != from ? q.neighbour_a : q.neighbour_b;
  };
  uint16_t following = next_after(current, previous);
  // The step limit ends the walk even if the points form a ring.
  for (size_t steps = 0; steps <= g.points.size(); ++steps) {
    far_element = current;
    near_element = following;
    if (near_element == kRoadNone) return false;
    const S_vector fp = RoadPosition(g, far_element), np = RoadPosition(g, near_element);
    if ((np - camera_pos).Length() <= current_spawn_distance * ViewFactor(np) ||
        (fp - camera_pos).Length() <= current_spawn_distance * ViewFactor(fp))
      return true;
    // The walk stays on one link: it gives up when the next element is a node, or a point with a
    // node or nothing beside it. The distance test above comes first, so a pair at the end of the
    // link can still be accepted.
    if (!IsRoadPoint(near_element)) return false;
    const S_road_point& q = g.points[near_element & 0x7fff];
    if (!IsRoadPoint(q.neighbour_a) || !IsRoadPoint(q.neighbour_b)) return false;
    previous = current;
    current = following;
    following = next_after(current, previous);
  }
  return false;
}

// Goes from node to node in the view direction until one lies at or beyond the spawn distance. It
// does not step back from a dead end but fails, and then node and link keep their old values.
bool C_traffic_car::FindFarNode(uint16_t& node, int32_t& link) {
  const C_road_graph& g = *road_graph;
  std::vector<uint16_t> visited{node};
  uint16_t current = node;
  for (size_t steps = 0; steps < g.nodes.size(); ++steps) {
    struct S_option {
      uint16_t node;
      float angle;
    };
    std::vector<S_option> options;
    const S_vector cp = RoadPosition(g, current);
    for (const S_road_link& l : g.nodes[current].links) {
      if (l.target >= g.nodes.size()) continue;
      if (std::find(visited.begin(), visited.end(), l.target) != visited.end()) continue;
      const float angle = camera_dir.AngleTo(RoadPosition(g, l.target) - cp);
      if (angle >= 3.14159265f) continue;
      options.push_back({l.target, angle});
    }
    if (options.empty()) return false;
    std::sort(options.begin(), options.end(),
              [](const S_option& a, const S_option& b) { return a.angle < b.angle; });
    // Usually the link closest to the view direction is followed; a draw above 0.65 takes the
    // second best where there is one.
    const size_t pick = options.size() > 1 && RandomFloat() > 0.65f ? 1 : 0;
    const uint16_t chosen = options[pick].node;
    // The link is looked up from the new node back to the old one, because FindSpawnSegment walks
    // inwards from the far node.
    const int32_t back = g.FindLinkTo(chosen, current, kRoadNone);
    if (back < 0) return false;
    visited.push_back(chosen);
    current = chosen;
    if ((RoadPosition(g, chosen) - camera_pos).Length() >=
        current_spawn_distance * ViewFactor(RoadPosition(g, chosen))) {
      node = chosen;
      link = back;
      return true;
    }
  }
  return false;
}

// ---- taking a car off the road ----

void C_traffic_car::RecycleCar(int32_t position, bool keep_other_car) {
  // Works by table position; a position out of range or already empty is ignored.
  if (position < 0 || static_cast<size_t>(position) >= active_table.size()) return;
  S_traffic_slot* s = active_table[static_cast<size_t>(position)];
  if (!s) return;
  C_mission* mission = TickMission();
  if (s->car) {
    EraseFromList(g_traffic_taken_cars, s->car);
    s->car->UpdateLate(1);
  }
  s->route.task_index = -1;
  if (road_graph) ReleaseAllJunctions(*road_graph, s->route);
  // Must come before the waypoints are cleared and the active mark is dropped, as it needs both.
  if (s->active && road_graph && s->driver) ReleaseOccupancy(*road_graph, *s->driver, s->route);
  // A replaced slot holds a car other than its home_car; that one is not reset or hidden here but
  // dealt with further down.
  if (!s->replaced && s->car) {
    s->car->Reset(0);
    if (s->car_frame) s->car_frame->SetOn(false);
    if (s->driver) s->driver->Restart();
  }
  if (s->driver) s->driver->waypoints.clear();
  s->route.lanes.clear();
  // A slot can come here without being active, and the count must not drop for it.
  if (s->active) {
    --active_count;
    ++counts.recycled;
  }
  s->active = 0;
  EraseFromList(g_traffic_slots, s);
  EraseFromList(g_traffic_stopped_cars, s);
  if (s->car) s->car->ShowShadow(false);
  if (s->Ordinary() && s->passenger_model && s->passenger_model != s->second_figure) {
    if (mission) mission->DetachSteeringWheel(static_cast<Y3D_model*>(s->passenger_model));
    s->passenger_model->LinkTo(nullptr, 0);
    s->passenger_model->Release();
    s->passenger_model = nullptr;
  } else if (mission && s->driver_model) {
    mission->DetachSteeringWheel(static_cast<Y3D_model*>(s->driver_model));
  }
  // Only a figure getting out is released here. The test needs door_anim_running, so it has to
  // precede the clearing of that mark.
  if (s->door_anim_running && !s->door_anim_getting_in && s->door_figure) {
    s->door_figure->LinkTo(nullptr, 0);
    s->door_figure->Release();
    s->door_figure = nullptr;
  }
  s->door_anim.BindFrame(nullptr);
  s->door_anim_running = 0;
  // The other car is removed unless the caller keeps it. Then the home car and its frame return to
  // the slot, so the EnableUse call below acts on the home car.
  if (s->replaced) {
    if (!keep_other_car && mission && s->car) mission->RemoveActorLater(s->car);
    s->car = s->home_car;
    s->car_frame = s->home_frame;
    s->replaced = 0;
  }
  if (s->car) s->car->EnableUse(false);
  s->release_request = 0;
  if (s->temporary) {
    // A handed-back car's slot goes with its figures.
    for (Y3D_frame** f : {&s->driver_model, &s->passenger_model}) {
      if (!*f) continue;
      if (mission) mission->DetachSteeringWheel(static_cast<Y3D_model*>(*f));
      (*f)->LinkTo(nullptr, 0);
      (*f)->Release();
      *f = nullptr;
    }
    // The car outlives its temporary slot: its seats and traffic flag are cleared, and it goes to
    // ReturnRoadBlockCar or, if that declines, to the police manager's disposable actors.
    if (s->car) {
      s->car->SetSeatOccupant(nullptr, 0, 0.0f);
      s->car->SetSeatOccupant(nullptr, 1, 0.0f);
      s->car->SetTrafficFlag(0);
      if (!ReturnRoadBlockCar(s->car) && mission)
        mission->GetPoliceManager()->AddDisposableActor(s->car);
    }
    // The slot has left both global lists above, and its table entry is cleared by position below,
    // so none of the three keeps a pointer to it.
    delete s;
  }
  active_table[static_cast<size_t>(position)] = nullptr;
}
