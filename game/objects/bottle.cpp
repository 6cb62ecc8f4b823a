/*
 * Moves a small thrown thing in straight steps, with a growing fall speed added to its launch
 * velocity, and tests a ray ahead of it for a hit. Throw and Kick set the velocity and the active
 * mode; Update then runs FlightStep until both speeds are zero or the fall is too long. FlightStep
 * changes only the object's own values, and UpdateLate copies them to the frame and the collision
 * volume afterwards. GameInit has to run first, since the radius used by the ray comes from the
 * frame's bounding box.
 */
#include "game/objects/bottle.h"

#include <cmath>

#include "game/framework/actor_world.h"
#include "game/framework/vector_bytes.h"
#include "game/framework/vector_helpers.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_types.h"

namespace {

// Flight tests see moving objects of kind 2 unless all are left out.
constexpr uint32_t kBottleObjectMask = 2;
constexpr uint32_t kBottleNoObjects = 0xFFFFFFFFu;

S_vector BottleUnit(S_vector v) {
  v.Normalize();
  return v;
}

}  // namespace

// The cast holds only while each listed type is a class derived from C_bottle. A type added here
// without that base would be read as the wrong object.
C_bottle* AsBottle(C_actor* actor) {
  if (!actor) return nullptr;
  switch (actor->type) {
    case kActorBottle:
    case kActorGrenade:
    case kActorStone:
    case kActorShellCase: return static_cast<C_bottle*>(actor);
    default: return nullptr;
  }
}

C_bottle::C_bottle() {
  type = kActorBottle;
  volume.shape = kVolumeCharacterSphere;
}

// The volume is a member, so the collision world must let go of it before its memory goes.
C_bottle::~C_bottle() {
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
}

void C_bottle::NewSpinAxis() {
  // The tumbling is only seen: it draws from the effects' sequence.
  spin_axis.x = static_cast<float>(EffectRand()) / 32767.0f;
  spin_axis.y = static_cast<float>(EffectRand()) / 32767.0f;
  spin_axis.z = static_cast<float>(EffectRand()) / 32767.0f;
}

// The vertical part of the velocity goes into flight_dir with the rest, so fall_speed starts at
// zero and counts only what gravity adds later. A null velocity leaves the object as it was; a
// zero one makes the next Update set it idle.
void C_bottle::Throw(const S_vector* velocity) {
  if (!velocity) return;
  flight_speed = velocity->Length();
  flight_dir = BottleUnit(*velocity);
  fall_speed = 0.0f;
  SetMode(kModeActive);
}

void C_bottle::Kick(const S_vector& add) {
  // fall_speed is neither added here nor cleared, so a kick in mid-air leaves the fall going on.
  const S_vector v = flight_dir * flight_speed + add;
  NewSpinAxis();
  flight_speed = v.Length();
  flight_dir = BottleUnit(v);
  // Off the surface it lay on, so the next step does not meet it at once.
  pos += last_normal * 0.01f;
  SetMode(kModeActive);
}

bool C_bottle::OnContact(C_actor* other, const S_vector&, const S_vector& vec, const S_vector&,
                         float, int32_t) {
  if (!other) return false;
  const int32_t t = other->type;
  if (t != kActorPlayer && t != kActorBottle && t != kActorEnemy) return false;
  Kick(vec);
  return true;
}

bool C_bottle::Hit(int32_t kind, const S_vector* d, const S_vector*, const S_vector*, float,
                   C_actor*, int32_t, Y3D_frame*) {
  if (kind < kHitBullet || kind > kHitExplosion || !d) return true;
  // With a unit direction this adds 15 m/s: (0.6, -0.8, 0) gives (9, 12, 0), as the downward part
  // is turned up.
  Kick(S_vector(d->x, std::fabs(d->y), d->z) * 15.0f);
  return true;
}

bool C_bottle::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame) return false;
  if (!C_actor::SetFrame(new_frame)) return false;
  ResetVisualsA(frame);
  return true;
}

