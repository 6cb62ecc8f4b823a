/*
 * Keeps a flock of birds alive in an area cut out by planes. GameInit turns the walk-graph outline
 * into planes and a bounding box through BuildArea, then creates the bird models in that box.
 * Update drives each bird by its state: SpawnBird places it and sets it flying, FlyBird steers it
 * after a moving target, and a bullet in Hit hands it to FallBird, which ends in an explosion and
 * the spawn state again. Each bird owns one model reference, which ReleaseBirds gives back before
 * the list is cleared.
 */
#include "game/objects/gulls.h"

#include <algorithm>
#include <cmath>

#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

float GullRand01() { return static_cast<float>(EffectRand()) / 32767.0f; }
// (rand() % 100 - 100) x scale: the birds' random headings and turns.
float GullRandTerm(float scale) { return static_cast<float>(EffectRand() % 100 - 100) * scale; }

S_vector GullUnit(S_vector v) {
  v.Normalize();
  return v;
}

}  // namespace

S_vector Normal3(const S_vector& a, const S_vector& b, const S_vector& c) {
  return (a - b).Cross(c - b);
}

C_gulls::C_gulls() {
  type = kActorGulls;
  area_volume.shape = kVolumeOrientedBox;
}

C_gulls::~C_gulls() { ReleaseBirds(); }

bool C_gulls::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame) return false;
  return C_actor::SetFrame(new_frame);
}

