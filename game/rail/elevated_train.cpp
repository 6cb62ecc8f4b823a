// The elevated train: its drive along the rail links (placing on the track,
// stops, braking, waiting, the end of the track), its car and wheels, its
// running sound and its save block.
#include "game/rail/elevated_train.h"


#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "game/ai/enemy.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/detector.h"
#include "game/rail/railway.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

// Gives null for a missing game or graph and for an index outside the graph, so callers may pass
// the -1 that stands for "no node" without checking it first.
const S_walk_node* ElevatedNode(int32_t i) {
  C_walk_graph* g = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!g || i < 0 || static_cast<uint32_t>(i) >= g->GetNodeCount()) return nullptr;
  return &g->GetNodes()[i];
}

// A node that cannot be found counts as the world origin, so distance sums stay finite but mean
// nothing for it.
S_vector ElevatedNodePos(int32_t i) {
  const S_walk_node* n = ElevatedNode(i);
  return n ? n->Position() : S_vector(0, 0, 0);
}

// Searching the node's links from the last to the first: the target of one
// with the backward mark as asked that is not `not_to` (-1 accepts any).
int32_t ElevatedLink(int32_t node, bool backward, int32_t not_to) {
  // Links whose target is not in the graph are passed over, so a result other than -1 can be used
  // as a node index at once.
  const S_walk_node* n = ElevatedNode(node);
  if (!n) return -1;
  for (size_t i = n->links.size(); i-- > 0;) {
    const S_walk_link& l = n->links[i];
    if (((l.flags & kRailBackwardLink) != 0) != backward || !ElevatedNode(l.target)) continue;
    if (static_cast<int32_t>(l.target) == not_to) continue;
    return l.target;
  }
  return -1;
}

// Handed to ElevatedLink as `not_to`, this is the node before the end of a list, which keeps a
// search from turning straight back. The -1 of a shorter list matches no valid target and so
// excludes nothing.
int32_t SecondToLast(const std::vector<int32_t>& v) { return v.size() < 2 ? -1 : v[v.size() - 2]; }

Y3D_sound* AsSound(Y3D_frame* f) {
  return f && f->GetType() == Y3DFRAME_SOUND ? static_cast<Y3D_sound*>(f) : nullptr;
}

}  // namespace

C_elevated_train::C_elevated_train() { type = kActorElevatedTrain; }

const char* C_elevated_train::FrameName() const { return frame ? frame->GetName() : ""; }

// A set `volume.cell` means the collision world still lists the volume. The volume is a member of
// the train, so it must leave the world before the memory goes.
C_elevated_train::~C_elevated_train() {
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
  if (sound) {
    sound->LinkTo(nullptr, 0);
    sound->Release();
  }
}

void C_elevated_train::SetWagonEvent(C_program* program, int32_t event) {
  event_program = program;
  event_number = event;
}

void C_elevated_train::ForgetProgram(const C_program* program) {
  if (event_program == program) event_program = nullptr;
}

// With the pointer cleared, the next Update drives on instead of reading the mode of an actor that
// is gone.
void C_elevated_train::ForgetTrain(const C_actor* train) {
  if (waiting_for == train) waiting_for = nullptr;
}

// Returns the node's own `id` field, not the graph index that `route` holds.
int32_t C_elevated_train::GetLastNode() const {
  const S_walk_node* n = route.empty() ? nullptr : ElevatedNode(route.front());
  return n ? n->id : 0;
}

bool C_elevated_train::IsStopNode(int32_t node) {
  const S_walk_node* n = ElevatedNode(node);
  return n && (n->flags & kRailStopBit) != 0;
}

// Adds straight legs: front point to node ahead, then node to node through the plan. With a plain
// node 12 m ahead and a stop 20 m beyond it the result is 32. Only planned nodes are seen, so a
// stop past the end of the plan also gives -1.
float C_elevated_train::DistanceToNextStop() const {
  if (route.empty()) return -1.0f;
  float d = (ElevatedNodePos(route.front()) - front_point).Length();
  if (IsStopNode(route.front())) return d;
  int32_t at = route.front();
  for (int32_t n : plan) {
    d += (ElevatedNodePos(n) - ElevatedNodePos(at)).Length();
    if (IsStopNode(n)) return d;
    at = n;
  }
  return -1.0f;
}

