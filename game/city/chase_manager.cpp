// The chase manager's entries: adding a car in one of its three ways,
// removing it, the queries its callers poll, and forgetting actors.
#include "game/city/chase_manager.h"
#include "game/city/chase_support.h"

#include <algorithm>
#include <cmath>

#include "game/ai/car_driver.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/road_graph.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

// Cars are put under a computer driver here and handed back again. Each of the three ways to add a
// car refuses one that already has an entry, lets NewEntry take the wheel, then fills in the
// driver's speeds and the entry's mode, flags and limits; two of them also plan a road route at
// once. Callers then poll the state and call RemoveCar, which goes through EraseEntry to stop the
// car and reset its settings. Entries sit by value in one vector, so a pointer or reference to one
// holds only until the next add or erase.
uint8_t g_chase_top_level = 1;
void SetChaseCarMaxLevel(uint8_t on) { g_chase_top_level = on; }

namespace {

constexpr uint32_t kChaseCollisionBits = 0xC00;
constexpr float kInstantArrivalSq = 144.0f;  // 12 m
constexpr float kNoLimit = 1000.0f;
// 1 / 3.6, so 36 km/h becomes 10 m/s.
constexpr float kKmhToMs = 0.2777778f;

bool IsChaseTarget(const C_actor* a) {
  return a && (a->type == kActorPlayer || a->type == kActorEnemy);
}

const char* FrameName(C_actor* a) { return a && a->GetFrame() ? a->GetFrame()->GetName() : "?"; }

S_vector WorldPos(const C_actor* a) {
  S_vector p{0, 0, 0};
  if (a) const_cast<C_actor*>(a)->GetWorldPos(&p);
  return p;
}

}  // namespace

// Defined here because the header only declares C_car_driver, and the unique_ptr needs the full
// type to delete it.
S_chase_entry::S_chase_entry() = default;
S_chase_entry::~S_chase_entry() = default;
S_chase_entry::S_chase_entry(S_chase_entry&&) noexcept = default;
S_chase_entry& S_chase_entry::operator=(S_chase_entry&&) noexcept = default;

// Every lane gets the same point, so the lane chosen makes no difference. The lane lengths depend
// on the waypoint before and are left to the caller.
S_driver_waypoint ChaseWaypoint(const S_vector& at, float speed, float radius) {
  S_driver_waypoint w;
  for (S_vector& p : w.lane_points) p = at;
  w.speed = speed;
  w.radius = radius;
  w.lane = 0;
  w.point_word = kRoadNone;  // no road element
  return w;
}

C_chase_manager::C_chase_manager() = default;
C_chase_manager::~C_chase_manager() = default;

// Looked up on first use and then cached. It stays null while the game has no graph, so callers
// check it.
C_road_graph* C_chase_manager::Graph() {
  if (!road_graph && g_game) road_graph = g_game->GetRoadGraph();
  return road_graph;
}

// Ties each bridge to the nearer end node of the road point closest to it: squared distances 9 to
// A and 25 to B give A, a tie gives B. The list is only appended to; Done empties it.
void C_chase_manager::InitBridges() {
  C_road_graph* g = Graph();
  if (!g || g->points.empty()) return;
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_actor* a = g_actor_list[i];
    if (a->type != kActorBridge) continue;
    const S_vector p = WorldPos(a);
    const uint16_t pt = g->FindNearestPoint(p.x, p.y, p.z);
    if (pt == kRoadNone) continue;
    const S_road_point& rp = g->points[pt];
    const S_vector at(rp.x, rp.y, rp.z);
    const float da = (RoadPosition(*g, rp.end_node_a) - at).LengthSquared();
    const float db = (RoadPosition(*g, rp.end_node_b) - at).LengthSquared();
    bridges.push_back({a, da < db ? rp.end_node_a : rp.end_node_b});
  }
}

void C_chase_manager::Done() {
  for (const S_chase_entry& e : entries)
    dbgPrintf("C_chase_manager::Done: %s still chasing (state %d, mode %d)", FrameName(e.car),
              e.state, e.mode);
  logged_phases = 0;
  entries.clear();
  bridges.clear();
}

S_chase_entry* C_chase_manager::Find(const C_car* car) {
  for (S_chase_entry& e : entries)
    if (e.car == car) return &e;
  return nullptr;
}

bool C_chase_manager::IsChasing(const C_actor* actor) const {
  return actor && std::any_of(entries.begin(), entries.end(),
                              [&](const S_chase_entry& e) { return e.car == actor; });
}

