// What a walking pedestrian does each frame: it walks the walk graph on a
// randomly offset line, turns its body and head, keeps out of the way of
// people, trains and cars, waits at kerbs, falls where the ground is gone,
// lies down after a car, flees and cowers, and walks explicit paths (to a
// stopped car it boards, round a person in the way). The neighbour grid
// keeps the searches among pedestrians local.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/city/traffic_car.h"
#include "game/framework/vector_helpers.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/motion_cache.h"
#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/combat_world.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"

namespace {

constexpr float kBhvPi = std::numbers::pi_v<float>;
// Walk multiplies this by the frame time and the pedestrian's scale: at scale 1 and 20 ms a step
// is 2.8 cm, or 8 cm when running.
constexpr float kWalkSpeed = 1.4f;  // m/s at scale 1
constexpr float kRunSpeed = 4.0f;
constexpr float kPathArrival = 0.3f;  // m, explicit path points
constexpr float kFallGravity = 8.9f;  // m/s2
constexpr float kFatalFallSpeed = 50.0f;
constexpr uint32_t kFallMaterial = 31;
constexpr uint32_t kPavementMaterial = 3;
constexpr float kTurnRate = 3.0f;  // rad/s
// Once NextWaypoint picks a node with this flag as the next goal, it narrows link_mask to 1, so
// later choices use only links that have bit 0 set.
constexpr uint16_t kNodeOnlyType1 = 0x0001;
constexpr uint16_t kNodeStanding = 0x0200;
// Animation states.
enum : int32_t {
  // Run and walk must stay neighbouring numbers, because the code asks for kAnimWalk - running: 6
  // for a walker, 5 for a runner.
  kAnimStand = 1,
  kAnimRun = 5,
  kAnimWalk = 6,
  kAnimTurnA = 8,
  kAnimTurnB = 9,
  kAnimSideStep = 11,
  kAnimFall = 102,
  kAnimCarLie = 337,
  kAnimCarGetUp = 338,
};
// The first of each cowering kind's three (down, hold, up).
constexpr int32_t kCowerFirst[4] = {0, 330, 333, 336};
// Cells of the neighbour grid (m); the oncoming search reaches 10 m.
constexpr float kGridCell = 10.0f;

C_mission* BhvMission() { return g_game ? g_game->GetMission() : nullptr; }
Y3D_scene* BhvScene() { return g_game ? g_game->GetScene() : nullptr; }
C_walk_graph* BhvGraph() { return g_game ? g_game->GetWalkGraph() : nullptr; }

// Negative and out-of-range numbers give null, as does a missing graph, so callers can pass an
// unset node and only need to test the result.
const S_walk_node* BhvNode(int32_t n) {
  C_walk_graph* g = BhvGraph();
  if (!g || n < 0 || static_cast<uint32_t>(n) >= g->GetNodeCount()) return nullptr;
  return &g->GetNodes()[static_cast<size_t>(n)];
}

float PedFlatDistSq(const S_vector& a, const S_vector& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

S_vector PedActorPos(C_actor* a) {
  if (Y3D_frame* f = a->GetFrame()) return f->GetWorldPos();
  return a->GetPos();
}

// Opening of door 0 (0 closed, 1 fully open).
float PedDoorOpening(const C_car& car) {
  const std::vector<S_vehicle_seat>& seats = car.vehicle.loads.seats;
  // The negated comparison also turns away a zero or NaN max_angle before it is used as a divisor.
  if (seats.empty() || !seats[0].door || !(seats[0].door->max_angle > 0.0f)) return 0.0f;
  return seats[0].door->angle / seats[0].door->max_angle;
}

Y3D_frame* PedNeckOf(Y3D_frame* model) { return model ? model->FindChildFrame("neck") : nullptr; }

// Distance of p from the line through a along b - a (x and z); -1e16 when
// the two points coincide.
float PedDistanceFromLink(const S_vector& p, const S_vector& a, const S_vector& b) {
  S_vector2 d(b.x - a.x, b.z - a.z);
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  // The large negative value counts as inside any width, so a caller asking whether the distance
  // exceeds path_width gets no for a link without length.
  if (!(len > 0.0f)) return -1e16f;
  // The cross product over the length is the perpendicular distance. With a at (0, 0), b at (0,
  // 10) and p at (2, 5) in x and z it is |2 * -10 + 5 * 0| / 10 = 2 m.
  return std::fabs(((p.x - a.x) * -d.y + (p.z - a.z) * d.x) / len);
}

// The pedestrians filed by cell.
std::unordered_map<int64_t, std::vector<C_pedestrian*>> g_ped_grid;

// The x cell fills the upper half of the key and the z cell the lower. The mask is needed because
// a negative z cell would otherwise spread its sign bits over the x half. Using floor rather than
// a cast keeps -3 m in cell -1 and 3 m in cell 0.
int64_t PedGridKey(const S_vector& p) {
  const auto cx = static_cast<int64_t>(std::floor(p.x / kGridCell));
  const auto cz = static_cast<int64_t>(std::floor(p.z / kGridCell));
  return (cx << 32) ^ (cz & 0xffffffffLL);
}

// Calls f on every filed pedestrian of the cells within reach of p.
template <typename F>
void ForNearbyPedestrians(const S_vector& p, float reach, F&& f) {
  // Whole cells are visited, in cell order and not by distance, so f has to test the distance
  // itself; returning true ends the search. A reach of 10 m covers three cells each way, nine in
  // all. f must not file or remove pedestrians, since the lists are being walked.
  const auto x0 = static_cast<int64_t>(std::floor((p.x - reach) / kGridCell));
  const auto x1 = static_cast<int64_t>(std::floor((p.x + reach) / kGridCell));
  const auto z0 = static_cast<int64_t>(std::floor((p.z - reach) / kGridCell));
  const auto z1 = static_cast<int64_t>(std::floor((p.z + reach) / kGridCell));
  for (int64_t cx = x0; cx <= x1; ++cx)
    for (int64_t cz = z0; cz <= z1; ++cz) {
      // This has to build the same key as PedGridKey, or filed pedestrians are not found.
      auto it = g_ped_grid.find((cx << 32) ^ (cz & 0xffffffffLL));
      if (it == g_ped_grid.end()) continue;
      for (C_pedestrian* other : it->second)
        if (f(other)) return;
    }
}

}  // namespace

// ---- the neighbour grid ----

void BuildPedestrianGrid() {
  // Clearing first keeps a pedestrian from being filed twice when the grid is rebuilt.
  ClearPedestrianGrid();
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    C_pedestrian* p = g_pedestrians[i];
    if (!p->active || p->dead) continue;
    // The cell is stored because pos goes on changing while UpdateFrame leaves the filing alone.
    // Removal must look in the cell used here, not in the one the pedestrian stands in by then.
    p->grid_cell = PedGridKey(p->pos);
    p->in_grid = 1;
    g_ped_grid[p->grid_cell].push_back(p);
  }
}