// Appends forward links until the planned length exceeds `distance`, so the plan reaches past the
// braking distance and a stop is seen in time. The length measured on entry covers only legs
// between planned nodes, not the one from `node` to the first of them.
void C_elevated_train::PlanAhead(int32_t node, float distance) {
  float length = 0.0f;
  for (size_t i = 1; i < plan.size(); ++i)
    length += (ElevatedNodePos(plan[i]) - ElevatedNodePos(plan[i - 1])).Length();
  if (length > distance) return;
  int32_t at = plan.empty() ? node : plan.back();
  while (plan.size() < kRailMaxNodes && length <= distance) {
    // Cleared before each search and set again on success, so it stays 0 when the track has no
    // further link. Update then stops asking for more plan.
    plan_open = 0;
    const int32_t next = ElevatedLink(at, false, SecondToLast(plan));
    if (next < 0) return;
    plan_open = 1;
    plan.push_back(next);
    length += (ElevatedNodePos(next) - ElevatedNodePos(at)).Length();
    at = next;
  }
}

// Walks the backward links from the oldest route node until three nodes added by this call lie
// farther from `p` than `trail_length`. A route must already hold its first node, as an empty one
// is left empty.
void C_elevated_train::ExtendTrail(const S_vector& p) {
  int32_t far_nodes = 0;
  while (far_nodes < 3 && !route.empty() && route.size() < kRailMaxNodes) {
    const int32_t back = ElevatedLink(route.back(), true, SecondToLast(route));
    if (back < 0) return;
    route.push_back(back);
    if ((ElevatedNodePos(back) - p).Length() > trail_length) ++far_nodes;
  }
}

// Finds the point about `d` metres behind `p` on the trail, measuring straight distances from `p`
// rather than length along the track. The search starts at index `k`, which is pulled back into
// the route if too large and moved to the node found when the point falls between two nodes.
S_vector C_elevated_train::PointAlongTrail(const S_vector& p, float d, size_t& k) const {
  if (route.empty()) return p;
  if (k >= route.size()) k = route.size() - 1;
  size_t found = route.size() - 1;
  for (size_t i = k; i < route.size(); ++i)
    if ((ElevatedNodePos(route[i]) - p).Length() > d + 0.001f) {
      found = i;
      break;
    }
  // The first node tested is already far enough, so the point lies on the straight line from `p`
  // towards it.
  if (found == k) {
    S_vector u = ElevatedNodePos(route[found]) - p;
    RailNormalise(u);
    return p + u * d;
  }
  // The nearer node is within `d` and the farther one beyond it, so the leg is split by their
  // distances. With `la` 3, `lb` 13 and `d` 5.2 the point lies 0.22 of the way from `a` to `b`.
  const S_vector a = ElevatedNodePos(route[found - 1]), b = ElevatedNodePos(route[found]);
  const float la = (a - p).Length(), lb = (b - p).Length();
  k = found;
  // Equal distances would make the division below blow up.
  if (lb - la < 1e-8f) return b;
  return a + (b - a) * ((d - la) / (lb - la));
}

// Sets the car midway between its two points, facing from rear to front, with a small sway. Below
// the speed threshold the outputs are left untouched, so a standing car keeps its last pose.
void C_elevated_train::PlaceCar(int32_t dt_ms, const S_vector& f, const S_vector& r,
                                S_vector& position, S_vector& direction) {
  if (speed < 1e-8f) return;
  const float ratio = speed / max_speed;
  // At full speed the phase grows by 12 radians a second, one swing in about 0.52 s; slower travel
  // swings more slowly in proportion.
  sway_phase += static_cast<float>(dt_ms) * ratio * 12.0f / 1000.0f;
  if (sway_phase > 6.2831855f) sway_phase -= 6.2831855f;
  S_vector side = frame ? frame->GetWorldMatrix().GetRow(0) : S_vector(1, 0, 0);
  RailNormalise(side);
  // The shift is at most 1 cm, at full speed. It is added at the front and taken away at the rear,
  // so the midpoint stays on the track and only the heading swings.
  const S_vector s = side * (std::cos(sway_phase) * 0.01f * ratio);
  const S_vector f2 = f + s, r2 = r - s;
  position = (f2 + r2) * 0.5f;
  direction = f2 - r2;
  RailNormalise(direction);
}

