// Police cars handed back to the traffic (they drive on from where they
// stand as temporary police slots until they are taken off the road), and
// the end of the gang chases that left the traffic.
#include <algorithm>

#include "game/ai/car_driver.h"
#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/city/police_manager.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_junctions.h"
#include "game/city/traffic_later.h"
#include "game/framework/resource_cache.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/navigation/road_graph.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

namespace {

constexpr uint32_t kReturnedPoliceMark = 0xFF009FFFu;
// Indexed by seat like the names below, 0 for the driver and 1 for the passenger, so
// SeatFigureCopy takes no other seat.
constexpr int32_t kReturnedSeatedAnims[2] = {246, 248};
constexpr const char* kReturnedFigureNames[2] = {"trf_car_driver1", "trf_car_driver2"};

C_mission* ReturnedMission() { return g_game ? g_game->GetMission() : nullptr; }

// The start of a drive from where the car stands: the road point nearest to
// it and the neighbour it heads for; false when there is none.
bool StartWhereItStands(const C_road_graph& g, const C_car& car, uint16_t& near_el,
                        uint16_t& far_el) {
  const S_vector at = car.vehicle.motion.position;
  const uint16_t p = g.FindNearestPoint(at.x, at.y, at.z);
  if (p == kRoadNone) return false;
  const S_road_point& rp = g.points[p];
  // The bit marks the element as a road point. It has to be masked off again with 0x7fff before
  // the value can index the points.
  near_el = static_cast<uint16_t>(p | kRoadPointBit);
  // Neighbour b is preferred if it is a road point, otherwise a is taken. If the one taken is
  // missing, whichever neighbour exists will do.
  far_el = IsRoadPoint(rp.neighbour_b) ? rp.neighbour_b : rp.neighbour_a;
  if (far_el == kRoadNone) far_el = rp.neighbour_a != kRoadNone ? rp.neighbour_a : rp.neighbour_b;
  if (far_el == kRoadNone) return false;
  const S_vector d = RoadPosition(g, far_el) - RoadPosition(g, near_el);
  // The two change places when the car faces away from the neighbour. A step of (0, 0, 10) and a
  // forward axis of (0, 0, -1) give -10, so the car drives from the neighbour towards the nearest
  // point. After that near_el may be something other than a road point.
  if (d.Dot(car.vehicle.motion.axis_forward) < 0.0f) std::swap(near_el, far_el);
  return true;
}

// A seated copy of the person's figure in the car, posed with the seat's
// sitting animation.
Y3D_frame* SeatFigureCopy(C_car& car, Y3D_frame* person, int32_t seat) {
  // Null when the person or the car has no frame or no model can be made. Otherwise the slot keeps
  // the figure until DropSlotFigures unlinks and releases it.
  Y3D_frame* car_frame = car.GetFrame();
  if (!person || !car_frame) return nullptr;
  auto* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  if (!model) return nullptr;
  if (person->GetType() == Y3DFRAME_MODEL)
    model->CopyFrom(static_cast<const Y3D_model*>(person));
  else
    model->Duplicate(person);
  model->SetName(kReturnedFigureNames[seat]);
  model->SetOn(true);
  model->LinkTo(car_frame, 0);
  if (static_cast<size_t>(seat) < car.seating.seats.size())
    SetFramePos(model, car.seating.seats[static_cast<size_t>(seat)].point);
  model->SetDir(S_vector(0, 0, 1), 0.0f);
  model->Update();
  const int32_t row = FindAnimRow(static_cast<uint32_t>(kReturnedSeatedAnims[seat]));
  Y3D_anim_set* pose = nullptr;
  if (row >= 0 && g_anim_table && g_anim_table[row].file &&
      g_anim_cache.Get(g_anim_table[row].file, &pose, nullptr, nullptr) >= 0 && pose) {
    // The animation is set, moved on by one tick and stopped, which leaves the figure in its
    // sitting pose without playing on. The set is released afterwards. If it cannot be found, the
    // figure is still returned, just not posed.
    model->SetAnimation(pose, 0, 1.0f, 0);
    model->Tick(100);
    model->StopAnimation(0);
    pose->Release();
  }
  return model;
}

}  // namespace