// A record has to be taken out before it is freed, or its cell keeps a dangling pointer. Calling
// it for an unfiled pedestrian does nothing. An emptied cell stays in the map until the grid is
// cleared.
void RemoveFromPedestrianGrid(C_pedestrian* p) {
  if (!p->in_grid) return;
  if (auto it = g_ped_grid.find(p->grid_cell); it != g_ped_grid.end()) std::erase(it->second, p);
  p->in_grid = 0;
}

void ClearPedestrianGrid() {
  // The flags are reset through the stored pointers, so the filed records must still exist when
  // this runs.
  for (auto& [key, list] : g_ped_grid)
    for (C_pedestrian* p : list) p->in_grid = 0;
  g_ped_grid.clear();
}

// ---- the frame ----

void C_pedestrian::Update(int32_t dt) {
  // 1-3. Opacity near the camera; nothing without a model; the dead lie.
  if (camera_distance_sq < 400.0f && opacity < 1.0f) SetOpacity(1.0f);
  if (!active || !model) {
    if (in_collision_world) UnfileVolume();
    return;
  }
  // A body stays where it fell until the camera is farther off than despawn_distance; nothing else
  // is updated for it.
  if (dead) {
    if (camera_distance_sq > despawn_distance * despawn_distance) Despawn();
    return;
  }
  // 4-6. Falling, lying after a car, a car that ran it over and stopped.
  if (fall_speed > 0.0f) {
    UpdateFall(dt);
    return;
  }
  if (lying) {
    UpdateLying(dt);
    return;
  }
  // This is the moment after a car has knocked the pedestrian down: its volume is out of the
  // collision world, and the car has slowed below 10 m/s with its centre within 2 m.
  if (!in_collision_world && health > 0.0f && hitting_car &&
      hitting_car->vehicle.GetSpeed() < 10.0f &&
      (PedActorPos(hitting_car) - pos).LengthSquared() < 4.0f) {
    anim_request = kAnimCarLie;
    if (anim) anim->motion = anim->prev_motion = -1;
    // The count is used up by SetAnim. The call below lowers it from 2 to 1, so the volume stays
    // out while the pedestrian lies. The call for getting up finds 1, files the volume again,
    // forgets the car and lowers it to 0.
    volume_hold = 2;
    SetAnim();
    lying = 1;
    wait_time = 1000;
    C_mission* m = BhvMission();
    if (m && m->GetPoliceManager()->IsActive())
      if (C_human* driver = hitting_car->GetSeatOccupant(0))
        m->GetPoliceManager()->CountWitness(driver);
    return;
  }
  // 7-8. A taxi hail (no hail holds while the police chase the player); a
  // car to board whose door someone else opened.
  if (hailing_taxi) {
    C_mission* m = BhvMission();
    C_police_manager* police = m ? m->GetPoliceManager() : nullptr;
    if (police && police->IsActive() && police->GetPursuerCount(m->GetPlayer()) > 0)
      CancelTaxiRides();
    else
      StartTaxiRide(dt);
    return;
  }
  if (awaited_car && PedDoorOpening(*awaited_car) > 0.01f) {
    // The car must be forgotten before NextWaypoint runs, since that takes the end of a path with
    // awaited_car set as arrival and boards. With path_mode at 0 the call finds the path finished
    // and returns the pedestrian to the walk graph.
    awaited_car = nullptr;
    path_mode = 0;
    NextWaypoint();
  }
  // 9-13. Fade, sector, despawn tests, the animation wanted.
  step = S_vector(0, 0, 0);
  if (spawn_grace > 0) --spawn_grace;
  if (fade != 0 && UpdateFade(dt)) return;
  UpdateSector(dt);
  if (DespawnTests()) return;
  // The later steps mostly just set anim_request; the change is carried out here in the following
  // frame. Code that can't wait, such as Dodge, calls SetAnim itself.
  if (anim_request != anim_state) SetAnim();
  // 14-17. The animation, its motion and its end.
  bool slid = false;
  if (anim && anim->IsBusy()) {
    // The record carries position and heading into the animation, and MotionSlide reads them back
    // after the update.
    anim_record.pos = pos;
    anim_record.dir = dir;
    const int32_t r = anim->Update(dt);
    slid = MotionSlide();
    if (r & 1) {
      // True means a queued animation was taken up and the frame goes on; false ends the frame
      // here.
      if (!AnimationEnded()) return;
    }
  }
  const bool motion = MotionPlays();
  // Figures out of the camera's sector skip the cost of a model tick, unless an animation that
  // moves them or runs once has to be kept going.
  if (in_camera_sector || motion || anim_once) {
    model->Tick(dt);
    // With a head_prop the neck frame is shrunk to a hundredth. The 0.02 limit lies above that
    // value, so a neck already shrunk is left alone.
    if (head_prop)
      if (Y3D_frame* neck = PedNeckOf(model); neck && neck->scale.x > 0.02f) {
        neck->SetScale(S_vector(0.01f, 0.01f, 0.01f));
        neck->Update();
      }
  }
  if (motion) {
    // The slide is skipped if it was already done above. The return that follows keeps the walk
    // and the ground probe from moving a pedestrian whose animation is moving it.
    if (!slid) MotionSlide();
    return;
  }
  if (anim_once) {
    // SetAnim sets this timer to run out before the animation does. The choices below match those
    // of AnimationEnded, which handles an end reported by the animation itself, so changes belong
    // in both.
    anim_once_left -= dt;
    if (anim_once_left > 0) return;
    if (anim_next != 0) {
      anim_request = anim_next;
      anim_next = 0;
      anim_once = anim_next_once;
      return;
    }
    if (health <= 0.0f) {
      Die();
    } else if (fleeing && cower_kind >= 1 && cower_kind <= 3) {
      anim_request = kCowerFirst[cower_kind];
      anim_next = kCowerFirst[cower_kind] + 1;
      anim_once = anim_next_once = 0;
    } else {
      anim_once = 0;
      anim_request = kAnimWalk - running;
    }
    return;
  }
  // 18. Flight.
  if (fleeing) {
    const float d2 = (pos - g_pedestrian_danger_point).LengthSquared();
    // The chances are rolled once per frame. Cower can change cower_kind, which is why it is
    // tested again before the cry.
    if (cower_kind == 0) {
      if (d2 < 625.0f && RandomInt(100) == 0) Cower(RandomInt(3) + 1);
      if (cower_kind == 0 && RandomInt(100) == 0) {
        const int32_t r = RandomInt(10);
        const int32_t line = 66 + RandomInt(4) + (r == 0 ? 113 : 0);
        PedestrianSay(voice, line, pos, 1.0f, r == 0 ? 45.0f : 55.0f, 0.3f, 0.3f);
      }
    }
    // Flight ends when its time is up or the danger is more than 50 m away. One that cowers is
    // then sent to its rising animation, for kind 1 number 332.
    flight_time -= dt;
    if (flight_time < 1 || d2 > 2500.0f) {
      fleeing = 0;
      running = 0;
      if (cower_kind >= 1 && cower_kind <= 3) {
        anim_request = kCowerFirst[cower_kind] + 2;
        return;
      }
    } else if (cower_kind != 0) {
      return;
    }
  }
  // 19-21. The dying stand still; the head turns; cars.
  if (health < 0.0f) return;
  if (look_reset || look_target) TurnHead(dt);
  if (AvoidCars()) return;
  // 22. Waiting.
  if (wait_time > 0) {
    anim_request = kAnimStand;
    wait_time = std::max(wait_time - dt, 0);
    return;
  }
  const float dts = static_cast<float>(dt) * 0.001f;
  // 23. Stepping aside, 1 m/s to the left, until out of the path's width.
  if (side_step) {
    anim_request = kAnimSideStep;
    pos += S_vector(-dir.z, 0.0f, dir.x) * dts;
    const S_walk_node* from = BhvNode(prev_node);
    const S_walk_node* to = BhvNode(node);
    // The step aside ends only once the pedestrian is farther from the line between its two nodes
    // than path_width; then it pauses for 500 to 999 ms before walking on.
    if (from && to && PedDistanceFromLink(pos, from->Position(), to->Position()) > path_width) {
      side_step = 0;
      wait_time = 500 + RandomInt(500);
      return;
    }
  }
  // 24. A standing point: turn to face along the way, then stand.
  if (standing_point) {
    const float dx = target.x - pos.x, dz = target.z - pos.z;
    // The heading sought is the offset to the target turned by a quarter: a target 1 m along z
    // gives (-1, 0). Once it is reached, the long wait is renewed each time it runs out, as
    // standing_point stays set.
    const float a = AngleBetween2D(S_vector2(-dz, dx), S_vector2(dir.x, dir.z));
    if (std::fabs(a) <= kTurnRate * dts || std::fabs(a) < 0.01f) {
      wait_time = 10000;
      return;
    }
    if (a > 0.0f) {
      anim_request = kAnimTurnB;
      RotateYFlat(dir, -kTurnRate * dts);
    } else {
      anim_request = kAnimTurnA;
      RotateYFlat(dir, kTurnRate * dts);
    }
  }
  // 25-27. The ground, then the walk.
  if (ProbeGround(dt)) return;
  if (!side_step && !standing_point) Walk(dt);
  if (!active) return;  // it got into a car
  UpdateFrame();
}