int32_t C_gulls::BuildArea(const C_walk_graph& graph, const S_vector& p) {
  box_min = S_vector(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
  box_max = S_vector(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
  plane_count = 2;
  const int32_t start = graph.FindNearestNode(p, -1.0f, kGullNodeMask);
  const uint32_t count = graph.GetNodeCount();
  const S_walk_node* nodes = graph.GetNodes();
  int32_t outline = 0;
  if (start >= 0) {
    int32_t previous = -1;
    int32_t at = start;
    // Each step goes to the neighbour it did not come from; the walk ends at
    // the start, at a node without exactly two links, or when the table is full.
    while (outline < kGullMaxOutlinePlanes) {
      const S_walk_node& a = nodes[at];
      if (a.LinkCount() != 2) break;
      int32_t next = a.links[0].target;
      if (next == previous) next = a.links[1].target;
      if (next < 0 || static_cast<uint32_t>(next) >= count || next == at) break;
      const S_vector pa = a.Position();
      const S_vector pb = nodes[next].Position();
      // The third corner stands 1 above pb, which makes the plane vertical. Walking from (0,0,0)
      // to (10,0,0) gives the normal (0,0,-1) and d 0, so the inner side is z below 0. The walking
      // direction thus decides which side is inner.
      S_vector n = GullUnit(Normal3(pa, pb, pb + S_vector(0.0f, 1.0f, 0.0f)));
      S_gull_plane& plane = planes[plane_count++];
      plane.n = n;
      plane.d = -n.Dot(pa);
      for (const S_vector& q : {pa, pb}) {
        box_min = S_vector(std::min(box_min.x, q.x), std::min(box_min.y, q.y),
                           std::min(box_min.z, q.z));
        box_max = S_vector(std::max(box_max.x, q.x), std::max(box_max.y, q.y),
                           std::max(box_max.z, q.z));
      }
      ++outline;
      previous = at;
      at = next;
      if (at == start) break;
    }
  }
  // The level planes need the finished box, so they are filled last. Nodes between y 2 and y 12
  // give d -2 and 12; a point at y 5 scores 3 and 7 and lies between them.
  planes[0] = {S_vector(0.0f, 1.0f, 0.0f), -box_min.y};
  planes[1] = {S_vector(0.0f, -1.0f, 0.0f), box_max.y};
  return outline;
}

// All half spaces must agree, so the area is convex whatever the outline looks like. A point
// exactly on a plane counts as inside.
bool C_gulls::Inside(const S_vector& p) const {
  for (uint32_t i = 0; i < plane_count; ++i)
    if (planes[i].n.Dot(p) + planes[i].d < 0.0f) return false;
  return true;
}

bool C_gulls::DrawSpawnPoint(S_vector& out) const {
  if (!(box_min.x <= box_max.x && box_min.y <= box_max.y && box_min.z <= box_max.z)) return false;
  for (int32_t i = 0; i < kGullSpawnAttempts; ++i) {
    const float x = box_min.x + (box_max.x - box_min.x) * GullRand01();
    const float y = box_min.y + (box_max.y - box_min.y) * GullRand01();
    const float z = box_min.z + (box_max.z - box_min.z) * GullRand01();
    out = S_vector(x, y, z);
    if (Inside(out)) return true;
  }
  return false;
}

void C_gulls::GameInit() {
  C_actor::GameInit();
  // A second GameInit without GameDone must not leave the old birds in the scene.
  ReleaseBirds();
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  const int32_t outline = graph ? BuildArea(*graph, pos) : 0;
  if (outline == 0) {
    dbgPrintf("C_gulls::GameInit(%s): no walk-graph loop, no birds", frame ? frame->GetName() : "");
    return;
  }
  area_matrix.Identity();
  area_volume = S_coll_volume();
  area_volume.shape = kVolumeOrientedBox;
  area_volume.kind_bits = 0x40;
  area_volume.centre = (box_min + box_max) * 0.5f;
  area_volume.box_min = (box_min - box_max) * 0.5f;
  area_volume.box_max = (box_max - box_min) * 0.5f;
  area_volume.radius = (box_max - box_min).Length() * 0.5f;
  // One identity matrix serves both ways, being its own inverse. The volume points into this
  // object, so the actor must stay where it is in memory while the volume is in use.
  area_volume.local_to_world = &area_matrix;
  area_volume.world_to_local = &area_matrix;
  area_volume.owner = this;

  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  int32_t made = 0;
  for (int32_t i = 0; i < kGullCount; ++i) {
    Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
    if (!model) continue;
    if (g_model_cache.Load(model, kGullModel, 0, nullptr, nullptr) < 0) {
      model->Release();
      continue;
    }
    if (scene) model->LinkTo(scene->GetPrimarySector());
    // Only a first place: the bird starts in the spawn state, so the first Update calls SpawnBird,
    // which picks a point tested with Inside.
    const float x = box_min.x + (box_max.x - box_min.x) * GullRand01();
    const float y = box_min.y + (box_max.y - box_min.y) * GullRand01() + 1.0f;
    const float z = box_min.z + (box_max.z - box_min.z) * GullRand01();
    SetFramePos(model, S_vector(x, y, z));
    const float a = GullRandTerm(0.01f), b = GullRandTerm(0.01f);
    model->SetDir(GullUnit(S_vector(a, 0.0f, b)), 0.0f);
    model->Update();
    if (scene) scene->SetFrameSector(model, model->GetWorldPos());
    S_gull g;
    g.model = model;
    birds.push_back(g);
    ++made;
  }
  dbgPrintf("C_gulls::GameInit(%s): %d outline planes, %d birds", frame ? frame->GetName() : "",
             outline, made);
}

void C_gulls::GameDone() {
  ReleaseBirds();
  C_actor::GameDone();
}

void C_gulls::ReleaseBirds() {
  for (S_gull& g : birds) {
    if (!g.model) continue;
    g.model->LinkTo(nullptr);
    g.model->Release();
  }
  birds.clear();
}

bool C_gulls::OnContact(C_actor*, const S_vector&, const S_vector&, const S_vector&, float,
                        int32_t) {
  // One contact clears the whole flock, and only GameInit fills it again.
  ReleaseBirds();
  return false;
}

void C_gulls::SpawnBird(S_gull& g) {
  g.axes[0] = S_vector(1, 0, 0);
  g.axes[1] = S_vector(0, 1, 0);
  g.axes[2] = S_vector(0, 0, 1);
  // Drawn into a local because DrawSpawnPoint leaves the last rejected point in its output when it
  // fails.
  S_vector t;
  // An area whose planes leave no room keeps the bird waiting.
  if (!DrawSpawnPoint(t)) return;
  g.target = t;
  const float a = GullRandTerm(0.01f), b = GullRandTerm(0.01f);
  const float a2 = GullRandTerm(0.01f), b2 = GullRandTerm(0.01f);
  g.dir = GullUnit(S_vector(a, 0.0f, b));
  g.next_dir = GullUnit(S_vector(a2, 0.0f, b2));
  g.turn_time = 1.0f;
  SetFramePos(g.model, t + S_vector(0.0f, 1.0f, 0.0f));
  g.model->Update();
  g.state = kGullFlying;
}

void C_gulls::FlyBird(S_gull& g, float s) {
  Y3D_frame* m = g.model;
  // The bird first moves along its old heading and is then turned to the target. Bird and target
  // both travel 1 unit a second.
  S_vector forward = m->GetWorldDir();
  forward.Normalize();
  const S_vector at = m->GetPos() + forward * s;
  SetFramePos(m, at);
  const S_vector to = g.target - at;
  if (to.LengthSquared() > 0.0f) m->SetDir(to, 0.0f);
  m->Update();

  if (g.turn_time > s) {
    g.target += g.dir * s;
    g.target.y = kGullFlightHeight;
    g.turn_time -= s;
    return;
  }
  // The turn falls inside this step, so the step is split: with 0.01 s left of 0.03 s, the target
  // goes 0.01 along the old direction and 0.02 along the new one.
  g.target += g.dir * g.turn_time;
  g.dir = g.next_dir;
  g.target += g.dir * (s - g.turn_time);
  // The first outline plane the target would cross: the next turn comes
  // there, and the new direction leads back inside.
  float best = 1000.0f;
  int32_t best_plane = -1;
  const uint32_t last = std::min<uint32_t>(plane_count, 6);
  for (uint32_t i = 2; i < last; ++i) {
    const float toward = -planes[i].n.Dot(g.dir);
    if (!(toward > 1e-8f)) continue;
    // Distance to the plane over closing speed: 12 units away at 0.5 a second gives 24 s. A target
    // already outside gives a negative time, clamped to 0 below, so it turns at the next step.
    const float t = (planes[i].n.Dot(g.target) + planes[i].d) / toward;
    if (t < best) {
      best = t;
      best_plane = static_cast<int32_t>(i);
    }
  }
  if (best_plane >= 0) {
    const S_vector n = planes[best_plane].n;
    const float rx = GullRandTerm(0.001f), ry = GullRandTerm(0.001f), rz = GullRandTerm(0.001f);
    // Twice the inward unit normal outweighs the random terms, which stay between -0.1 and -0.001,
    // so the new direction points away from the plane.
    g.next_dir = GullUnit(S_vector(2.0f * n.x + rx, 2.0f * n.y + ry, 2.0f * n.z + rz));
    g.turn_time = std::clamp(best, 0.0f, 100.0f);
  } else {
    // next_dir is left alone and equals dir by now, so the bird flies straight on.
    g.turn_time = 100.0f;
  }
}

void C_gulls::FallBird(S_gull& g, float s) {
  // dir is a velocity from here on; it starts as the unit flight direction, and SpawnBird
  // overwrites it before the bird flies again.
  g.dir.y -= s * 10.0f;
  const S_vector from = g.model->GetWorldPos();
  const S_vector step = g.dir * s;
  S_vector hit_point;
  if (!CollTestLine(&from, &step, &hit_point, nullptr, kCollNoObjects, 0)) {
    SetFramePos(g.model, g.model->GetPos() + step);
    g.model->Update();
    return;
  }
  SetFramePos(g.model, hit_point);
  g.model->Update();
  if (C_mission* m = g_game ? g_game->GetMission() : nullptr)
    m->Explosion(this, &hit_point, 5.0f, 5.0f, false, true, true, 18);
  g.state = kGullSpawn;
}

void C_gulls::Update(int32_t dt_ms) {
  const float s = static_cast<float>(dt_ms) * 0.001f;
  for (S_gull& g : birds) {
    if (!g.model) continue;
    switch (g.state) {
      case kGullSpawn: SpawnBird(g); break;
      case kGullFlying: FlyBird(g, s); break;
      case kGullFalling: FallBird(g, s); break;
      default: break;
    }
  }
}

bool C_gulls::Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector*,
                  float, C_actor*, int32_t, Y3D_frame*) {
  if (kind != kHitBullet || !dir || !point) return false;
  S_gull* best = nullptr;
  float best_distance = kGullHitDistance;
  const float len_sq = dir->LengthSquared();
  for (S_gull& g : birds) {
    if (!g.model || g.state == 0) continue;
    // A shot without a usable direction can't be measured, so this value makes the first bird that
    // passes the test above the one hit.
    float distance = -1e16f;
    if (len_sq >= 1e-8f) {
      const S_vector rel = g.model->GetWorldPos() - *point;
      // Distance from the line of the shot, not from the point: with dir (0,0,2) and a bird at
      // offset (0.6,0,50) the cross product has length 1.2, and over 2 that gives 0.6, within the
      // limit of 1.
      distance = rel.Cross(*dir).Length() / std::sqrt(len_sq);
    }
    if (distance < best_distance) {
      best_distance = distance;
      best = &g;
    }
  }
  if (!best) return false;
  best->state = kGullFalling;
  return true;
}