// Walks the whole frame tree and tests the part of each name after its last dot, ignoring case, so
// "wagon.Kolo1" is taken as a wheel.
void C_elevated_train::CollectWheels(Y3D_frame* f, std::vector<Y3D_frame*>& out) {
  if (!f) return;
  std::string name = f->GetName();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(dot + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() >= 4 && name.compare(0, 4, "kolo") == 0) out.push_back(f);
  for (Y3D_frame* child : f->Children()) CollectWheels(child, out);
}

// ---- mission start and end ----

void C_elevated_train::GameInit() {
  C_actor::GameInit();
  // Zero marks the direction as not yet known; Update fills it in when it first has a node ahead.
  last_dir = S_vector(0, 0, 0);
  // The rocking is only seen: its phase draws from the second sequence, so
  // the mission's own random choices land where they would without the car.
  sway_phase = static_cast<float>(EffectRand()) / static_cast<float>(kGameRandMax) * 3.1415927f;
  pos_delta = dir_delta = S_vector(0, 0, 0);
  if (frame) ResetVisualsA(frame);
  speed = 0.0f;
  target_speed = max_speed;
  stop_timer = 0;
  at_stop = 0;
  trail_length = car_length + 30.0f;
  // The direction must have unit length before the two points are set from it: each lies half of
  // `bogie_distance`, 2.6 m by default, from the middle.
  RailNormalise(dir);
  front_point = pos + dir * (bogie_distance * 0.5f);
  rear_point = pos - dir * (bogie_distance * 0.5f);
  route.clear();
  plan.clear();
  plan_open = 1;
  if (!sound && g_y3d_driver) {
    sound = g_y3d_driver->CreateFrame(Y3DFRAME_SOUND);
    // A sound that fails to load is released and left null; the train then runs silently, since
    // later uses check for it.
    if (sound && g_sound_cache.Load(sound, "nadzemka.wav", 0, nullptr, nullptr) < 0) {
      sound->Release();
      sound = nullptr;
    }
    if (Y3D_sound* s = AsSound(sound)) {
      // The sound starts switched on but at zero volume, and Update raises the volume with the
      // speed.
      s->SetOn(true);
      s->SetVolume(0.0f);
      s->SetLooping(1);
      s->SetSoundType(1);
      s->SetCone(6.2831855f, 6.2831855f);
      s->SetRange(10.0f, 65.0f, 1.0f, 0.0f);
      SetFramePos(s, S_vector(0, 0, 0));
      if (frame) s->LinkTo(frame, 0);
      s->Update();
    }
  }
  volume = S_coll_volume();
  volume.shape = kVolumeOrientedBox;
  volume.frame = frame;
  volume.owner = this;
  volume.kind_bits = 0x2000;
  if (frame) {
    frame->UpdateHRBoundVol();
    volume.box_min = frame->hr_box.min;
    volume.box_max = frame->hr_box.max;
    const S_vector& sc = frame->scale;
    // The largest of the three scales is used so that the sphere still encloses a model stretched
    // unevenly.
    volume.radius = frame->hr_sphere.radius * std::max({sc.x, sc.y, sc.z});
  }
  volume.local_to_world = frame ? &frame->world_matrix : nullptr;
  // The volume keeps a pointer to this member, so RefreshVolume must recompute the matrix whenever
  // the frame moves. It is called here before the insertion so that the world receives a valid
  // centre.
  volume.world_to_local = &collision_matrix;
  RefreshVolume();
  if (C_collision_world* world = CollWorld(); world && !volume.cell) world->InsertObject(&volume);
  event_program = nullptr;
  waiting_for = nullptr;
  startup_frames = 2;
  wheels.clear();
  CollectWheels(frame, wheels);
  if (!wheels.empty()) {
    wheels[0]->UpdateHRBoundVol();
    // Half the height of the first wheel serves as the radius for all of them. A wheel 0.8 m high
    // gives 2.5, and a flat one gives 0, which stops the rolling.
    const float h = (wheels[0]->hr_box.max.y - wheels[0]->hr_box.min.y) * 0.5f;
    inv_wheel_radius = h > 0.0f ? 1.0f / h : 0.0f;
  }
}