void C_pedestrian::UpdateFall(int32_t dt) {
  const float dts = static_cast<float>(dt) * 0.001f;
  // Speed is raised first and the line test covers exactly this frame's drop, so a fast fall can't
  // pass through the ground between frames. From 0.1 m/s a 20 ms frame gives 0.278 m/s and a drop
  // of about 5.6 mm.
  fall_speed += kFallGravity * dts;
  const float drop = fall_speed * dts;
  const S_vector down(0, -drop, 0);
  S_vector hit_point, normal;
  void* hit = CollTestLine(&pos, &down, &hit_point, &normal, kCollNoObjects, 0);
  if (hit && !CollHitIsVolume(hit) &&
      static_cast<S_coll_element*>(hit)->Material() != kFallMaterial) {
    // Any value not above zero ends the fall, because Update tests for a positive speed.
    fall_speed = -1.0f;
    pos.y = hit_point.y;
    ground_misses = 0;
  } else {
    if (hit && !CollHitIsVolume(hit)) {
      // Into the water: a splash and its sound.
      C_mission* m = BhvMission();
      const S_game_options* o = g_game ? &g_game->GetOptions() : nullptr;
      if (m && o && o->detail_level3 > 0) {
        const S_vector up(0, 0, 1);
        m->combat->Emit(37, &hit_point, &up, 0, nullptr);
      }
      Y3D_scene* scene = BhvScene();
      Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
      if (m && o && o->detail_level2 > 0 && camera &&
          (camera->GetWorldPos() - model->GetWorldPos()).LengthSquared() < 900.0f)
        m->PlaySoundId(hit_point, 236, 0.6f, nullptr);
    }
    pos.y -= drop;
  }
  UpdateFrame();
  model->Tick(dt);
  if (anim && anim->IsBusy()) anim->Update(dt);
  // Starting from 0.1 m/s the limit is reached after about 5.6 s, which removes a pedestrian that
  // finds no ground below.
  if (fall_speed > kFatalFallSpeed) Despawn();
}

void C_pedestrian::UpdateLying(int32_t dt) {
  if (anim && anim->IsBusy()) anim->Update(dt);
  model->Tick(dt);
  if (wait_time >= 1) {
    wait_time = std::max(wait_time - dt, 0);
    return;
  }
  // The flag is dropped first and set again if a car that isn't held is within 4 m. The pedestrian
  // then stays down for another 500 to 699 ms before looking again.
  lying = 0;
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_actor* a = g_actor_list[i];
    if (a->type != kActorCar || a->GetMode() == kModeHeld) continue;
    if ((PedActorPos(a) - pos).LengthSquared() < 16.0f) {
      lying = 1;
      wait_time = 500 + RandomInt(200);
      break;
    }
  }
  if (!lying) {
    anim_next = 0;
    anim_request = kAnimCarGetUp;
    // This change of animation also puts the volume back into the collision world, through
    // volume_hold.
    SetAnim();
  }
  if (camera_distance_sq > despawn_distance * despawn_distance) Despawn();
}