bool AddCarToTraffic(C_car* car) {
  if (!car || g_traffic_slots.empty()) return false;
  // A car that is already waiting or already in a traffic slot answers true without getting a
  // second slot. In the second list it may be either the slot's car or its home_car.
  for (const S_traffic_slot* s : g_traffic_returned_slots)
    if (s->car == car) return true;
  for (const S_traffic_slot* s : g_traffic_slots)
    if (s->car == car || s->home_car == car) return true;
  DecTrafficPoliceCount();
  C_road_graph* g = g_game ? g_game->GetRoadGraph() : nullptr;
  if (!g || !car->GetFrame()) return false;
  // The route check: a drivable road starts where the car stands.
  uint16_t near_el = kRoadNone, far_el = kRoadNone;
  if (!StartWhereItStands(*g, *car, near_el, far_el)) return false;
  {
    // This driver serves the check alone and goes with its waypoints at the end of the block.
    // PlaceReturnedSlot works out the route again when the car is put on the road.
    C_car_driver probe;
    const S_vector heading = RoadPosition(*g, far_el) - RoadPosition(*g, near_el);
    const S_road_point& rp = g->points[near_el & 0x7fff];
    if (!g->AppendDriveWaypoints(near_el & 0x7fff, heading, probe.waypoints) ||
        probe.waypoints.empty() || !probe.waypoints[0].road_link ||
        DrivingLanes(*probe.waypoints[0].road_link) < 1)
      return false;
    const uint16_t end = probe.waypoints.back().point_word;
    // The road must have an end other than the one the route leads to. With ends 4 and 9 and a
    // route to 9 the car is taken; with 9 and no second end it is refused.
    const bool other_end = (rp.end_node_a != kRoadNone && rp.end_node_a != end) ||
                           (rp.end_node_b != kRoadNone && rp.end_node_b != end);
    if (!other_end) return false;
  }
  C_mission* mission = ReturnedMission();
  // Made after the last refusal, so nothing has to be freed on the way out. The list of returned
  // slots holds it from the push below on.
  auto* s = new S_traffic_slot;
  s->car_frame = car->GetFrame();
  s->car = car;
  s->no_roadside_stop = 1;
  s->temporary = 1;
  s->police = 1;
  car->vehicle.SetMaxStep(42);
  s->driver = std::make_unique<C_car_driver>();
  s->driver->AttachCar(car);
  s->driver->mode = kDriveTraffic;
  car->police_model = 1;
  car->SetTrafficFlag(1);
  // The old mark goes before the new one is set, so the car does not carry two.
  g_hud.RemoveMapMark(car);
  g_hud.AddMapMark(car, static_cast<int32_t>(kReturnedPoliceMark));
  C_police_manager* police = mission ? mission->GetPoliceManager() : nullptr;
  if (police) police->RemoveDisposableActor(car);
  // Copies the people in the first two seats while they still sit there; the next loop empties the
  // seats, and then there would be nobody left to copy. People further back get no figure.
  for (int32_t seat = 0; seat < 2; ++seat) {
    C_human* h = car->GetSeatOccupant(seat);
    if (!h) continue;
    if (police) police->RemoveDisposableActor(h);
    car->vehicle.SetSeatWeight(seat, 10.0f);
    Y3D_frame* copy = SeatFigureCopy(*car, h->GetFrame(), seat);
    (seat == 0 ? s->driver_model : s->passenger_model) = copy;
  }
  // The crew leaves at once: the police take their road-block men back,
  // the others go at the end of the frame.
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  for (int32_t seat = car->GetSeatCount(); seat-- > 0;) {
    C_human* h = car->GetSeatOccupant(seat);
    if (!h) continue;
    h->LeaveCarAt(scene ? scene->GetPrimarySector() : nullptr);
    if (ReturnRoadBlockPoliceman(h)) {
      if (mission) mission->hunts.RemoveActor(h);
    } else if (mission) {
      // A man the police do not take back is given to the mission first, inactive, and then marked
      // for removal, so it is the mission that gets rid of him.
      mission->AddActorNoActivate(h);
      mission->RemoveActorLater(h);
    }
    car->SetSeatOccupant(nullptr, seat, 0.0f);
    // The seat keeps a weight of 10 although its occupant is gone.
    car->vehicle.SetSeatWeight(seat, 10.0f);
  }
  if (mission) mission->hunts.RemoveActor(car);
  g_traffic_returned_slots.push_back(s);
  dbgPrintf("AddCarToTraffic: %s drives on in the traffic", car->GetFrame()->GetName());
  return true;
}