// The caller has checked that the car is not null and has no entry. riders.ai_driver is not set
// here, since AddCarToPoint leaves it alone.
S_chase_entry* C_chase_manager::NewEntry(C_car* car) {
  car->traffic.chase_collision_bits = kChaseCollisionBits;
  car->vehicle.SetEngineOn(true, true);
  car->SetDriverFlag(1);  // the entry's driver has the wheel
  S_chase_entry e;
  e.car = car;
  e.driver = std::make_unique<C_car_driver>();
  e.driver->AttachCar(car);
  e.driver->current_index = 0;
  entries.push_back(std::move(e));
  return &entries.back();
}

namespace {

void MarkRed(C_car* car) {
  g_hud.RemoveMapMark(car);
  g_hud.AddMapMark(car, static_cast<int32_t>(kChaseMarkColour));
}

// Levels count from 0: a car with three goes to level 2, a car with one is left as it is.
void TopLevel(C_car* car) {
  if (car->GetLevelCount() > 1) car->SetLevel(car->GetLevelCount() - 1);
}

}  // namespace

// A null target is allowed and means a drive to the point. On false nothing has been changed, as
// both checks come before NewEntry.
bool C_chase_manager::AddCar(C_car* car, C_actor* target, uint32_t flags, uint32_t time_limit_s,
                             const S_vector& point, float factor) {
  if (!car || Find(car)) return false;
  if (target && !IsChaseTarget(target)) return false;
  S_chase_entry& e = *NewEntry(car);
  C_car_driver& d = *e.driver;
  d.mode = kDriveChase;
  d.throttle_factor = factor;
  d.final_speed = kNoLimit;
  d.ignored_actor_1 = target;
  const C_human* h = AsHuman(target);
  e.target = target;
  // On foot this is the target itself, so the pursuit has one actor to follow in either case.
  e.target_car = h && h->GetCar() ? static_cast<C_actor*>(h->GetCar()) : target;
  d.ignored_actor_2 = e.target_car;
  e.mode = target ? kChaseModePursue : kChaseModeToPoint;
  e.point = point;
  // Callers can set option bits only; the phase bits belong to the chase. Flags 0x105 keep 0x100
  // and gain kChaseRoute, giving 0x101.
  e.flags = (flags & kChaseOptionMask) | kChaseRoute;
  e.limit = static_cast<float>(time_limit_s) * 1000.0f;
  car->riders.ai_driver = 1;
  MarkRed(car);
  if (g_chase_top_level) TopLevel(car);
  dbgPrintf("C_chase_manager::AddCar(%s): %s, flags 0x%x, %u s", FrameName(car),
            target ? "pursues a target" : "drives to a point", e.flags, time_limit_s);
  // A target already within reach and in sight: arrived, unless it drives off.
  S_vector to = target ? WorldPos(target) : point;
  // The line ends a metre above the target's position, so low ground is less likely to block it.
  // That metre also counts in the 12 m distance.
  to.y += 1.0f;
  const S_vector from = chase::RefPoint(car);
  const S_vector dir = to - from;
  if (dir.LengthSquared() < kInstantArrivalSq) {
    C_collision_world* world = CollWorld();
    S_vector hit{0, 0, 0};
    // The test takes a start and an offset, not two end points. Without a collision world the view
    // counts as clear.
    const bool blocked = world && world->TestLineStatic(&from, &dir, &hit, nullptr, 0);
    const C_car* tc = h ? h->GetCar() : nullptr;
    // Either pedal in use counts as driving off. A target on foot has no car and so never does.
    const bool driving =
        tc && (tc->vehicle.controls.throttle[0] != 0.0f || tc->vehicle.controls.brake != 0.0f);
    if (!blocked && !driving) e.state = kChaseArrived;
  }
  return true;
}