bool C_pedestrian::MotionSlide() {
  if (!MotionPlays()) return false;
  pos = anim_record.pos;
  dir = anim_record.dir;
  // prev_pos is where the current animation began, so the sweep covers the whole way moved since
  // then and not just this frame's part.
  const S_vector v = pos - prev_pos;
  if (v.LengthSquared() > 0.0049f) {
    C_collision_world* world = CollWorld();
    // Its own volume lies in the path of the sweep and would stop it at once. The setting belongs
    // to the shared collision world, so it has to be cleared again after the test.
    if (world) world->SetIgnoredFrame(&volume, nullptr);
    S_vector centre, normal;
    // The sphere's radius is 0.5 m and its centre is 0.6 m up, which leaves 10 cm free above the
    // ground so that the floor doesn't count as an obstacle.
    const S_vector from = prev_pos + S_vector(0, 0.6f, 0);
    if (CollTestSphere(from, v, 0.5f, &centre, &normal, 0, 2)) {
      const S_vector moved = centre - S_vector(0, 0.6f, 0);
      // The correction goes into the motion's base as well, so that later frames continue from the
      // place where it was stopped. It must be worked out before pos is overwritten.
      anim->motion_base += moved - pos;
      pos = moved;
      anim_record.pos = pos;
    }
    if (world) world->SetIgnoredFrame(nullptr, nullptr);
  }
  UpdateFrame();
  return true;
}

// Decides what follows a finished animation: a queued one first, then death if no health is left,
// then cowering, and otherwise walking or running. Only the queued case returns true.
bool C_pedestrian::AnimationEnded() {
  if (anim_next != 0) {
    anim_request = anim_next;
    anim_next = 0;
    anim_once = anim_next_once;
    return true;
  }
  if (health <= 0.0f) {
    Die();
    return false;
  }
  if (fleeing && cower_kind >= 1 && cower_kind <= 3) {
    anim_request = kCowerFirst[cower_kind];
    anim_next = kCowerFirst[cower_kind] + 1;
    anim_once = anim_next_once = 0;
    return false;
  }
  anim_once = 0;
  anim_request = kAnimWalk - running;
  return false;
}

// Taking the volume out keeps the body from being met by collision tests. From here on Update does
// nothing but compare its camera distance.
void C_pedestrian::Die() {
  UnfileVolume();
  dead = 1;
  if (C_mission* m = BhvMission()) m->DetachFrameEffect(model, 0);
  anim_once = 0;
}

// ---- animation and placing ----

void C_pedestrian::SetAnim() {
  // Asking again for the running animation does nothing, so callers may repeat a request each
  // frame without restarting it.
  if (!anim || anim_request == anim_state) return;
  if (volume_hold == 1 && !dead && health > 0.1f) {
    FileVolume();
    hitting_car = nullptr;
  }
  if (volume_hold > 0) --volume_hold;
  prev_pos = pos;
  // The state is taken over before the file is found and played, so an animation that can't be
  // started is not tried again every frame.
  anim_state = anim_request;
  const char* file = nullptr;
  if (anim_state == kAnimWalk) {
    static const char* const kWalks[5] = {"ChuzeRuceZaZady1.y3d", "ChuzeVychazkova.y3d",
                                          "ChuzeDelnasTaska.y3d", "ChuzeRukaVKapse.y3d",
                                          "ChuzeSpech.y3d"};
    // Gender 1 has a single walk; the others choose by walk_style, clamped so that a value out of
    // range still finds an entry.
    file = gender == 1 ? "walk woman1.y3d" : kWalks[std::clamp(walk_style, 0, 4)];
  } else {
    const int32_t row = FindAnimRow(static_cast<uint32_t>(anim_state));
    if (row < 0 || !g_anim_table) return;
    file = g_anim_table[row].file;
  }
  anim_record.pos = pos;
  anim_record.dir = dir;
  S_play_params p;
  p.file = file;
  p.once = anim_once;
  p.fade_rate = 4.0f;
  p.use_motion = 1;
  p.load_motion = 1;
  if (!anim->Play(p)) return;
  S_vector end;
  if (MotionPlays() && GetMotionEndPos(file, &end))
    motion_offset = end.RotateByMatrix(model->GetWorldMatrix());
  if (anim_once) {
    int32_t time = 0, length = 0;
    anim->GetTime(&time, &length);
    // The timer runs out 250 ms early so that the next animation can start before this one stops:
    // 1200 ms gives 950. One of 250 ms or less keeps its full length, as the cut would leave
    // nothing.
    anim_once_left = length > 250 ? length - 250 : length;
  }
}

// Whatever depends on pos and dir is brought up to date here: the model and its sector, the
// animation record, the volume and the inverse matrix. Code that moves the pedestrian has to reach
// this call, or shots and contacts meet it at its old place.
void C_pedestrian::UpdateFrame() {
  SetFramePos(model, pos);
  model->SetDir(dir, 0.0f);
  model->Update();
  if (Y3D_scene* scene = BhvScene()) scene->SetFrameSector(model, pos);
  anim_record.pos = pos;
  anim_record.dir = dir;
  volume.centre = model->GetWorldPos() + S_vector(0, 0.9f, 0);
  inv_world = model->GetWorldMatrix().Inverse();
  // A volume held back by volume_hold is not refiled, so someone knocked down stays out of the way
  // of collision tests.
  if (volume_hold == 0 && in_collision_world && volume.cell)
    if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
}

// ---- head ----