// Brings the inverse matrix and the sphere centre in line with the frame, then tells the world,
// but only while the volume is listed there.
void C_elevated_train::RefreshVolume() {
  if (!frame) return;
  const S_matrix& w = frame->GetWorldMatrix();
  collision_matrix = w.Inverse();
  frame->UpdateHRBoundVol();
  volume.centre = frame->hr_sphere.centre * w;
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
}

void C_elevated_train::GameDone() {
  route.clear();
  plan.clear();
  if (sound) {
    sound->LinkTo(nullptr, 0);
    sound->SetOn(false);
    sound->Release();
    // Cleared so that the destructor does not release the sound a second time.
    sound = nullptr;
  }
  C_actor::GameDone();
  if (C_collision_world* world = CollWorld(); world && volume.cell) world->RemoveObject(&volume);
  waiting_for = nullptr;
  event_program = nullptr;
}

// ---- the drive ----

void C_elevated_train::Finish() {
  // The held mode set after this also ends the run of any train waiting for this one, as its
  // Update looks for that mode.
  if (event_program) event_program->SendEvent(event_number);
  SetMode(kModeHeld);
}

void C_elevated_train::Update(int32_t dt_ms) {
  const uint32_t dt = static_cast<uint32_t>(std::max(0, dt_ms));
  // While waiting, nothing moves. An active train in front frees this one to drive from the next
  // update, and a held one ends this train's run too.
  if (waiting_for) {
    if (waiting_for->GetMode() == kModeActive)
      waiting_for = nullptr;
    else if (waiting_for->GetMode() == kModeHeld)
      Finish();
    return;
  }
  if (at_stop) {
    stop_timer += dt;
    // The comparison is strict and the frame of departure still returns below, so movement begins
    // one update later.
    if (stop_timer > kElevatedStopMs) {
      dbgPrintf("C_elevated_train(%s): leaves towards node %d", FrameName(),
                route.empty() ? -1 : route.front());
      stop_timer = 0;
      at_stop = 0;
      speed = 0.0f;
      target_speed = max_speed;
      if (Y3D_sound* s = AsSound(sound)) {
        s->SetVolume(0.0f);
        s->SetOn(true);
      }
    }
    pos_delta = dir_delta = S_vector(0, 0, 0);
    return;
  }
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  // The first update only puts the train on the track: the front point jumps to the nearest rail
  // node and the rear point moves by the same shift, keeping their spacing. If no node is found,
  // the search is repeated at the next update.
  if (route.empty()) {
    const int32_t start = graph ? graph->FindNearestNode(pos, -1.0f, kWalkRailBits) : -1;
    if (start >= 0) {
      route.push_back(start);
      const S_vector shift = ElevatedNodePos(start) - front_point;
      front_point += shift;
      rear_point += shift;
    }
    ExtendTrail(front_point);
    return;
  }
  // 4.1-4.2: passing the node ahead.
  const int32_t ahead = route.front();
  S_vector to = ElevatedNodePos(ahead) - front_point;
  if (last_dir.LengthSquared() < 1e-16f) last_dir = to;
  // A node counts as passed within 0.1 m, or once its direction is 90 degrees or more off the one
  // held in `last_dir`. The angle test catches overshoot: at 5 m/s a 100 ms frame covers 0.5 m and
  // can jump over the small circle.
  auto passed = [&](const S_vector& v) {
    return v.Length() < 0.1f || v.AngleTo(last_dir) >= 1.5707964f;
  };
  const bool reached = passed(to);
  if (reached) {
    if (IsStopNode(ahead)) target_speed = 0.0f;
    int32_t next = -1;
    // Planned nodes are used up first. With no plan, the graph is asked directly, excluding the
    // node the train came from.
    if (!plan.empty()) {
      next = plan.front();
      plan.erase(plan.begin());
    } else {
      next = ElevatedLink(ahead, false, route.size() < 2 ? -1 : route[1]);
    }
    if (next >= 0) route.insert(route.begin(), next);
    // The oldest node goes only if the one before it is also beyond `trail_length`, so a far node
    // remains for PointAlongTrail to measure against.
    while (route.size() > 2 &&
           (ElevatedNodePos(route.back()) - front_point).Length() > trail_length &&
           (ElevatedNodePos(route[route.size() - 2]) - front_point).Length() > trail_length)
      route.pop_back();
    // `last_dir` is renewed only when a node is passed, so it keeps the direction from the start
    // of the leg for the test above.
    to = last_dir = ElevatedNodePos(route.front()) - front_point;
  }
  // 4.3 planning.
  const float braking = speed * speed / (2.0f * acceleration);
  if (plan_open) PlanAhead(route.front(), braking);
  // 4.4 movement with a sweep ahead of the car.
  S_vector u = to;
  RailNormalise(u);
  const S_vector motion = u * (static_cast<float>(dt_ms) * speed * 0.001f);
  // The sweep starts at the nose of the car, not at the front point: (9.4 - 5.2) / 2 puts it 2.1 m
  // further ahead.
  const S_vector origin = front_point + u * ((car_length - bogie_distance) * 0.5f);
  C_collision_world* world = CollWorld();
  void* hit = nullptr;
  S_vector contact, normal;
  if (world && motion.LengthSquared() > 0.0f) {
    // The train's own volume would otherwise be hit by its own sweep. The setting belongs to the
    // shared world, so it is cleared again straight after the test.
    world->SetIgnoredFrame(&volume, nullptr);
    hit = CollTestSphere(origin, motion, 1.0f, &contact, &normal, 2, 0);
    world->SetIgnoredFrame(nullptr, nullptr);
  }
  contact = contact - normal * 1.5f;
  front_point += motion;
  // 4.5 contacts.
  if (CollHitIsVolume(hit)) {
    C_actor* other = static_cast<S_coll_volume*>(hit)->owner;
    // A volume without an owner has no actor to push or wait for, so the run ends here.
    if (!other) {
      Finish();
    } else if (C_car* car = AsCar(other)) {
      // The normal is flattened so that the push on the car is directed along the ground.
      S_vector n(normal.x, 0.0f, normal.z);
      RailNormalise(n);
      car->GetVehicle().PushFromContact(contact, n, motion * speed);
    } else if (C_elevated_train* train = AsElevatedTrain(other)) {
      if (train->GetMode() == kModeHeld) {
        Finish();
      } else {
        // The front point is corrected by the offset from the nose to the contact, and the train
        // then stands until the other one moves or is held.
        front_point += contact - origin;
        speed = 0.0f;
        waiting_for = train;
      }
    } else if (other->GetFrame()) {
      // A horizontal vector across the travel, turned to the side where the actor already stands.
      // For travel along +z it is (-1, 0, 0); an actor at x = +0.5 from the front point gives a
      // dot product of -0.5, so it becomes (1, 0, 0).
      S_vector side(-u.z, 0.0f, u.x);
      RailNormalise(side);
      if (side.Dot(other->GetFrame()->GetWorldPos() - front_point) < 0.0f) side = side * -1.0f;
      other->OnContact(this, contact, side * 5.0f, normal, 40000.0f, 0);
    }
  }
  // 4.6 the end of the track.
  if (plan.empty() && passed(ElevatedNodePos(route.front()) - front_point)) Finish();
  // 4.7 speed.
  const float step = static_cast<float>(dt_ms) * acceleration * 0.001f;
  if (speed < target_speed)
    speed = std::min(target_speed, speed + step);
  else if (speed > target_speed)
    speed = std::max(target_speed, speed - step);
  // Comparing with exactly zero works because the clamps above land on the target itself.
  if (speed == 0.0f && target_speed == 0.0f) {
    // Passing a node puts the next one in front of it, so the station just reached is at index 1.
    if (!at_stop && route.size() > 1 && IsStopNode(route[1]))
      dbgPrintf("C_elevated_train(%s): stops at the station of node %d", FrameName(), route[1]);
    else if (!at_stop)
      dbgPrintf("C_elevated_train(%s): stops before node %d", FrameName(),
                route.empty() ? -1 : route.front());
    stop_timer = 0;
    at_stop = 1;
    if (sound) sound->SetOn(false);
  }
  if (Y3D_sound* s = AsSound(sound)) s->SetVolume(speed / max_speed);
  // 4.8 braking for the next stop.
  const float to_stop = DistanceToNextStop();
  // The highest speed from which the train can still stop in the distance left, for example 2 m/s
  // at 4 m. It takes effect in the next update, as the speed was already stepped above. The -1 for
  // "no stop" is excluded.
  if (to_stop > -1.0f && to_stop <= braking) target_speed = std::sqrt(2.0f * acceleration * to_stop);
  // 4.9 placement.
  size_t k = 1;
  rear_point = PointAlongTrail(front_point, bogie_distance, k);
  const S_vector old_pos = pos, old_dir = dir;
  PlaceCar(dt_ms, front_point, rear_point, pos, dir);
  // The change made by this update; both deltas are zeroed while the train stands at a stop.
  pos_delta = pos - old_pos;
  dir_delta = dir - old_dir;
}