// The entry's limit and threshold change meaning in this mode: a distance of 20 m is kept as 400,
// to be compared with squared lengths, and 36 km/h as 10 m/s.
bool C_chase_manager::AddCarFollowRoute(C_car* car, C_actor* target, const S_vector& end,
                                        bool zero_limit, float speed_kmh, float distance,
                                        float factor) {
  if (!car || Find(car) || !IsChaseTarget(target)) return false;
  S_chase_entry& e = *NewEntry(car);
  C_car_driver& d = *e.driver;
  d.mode = kDriveChase;
  d.throttle_factor = factor;
  d.final_speed = zero_limit ? 0.0f : kNoLimit;
  e.target = target;
  e.target_car = target;
  e.mode = kChaseModeFollowRoute;
  e.flags = kChaseFollowRoute;
  e.point = end;
  e.limit = distance * distance;
  e.threshold = speed_kmh * kKmhToMs;
  car->riders.ai_driver = 1;
  C_road_graph* g = Graph();
  const S_vector at = chase::StoredPos(car);
  const uint16_t from = g ? g->FindNearestPoint(at.x, at.y, at.z) : kRoadNone;
  const uint16_t to = g ? g->FindNearestPoint(end.x, end.y, end.z) : kRoadNone;
  if (from != kRoadNone && to != kRoadNone) {
    // PlanRoute takes road elements of more than one kind; the bit marks these indices as points.
    const uint16_t rf = static_cast<uint16_t>(from | kRoadPointBit);
    const uint16_t rt = static_cast<uint16_t>(to | kRoadPointBit);
    // With both ends at the same road point a failed plan is accepted, because the end waypoint
    // added below is enough. RemoveCar destroys the entry, so e and d must not be used after it.
    if (!PlanRoute(e, rf, rt, kPlanFollow, at, end) && from != to) {
      // No route: the car is let go again rather than held without a way.
      RemoveCar(car);
      return false;
    }
    for (S_driver_waypoint& w : d.waypoints) w.speed = kNoLimit;
    // The length is measured before the push, while back() is still the waypoint before the end.
    S_driver_waypoint last = ChaseWaypoint(end, kNoLimit, 1.5f);
    if (!d.waypoints.empty())
      for (float& l : last.lane_lengths) l = (end - d.waypoints.back().Point()).Length();
    d.waypoints.push_back(last);
    // Lanes and waypoints are matched by index, so the added end needs a lane record too.
    e.route.lanes.resize(d.waypoints.size());
    e.route.lanes.back().reserving = 1;
    d.current_index = 1;
    // Raised whatever g_chase_top_level says; EraseEntry lowers this mode's cars on the same
    // terms.
    TopLevel(car);
  }
  return true;
}

// Of the caller's flags only kChaseNoWait is kept, and only by road; a direct drive ignores them.
bool C_chase_manager::AddCarToPoint(C_car* car, const S_vector& point, bool direct, bool zero_limit,
                                    uint32_t flags) {
  if (!car || Find(car)) return false;
  S_chase_entry& e = *NewEntry(car);
  C_car_driver& d = *e.driver;
  d.mode = kDriveTraffic;
  d.throttle_factor = 1.0f;
  d.final_speed = zero_limit ? 0.0f : kNoLimit;
  e.mode = kChaseModeDrive;
  e.point = point;
  const S_vector at = chase::RefPoint(car);
  if (direct) {
    e.flags = kChaseToPointDirect;
    // Waypoint 0 is where the car stands, so driving starts towards index 1.
    d.waypoints = {ChaseWaypoint(at, 2.5f, 2.0f), ChaseWaypoint(point, 2.5f, 2.0f)};
    for (float& l : d.waypoints[1].lane_lengths) l = (point - at).Length();
    e.route.lanes.assign(2, S_traffic_waypoint{});
    d.current_index = 1;
    return true;
  }
  e.flags = (flags & kChaseNoWait) | kChaseToPointRoad;
  C_road_graph* g = Graph();
  const S_vector pos = chase::StoredPos(car);
  const uint16_t from = g ? g->FindNearestPoint(pos.x, pos.y, pos.z) : kRoadNone;
  const uint16_t to = g ? g->FindNearestPoint(point.x, point.y, point.z) : kRoadNone;
  if (from != kRoadNone && to != kRoadNone) {
    const uint16_t rf = static_cast<uint16_t>(from | kRoadPointBit);
    const uint16_t rt = static_cast<uint16_t>(to | kRoadPointBit);
    if (from != to && !PlanRoute(e, rf, rt, kPlanDrive, at, point)) {
      RemoveCar(car);
      return false;
    }
    if (from == to) {
      d.waypoints.clear();
      e.route.lanes.clear();
    }
    S_driver_waypoint first = ChaseWaypoint(at, 5.0f, 1.5f);
    S_driver_waypoint last = ChaseWaypoint(point, 5.0f, 1.5f);
    // The start goes in first, so back() exists even when the route is empty; the end's length is
    // then the straight way from the car.
    d.waypoints.insert(d.waypoints.begin(), first);
    for (float& l : last.lane_lengths) l = (point - d.waypoints.back().Point()).Length();
    d.waypoints.push_back(last);
    // More than two waypoints means a planned one follows the start. Its lengths were made before
    // the start was put in front, so they are measured again from the car, lane by lane.
    if (d.waypoints.size() > 2)
      for (int l = 0; l < kDriverLanes; ++l)
        d.waypoints[1].lane_lengths[l] = (d.waypoints[1].lane_points[l] - at).Length();
    // The empty record in front moves the planned lanes along with their waypoints, and the resize
    // adds one for the end: three planned become four, then five.
    e.route.lanes.insert(e.route.lanes.begin(), S_traffic_waypoint{});
    e.route.lanes.resize(d.waypoints.size());
  }
  d.current_index = 1;
  return true;
}

