/*
 * Makes and moves two kinds of loose bits under one gravity vector. Spawn gives each shard an
 * engine frame of its own, with a mesh from BuildShard, while SpawnSparks only fills in plain
 * numbers that Tick draws as lines. Tick moves everything first and removes the finished entries
 * in separate passes. Init must set the gravity before a mission's first burst, and Done gives the
 * frames back.
 */
#include "game/objects/debris.h"

#include <algorithm>
#include <cmath>

#include "game/framework/actor.h"
#include "game/framework/actor_world.h"
#include "game/framework/engine_handles.h"
#include "game/framework/vector_helpers.h"
#include "game/presentation/text_console.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kShardSpin = 11.3097f;  // 3.6 pi

Y3D_scene* DebrisScene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

// A frame's own z axis, its rotation made whole first.
S_vector LocalZ(Y3D_frame* f) {
  SyncFrameMatrix(f);
  S_vector z = f->local_matrix.GetRow(2);
  z.Normalize();
  return z;
}

// u: 0 to 1, both ends included.
float EffectFloat() { return static_cast<float>(EffectRand()) / 32767.0f; }

// (r mod 200 - 100) x 0.01: -1 to 0.99.
float Scatter() { return static_cast<float>(EffectRand() % 200 - 100) * 0.01f; }

// The shard owns one reference. Releasing alone would give up only that one, so the frame is first
// unlinked from its parent. The pointer is cleared, which makes a second call do nothing.
void DropShardFrame(S_debris_shard& s) {
  if (!s.frame) return;
  s.frame->LinkTo(nullptr, 0);
  s.frame->Release();
  s.frame = nullptr;
}

}  // namespace

void C_debris::Init(float g) {
  Done();
  gravity = S_vector(0.0f, -g, 0.0f);
  shards_asked = sparks_asked = 0;
}

// The asked-for counts survive this and can still be read; only Init sets them back to zero.
void C_debris::Done() {
  for (size_t i = shards.size(); i-- > 0;) DropShardFrame(shards[i]);
  shards.clear();
  sparks.clear();
}

bool C_debris::BuildShard(Y3D_frame* frame, float size, const S_vector* colour) {
  if (!g_y3d_driver || !frame || frame->GetType() != Y3DFRAME_VISUAL) return false;
  // Each object is created only if the one before it was, so a mesh object that exists proves the
  // whole chain does.
  Y3D_material* material = g_y3d_driver->CreateMaterial();
  Y3D_face_group* group = material ? g_y3d_driver->CreateFaceGroup() : nullptr;
  Y3D_mesh* mesh = group ? g_y3d_driver->CreateMesh() : nullptr;
  Y3D_mesh_object* mo = mesh ? g_y3d_driver->CreateMeshObject() : nullptr;
  bool ok = mo != nullptr;
  if (ok) {
    const S_vector c = colour ? *colour : S_vector(0.1f, 0.1f, 0.1f);
    material->SetDiffuseColor(c);
    material->SetAmbientColor(c);
    group->SetMaterial(material);
    uint16_t* faces = group->AllocFaces(2);
    // All three corners lie about size from the centre: for size 0.1 they are (0, 0.1) and
    // (-+0.0707, -0.0707). The back face repeats them in the opposite winding with its own
    // normals, so the shard shows from both sides.
    const float s = size, k = 0.707f * size;
    const S_vector front(0.0f, 0.0f, -1.0f), back(0.0f, 0.0f, 1.0f);
    const S_y3d_vertex v[6] = {
        {{0, s, 0}, front, 0, 0},  {{-k, -k, 0}, front, 0, 0}, {{k, -k, 0}, front, 0, 0},
        {{0, s, 0}, back, 0, 0},   {{k, -k, 0}, back, 0, 0},   {{-k, -k, 0}, back, 0, 0}};
    ok = faces && mesh->SetVertices(v, 6);
    if (ok) {
      for (uint16_t i = 0; i < 6; ++i) faces[i] = i;
      mesh->AddFaceGroup(group, 0);
      ok = mesh->Build() >= 0;
    }
    if (ok) {
      mo->SetMesh(mesh, 0);
      mo->BuildMeshes();
      auto* visual = static_cast<Y3D_visual*>(frame);
      visual->SetMeshObject(mo, 0);
      visual->SetProjecting(0);
    }
  }
  // The creator's references are given up on success and on failure alike; the nulls of a broken
  // chain are skipped.
  for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, group, material})
    if (o) o->Release();
  return ok;
}

void C_debris::Spawn(const S_vector* position, int32_t count, float size, float spread,
                     float speed, const S_vector* colour) {
  if (!position || count <= 0) return;
  // Counted before the driver is looked at, so the request shows even when no shard can be made.
  shards_asked += count;
  if (!g_y3d_driver) return;
  Y3D_scene* scene = DebrisScene();
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    Y3D_frame* frame = g_y3d_driver->CreateVisual(Y3DVISUAL_OBJECT);
    if (!frame) return;
    ResetVisualsA(frame);
    if (!BuildShard(frame, size * (0.7f + 0.3f * EffectFloat()), colour)) {
      // This frame is not in the list yet, so Done would not find it; it has to be released here.
      // Shards already made stay.
      frame->Release();
      return;
    }
    SetFramePos(frame, *position);
    // Turned to the camera, so the first look shows its face.
    const S_vector towards = camera ? LocalZ(camera) : S_vector(0.0f, 0.0f, 1.0f);
    frame->SetDir(-towards, 0.0f);
    if (scene) scene->SetFrameSector(frame, frame->GetWorldPos());
    frame->SetOn(true);
    frame->Update();
    S_debris_shard shard;
    shard.frame = frame;
    // Odd shards (the first, third, ...) spin one way fast, even ones slower
    // or back.
    const float u = EffectFloat();
    // With u from 0 to 1, the fast ones turn at 7.9 to 19.2 radians a second and the others at 7.9
    // down to -3.4.
    shard.roll_speed = (i % 2 == 0 ? u + 0.7f : 0.7f - u) * kShardSpin;
    const float a = (2.0f * EffectFloat() - 1.0f) * spread;
    const float b = (2.0f * EffectFloat() - 1.0f) * spread;
    // Normalizing makes spread change the direction only, not the speed. A spread of 1 tilts a
    // shard by up to 45 degrees along one axis, or about 55 with both at their ends.
    S_vector d(b, 1.0f, a);
    d.Normalize();
    shard.velocity = d * (speed * (0.7f + 0.3f * EffectFloat()));
    shards.push_back(shard);
  }
}