void C_pedestrian::TurnHead(int32_t dt) {
  if (!neck_anim) return;
  const S_vector ahead(0, 0, 1);
  S_vector w = ahead;
  if (look_target) {
    Y3D_frame* neck = PedNeckOf(model);
    const S_vector from = neck ? neck->GetWorldPos() : model->GetWorldPos();
    // The direction to the target is turned into the model's own space, where (0, 0, 1) is
    // straight ahead, because the neck's rotation is compared in that space.
    w = S_quat::Make(model->GetWorldMatrix()).Inverted().Rotate(look_target->GetWorldPos() - from);
  }
  S_vector h = neck_anim->rot.Rotate(ahead);
  const float angle = h.AngleTo(w);
  // Within 0.1 rad the head is set straight to the wanted direction, which also ends a return to
  // looking ahead.
  if (angle < 0.1f) {
    neck_anim->SetDir(w, 0.0f);
    look_reset = 0;
  }
  if (w.AngleTo(ahead) > 1.3f) {
    // Too far round: it gives up and looks ahead again.
    w = ahead;
    // With the target gone, look_reset is what makes Update keep calling this until the head is
    // back to the front.
    look_target = nullptr;
    look_reset = 1;
    if (h.AngleTo(ahead) < 0.1f) return;
  }
  const float a = h.AngleTo(w);
  if (angle < 0.1f || !(a > 0.0f)) return;
  // The head turns at about 180 degrees a second. With 20 ms and 1 rad still to go, t is 0.063,
  // and the cap at 1 keeps a long frame from overshooting.
  const float t = std::min(0.0031415927f * static_cast<float>(dt) / a, 1.0f);
  h.Normalize();
  w.Normalize();
  neck_anim->SetDir(h * (1.0f - t) + w * t, 0.0f);
}

// ---- cars ----

bool C_pedestrian::AvoidCars() {
  C_mission* m = BhvMission();
  if (!m) return false;
  for (size_t i = m->active_actors.size(); i-- > 0;) {
    C_actor* a = m->active_actors[i];
    C_car* car = nullptr;
    float threshold = 0.0f;
    if (a->type == kActorCar) {
      C_car* c = static_cast<C_car*>(a);
      float reach = c->vehicle.GetSpeed() <= 1.0f ? 10.0f : 50.0f;
      // The reaches of 10 and 50 m count only while g_horn_level is at least 1; below that -1 is
      // passed instead.
      if (g_horn_level < 1.0f) reach = -1.0f;
      car = c->IsPointAhead(pos, reach);
      if (!car) continue;
      S_vector forward = car->vehicle.motion.axis_forward;
      const float angle = forward.AngleTo(dir);
      // The limits are squared distances and both tests can apply. A car coming from behind gives
      // 540 * 0.8 = 432, about 21 m; one from the side 720, about 27 m; one from the front 900, or
      // 30 m. So a car in view is noticed sooner.
      threshold = 900.0f;
      if (angle < kBhvPi * 0.25f) threshold = 540.0f;
      if (angle < kBhvPi * 0.75f) threshold *= 0.8f;
    } else if (a->type == kActorTrafficCar) {
      car = FindTrafficCarAhead(&pos);
      if (!car) continue;
      const float angle = car->vehicle.motion.axis_forward.AngleTo(dir);
      // Traffic uses shorter distances by the same scheme: 150, 300 and 400, which is about 12, 17
      // and 20 m.
      threshold = 400.0f;
      if (angle < kBhvPi * 0.25f) threshold = 200.0f;
      if (angle < kBhvPi * 0.75f) threshold *= 0.75f;
    } else {
      continue;
    }
    const S_vector at = PedActorPos(car);
    // The distance limit applies only at a horn level of exactly 0; at any other level the car
    // found is enough.
    if (g_horn_level == 0.0f && !((at - pos).LengthSquared() < threshold)) continue;
    // A moving or one-time animation is not broken off for a jump, and Update goes on with its
    // frame.
    if (MotionPlays() || anim_once) return false;
    S_vector v;
    car->GetVelocity(&v);
    Dodge(at, v);
    return true;
  }
  return false;
}

void C_pedestrian::Dodge(const S_vector& car_pos, const S_vector& v) {
  const float angle = dir.AngleTo(v);
  // The jumps come in pairs, the second one higher by 1 for the other side: 324 when the car comes
  // from behind, 322 from the front, and 326 or 328 when it crosses.
  int32_t id;
  if (angle < kBhvPi * 0.25f)
    id = 324;
  else if (angle > kBhvPi * 0.75f)
    id = 322;
  else
    id = AngleBetween2D(S_vector2(dir.x, dir.z), S_vector2(v.x, v.z)) > 0.0f ? 328 : 326;
  // On the car's right of its line of travel the jump goes the other way.
  S_vector2 n(-v.z, v.x);
  Vec2Normalize(n);
  // The normal points to the left of the car's travel. For a car driving along z it is (-1, 0), so
  // a pedestrian 1 m to the right in x gets -1 and the second jump of the pair.
  if (n.x * pos.x + n.y * pos.z - (n.x * car_pos.x + n.y * car_pos.z) < 0.0f) ++id;
  anim_request = id;
  if (anim_request != anim_state) SetAnim();
  PedestrianSay(voice, 200 + RandomInt(6), pos, 5.0f, 40.0f, 0.5f, 0.4f);
}

// ---- the ground ----

bool C_pedestrian::ProbeGround(int32_t dt) {
  ground_timer -= dt;
  if (ground_timer >= 0) return false;
  // The ground is probed every 100 to 199 ms instead of each frame, with a random part that
  // spreads the line tests of the crowd over different frames.
  ground_timer = 100 + RandomInt(100);
  // The line runs from 1 m above the feet to 1.5 m below them, so steps and kerbs in either
  // direction are followed.
  const S_vector from = pos + S_vector(0, 1.0f, 0);
  const S_vector down(0, -2.5f, 0);
  S_vector hit_point, normal;
  void* hit = CollTestLine(&from, &down, &hit_point, &normal, kCollNoObjects, 0);
  if (!hit || CollHitIsVolume(hit)) {
    // It takes four misses in a row, as a found ground sets the count back to zero; a single gap
    // between surfaces doesn't start a fall. Meeting another object's volume counts as a miss.
    if (++ground_misses > 3) {
      fall_speed = 0.1f;
      anim_request = kAnimFall;
      SetAnim();
    }
    return false;
  }
  pos = hit_point;
  const uint32_t material = static_cast<S_coll_element*>(hit)->Material();
  on_pavement = material == kPavementMaterial ? 1 : 0;
  // This material doesn't carry anyone: a positive fall speed makes the next Update go into
  // UpdateFall, which passes through it.
  if (material == kFallMaterial) fall_speed = 0.5f;
  // On ground that is neither pavement nor the falling kind, the way 5 m ahead is swept for
  // traffic. Only a car faster than 5 m/s makes the pedestrian wait, so standing cars don't hold
  // it up.
  if (material != kPavementMaterial && material != kFallMaterial)
    if (C_mission* m = BhvMission())
      for (size_t i = m->active_actors.size(); i-- > 0;) {
        C_actor* a = m->active_actors[i];
        if (a->type != kActorTrafficCar) continue;
        const S_vector s = pos + S_vector(0, 1.0f, 0);
        const S_vector mv = dir * 5.0f;
        float f = 1.0f;
        C_actor* found = nullptr;
        if (a->TestObstacle(nullptr, s.x, s.y, s.z, mv.x, mv.y, mv.z, 0.7f, &f, &found) &&
            found && found->type == kActorCar &&
            static_cast<C_car*>(found)->vehicle.GetSpeed() > 5.0f) {
          // A car is coming: wait at the kerb.
          wait_time = 3000;
          return true;
        }
      }
  ground_misses = 0;
  return false;
}