namespace {

void DropSlotFigures(S_traffic_slot& s) {
  C_mission* mission = ReturnedMission();
  // Goes through the addresses of both pointers so that it can clear them, which makes a second
  // call on the same slot do nothing.
  for (Y3D_frame** f : {&s.driver_model, &s.passenger_model}) {
    if (!*f) continue;
    // Done while the figure still exists and is linked; the next steps take it out of the car and
    // release it.
    if (mission) mission->DetachSteeringWheel(static_cast<Y3D_model*>(*f));
    (*f)->LinkTo(nullptr, 0);
    (*f)->Release();
    *f = nullptr;
  }
}

}  // namespace

// A car still waiting in the returned list is dealt with there and the search ends. Otherwise the
// tables of all traffic actors are searched, where only temporary slots are dropped.
void RemoveCarFromTraffic(C_car* car) {
  for (size_t i = 0; i < g_traffic_returned_slots.size(); ++i) {
    S_traffic_slot* s = g_traffic_returned_slots[i];
    if (s->car != car) continue;
    DropSlotFigures(*s);
    delete s;
    // The last entry fills the gap, so the order of the list is not kept. The loop returns right
    // after, so no entry is missed.
    g_traffic_returned_slots[i] = g_traffic_returned_slots.back();
    g_traffic_returned_slots.pop_back();
    return;
  }
  C_mission* mission = ReturnedMission();
  for (C_actor* a : g_actor_list) {
    C_traffic_car* t = AsTrafficCar(a);
    if (!t) continue;
    for (size_t i = 0; i < t->active_table.size(); ++i) {
      S_traffic_slot* s = t->active_table[i];
      if (!s || s->car != car || !s->temporary) continue;
      // A slot on the road is counted and holds a place on its link, and both have to be given
      // back. One that is not active has neither.
      if (s->active) {
        --t->active_count;
        if (t->road_graph && s->driver) ReleaseOccupancy(*t->road_graph, *s->driver, s->route);
      }
      DropSlotFigures(*s);
      EraseFromList(g_traffic_stopped_cars, s);
      delete s;
      // The place is emptied and not erased, so the other slots keep their indices. Loops over the
      // table therefore have to expect null.
      t->active_table[i] = nullptr;
    }
  }
  for (size_t i = g_traffic_slots.size(); i-- > 0;)
    if (g_traffic_slots[i]->car == car) {
      g_traffic_slots[i] = g_traffic_slots.back();
      g_traffic_slots.pop_back();
    }
  (void)mission;
}

// Builds the route first and puts the car on the road only when nothing can refuse any more. The
// counts, the slot list and the link's occupancy are untouched by a false answer.
bool C_traffic_car::PlaceReturnedSlot(S_traffic_slot& slot) {
  if (!road_graph || !slot.car || !slot.driver) return false;
  C_road_graph& g = *road_graph;
  C_car_driver& d = *slot.driver;
  S_traffic_route& r = slot.route;
  uint16_t near_el, far_el;
  // The start is used to index the points below, so a start that became something else when the
  // two ends changed places is refused.
  if (!StartWhereItStands(g, *slot.car, near_el, far_el) || !IsRoadPoint(near_el)) return false;
  // An earlier failed try may have left part of a route behind, so both the waypoints and the
  // route start empty.
  d.waypoints.clear();
  r = S_traffic_route{};
  // The car stands at the start of the route, so it heads for waypoint 1; a route of fewer than
  // two is refused below.
  d.current_index = 1;
  d.near_end = 0;
  const S_vector start = RoadPosition(g, near_el), towards = RoadPosition(g, far_el);
  if (!g.AppendDriveWaypoints(near_el & 0x7fff, towards - start, d.waypoints) ||
      d.waypoints.size() < 2)
    return false;
  const S_road_link* first_link = d.waypoints[0].road_link;
  const int32_t lanes = first_link ? DrivingLanes(*first_link) : 0;
  // Has to come before the lane is drawn, since the draw divides by the number of lanes.
  if (lanes == 0) return false;
  const int32_t lane = GameRand() % lanes;
  // Kept in locals until ChooseLink has succeeded, then stored in the route just before
  // RaiseOccupancy is called with it.
  uint16_t occupied_node;
  int32_t occupied_link;
  if (!FindLinkRecord(g, first_link, occupied_node, occupied_link)) return false;
  r.lanes.resize(d.waypoints.size());
  r.lanes[0].reserving = LinkReserving(*first_link);
  S_vector in = towards - start;
  // The direction is wanted on the ground, so the slope is dropped before scaling to length 1: (3,
  // 2, 4) becomes (0.6, 0, 0.8).
  in.y = 0.0f;
  in.Normalize();
  r.incoming_x = in.x;
  r.incoming_z = in.z;
  FinishWaypoints(g, d, r, 0, lane);
  if (!ChooseLink(g, d, r, false)) return false;

  slot.active = 1;
  slot.schedule_used = 1;
  slot.car_frame->SetOn(true);
  g_traffic_slots.push_back(&slot);
  ++active_count;
  ++counts.spawned;
  C_car& car = *slot.car;
  car.SetDriverFlag(1);
  car.vehicle.SetEngineOn(true, true);
  car.EnableUse(true);
  // The remainder is at most 7999, so the delay is no more than 10999, and spread out so that cars
  // do not act in step.
  r.delay = static_cast<float>(GameRand() % 8000 + 3000);
  d.Restart();
  d.final_speed = kDriverNoSpeedLimit;
  r.occupied_node = occupied_node;
  r.occupied_link = occupied_link;
  RaiseOccupancy(g, d, r);
  if (r.signals & kTurnPendingNegative) d.state_flags |= kDriverTurnLeft;
  if (r.signals & kTurnPendingPositive) d.state_flags |= kDriverTurnRight;
  car.riders.ai_driver = 1;
  car.SetForcedDetailOff(0x1040);
  r.task_index = -1;
  ReadyToDrive(car, slot);
  dbgPrintf("C_traffic_car::SpawnCar: the handed-back %s drives on from (%.1f, %.1f)",
            slot.car_frame->GetName(), start.x, start.z);
  return true;
}