// Applies the pose worked out by Update to the model, then the sector, the collision volume and
// the wheels. A standing or waiting train is skipped, so its startup countdown also pauses.
void C_elevated_train::UpdateLate(int32_t dt_ms) {
  if (at_stop || waiting_for) return;
  if (frame) {
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
      scene->SetFrameSector(frame, frame->GetWorldPos());
    frame->Update();
    RefreshVolume();
  }
  // Mode 1 would take the train out of the ticked list here: it stays
  // ticked, and only its plan is made again.
  if (startup_frames > 0 && --startup_frames == 0) plan.clear();
  // Distance over radius gives the angle: 20 ms at 5 m/s is 0.1 m, or 0.25 radians on a 0.4 m
  // wheel.
  const float a = -static_cast<float>(dt_ms) * speed * 0.001f * inv_wheel_radius;
  if (a != 0.0f)
    for (Y3D_frame* w : wheels) {
      SyncFrameMatrix(w);
      S_quat q = w->rot * S_quat::Make(S_vector(1, 0, 0), a);
      // Rotations are multiplied up frame after frame, so rounding would slowly spoil the
      // quaternion without this.
      q.Normalize();
      SetFrameRot(w, q);
      w->Update();
    }
}

// Calls PlanAhead whatever `plan_open` says, so a train whose track had ended can find a newly
// joined link. The node ahead is kept, so the change counts only beyond it; a train not yet on the
// track has no node to plan from.
void ReplanElevatedTrains() {
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_elevated_train* t = AsElevatedTrain(g_actor_list[i]);
    if (!t || t->route.empty()) continue;
    t->plan.clear();
    t->PlanAhead(t->route.front(), t->speed * t->speed / (2.0f * t->acceleration));
  }
}

