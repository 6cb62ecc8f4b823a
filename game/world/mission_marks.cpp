// Projected surface marks: blood, bullet holes in walls, scorch marks,
// footprints and scrapes, from a ring of 100 projector visuals in which each
// new mark takes the oldest. The tick grows the growing ones (mission.cpp).
#include <cmath>

#include "game/framework/vector_helpers.h"
#include "game/navigation/collision_world.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"

namespace {

// A mark is pushed this far out of the walls next to it.
constexpr float kMarkWallGap = 0.707f;
constexpr uint32_t kMarkVolumeKind = 0x200001;

// Turns a fitted mark's direction toward the walls near it and moves the
// mark out of them.
void FitMark(C_combat_world* combat, S_vector& position, S_vector& direction) {
  // The probes are built from the incoming direction, kept here because direction itself changes
  // in the loop.
  const S_vector d = direction;
  S_vector u, w;
  // For a vertical direction the cross products below would all be zero and the probes would have
  // no length, so fixed horizontal axes are used.
  if (std::fabs(d.x) < 1e-8f && std::fabs(d.z) < 1e-8f) {
    u = S_vector(1.0f, 0.0f, 0.0f);
    w = S_vector(0.0f, 0.0f, 1.0f);
  } else {
    // A horizontal vector at right angles to d; the two cross products then give a pair
    // perpendicular to d and to each other. For d = (0, 0, 1), u0 is (-1, 0, 0), w is (0, 1, 0)
    // and u is (-1, 0, 0).
    const S_vector u0(-d.z, 0.0f, d.x);
    w = u0.Cross(d);
    u = d.Cross(w);
  }
  // Each probe starts from the position as the earlier ones left it. Every hit tilts the direction
  // toward that wall, and hits on two opposite sides cancel out.
  for (const S_vector& probe : {-w, -u, w, u}) {
    S_vector hit(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
    if (!combat->CollTestLine(&position, &probe, &hit, &normal, 0xFFFFFFFFu, 0)) continue;
    direction += probe;
    const float gap = PlaneDistance(position, hit, normal);
    // A mark 0.3 from the wall plane is moved 0.407 along the normal, which brings it to the full
    // gap.
    if (gap < kMarkWallGap) position += normal * (kMarkWallGap - gap);
  }
  direction.Normalize();
}

}  // namespace

// Signed: positive on the side n points to. It is a true distance only when n has unit length.
float PlaneDistance(const S_vector& p, const S_vector& q, const S_vector& n) {
  return p.Dot(n) - q.Dot(n);
}

// The null up vector makes PlaceMark() turn the mark by the rotation angle.
Y3D_visual* C_mission::AddMark(S_vector* position, S_vector* direction, float rotation,
                               const S_vector* size, float size_spread, int32_t kind, bool fitted,
                               float factor, bool collision_volume, bool growing,
                               Y3D_frame* frame) {
  return PlaceMark(position, direction, nullptr, rotation, size, size_spread, kind, fitted, factor,
                   collision_volume, growing, frame);
}

// A missing up vector becomes the world's up, so PlaceMark() takes its oriented branch and the
// rotation of 0 is never used.
Y3D_visual* C_mission::AddOrientedMark(S_vector* position, S_vector* direction, const S_vector* up,
                                       const S_vector* size, float size_spread, int32_t kind,
                                       bool fitted, float factor, bool collision_volume,
                                       bool growing, Y3D_frame* frame) {
  const S_vector world_up(0.0f, 1.0f, 0.0f);
  return PlaceMark(position, direction, up ? up : &world_up, 0.0f, size, size_spread, kind, fitted,
                   factor, collision_volume, growing, frame);
}

// With fitted set, the caller's position and direction are changed too. Bad arguments or a kind
// without a texture return null before the ring is touched.
Y3D_visual* C_mission::PlaceMark(S_vector* position, S_vector* direction, const S_vector* up,
                                 float rotation, const S_vector* size, float size_spread,
                                 int32_t kind, bool fitted, float factor, bool collision_volume,
                                 bool growing, Y3D_frame* frame) {
  if (!position || !direction || !size) return nullptr;
  if (kind < 0 || kind >= kMarkTextureCount || !mark_textures[static_cast<size_t>(kind)])
    return nullptr;
  S_mark& mark = marks[static_cast<size_t>(next_mark)];
  // The volume lives inside the slot and was inserted by address, so it has to leave the combat
  // world before the slot is filled again.
  if (mark.volume_in_use) {
    combat->RemoveObject(&mark.volume);
    mark.volume_in_use = 0;
  }
  // The oldest mark stops growing with its reuse, so the count stays true.
  if (mark.growing) {
    mark.growing = 0;
    if (growing_marks > 0) --growing_marks;
  }
  // A slot without a visual is stepped over, otherwise the ring would stay on it and no later mark
  // could be placed.
  if (!mark.visual) {
    next_mark = (next_mark + 1) % kMarkCount;
    return nullptr;
  }
  if (collision_volume) {
    mark.volume = S_coll_volume{};
    mark.volume.size_word = sizeof(S_coll_volume);
    mark.volume.kind_bits = kMarkVolumeKind;
    // Uses the position as given, before FitMark() moves it.
    mark.volume.centre = *position - S_vector(0.0f, 0.5f, 0.0f);
    mark.volume.radius = 0.3f;
    mark.volume.owner = nullptr;
    combat->InsertObject(&mark.volume);
    mark.volume_in_use = 1;
  }
  if (fitted) FitMark(combat, *position, *direction);

  Y3D_visual* visual = mark.visual;
  visual->SetBlendStage(0);
  visual->SetOn(true);
  SetFramePos(visual, *position);
  if (up)
    SetFrameDir(visual, *direction, *up);
  else
    visual->SetDir(*direction, rotation);
  // One random value serves both sides, so the mark keeps nearly its shape. With a spread of 0.2
  // and a random 0.75, r is 0.1 and a 1.0 by 1.0 mark becomes 1.1 by 1.1.
  const float r = (RandomFloat() * 2.0f - 1.0f) * size_spread;
  S_vector scale(size->x + r, size->y + r, size->z);
  visual->SetScale(scale);
  visual->Update();
  Y3D_scene* scene = MissionScene(this);
  if (scene) scene->SetFrameSector(visual, *position);
  visual->SetProjectionMode(1);
  visual->SetProjecting(1);
  visual->SetProjectedTexture(mark_textures[static_cast<size_t>(kind)]);
  visual->SetProjectionFactor(factor);
  // Without a scene the mark is drawn at full brightness.
  const float light = scene ? scene->GetLightLevelAt(*position, nullptr, 0, nullptr) : 1.0f;
  visual->SetProjectionColor(S_vector(light, light, light));
  // A growing mark starts at a tenth of its width and height, and growth holds that same fraction.
  // The count goes up once per slot, because the slot's earlier growth was cleared above.
  if (growing) {
    mark.growing = 1;
    mark.growth = 0.1f;
    ++growing_marks;
    scale.x *= 0.1f;
    scale.y *= 0.1f;
    visual->SetScale(scale);
    visual->Update();
  } else {
    mark.growing = 0;
    visual->SetBlendStage(3);
  }
  mark.frame = frame;
  next_mark = (next_mark + 1) % kMarkCount;
  return visual;
}

// The marks are only switched off; their slots stay in the ring and PlaceMark() switches the
// visual on again at reuse. Null is refused because marks without an owner store a null frame and
// would all vanish.
void C_mission::HideMarksOf(Y3D_frame* frame) {
  if (!frame) return;
  for (S_mark& mark : marks)
    if (mark.frame == frame && mark.visual) mark.visual->SetOn(false);
}
