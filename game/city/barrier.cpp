// The barrier's volume, its life in the collision world and its line test;
// the police's road blocks make, place and park it (police_road_blocks.cpp).
#include "game/city/barrier.h"

#include <algorithm>
#include <cmath>

#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

C_barrier::C_barrier() { type = kActorBarrier; }
C_barrier::~C_barrier() {
  // A barrier that goes without its GameDone leaves no volume behind.
  if (C_collision_world* world = CollWorld(); world && volume.cell) world->RemoveObject(&volume);
}

void C_barrier::Update(int32_t) { SetMode(kModeIdle); }

bool C_barrier::SetFrame(Y3D_frame* f) { return f ? C_actor::SetFrame(f) : false; }

void C_barrier::PlaceVolume() {
  frame->UpdateHRBoundVol();
  const S_matrix& world = frame->GetWorldMatrix();
  const S_y3d_box& box = frame->hr_box;
  // A board 10 cm thick and 1 m high along the model's length.
  volume.box_min = S_vector(-0.05f, 0.0f, box.min.z);
  volume.box_max = S_vector(0.05f, 1.0f, box.max.z);
  const S_vector s = frame->GetParent() ? world.GetScale() : frame->scale;
  const float length = box.max.z - box.min.z;
  volume.radius = 0.5f * std::max(s.x, std::max(s.y, s.z)) * std::sqrt(length * length + 1.01f);
  volume.centre = (frame->hr_sphere.centre + S_vector(0.0f, 0.5f, 0.0f)) * world;
  volume.local_to_world = &world;
  inverse = world;
  inverse.Invert();
  volume.world_to_local = &inverse;
  const S_vector a = S_vector(0.0f, 0.0f, box.min.z) * world;
  const S_vector b = S_vector(0.0f, 0.0f, box.max.z) * world;
  segment[0] = a.x;
  segment[1] = a.z;
  segment[2] = b.x;
  segment[3] = b.z;
}

void C_barrier::GameInit() {
  C_actor::GameInit();
  owns_frame = 0;
  volume = S_coll_volume();
  volume.shape = kVolumeOrientedBox;
  volume.owner = this;
  volume.kind_bits = 0x1000;
  transient = 1;
  if (!frame) return;
  volume.frame = frame;
  PlaceVolume();
  if (C_collision_world* world = CollWorld()) world->InsertObject(&volume);
}

void C_barrier::GameDone() {
  C_actor::GameDone();
  if (owns_frame && frame) {
    frame->LinkTo(nullptr, 0);
    frame->Release();
    frame = nullptr;
    owns_frame = 0;
  }
  if (C_collision_world* world = CollWorld(); world && volume.cell) world->RemoveObject(&volume);
}

void C_barrier::Activate() {
  if (frame) {
    if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
      scene->SetFrameSector(frame, frame->GetWorldPos());
    frame->SetOn(true);
    PlaceVolume();
  }
  if (C_collision_world* world = CollWorld(); world && !volume.cell) world->InsertObject(&volume);
}

void C_barrier::Deactivate() {
  if (frame) {
    frame->LinkTo(nullptr, 0);
    frame->SetOn(false);
  }
  if (C_collision_world* world = CollWorld(); world && volume.cell) world->RemoveObject(&volume);
}

bool C_barrier::TestLine(const S_vector& from, const S_vector& to) const {
  float dx = to.x - from.x, dz = to.z - from.z;
  const float d2 = dx * dx + dz * dz;
  // A very short motion is stretched to 0.1 m so that a slow wheel still
  // crosses the line it stands on.
  if (d2 < 0.01f) {
    const float length = std::sqrt(d2);
    const float f = length > 1e-8f ? 0.1f / length : 0.1f;
    dx *= f;
    dz *= f;
  }
  const float ax = segment[0], az = segment[1];
  const float ex = segment[2] - ax, ez = segment[3] - az;
  const float cross = dz * ex - dx * ez;
  if (std::fabs(cross) < 1e-8f) return false;  // parallel
  const float s = ((az - from.z) * dx - (ax - from.x) * dz) / cross;
  const float x = ax + s * ex, z = az + s * ez;
  // Where along the barrier and along the motion, each measured on its
  // longer axis, so that neither divides by a short or zero component.
  const float on_barrier = std::fabs(ex) > std::fabs(ez) ? (x - ax) / ex : (z - az) / ez;
  if (!(on_barrier >= 0.0f && on_barrier <= 1.0f)) return false;
  const float on_motion = std::fabs(dx) > std::fabs(dz) ? (x - from.x) / dx : (z - from.z) / dz;
  return on_motion >= 0.0f && on_motion <= 1.0f;
}
