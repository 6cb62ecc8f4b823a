// The train against what lies on its track: cars that would meet it in the
// next 6 s stop it, its front pushes people, the crowd, cars and boxes
// aside, other movers ask whether they meet it, and contacts and shots break
// windows, throw riders off or kill them and stop the train when its driver
// is shot.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/city/crowd.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/human/human.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/box.h"
#include "game/rail/rail_car_index.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/vehicle/sphere_contact.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

C_mission* ObstacleMission() { return g_game ? g_game->GetMission() : nullptr; }

// An index outside the graph, or no game or graph, gives the origin, so a caller cannot tell such
// a node from one that lies there.
S_vector NodeAt(int32_t i) {
  C_walk_graph* g = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!g || i < 0 || static_cast<uint32_t>(i) >= g->GetNodeCount()) return S_vector(0, 0, 0);
  return g->GetNodes()[i].Position();
}

// The height is dropped before normalising, so a slanting vector still comes out with full length
// in the ground plane.
S_vector Flat(S_vector v) {
  v.y = 0.0f;
  RailNormalise(v);
  return v;
}

// First root in [0, 1) of |d0 + s dv|² = r² (0 when already within r), or -1.
float SweepTime(const S_vector& d0, const S_vector& dv, float r) {
  const float c = d0.LengthSquared() - r * r;
  if (c <= 0.0f) return 0.0f;
  // Without relative motion the distance cannot change, and the division by 2a below would be by
  // zero.
  const float a = dv.LengthSquared();
  if (a <= 0.0f) return -1.0f;
  const float b = 2.0f * dv.Dot(d0);
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return -1.0f;
  // The smaller root is the moment of entry, the larger one the exit. With d0 = (10,0,0), dv =
  // (-16,0,0) and r = 2, c is 96, a is 256, b is -320 and the root of disc is 64, so s = 256 / 512
  // = 0.5: half the motion brings the distance from 10 to 2.
  const float s = (-b - std::sqrt(disc)) / (2.0f * a);
  return s >= 0.0f && s < 1.0f ? s : -1.0f;
}

}  // namespace

// Lays out where the front will go in the next 6 s: from 0.2 m before it to the trail's first
// node, then along the planned nodes. Each point's time is the share of the reach walked so far,
// so at speed 10 the reach is 60.2 and a node 30.1 m on gets time 0.5. Without a trail a single
// point comes out, which CarsAhead takes as no path.
void C_railway::BuildSweptPath(std::vector<S_timed_point>& out) {
  out.clear();
  const float reach = drive.speed * 6.0f + 0.2f;
  // The plan is brought up to the reach before anything is read from it, as the loop at the end
  // walks track.plan as it then stands.
  if (!track.trail.empty()) PlanAhead(track.trail.front(), reach);
  S_vector at = track.front + dir * 0.2f;
  out.push_back({at, 0.0f});
  if (track.trail.empty()) return;
  float walked = 0.0f;
  auto step = [&](int32_t node) {
    const S_vector p = NodeAt(node);
    const float len = (p - at).Length();
    if (walked + len <= reach) {
      walked += len;
      at = p;
      out.push_back({p, walked / reach});
      return true;
    }
    // The reach ends inside this stretch, so the path is cut there and closed with time 1. The
    // extra 0.01 keeps the last piece from having no length when the node before it used up the
    // reach exactly.
    S_vector d = p - at;
    RailNormalise(d);
    out.push_back({at + d * (reach - walked + 0.01f), 1.0f});
    return false;
  };
  if (!step(track.trail.front())) return;
  for (int32_t n : track.plan)
    if (!step(n)) return;
}

bool C_railway::ObstacleAhead() {
  if (metro) return false;
  // A stop request counts for one call: it is cleared as it is reported, and the cars are not
  // looked at in that call. PushFront and ContactAt set it again if the contact goes on.
  if (drive.stop_request) {
    drive.stop_request = 0;
    return true;
  }
  C_mission* mission = ObstacleMission();
  if (!mission) {
    std::vector<S_rail_car> traffic;
    C_rail_car_index::All(nullptr, traffic);
    return CarsAhead(traffic);
  }
  // Only a car within the range of the front is tested: the mission's index
  // gives those near it.
  return CarsAhead(
      mission->rail_cars->Near(*mission, track.front + dir * 0.2f, ObstacleRange()));
}