// ---- walking ----

void C_pedestrian::TurnBack() {
  // The way back leads to the middle of the node left last, without the random offset that
  // NextWaypoint adds.
  std::swap(node, prev_node);
  if (const S_walk_node* n = BhvNode(node)) {
    target = n->Position();
    path_width = static_cast<float>(n->width_cm) * 0.01f;
  }
}

void C_pedestrian::Walk(int32_t dt) {
  const float dts = static_cast<float>(dt) * 0.001f;
  // The length of this frame's step. Further down, setting it to 0 also marks the way as blocked,
  // which skips the remaining checks and leaves the pedestrian in place.
  float s = (running ? kRunSpeed : kWalkSpeed) * dts * scale;
  // Arrival; a radius below the step would let the walker circle its target.
  S_vector d = target - pos;
  // On the graph it is enough to come within the way's width; an explicit path needs 0.3 m.
  const float radius = std::max(path_mode < 0 ? path_width : kPathArrival, s);
  if (d.Length() < radius) {
    const S_walk_node* at = BhvNode(node);
    if (path_mode < 0 && owner && role != kPedestrianPolice && role != kPedestrianPoliceB &&
        role != kPedestrianArmed && at && (at->flags & kNodeStanding)) {
      standing_point = 1;
      return;
    }
    NextWaypoint();
    return;
  }
  // Turning at 3 rad/s toward the target.
  S_vector u = d;
  u.Normalize();
  const float a = AngleBetween2D(S_vector2(u.x, u.z), S_vector2(dir.x, dir.z));
  if (std::fabs(a) <= kTurnRate * dts || std::fabs(a) < 0.01f) {
    dir = S_vector(u.x, 0.0f, u.z);
    dir.Normalize();
  } else if (a > 0.0f) {
    anim_request = kAnimTurnB;
    RotateYFlat(dir, -kTurnRate * dts);
  } else {
    anim_request = kAnimTurnA;
    RotateYFlat(dir, kTurnRate * dts);
  }
  // More than 1 rad off, the pedestrian turns on the spot. Below that it walks while turning, and
  // the walk animation requested at the end replaces the turning one. A heading that isn't a
  // number stops here too.
  if (!(std::fabs(a) < 1.0f)) return;
  // Others read this as a velocity in FindOncomingPedestrian. Update clears it before the walk, so
  // someone who waits counts as standing.
  step = u * (scale * 5.0f);
  const S_vector probe = pos + S_vector(dir.x, 0.0f, dir.z) * 0.5f;
  // Set when a person in the way was dealt with, so that the search for cars still runs.
  bool to_cars = false;
  // Humans and trains.
  for (size_t i = 0; i < g_actor_list.size() && !to_cars && s > 0.0f; ++i) {
    C_actor* a_actor = g_actor_list[i];
    if (a_actor->GetMode() != kModeActive) continue;
    if (C_human* h = AsHuman(a_actor)) {
      const S_vector hp = PedActorPos(h);
      const float hd2 = PedFlatDistSq(hp, probe);
      if (!(hd2 < 0.25f)) continue;
      if (fleeing) {
        if (cower_kind == 0) {
          Cower(RandomInt(3) + 1);
          return;
        }
        to_cars = true;
        break;
      }
      if (!look_target) look_target = PedNeckOf(h->GetFrame());
      // Closer than 0.3 m on a detour, the detour has failed: it is dropped and the walk resumes
      // from the nearest node.
      if (hd2 < 0.09f && to_node_after_path) {
        path_mode = 0;
        to_node_after_path = 0;
        NextWaypoint();
      }
      // From 0.2 to 0.5 m there is still room for a way round. Nearer than that, or when StepAside
      // refuses, the pedestrian stops for a second instead.
      if (hd2 >= 0.04f && StepAside(h, h->GetFrame())) {
        to_cars = true;
        break;
      }
      if (to_node_after_path) {
        path_mode = 0;
        to_node_after_path = 0;
        NextWaypoint();
      }
      // It stops in front of the person, and may say so.
      wait_time = 1000;
      s = 0.0f;
      if (!remarked) {
        may_remark = 0;
        if (RandomInt(10) == 0) {
          const int32_t line = RandomInt(3) < 2 ? 168 + RandomInt(2) : 193 + RandomInt(7);
          PedestrianSay(voice, line, pos, 1.0f, 25.0f, 0.4f, 0.3f);
        }
      }
      break;
    }
    if (a_actor->type == kActorRailway) {
      const auto* train = static_cast<const C_railway*>(a_actor);
      // A train standing blocked lets people pass close by.
      if (train->drive.state == kRailBlocked) continue;
      const S_vector tp = PedActorPos(a_actor);
      if (!(PedFlatDistSq(tp, probe) < 25.0f)) continue;
      // A train lying behind the direction of travel doesn't matter. Only when the walk leads
      // toward it does the pedestrian turn back or cower.
      if ((probe - tp).AngleTo(target - pos) <= kBhvPi * 0.5f) continue;
      if (!fleeing) {
        TurnBack();
        wait_time = 0;
      } else if (cower_kind == 0) {
        Cower(RandomInt(3) + 1);
        return;
      }
    }
  }
  // Cars within 3 m.
  if (s > 0.0f || to_cars) {
    for (size_t i = g_actor_list.size(); i-- > 0;) {
      C_actor* a_actor = g_actor_list[i];
      if (a_actor->type != kActorCar || a_actor->GetMode() == kModeHeld || a_actor == awaited_car)
        continue;
      auto* car = static_cast<C_car*>(a_actor);
      const S_vector cp = PedActorPos(car);
      if (!((cp - pos).LengthSquared() < 9.0f)) continue;
      const S_vector forward = model->GetWorldMatrix().GetRow(2);
      // The car's centre must be in front, within about 86 degrees of the heading, and the
      // pedestrian must have nearly finished turning.
      if (!((cp - pos).AngleTo(forward) < 1.5f) || !(std::fabs(a) < 0.5f)) continue;
      Y3D_scene* scene = BhvScene();
      // The centre distance says little about a long body, so a half-metre ray at 0.8 m height is
      // tested against this car's own model.
      S_vector ray(cp.x - pos.x, 0.0f, cp.z - pos.z);
      ray.Normalize();
      S_y3d_ray_hit rh{};
      if (!scene || !car->GetFrame() ||
          !scene->RayTest(pos + S_vector(0, 0.8f, 0), ray * 0.5f, car->GetFrame(), 0, &rh))
        continue;
      hitting_car = nullptr;
      if (fleeing && cower_kind == 0) {
        Cower(RandomInt(3) + 1);
        return;
      }
      // Police neither stop nor remark here. kPedestrianPoliceB turns back one time in three, and
      // the others always do.
      const bool police = role == kPedestrianPolice || role == kPedestrianPoliceB;
      if (!police) {
        s = 0.0f;
        if (!remarked) {
          may_remark = 0;
          if ((car->GetSeatOccupant(0) || car->vehicle.controls.driver_present ||
               PedDoorOpening(*car) > 0.01f) &&
              RandomInt(10) == 0)
            PedestrianSay(voice, 193 + RandomInt(7), pos, 1.0f, 25.0f, 0.4f, 0.3f);
        }
      }
      if (role != kPedestrianPoliceB || RandomInt(3) == 0) TurnBack();
      wait_time = 0;
      break;
    }
  }
  // People ahead and coming the other way.
  if (s > 0.0f) {
    if (FindPedestrianAhead()) {
      // At a standing node there may be people who won't move on, so it turns round; elsewhere it
      // begins to step aside, which Update carries on in later frames.
      const S_walk_node* at = BhvNode(node);
      if (at && (at->flags & kNodeStanding)) {
        TurnBack();
      } else {
        side_step = 1;
        s = 0.0f;
      }
    } else if (C_pedestrian* other = FindOncomingPedestrian()) {
      if (!look_target) look_target = PedNeckOf(other->model);
      // It drifts to its left at 0.5 m/s while still walking, but only as far as the way's width
      // allows.
      const S_vector aside = pos + S_vector(-u.z, 0.0f, u.x) * (0.5f * dts);
      const S_walk_node* from = BhvNode(prev_node);
      const S_walk_node* to = BhvNode(node);
      if (from && to && PedDistanceFromLink(aside, from->Position(), to->Position()) <= path_width)
        pos = aside;
    }
  }
  // The move.
  pos += u * s;
  anim_request = kAnimWalk - running;
  // The chance to speak comes up every 1.5 s or so and succeeds one time in ten.
  if (remark_timer > 0) {
    remark_timer -= dt;
  } else {
    remark_timer = 1500 + RandomInt(100);
    if (RandomInt(10) == 0) Remark();
  }
}