void C_bottle::GameInit() {
  // A pooled object is initialised again at each launch: the link it made
  // to its frame the first time stays its own to free.
  const bool own_link = owns_user_data && frame && GetFrameActor(frame) == this;
  C_actor::GameInit();
  if (own_link) owns_user_data = 1;
  last_normal = S_vector(0.0f, 0.0f, 0.0f);
  flight_speed = fall_speed = 0.0f;
  NewSpinAxis();
  uses_modes = 1;
  hit_count = 0;
  hit_this_step = 0;
  hit_material = 0;
  hit_actor = nullptr;
  bounce_factor = kBottleBounce;
  ignore_moving = 0;
  radius = 0.0f;
  up_axis = S_vector(0.0f, 1.0f, 0.0f);
  if (frame) {
    frame->Update();
    frame->UpdateHRBoundVol();
    const S_vector size = frame->hr_box.max - frame->hr_box.min;
    const S_vector scale =
        frame->GetParent() ? frame->GetWorldMatrix().GetScale() : frame->scale;
    // Half the diagonal of the scaled box: sides of 0.1, 0.3 and 0.1 give about 0.166. The sphere
    // thus reaches the corners at any turn of the model.
    radius = 0.5f * S_vector(size.x * scale.x, size.y * scale.y, size.z * scale.z).Length();
    S_matrix m = frame->GetWorldMatrix();
    m.SetPos(S_vector(0.0f, 0.0f, 0.0f));
    up_axis = S_vector(0.0f, 1.0f, 0.0f).RotateByMatrix(m);
    pos = frame->GetWorldPos();
    dir = BottleUnit(frame->GetWorldMatrix().GetRow(2));
  }
  if (has_volume) {
    volume.shape = kVolumeCharacterSphere;
    volume.kind_bits = kBottleVolumeKind;
    volume.centre = pos;
    volume.radius = radius;
    volume.frame = frame;
    volume.owner = this;
    if (C_collision_world* world = CollWorld()) {
      // A repeated GameInit may find the volume still in a cell, so it is inserted only when it
      // has none.
      if (!volume.cell) world->InsertObject(&volume);
      world->UpdateObject(&volume);
    }
  }
  SetMode(kModeIdle);
}