// Takes at most one car off the road per call. The first pass runs from the end of the table and
// looks for a car outside the current sector, judged by home_car where the slot has one. The
// second runs from the start and is reached when the first finds none.
void C_traffic_car::ReleaseForReturned() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  (void)scene;
  for (int32_t i = static_cast<int32_t>(active_table.size()); i-- > 0;) {
    S_traffic_slot* s = active_table[static_cast<size_t>(i)];
    if (!s || !s->active || !s->car_frame) continue;
    const C_car* c = s->home_car ? s->home_car : s->car;
    if (c && !c->in_current_sector) {
      RecycleCar(i, false);
      return;
    }
  }
  for (int32_t i = 0; i < static_cast<int32_t>(active_table.size()); ++i) {
    S_traffic_slot* s = active_table[static_cast<size_t>(i)];
    if (!s || !s->active || !s->car_frame) continue;
    // Any distance above 0 will do, so this takes the first active car that is not exactly at the
    // camera, however near.
    if ((s->car_frame->GetWorldPos() - camera_pos).LengthSquared() > 0.0f) {
      RecycleCar(i, false);
      return;
    }
  }
}

void C_traffic_car::EndGangChases() {
  C_mission* mission = ReturnedMission();
  if (!mission) return;
  // Runs backwards because an ended chase is replaced by the last entry, which has then been
  // looked at already.
  for (size_t i = g_traffic_chases.size(); i-- > 0;) {
    S_traffic_chase& c = g_traffic_chases[i];
    // The chase goes on while the car's state is 0, or while it does 0.5 or more and is not held.
    // With another state, a car at 0.3 ends it, one at 2.0 does not, and a held one does at any
    // speed. An entry without a car ends at once.
    if (c.car && (mission->chase.GetCarState(c.car) == 0 ||
                  !(c.car->vehicle.GetSpeed() < 0.5f || c.car->GetMode() == kModeHeld)))
      continue;
    if (c.car) mission->chase.RemoveCar(c.car);
    C_police_manager* police = mission->GetPoliceManager();
    for (C_enemy* e : {c.driver, c.passenger}) {
      if (!e) continue;
      // Only the living are told to use the car, while the dead are handed over below just the
      // same. This comes before the car itself is handed over.
      if (e->IsAlive() && c.car) e->UseActor(c.car, 2, 0, false);
      police->AddDisposableActor(e);
    }
    if (c.car) police->AddDisposableActor(c.car);
    dbgPrintf("C_traffic_car::UpdateCars: the gang's chase is over, its men get out");
    g_traffic_chases[i] = g_traffic_chases.back();
    g_traffic_chases.pop_back();
  }
}