// The index query and the distance test in CarsAhead share this value, so a change here moves both
// limits together. A braking distance of 20 gives 24.3.
float C_railway::ObstacleRange() const {
  return std::max(4.0f, drive.braking_distance + 4.3f);
}

// Looks for the earliest meeting of the front with a car, in shares of the 6 s, and answers
// whether there is one. Finding one also sets the state timer back to zero, so this is more than a
// query.
bool C_railway::CarsAhead(const std::vector<S_rail_car>& cars) {
  const float range = ObstacleRange();
  std::vector<S_timed_point> path;
  BuildSweptPath(path);
  const S_vector probe = track.front + dir * 0.2f;
  const float train_reach = drive.speed * 6.0f + 0.2f;
  float earliest = std::numeric_limits<float>::max();
  // A car matters if it and the train together can close the gap within the 6 s. The 4 m rule is
  // for slow cases: a standing train and a standing car reach just 0.2 + 0.1, yet a car 3 m away
  // must still be tested. Everything has to lie within the braking range too.
  auto near_enough = [&](const S_vector& p, float mover_reach) {
    const float d = (p - probe).Length();
    return (d < mover_reach + train_reach || d < 4.0f) && d < range && path.size() >= 2;
  };
  // A moving car is taken at the end that faces the train.
  auto test_car = [&](C_car* car) {
    if (!car || !car->GetFrame()) return;
    S_vector v;
    car->GetVelocity(&v);
    const S_matrix& m = car->GetFrame()->GetWorldMatrix();
    // An oncoming car is met at its front point, one going the train's way at its rear point. Both
    // points are kept in the car's own space, so the matrix takes them into the world.
    const S_vector p =
        (dir.Dot(v) < 0.0f ? car->contact.front_point : car->contact.rear_point) * m;
    const bool moving = v.Length() >= 0.1f;
    // Motion is the way made in the whole 6 s, to match path times from 0 to 1. A car slower than
    // 0.1 gets a token 0.1 along its facing instead, with a slightly larger radius.
    const S_vector motion = moving ? v * 6.0f : car->GetFrame()->GetWorldDir() * 0.1f;
    const float radius = moving ? 0.9f : 1.0f;
    if (!near_enough(p, car->GetVehicle().GetSpeed() * 6.0f + 0.1f)) return;
    float best = std::numeric_limits<float>::max();
    for (size_t i = 1; i < path.size(); ++i) {
      const float a = path[i - 1].time, b = path[i].time;
      // The train's front is a point moving along one stretch of the path. The car starts where it
      // will be at the stretch's own start time and moves for that stretch's share of its motion.
      const float t = PredictSphereContact(path[i - 1].pos, path[i].pos - path[i - 1].pos, 0.0f,
                                           p + motion * a, motion * (b - a), radius);
      if (t < 0.0f) continue;
      // The contact time is a share of the stretch and must be scaled back to the whole path: with
      // a = 0.5, b = 1 and t = 0.5 it is 0.75, or 4.5 s from now.
      const float when = a + t * (b - a);
      if (when >= best) break;
      best = when;
    }
    if (best >= 0.0f && best < 1.0f && best < earliest) earliest = best;
  };
  // An idle car is tested on its position against the swept path.
  auto test_idle = [&](C_car* car) {
    if (!car || !car->GetFrame()) return;
    const S_vector p = car->GetPos();
    if (!near_enough(p, car->GetVehicle().GetSpeed() * 6.0f + 0.1f)) return;
    // No contact comes back as 1000, not as a negative number, so the test below 1 is what rejects
    // it.
    const float t = PathContactTime(p, car->GetFrame()->GetWorldDir() * 0.1f, 1.5f, path, 1.0f);
    if (t >= 0.0f && t < 1.0f && t < earliest) earliest = t;
  };
  for (const S_rail_car& c : cars) {
    if (c.idle)
      test_idle(c.car);
    else
      test_car(c.car);
  }
  if (earliest == std::numeric_limits<float>::max()) return false;
  drive.state_timer = 0;
  return true;
}