// Resets what adding and driving set on the car. Later entries move down one place, and references
// into the vector are no longer valid.
void C_chase_manager::EraseEntry(size_t i) {
  S_chase_entry& e = entries[i];
  if (C_car* car = e.car) {
    car->riders.ai_driver = 0;
    car->vehicle.sounds.horn_on = 0;
    car->traffic.chase_far = 0;
    car->vehicle.SetCollisions(true, false);
    // With a dead driver the pedals stay as they are; otherwise the car is left braking with no
    // throttle.
    if (e.state != kChaseDriverDead) {
      car->vehicle.SetThrottle(0.0f, true);
      car->vehicle.SetBrake(1.0f);
    }
    // The global is read again here, so switching it off during a pursuit leaves that car at its
    // raised level. The two road modes go back to level 0 regardless.
    if ((g_chase_top_level || e.mode == kChaseModeFollowRoute || e.mode == kChaseModeDrive) &&
        car->GetLevel() > 0)
      car->SetLevel(0);
    car->traffic.chase_collision_bits = 0;
    g_hud.RemoveMapMark(car);
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
}

void C_chase_manager::RemoveCar(C_car* car) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].car == car) {
      EraseEntry(i);
      return;
    }
}

int32_t C_chase_manager::GetCarState(const C_car* car) const {
  for (const S_chase_entry& e : entries)
    if (e.car == car) return e.state;
  return kChaseArrived;
}

bool C_chase_manager::SetCarState(C_car* car, int32_t state) {
  S_chase_entry* e = Find(car);
  if (!e) return false;
  e->state = state;
  return true;
}

// The entry's mode, or 0 without an entry, which no mode uses.
int32_t C_chase_manager::GetCarValue(const C_car* car) const {
  for (const S_chase_entry& e : entries)
    if (e.car == car) return e.mode;
  return 0;
}

// The timer is route time only in pursuit and standstill time on the road, so other modes answer
// 0, as does a close pursuit.
int32_t C_chase_manager::GetRouteTime(const C_car* car) const {
  for (const S_chase_entry& e : entries)
    if (e.car == car)
      return e.mode == kChaseModePursue && e.target_car && !(e.flags & kChaseClose) ? e.timer : 0;
  return 0;
}

// The leading :: picks the free function; without it the method would call itself without end.
void C_chase_manager::SetChaseCarMaxLevel(bool on) { ::SetChaseCarMaxLevel(on ? 1 : 0); }

// Entries hold plain pointers, so each one to the leaving actor is cleared. The loop runs from the
// back because EraseEntry moves later entries down, and a forward loop would skip one.
void C_chase_manager::OnActorRemoved(C_actor* actor) {
  if (!actor) return;
  for (size_t i = entries.size(); i-- > 0;) {
    S_chase_entry& e = entries[i];
    if (e.car == actor) {
      EraseEntry(i);
      continue;
    }
    // Losing either the target or its car ends the chase as arrived, whatever the state was, so a
    // polling caller finishes it. The other pointer is kept if it names a different actor.
    if (e.target_car == actor || e.target == actor) {
      if (e.target_car == actor) e.target_car = nullptr;
      if (e.target == actor) e.target = nullptr;
      e.state = kChaseArrived;
    }
    C_car_driver& d = *e.driver;
    // The three blockers share one flag, so it is dropped as soon as any of them was this actor.
    if (d.obstacle == actor || d.lane_obstacle == actor || e.blocker == actor) {
      if (d.obstacle == actor) d.obstacle = nullptr;
      if (d.lane_obstacle == actor) d.lane_obstacle = nullptr;
      if (e.blocker == actor) e.blocker = nullptr;
      d.state_flags &= ~kDriverObstacleIsCar;
    }
    if (d.ignored_actor_1 == actor) d.ignored_actor_1 = nullptr;
    if (d.ignored_actor_2 == actor) d.ignored_actor_2 = nullptr;
    if (d.designated_actor == actor) d.designated_actor = nullptr;
  }
}