// ---- the save block ----

int32_t C_elevated_train::GetSaveSize() {
  // Each plan or route node takes four bytes after the fixed part, matching what SaveToBuffer
  // writes.
  return C_actor::GetSaveSize() + static_cast<int32_t>(kElevatedSaveFixedSize) +
         4 * static_cast<int32_t>(plan.size() + route.size());
}

// The order and widths here must match LoadFromBuffer, and everything before the node lists must
// add up to `kElevatedSaveFixedSize`. Pointers are written as actor ids, with -1 for none.
bool C_elevated_train::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  auto vec = [&](const S_vector& v) {
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
  };
  out.U8(kElevatedSaveVersion);
  vec(pos);
  vec(dir);
  vec(front_point);
  vec(rear_point);
  out.F32(target_speed);
  out.F32(speed);
  out.U8(at_stop);
  out.U32(stop_timer);
  out.U8(plan_open);
  out.S32(startup_frames);
  out.S32(waiting_for ? waiting_for->GetId() : -1);
  C_actor* owner = event_program ? event_program->GetOwner() : nullptr;
  out.S32(owner ? owner->GetId() : -1);
  out.S32(event_number);
  out.U16(static_cast<uint16_t>(plan.size()));
  out.U16(static_cast<uint16_t>(route.size()));
  vec(last_dir);
  for (int32_t n : plan) out.U32(static_cast<uint32_t>(n));
  for (int32_t n : route) out.U32(static_cast<uint32_t>(n));
  return true;
}