// Moves the locomotive's frame to the place the movement worked out, then sweeps a 1.5 m sphere at
// the front over the distance really covered. What it meets is pushed according to its type, and
// apart from a box it also makes the train stop.
void C_railway::PushFront() {
  if (!frame) return;
  // Must be read before the frame is moved, as the sweep below needs the difference between the
  // old and the new place.
  const S_vector before = frame->GetWorldPos();
  SetFramePos(frame, pos);
  frame->SetDir(dir, 0.0f);
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
    scene->SetFrameSector(frame, frame->GetWorldPos());
  frame->Update();
  const S_vector m = frame->GetWorldPos() - before;
  if (m.LengthSquared() < 1e-8f || m.Length() <= 0.0001f) return;
  C_collision_world* world = CollWorld();
  if (!world) return;
  S_coll_volume* own = cars.volumes.empty() ? nullptr : &cars.volumes[0];
  // The locomotive's own volume is left out of the sweep, or the sphere would start inside it. The
  // setting belongs to the shared world and is taken back straight after the test, before any
  // return.
  world->SetIgnoredFrame(own, nullptr);
  S_vector centre, normal;
  void* hit = CollTestSphere(track.front + S_vector(0, 0.7f, 0), m, 1.5f, &centre, &normal, 2, 0);
  world->SetIgnoredFrame(nullptr, nullptr);
  // The sweep can also meet things that are not volumes, and the cast below holds only after this
  // check.
  if (!CollHitIsVolume(hit)) return;
  auto* volume = static_cast<S_coll_volume*>(hit);
  C_actor* other = volume->owner;
  if (!other || other == this) return;
  // The sphere's centre at contact, moved back by its radius against the normal, is the point
  // where it touches.
  const S_vector point = centre - normal * 1.5f;
  S_vector along = m;
  RailNormalise(along);
  const S_vector v = along * drive.speed;
  cars.push_velocity = v;
  switch (other->GetType()) {
    case kActorPlayer:
    case kActorHuman:
    case kActorEnemy:
      other->OnContact(this, point, S_vector(v.x * 23.2f, 0.0f, v.z * 23.2f), normal, 1.0f, 0);
      break;
    case kActorCar:
      static_cast<C_car*>(other)->GetVehicle().PushFromContact(point, Flat(normal), v);
      break;
    case kActorBox: {
      auto* box = static_cast<C_box*>(other);
      const S_vector n = Flat(normal);
      S_vector rb, vb;
      float mb = 1.0f;
      S_matrix inertia = S_matrix::MakeIdentity();
      box->GetPointState(point, &rb, &vb, &mb, &inertia);
      const S_vector rt = point - pos;
      const float mt = params.mass;
      // This is how easily the two bodies give way along n: the turning of the box, the turning of
      // the train and the inverse of each mass. A mass of zero adds nothing, so it acts as
      // immovable. Leaving the turning aside, masses of 100 and 10000 give 0.0101, and a closing
      // speed of 10 then needs an impulse of about 990.
      float d = n.Dot(rb.Cross(n).RotateByMatrix(inertia).Cross(rb)) +
                n.Dot((rt.Cross(n) * cars.inverse_inertia).Cross(rt)) +
                (mb != 0.0f ? 1.0f / mb : 0.0f) + (mt != 0.0f ? 1.0f / mt : 0.0f);
      // The sum is a divisor in the next line and may not be close to zero.
      if (std::fabs(d) < 0.00001f) d = 0.00001f;
      const S_vector j = n * ((v - vb).Dot(n) / d);
      box->OnContact(this, point, j + j * (mt != 0.0f ? mb / mt : 0.0f), n, mt, 0);
      return;  // a box does not stop the train
    }
    case kActorCrowd:
      other->OnContact(this, point, S_vector(v.x * 23.2f, 0.0f, v.z * 23.2f), normal, 1.0f,
                       static_cast<int32_t>(volume->size_word));
      break;
    default: return;
  }
  drive.stop_request = 1;
}