void C_debris::SpawnSparks(const S_debris_sparks& burst) {
  if (burst.count <= 0) return;
  sparks_asked += burst.count;
  S_vector d = burst.direction;
  // Tiny components are flattened so that the exact comparisons below work. (0.0005, 0, 1) becomes
  // (0, 0, 1), whose first e1 equals it and is replaced; unflattened, an almost parallel e1 would
  // pass and the scatter would lose a side.
  for (float* c : {&d.x, &d.y, &d.z})
    if (std::fabs(*c) < 0.001f) *c = 0.0f;
  // Two sideways directions made by swapping components: for (0, 1, 0) they are (-1, 0, 0) and (0,
  // 0, 1).
  S_vector e1(-d.y, d.x, d.z);
  if (e1 == d) e1 = S_vector(-d.z, d.y, d.x);
  S_vector e2(d.x, -d.z, d.y);
  if (e2 == d || e2 == e1) e2 = S_vector(-d.z, d.y, d.x);
  for (int32_t i = 0; i < burst.count; ++i) {
    S_spark s;
    const float h2 = Scatter(), h1 = Scatter();
    s.head = burst.origin + e2 * (h2 * burst.origin_spread) + e1 * (h1 * burst.origin_spread);
    const float v2 = Scatter(), v1 = Scatter();
    S_vector v = d + e2 * (v2 * burst.direction_spread) + e1 * (v1 * burst.direction_spread);
    v.Normalize();
    // The random step runs from 0 to 0.99, so speeds 5 and 10 give 5 to 9.95. The lifetime is
    // drawn the same way.
    const float speed = burst.speed[0] + (burst.speed[1] - burst.speed[0]) *
                                             static_cast<float>(EffectRand() % 100) / 100.0f;
    s.head_velocity = s.tail_velocity = v * speed;
    // The base velocity is copied, so the caller's vector is needed only during this call.
    s.drift = burst.base_velocity ? *burst.base_velocity : S_vector(0.0f, 0.0f, 0.0f);
    s.tail = burst.origin;
    s.age = 0.0f;
    s.lifetime = burst.life[0] + static_cast<float>(EffectRand() % 100) *
                                     (burst.life[1] - burst.life[0]) * 0.01f;
    sparks.push_back(s);
  }
}

void C_debris::Tick(int32_t dt_ms) {
  // A 200 ms hitch moves the bits by 83 ms only, and a zero or negative step still counts as 1 ms.
  const int32_t ms = std::clamp(dt_ms, 1, kDebrisMaxFrameMs);
  const float dt = static_cast<float>(ms) * 0.001f;
  for (size_t i = shards.size(); i-- > 0;) {
    S_debris_shard& s = shards[i];
    if (!s.frame) {
      s.alive = 0;
      continue;
    }
    s.velocity += gravity * dt;
    SetFramePos(s.frame, s.frame->pos + s.velocity * dt);
    s.roll += dt * s.roll_speed;
    s.frame->SetDir(LocalZ(s.frame), s.roll);
    // One turn is enough to take off: at most 19.2 radians a second for 0.083 s adds about 1.6.
    if (s.roll > kTwoPi) s.roll -= kTwoPi;
    if (s.roll < 0.0f) s.roll += kTwoPi;
    s.frame->Update();
    // Only falling speed ends a shard: thrown up at 5 m/s under a gravity of 10, it goes after
    // about 2.5 s.
    if (s.velocity.y < -kDebrisLostFallSpeed) s.alive = 0;
  }
  for (size_t i = shards.size(); i-- > 0;) {
    if (shards[i].alive) continue;
    DropShardFrame(shards[i]);
    // The last entry fills the gap. Walking from the back, it has already been checked, so none is
    // skipped. The frame must be dropped first, since the copy overwrites the only pointer to it.
    shards[i] = shards.back();
    shards.pop_back();
  }
  for (size_t i = sparks.size(); i-- > 0;) {
    S_spark& s = sparks[i];
    s.head_velocity += gravity * dt;
    s.head += s.head_velocity * dt;
    s.age += dt;
    // The tail starts with the same velocity as the head but later, so at 10 m/s the streak grows
    // to roughly half a metre. The drift below moves both ends from the start and does not stretch
    // it.
    if (s.age >= kSparkTailDelay) {
      s.tail_velocity += gravity * dt;
      s.tail += s.tail_velocity * dt;
    }
    s.head += s.drift * dt;
    s.tail += s.drift * dt;
    AddDebugLine(s.head, s.tail, kSparkHeadColour, kSparkTailColour);
  }
  for (size_t i = sparks.size(); i-- > 0;) {
    if (!(sparks[i].age > sparks[i].lifetime)) continue;
    sparks[i] = sparks.back();
    sparks.pop_back();
  }
}