bool C_elevated_train::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  auto fail = [&](const char* why) {
    dbgPrintf("C_elevated_train::LoadFromBuffer: %s", why);
    in.Fail();
    return false;
  };
  if (!in.Has(kElevatedSaveFixedSize)) return fail("the train block is cut short");
  // The fields are read through a copy into locals, so a block that is rejected leaves the train's
  // own drive state unchanged. The base actor has already been loaded by then.
  ByteReader b = in;
  if (b.U8() != kElevatedSaveVersion) return fail("the train block is of another version");
  auto vec = [&]() {
    S_vector v;
    v.x = b.F32();
    v.y = b.F32();
    v.z = b.F32();
    return v;
  };
  const S_vector p = vec(), d = vec(), f = vec(), r = vec();
  const float ts = b.F32(), sp = b.F32();
  const uint8_t stop = b.U8();
  const uint32_t timer = b.U32();
  const uint8_t open = b.U8();
  const int32_t startup = b.S32();
  const int32_t waiting_id = b.S32();
  const int32_t owner_id = b.S32();
  const int32_t event = b.S32();
  const uint16_t plan_n = b.U16(), route_n = b.U16();
  const S_vector ld = vec();
  const size_t lists = 4u * (static_cast<size_t>(plan_n) + route_n);
  if (!b.Has(lists)) return fail("the node lists are cut short");
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  const uint32_t nodes = graph ? graph->GetNodeCount() : 0;
  std::vector<int32_t> new_plan, new_route;
  for (uint32_t i = 0; i < plan_n + route_n; ++i) {
    const uint32_t n = b.U32();
    // Saved nodes are indices into the present graph. Without a graph the count is 0, so any
    // listed node fails the load.
    if (n >= nodes) return fail("a saved node is not in the walk graph");
    (i < plan_n ? new_plan : new_route).push_back(static_cast<int32_t>(n));
  }
  in.Skip(kElevatedSaveFixedSize + lists);
  pos = p;
  dir = d;
  front_point = f;
  rear_point = r;
  target_speed = ts;
  // A negative saved speed is raised to zero, so the car cannot start off backwards.
  speed = std::max(0.0f, sp);
  at_stop = stop;
  stop_timer = timer;
  plan_open = open;
  startup_frames = startup;
  event_number = event;
  last_dir = ld;
  plan = std::move(new_plan);
  route = std::move(new_route);
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  waiting_for = mission ? AsElevatedTrain(mission->FindActorById(waiting_id)) : nullptr;
  C_actor* owner = mission && owner_id != -1 ? mission->FindActorById(owner_id) : nullptr;
  // The block names only the program's owner, so the program is found by the owner's type: a
  // detector holds one as a member, while an enemy is one itself. Any other owner leaves null, and
  // Finish then sends no event.
  if (C_detector* det = AsDetector(owner))
    event_program = &det->program;
  else if (C_enemy* enemy = AsEnemy(owner))
    event_program = enemy;
  else
    event_program = nullptr;
  // The frame and the volume are moved at once because UpdateLate skips a train that stands or
  // waits, which would leave it at its old place.
  if (frame) {
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    frame->Update();
    RefreshVolume();
  }
  return in.Ok();
}