// Tells another mover when it meets the train, as a share of its own motion. The outputs may be
// null and are written only when a contact is reported.
bool C_railway::TestObstacle(C_actor*, float sx, float sy, float sz, float mx, float my, float mz,
                             float r, float* out_f, C_actor** out_hit) {
  const S_vector start(sx, sy, sz), motion(mx, my, mz);
  // The locomotive's bounding sphere against the motion over the train's 6 s.
  const S_vector rel = motion - dir * (drive.speed * 6.0f);
  // Working with the motion relative to the train lets its sphere stand still in the sweep. A 15 m
  // car and a mover of radius 0.5 are in contact when their centres are 8 m apart.
  const float t0 = SweepTime(start - pos, rel, params.car_length * 0.5f + r);
  if (t0 < 0.0f) return false;
  auto report = [&](float t) {
    if (out_f) *out_f = t;
    if (out_hit) *out_hit = this;
    return true;
  };
  // From arrival to readiness the bounding sphere alone decides, so movers keep clear of the whole
  // locomotive. The test relies on the order of the states: one added between these two falls
  // under it too.
  if (!metro && drive.state >= kRailArrived && drive.state <= kRailReady) return report(t0);
  // SweepTime's contacts lie below 1, so 1.1 stands for no contact yet.
  float best = 1.1f;
  // Spheres of 1.5 m along a car's length.
  auto chain = [&](const S_vector& at, const S_vector& d, const S_vector& rel_motion) {
    const int32_t n = static_cast<int32_t>(params.car_length * 0.3333f);
    if (n == 1) return;
    for (int32_t k = 0; k < n - 1; ++k) {
      const S_vector c =
          at + d * (params.car_length * 0.5f - 1.5f - 1.5f * static_cast<float>(2 * k + 1));
      const float t = SweepTime(start - c, rel_motion, 1.5f + r);
      if (t >= 0.0f && t < best) best = t;
    }
  };
  chain(pos, dir, rel);
  for (size_t i = 0; i < cars.wagon_pos.size(); ++i) {
    const S_vector wv = cars.wagon_dir[i] * drive.speed;
    const float t = PredictSphereContact(start, motion, r, cars.wagon_pos[i], wv,
                                         params.car_length * 0.5f);
    if (t >= 0.0f && t < 1.0f) chain(cars.wagon_pos[i], cars.wagon_dir[i], motion - wv);
  }
  if (best < 1.1f) return report(best);
  return false;
}