// path_mode holds how many explicit points remain, and they are used from the highest index down.
// With 2 the first call aims at path_points[1], the next at path_points[0], and the third finds
// the path over. A negative value means walking on the graph.
bool C_pedestrian::NextWaypoint() {
  C_walk_graph* graph = BhvGraph();
  if (path_mode >= 0) {
    --path_mode;
    if (path_mode >= 0) {
      target = path_points[path_mode];
      return true;
    }
    // The explicit path is over.
    if (awaited_car) {
      // Into the car: a copy of the figure takes the seat, the record goes.
      C_car* car = awaited_car;
      awaited_car = nullptr;
      if (Y3D_frame* copy = CopyPedestrianFigure(*this, false)) {
        if (BoardTrafficCar(copy, car)) {
          const S_vector at = PedActorPos(car);
          dbgPrintf("C_pedestrian::NextWaypoint: a pedestrian gets into the stopped car at "
                    "(%.1f, %.1f, %.1f)",
                    at.x, at.y, at.z);
        } else {
          copy->LinkTo(nullptr);
        }
        copy->Release();
      }
      // The record goes even if the copy could not be made or found no seat.
      Despawn();
      return true;
    }
    if (to_node_after_path) {
      to_node_after_path = 0;
      if (const S_walk_node* n = BhvNode(node)) {
        target = n->Position();
        path_width = static_cast<float>(n->width_cm) * 0.01f;
      }
    } else if (graph) {
      // A path that ends without a node to return to joins the graph again at the nearest node its
      // link_mask allows.
      const int32_t n = graph->FindNearestNode(pos, -1.0f, link_mask);
      if (const S_walk_node* at = BhvNode(n)) {
        node = n;
        target = at->Position();
        path_width = static_cast<float>(at->width_cm) * 0.01f;
      }
    }
    return true;
  }
  const S_walk_node* at = BhvNode(node);
  if (!graph || !at) return true;
  const uint32_t count = graph->GetNodeCount();
  int32_t next = -1;
  if (fleeing) {
    // The way that leads most directly away from the danger.
    const S_vector away = pos - g_pedestrian_danger_point;
    // An angle can't exceed pi, so starting at 10 makes the first usable link win over none.
    float best = 10.0f;
    for (size_t i = at->links.size(); i-- > 0;) {
      const S_walk_link& l = at->links[i];
      if (!(l.flags & link_mask) || l.target >= count) continue;
      const float angle = (graph->GetNodes()[l.target].Position() - pos).AngleTo(away);
      if (angle < best) {
        best = angle;
        next = l.target;
      }
    }
  } else {
    int32_t k = 0;
    for (const S_walk_link& l : at->links)
      if ((l.flags & link_mask) && l.target < count && l.target != prev_node) ++k;
    // The usable links are counted without the one leading back, then one is drawn with equal
    // chance. With three links and a pick of 1, the second usable one from the end is taken.
    if (k > 0) {
      int32_t pick = RandomInt(k);
      for (size_t i = at->links.size(); i-- > 0;) {
        const S_walk_link& l = at->links[i];
        if (!(l.flags & link_mask) || l.target >= count || l.target == prev_node) continue;
        if (pick-- == 0) {
          next = l.target;
          break;
        }
      }
    }
  }
  if (next >= 0) {
    prev_node = node;
    node = next;
  } else {
    // At a dead end, or with no usable link, it walks back the way it came.
    std::swap(node, prev_node);
  }
  const S_walk_node* to = BhvNode(node);
  const S_walk_node* from = BhvNode(prev_node);
  if (!to) return true;
  target = to->Position();
  // A random place across the way.
  S_vector n(0, 0, 0);
  if (from) {
    // A quarter turn of the link gives the direction across the way, along which the target is
    // shifted.
    n = S_vector(-(to->z - from->z), 0.0f, to->x - from->x);
    n.Normalize();
  }
  path_width = static_cast<float>(to->width_cm) * 0.01f;
  target += n * (RandomFloat() * path_width * 0.9f);
  if (to->flags & kNodeOnlyType1) link_mask = 1;
  return true;
}

