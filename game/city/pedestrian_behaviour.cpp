// Least form until the pedestrians' behaviour and services are built: a
// pedestrian fades, leaves the street by the despawning rules and walks
// straight from node to node of the walk graph; reactions, flights and taxi
// rides do nothing yet.
#include <algorithm>
#include <cmath>

#include "game/city/pedestrians.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

constexpr float kPedWalkSpeed = 1.3f;  // m/s at scale 1
constexpr float kPedRunSpeed = 4.0f;
constexpr float kPedArrived = 0.3f;  // m
constexpr float kPedGravity = 8.9f;  // m/s2 of a fall
constexpr float kPedFatalFallSpeed = 50.0f;

constexpr float kPedLookAhead = 0.6f;  // m beyond the body's middle
constexpr int32_t kPedBlockedWaitMs = 500;

}  // namespace

bool C_pedestrian::Blocked(const S_vector& ahead) {
  C_collision_world* world = CollWorld();
  if (!world) return false;
  const S_vector from = pos + S_vector(0, 0.9f, 0);
  S_vector hit, normal;
  world->SetIgnoredFrame(&volume, nullptr);
  const bool blocked = world->TestLine(&from, &ahead, &hit, &normal, 0, 0) != nullptr;
  world->SetIgnoredFrame(nullptr, nullptr);
  return blocked;
}

void C_pedestrian::Update(int32_t dt_ms) {
  if (!active || !model) {
    if (in_collision_world) {
      if (C_collision_world* world = CollWorld(); world && volume.cell) world->RemoveObject(&volume);
      in_collision_world = 0;
    }
    return;
  }
  if (dead) {
    if (camera_distance_sq > despawn_distance * despawn_distance) Despawn();
    return;
  }
  const float dts = static_cast<float>(dt_ms) * 0.001f;
  if (fall_speed > 0.0f) {
    fall_speed += kPedGravity * dts;
    const float drop = fall_speed * dts;
    const S_vector down(0, -drop, 0);
    S_vector hit, normal;
    if (CollTestLine(&pos, &down, &hit, &normal, kCollNoObjects, 0)) {
      fall_speed = -1.0f;
      pos.y = hit.y;
      ground_misses = 0;
    } else {
      pos.y -= drop;
    }
    SetFramePos(model, pos);
    model->Update();
    if (fall_speed > kPedFatalFallSpeed) Despawn();
    return;
  }
  step = S_vector(0, 0, 0);
  if (spawn_grace > 0) --spawn_grace;
  if (UpdateFade(dt_ms)) return;
  UpdateSector(dt_ms);
  if (DespawnTests()) return;
  if (anim_request != anim_state) anim_state = anim_request;
  if (wait_time > 0) {
    wait_time = std::max(wait_time - dt_ms, 0);
    return;
  }

  S_vector to = target - pos;
  to.y = 0.0f;
  const float left = to.Length();
  const float walk = (running ? kPedRunSpeed : kPedWalkSpeed) * scale * dts;
  if (left <= std::max(walk, kPedArrived)) {
    pos = S_vector(target.x, pos.y, target.z);
    NextWaypoint();
  } else {
    to.Normalize();
    if (Blocked(to * (kPedLookAhead + walk))) {
      // Something stands in the way (a car, a person): back the way it came.
      std::swap(node, prev_node);
      if (C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
          graph && node >= 0 && static_cast<uint32_t>(node) < graph->GetNodeCount())
        target = graph->GetNodes()[node].Position();
      wait_time = kPedBlockedWaitMs;
      return;
    }
    dir = to;
    step = to * (scale * 5.0f);
    prev_pos = pos;
    pos += to * walk;
    // The height follows the line between the two nodes.
    pos.y += (target.y - pos.y) * std::min(walk / left, 1.0f);
  }
  SetFramePos(model, pos);
  model->SetDir(dir, 0.0f);
  model->Update();
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr) scene->SetFrameSector(model, pos);
  anim_record.pos = pos;
  anim_record.dir = dir;
  volume.centre = model->GetWorldPos() + S_vector(0, 0.9f, 0);
  inv_world = model->GetWorldMatrix().Inverse();
  if (volume_hold == 0 && in_collision_world && volume.cell)
    if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
  if (anim && anim->IsBusy()) anim->Update(dt_ms);
}

bool C_pedestrian::NextWaypoint() {
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (path_mode > 0) {
    --path_mode;
    target = path_points[path_mode];
    return true;
  }
  path_mode = -1;
  if (!graph || node < 0 || static_cast<uint32_t>(node) >= graph->GetNodeCount()) return true;
  const S_walk_node& at = graph->GetNodes()[node];
  // A random way on, not back the way it came unless there is no other.
  std::vector<uint16_t> ways;
  for (const S_walk_link& l : at.links)
    if ((l.flags & link_mask) && !(l.flags & kWalkLinkSkip) && l.target < graph->GetNodeCount() &&
        l.target != prev_node)
      ways.push_back(l.target);
  int32_t next = prev_node;
  if (!ways.empty()) next = ways[static_cast<size_t>(RandomInt(static_cast<int>(ways.size())))];
  if (next < 0 || static_cast<uint32_t>(next) >= graph->GetNodeCount()) return true;
  prev_node = node;
  node = next;
  const S_walk_node& to = graph->GetNodes()[node];
  path_width = static_cast<float>(to.width_cm) * 0.01f;
  target = to.Position();
  return true;
}

void C_pedestrian::React(int32_t) {}
void C_pedestrian::StartTaxiRide() {}

void CancelTaxiRides() {}
void CheckTaxiCar(C_car*) {}
void ReleaseTaxiPassengers(C_car*) {}
int32_t g_taxi_passenger_lines = 0;
void TaxiPassengerSay(Y3D_frame*) { ++g_taxi_passenger_lines; }
void ChooseTaxiHail() {}
void PedestriansFleeFrom(const S_vector*) {}
void PedestriansReactToExplosion(const S_vector*, float, float) {}
void PedestriansReactToNoise(const S_vector*, float, float) {}
// Nobody looks yet.
void PedestriansLookAtSuspect() {}
void SetTaxiDriverEnabled(bool on) {
  g_taxi_driver_enabled = on ? 1 : 0;
  if (!on) CancelTaxiRides();
}
void SpawnPedestrianAtFrame(Y3D_frame*, int32_t) {}
// Least form until the pedestrians' behaviour is built: the pedestrians
// around the figure flee from it.
void PedestrianAtFrameFlee(Y3D_frame* frame) {
  if (!frame) return;
  const S_vector at = frame->GetWorldPos();
  PedestriansFleeFrom(&at);
}
// Least form until the pedestrians pick who boards: nobody gets on.
void PedestriansBoardTrain(C_railway*, const std::vector<S_door_point>&) {}