// Puts a rider out of the train at once, from whatever state it is in. The steps end in
// ReleaseRider, which deletes the rider, so callers must not use the pointer afterwards and must
// take a reference to the model first if they still need it.
void C_railway::DropRider(C_rail_rider* r) {
  C_collision_world* world = CollWorld();
  for (size_t i = 0; i < rider_volumes.size(); ++i) {
    S_coll_volume* v = rider_volumes[i];
    // Such a sphere exists while the rider is still outside; RiderJoinsCar removes it, so finding
    // none is normal.
    if (v->frame != r->model) continue;
    // The world holds a pointer to the volume while its cell is set, so it has to come out before
    // the delete.
    if (world && v->cell) world->RemoveObject(v);
    delete v;
    rider_volumes.erase(rider_volumes.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  places.Release(r->place, r->model);
  if (r->model && r->model->GetParent() != nullptr) {
    // The figure goes on in the city where it stands.
    const S_vector at = r->model->GetWorldPos();
    // The world position was read first because the figure's own position is relative to the car
    // and loses its meaning once the link is cut.
    r->model->LinkTo(nullptr, 0);
    SetFramePos(r->model, at);
    if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
      r->model->LinkTo(scene->GetPrimarySector());
    r->model->Update();
  }
  ReleaseRider(r);
  RemoveRider();
}

// Compares with the model itself, not with its limbs, so ShotFrame climbs the parents to reach it.
C_rail_rider* C_railway::RiderOfModel(const Y3D_frame* model) const {
  if (!model) return nullptr;
  for (C_rail_rider* r : riders)
    if (r->model == model) return r;
  return nullptr;
}

bool C_railway::OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                          const S_vector& normal, float mass, int32_t) {
  return ContactAt(other, point, vec, normal, mass, TouchedFrame(point));
}

// The contact does not name the volume it met: a rider's volume around the
// point, else the car nearest to it.
Y3D_frame* C_railway::TouchedFrame(const S_vector& point) const {
  // Riders come before cars: a contact on a rider is often also near a car, and the fallback at
  // the end finds a car for any point. The 0.1 allows for a contact point lying just outside the
  // sphere.
  for (const C_rail_rider* r : riders) {
    const S_coll_volume* v = r->volume ? r->volume.get() : nullptr;
    if (v && r->model && (point - v->centre).LengthSquared() <= (v->radius + 0.1f) * (v->radius + 0.1f))
      return r->model;
  }
  for (const S_coll_volume* v : rider_volumes)
    if (v->frame && (point - v->centre).LengthSquared() <= (v->radius + 0.1f) * (v->radius + 0.1f))
      return v->frame;
  // NearestCar counts the locomotive as 0 and the wagons from 1, the same order as the volumes.
  const uint32_t car = NearestCar(point);
  return car < cars.volumes.size() ? cars.volumes[car].frame : nullptr;
}

// Touching a car asks for a stop, and touching a rider throws it off into the city. The driver is
// left out, so a contact with the driver's model gives false.
bool C_railway::ContactAt(C_actor* other, const S_vector& point, const S_vector& vec,
                          const S_vector& normal, float mass, Y3D_frame* touched) {
  for (size_t k = 0; k < cars.volumes.size(); ++k) {
    if (!touched || cars.volumes[k].frame != touched) continue;
    drive.stop_request = 1;
    // Compared as squares: a car's contact vector must be longer than 4, and panes within 3 m of
    // the point are hit.
    if (other && other->GetType() == kActorCar && vec.LengthSquared() > 16.0f) {
      // A pane's position is relative to its car, so the point is brought into that car's space
      // before they are compared.
      const S_vector local = point * touched->GetWorldMatrix().Inverse();
      for (S_rail_window& w : windows.panes)
        if (w.car == static_cast<int32_t>(k) && w.state != kPaneBroken && w.pane &&
            (w.pane->GetPos() - local).LengthSquared() < 9.0f)
          w.Hit(vec, windows.crack_material);
    }
    return true;
  }
  if (C_rail_rider* r = RiderOfModel(touched); r && r != &driver) {
    Y3D_frame* model = r->model;
    if (model) model->AddRef();  // kept while the crowd hears of it
    DropRider(r);
    C_mission* mission = ObstacleMission();
    if (mission && mission->crowd && model)
      mission->crowd->OnContact(other, point, vec, normal, mass, 0);
    if (model) model->Release();
    return true;
  }
  return false;
}

bool C_railway::Hit(int32_t kind, const S_vector* hit_dir, const S_vector* origin,
                    const S_vector* normal, float damage, C_actor* attacker, int32_t part,
                    Y3D_frame* hit_frame) {
  const S_vector hd = hit_dir ? *hit_dir : S_vector(0, 0, 0);
  if (kind == 2) {
    const S_vector v = dir * drive.speed + hd;
    if (damage > 280.0f) {
      C_collision_world* world = CollWorld();
      // The loop runs over a copy, so it stays valid even if the list of riders changes while they
      // are killed.
      for (C_rail_rider* r : std::vector<C_rail_rider*>(riders)) {
        if (r->volume && world && r->volume->cell) world->RemoveObject(r->volume.get());
        r->Kill(*this);
      }
    }
    for (S_rail_window& w : windows.panes) {
      // The thresholds add up: damage of 200 hits each pane once, 260 hits it twice, and 300 also
      // kills the riders above.
      if (damage > 150.0f) w.Hit(v, windows.crack_material);
      if (damage > 250.0f) w.Hit(v, windows.crack_material);
      if (w.state == kPaneCracked && w.pane) w.pane->SetOn(true);
    }
    return true;
  }
  if (kind != 0) return true;
  // The player riding this train is seen by other people's shots.
  C_mission* mission = ObstacleMission();
  C_actor* player = mission ? mission->GetPlayer() : nullptr;
  const C_human* rider = AsHuman(player);
  Y3D_frame* shown = nullptr;
  // The player's figure is switched on just for the ray test and off again at the end. A return
  // added in between would leave it visible.
  if (rider && rider->car.vehicle == this && attacker != player && player->GetFrame()) {
    shown = player->GetFrame();
    shown->SetOn(true);
  }
  int32_t car = -1;
  for (size_t k = 0; k < cars.volumes.size(); ++k)
    if (hit_frame && cars.volumes[k].frame == hit_frame) car = static_cast<int32_t>(k);
  bool hit = false;
  // The rider becomes a pedestrian first, through DropRider, and then the crowd and the pedestrian
  // are told of the shot, which need it there.
  if (C_rail_rider* r = RiderOfModel(hit_frame); r && r != &driver) {
    Y3D_frame* model = r->model;
    if (model) model->AddRef();  // kept while the crowd and the pedestrian hear of it
    DropRider(r);
    if (mission && mission->crowd)
      mission->crowd->Hit(5, hit_dir, origin, normal, damage, attacker, part, model);
    PedestrianAtFrameFlee(model);
    if (model) model->Release();
    cars.material = 35;
    hit = true;
  }
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene && origin) {
    const S_vector ray = hd * 100.0f;
    S_y3d_ray_hit rh;
    // Each cast starts again from the same origin and relies on the pane just hit no longer being
    // in the way. The limit of 64 ends the loop if it still is.
    for (int32_t casts = 0; casts < 64 && scene->RayTest(*origin, ray, nullptr, 0, &rh); ++casts) {
      S_rail_window* pane = nullptr;
      for (S_rail_window& w : windows.panes)
        if (w.pane == rh.frame && w.car == car && w.state == kPaneWhole) pane = &w;
      if (pane) {
        pane->Hit(dir * drive.speed + hd * 0.1f, windows.crack_material);
        hit = true;
        continue;  // the ray goes on through the broken pane
      }
      // The call stands left of the || so that it is made even when a pane or a rider was hit
      // already.
      hit = ShotFrame(rh.frame, kind, hit_dir, origin, normal, damage, attacker, part) || hit;
      break;
    }
  }
  for (S_rail_window& w : windows.panes)
    if (w.state == kPaneCracked && w.pane) w.pane->SetOn(true);
  if (car >= 0) PanicCar(10000, static_cast<uint32_t>(car));
  if (shown) shown->SetOn(false);
  return hit;
}