void C_bottle::GameDone() {
  if (has_volume && volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
  C_actor::GameDone();
}

void C_bottle::FlightStep(int32_t dt_ms) {
  if (dt_ms < 0) dt_ms = 0;
  S_vector v(0.0f, -fall_speed, 0.0f);
  if (flight_speed != 0.0f) v += flight_dir * flight_speed;
  const float speed = v.Length();
  const float t = static_cast<float>(dt_ms) * 0.001f;
  const S_vector s = BottleUnit(v) * (t * speed);
  const S_vector e = BottleUnit(s) * radius;
  // The ray is one radius longer than the step, so a surface is met when the sphere's front
  // reaches it and not when its centre does.
  const S_vector ray = s + e;

  C_collision_world* world = CollWorld();
  S_vector p(0.0f, 0.0f, 0.0f), n(0.0f, 0.0f, 0.0f);
  void* hit = nullptr;
  if (world) {
    // Without this the ray, which starts in the middle of the object's own volume, could hit it.
    // The setting belongs to the shared world and is cleared again right after the test.
    world->SetIgnoredFrame(has_volume && volume.cell ? &volume : nullptr, nullptr);
    hit = world->TestLine(&pos, &ray, &p, &n, ignore_moving ? kBottleNoObjects : kBottleObjectMask,
                          0);
    world->SetIgnoredFrame(nullptr, nullptr);
  }
  hit_material =
      hit && !CollHitIsVolume(hit) ? static_cast<S_coll_element*>(hit)->Material() : 0;
  hit_this_step = hit ? 1 : 0;
  if (!hit) {
    pos += s;
    // 0.01 per millisecond is 10 m/s each second. It is added after the move, so a step uses the
    // fall speed of the step before.
    fall_speed += static_cast<float>(dt_ms) * 0.01f;
  } else {
    hit_actor = CollHitIsVolume(hit) ? static_cast<S_coll_volume*>(hit)->owner : nullptr;
    ++hit_count;
    last_normal = n;
    pos = p - BottleUnit(s) * radius;
    fall_speed = 0.0f;
    // Rest needs both a slow hit and a normal within 0.5 radians, about 29 degrees, of straight
    // up. A slow hit on a wall bounces instead and the object goes on falling.
    if (speed < kBottleRestSpeed && n.AngleTo(S_vector(0.0f, 1.0f, 0.0f)) < kBottleFlatAngle) {
      flight_speed = fall_speed = 0.0f;
      flight_dir = S_vector(0.0f, 0.0f, 0.0f);
      hit_this_step = 0;
      if (uses_modes)
        dbgPrintf("C_bottle::Update(%s): came to rest at (%.2f, %.2f, %.2f) after %d hits",
                  frame ? frame->GetName() : "", pos.x, pos.y, pos.z, hit_count);
    } else {
      // The speed includes the fall, which was cleared above: a landing at 10 m/s with the default
      // factor leaves at 4 m/s, all of it now in flight_speed.
      flight_speed = speed * bounce_factor;
      S_vector nn = n;
      if (s.AngleTo(nn) < kMathPi * 0.5f) nn = -nn;
      const S_vector un = BottleUnit(nn), u = BottleUnit(s);
      // The double cross product is the part of u along the surface; twice that less u is the
      // mirrored direction. For u (0.6, -0.8, 0) on a floor it is (0.6, 0, 0), which gives (0.6,
      // 0.8, 0).
      flight_dir = BottleUnit(un.Cross(u).Cross(un) * 2.0f - u);
      pos += flight_dir * 0.01f;
    }
  }
  // Tumbling about its spin axis, faster the faster it flies.
  const float angle = static_cast<float>(dt_ms) * speed * 0.0005f;
  // Both axes turn by the same matrix and so keep the angle between them. A step of 20 ms at 10
  // m/s turns them by 0.1 radians.
  if (angle != 0.0f) {
    const S_matrix r = S_quat::Make(BottleUnit(spin_axis), angle).RotationMatrix();
    dir = dir.RotateByMatrix(r);
    up_axis = up_axis.RotateByMatrix(r);
  }
}

void C_bottle::Update(int32_t dt_ms) {
  // From a fall speed of zero this takes just over five seconds without a hit, since each hit
  // clears it.
  if (fall_speed > kBottleLostFallSpeed) {
    if (uses_modes) SetMode(kModeHeld);
    return;
  }
  if (!Flying()) {
    if (uses_modes) SetMode(kModeIdle);
    return;
  }
  FlightStep(dt_ms);
}

void C_bottle::UpdateLate(int32_t) {
  if (!frame) return;
  if (!(frame->flags & Y3DFF_LOCKED)) {
    SetFramePos(frame, pos);
    SetFrameDir(frame, dir, up_axis);
  }
  frame->Update();
  if (Y3D_scene* scene = ActorWorld() ? ActorWorld()->ActorScene() : nullptr)
    scene->SetFrameSector(frame, frame->GetWorldPos());
  if (has_volume && volume.cell) {
    volume.centre = pos;
    if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
  }
}

// ---- save game ----

int32_t C_bottle::GetSaveSize() { return C_actor::GetSaveSize() + kBottleSaveSize; }

bool C_bottle::SaveFlight(ByteWriter& out) const {
  // The order and widths here must match LoadFlight and add up to the 83 bytes of kBottleSaveSize,
  // which LoadFlight cuts out as one block.
  out.U8(kBottleSaveVersion);
  WriteVector(out, pos);
  WriteVector(out, dir);
  WriteVector(out, flight_dir);
  out.F32(flight_speed);
  out.F32(fall_speed);
  out.U8(uses_modes);
  WriteVector(out, last_normal);
  out.F32(radius);
  WriteVector(out, up_axis);
  out.S32(hit_count);
  out.U8(hit_this_step);
  out.U32(hit_material);
  return true;
}

bool C_bottle::LoadFlight(ByteReader& in) {
  ByteReader blob = in.Sub(kBottleSaveSize);
  if (!blob.Ok() || blob.U8() != kBottleSaveVersion) return false;
  // The fields are read into locals first and copied over only once the whole block proved
  // readable, so a failed load leaves the flight as it was.
  const S_vector p = ReadVector(blob), d = ReadVector(blob), fd = ReadVector(blob);
  const float fs = blob.F32(), fall = blob.F32();
  const uint8_t modes = blob.U8();
  const S_vector ln = ReadVector(blob);
  const float r = blob.F32();
  const S_vector up = ReadVector(blob);
  const int32_t hits = blob.S32();
  const uint8_t hit_step = blob.U8();
  const uint32_t material = blob.U32();
  if (!blob.Ok()) return false;
  pos = p, dir = d, flight_dir = fd;
  flight_speed = fs, fall_speed = fall;
  uses_modes = modes;
  last_normal = ln;
  radius = r;
  up_axis = up;
  hit_count = hits;
  hit_this_step = hit_step;
  hit_material = material;
  if (frame) {
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    frame->Update();
  }
  if (has_volume && volume.cell) {
    volume.centre = pos;
    volume.radius = radius;
    if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
  }
  return true;
}

bool C_bottle::SaveToBuffer(ByteWriter& out) {
  return C_actor::SaveToBuffer(out) && SaveFlight(out);
}

bool C_bottle::LoadFromBuffer(ByteReader& in) {
  return C_actor::LoadFromBuffer(in) && LoadFlight(in);
}