bool C_pedestrian::StepAside(C_actor* blocker, Y3D_frame*) {
  // On an explicit path no new detour is made. An ordinary one answers true, as the person is
  // already being passed; a path to an awaited car answers false, so the caller makes the
  // pedestrian stop.
  if (path_mode >= 0 || !AsHuman(blocker)) return path_mode >= 0 && !awaited_car;
  S_vector u = target - pos;
  u.Normalize();
  // The offset is 1.5 m to one side: walking along z it gives (1.5, 0, 0).
  S_vector o = S_vector(u.z, u.y, -u.x) * 1.5f;
  const S_vector f = u * 2.0f;
  const S_walk_node* prev = BhvNode(prev_node);
  if (prev) {
    S_vector2 m(-(target.z - prev->z), target.x - prev->x);
    Vec2Normalize(m);
    auto off = [&](const S_vector& p) {
      return std::fabs(m.x * p.x + m.y * p.z - (m.x * prev->x + m.y * prev->z));
    };
    // The side nearer the line from the last node to the target is chosen, so that the detour
    // doesn't lead off the way.
    if (off(pos - o) < off(pos + o)) o = -o;
  }
  // Index 1 is walked first, so the path goes sideways and then 2 m onward past the person.
  path_points[1] = pos + o;
  path_points[0] = pos + o + f;
  path_mode = 2;
  to_node_after_path = 1;
  for (int k = 0; k < 2; ++k) {
    const S_vector from = path_points[k] + S_vector(0, 1.0f, 0);
    const S_vector down(0, -3.0f, 0);
    S_vector hit, normal;
    // Each point is set 5 cm above the ground found between 1 m above and 2 m below it; without a
    // hit it keeps its height.
    if (CollTestLine(&from, &down, &hit, &normal, kCollNoObjects, 0))
      path_points[k] = hit + S_vector(0, 0.05f, 0);
  }
  NextWaypoint();
  return true;
}

// ---- other pedestrians ----

C_pedestrian* C_pedestrian::FindPedestrianAhead() {
  const S_vector probe = pos + dir * 0.5f;
  C_pedestrian* found = nullptr;
  // The search stops at the first match, which need not be the nearest; the caller only has to
  // know that someone is there.
  ForNearbyPedestrians(probe, 0.5f, [&](C_pedestrian* other) {
    if (other == this || !other->active || other->dead) return false;
    if (!(PedFlatDistSq(other->pos, probe) < 0.25f)) return false;
    found = other;
    return true;
  });
  return found;
}

C_pedestrian* C_pedestrian::FindOncomingPedestrian() {
  C_pedestrian* best = nullptr;
  // Only meetings before time 1 count. At scale 1 the steps are 5 m long, so two people walking
  // straight at each other close in by 10 m in that time.
  float best_t = 1.0f;
  ForNearbyPedestrians(pos, 10.0f, [&](C_pedestrian* other) {
    if (other == this || !other->active || other->dead) return false;
    const S_vector d = other->pos - pos;
    if (!(d.LengthSquared() < 100.0f)) return false;
    const S_vector v = other->step - step;
    // The first time the two come within 0.6 m of each other.
    float t;
    const float c = d.LengthSquared() - 0.36f;
    if (c <= 0.0f) {
      t = 0.0f;
    } else {
      // Solves |d + v t| = 0.6 for the smaller root. With 6 m between them and a closing speed of
      // 10, a is 100, b is -120 and c is 35.64, so the root of 144 gives t = (120 - 12) / 200 =
      // 0.54.
      const float a = v.LengthSquared();
      if (!(a > 0.0f)) return false;
      const float b = 2.0f * d.Dot(v);
      const float disc = b * b - 4.0f * a * c;
      if (disc < 0.0f) return false;
      t = (-b - std::sqrt(disc)) / (2.0f * a);
      // A negative time means that they have already passed and are moving apart.
      if (t < 0.0f) return false;
    }
    if (t < best_t) {
      best_t = t;
      best = other;
    }
    return false;
  });
  return best;
}

void C_pedestrian::Remark() {
  if (!may_remark || fleeing) return;
  C_mission* m = BhvMission();
  C_human* player = m ? AsHuman(m->player) : nullptr;
  // The player must hang below the same parent frame as the pedestrian, so one in another part of
  // the scene is not remarked on.
  if (!player || !player->GetFrame() || player->GetFrame()->GetParent() != model->GetParent())
    return;
  C_police_manager* police = m->GetPoliceManager();
  if (police->IsActive() && police->GetPursuerCount(player) != 0) return;
  if (!m->hunts.IsInHunt(player) || player->GetCar()) return;
  // This is set even when the player is too far off for the line below, and it silences the
  // remarks that Walk makes about people and cars in the way.
  remarked = 1;
  const S_vector at = PedActorPos(player);
  if ((at - pos).LengthSquared() < 25.0f && (at - pos).AngleTo(dir) < 2.0f) {
    PedestrianSay(voice, 170 + RandomInt(6), pos, 1.0f, 15.0f, 0.4f, 0.3f);
    look_target = PedNeckOf(player->GetFrame());
  }
}

// ---- taxi passengers' talk ----

// Least form: no line of the taxi passenger's talk is known, so it is only
// counted.
int32_t g_taxi_passenger_lines = 0;
void TaxiPassengerSay(Y3D_frame*) { ++g_taxi_passenger_lines; }