// The frame a shot's ray met, or the first of its parents that belongs to
// someone: a person takes the hit, a train answers with its material, a
// rider's model kills that rider (the driver stops the train).
bool C_railway::ShotFrame(Y3D_frame* f, int32_t, const S_vector* hit_dir, const S_vector* origin,
                          const S_vector* normal, float damage, C_actor* attacker, int32_t part) {
  for (; f; f = f->GetParent()) {
    if (C_actor* a = GetFrameActor(f)) {
      switch (a->GetType()) {
        case kActorPlayer:
        case kActorHuman:
        case 7:
        case kActorEnemy:
          a->Hit(5, hit_dir, origin, normal, damage, attacker, part, f);
          cars.material = a->GetMaterial(f);
          return true;
        case kActorRailway: cars.material = 19; return true;
        // This goes on with the loop, not just the switch: the parent is tried next, and the rider
        // check is skipped for this frame.
        default: continue;
      }
    }
    C_rail_rider* r = RiderOfModel(f);
    if (!r) continue;
    r->Kill(*this);
    cars.material = 35;
    if (r == &driver) {
      // A second shot at a dead driver must not store the driver-down state as the one to resume,
      // since GoFar puts the stored state back.
      if (drive.state != kRailDriverDown) drive.resume_state = drive.state;
      drive.state = kRailDriverDown;
    }
    return true;
  }
  return false;
}
