/*
 * Moves a crate or barrel as one rigid body against a small table of planes that stand for the
 * surfaces and bodies near it. Update drives it: AddForces sets the loads, IntegrateState fills
 * the next state from the current one, RefreshPlanes renews the table, and ClassifyContacts
 * decides whether the step is kept, shortened or redone from a pushed-out place. A kept step swaps
 * the two state indices, after ResolveContacts has worked its impulses into the next state. Calls
 * from outside change the force sums or the current state and wake the body, and SleepTest lays it
 * down again once it rests.
 */
#include "game/objects/box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/framework/actor_world.h"
#include "game/framework/chunk_file.h"
#include "game/objects/car_part.h"
#include "game/vehicle/car.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_types.h"

namespace {

// In seconds: an Update longer than 60 ms is run as two equal halves.
constexpr float kBoxHalfStepAbove = 0.06f;
// Within a millimetre of a plane on either side a point counts as touching, neither free nor
// through it.
constexpr float kBoxTouchBand = 0.001f;
constexpr float kBoxSleepAngle = 0.1257f;
// A barrel whose axis lies this close to the ground's plane rolls.
constexpr float kBoxRollAngle = 0.314f;

S_vector BoxNormalized(S_vector v) {
  v.Normalize();
  return v;
}

S_vector BoxCompMul(const S_vector& a, const S_vector& b) {
  return S_vector(a.x * b.x, a.y * b.y, a.z * b.z);
}

void BoxClampMatrix(S_matrix& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = std::clamp(m(i, j), -1000.0f, 1000.0f);
}

// Row 0 keeps its direction, and rows 1 and 2 are rebuilt at right angles to it, so drift from the
// integration is taken out of those two. The position is cleared, as callers want a pure rotation.
void BoxOrthonormalise(S_matrix& m) {
  S_vector x = m.GetRow(0), y = m.GetRow(1);
  x.Normalize();
  S_vector z = x.Cross(y);
  z.Normalize();
  y = z.Cross(x);
  y.Normalize();
  m.SetRow(0, x);
  m.SetRow(1, y);
  m.SetRow(2, z);
  m.SetPos(S_vector(0.0f, 0.0f, 0.0f));
}

// Rotation rows of a frame's world matrix with its scale divided out.
S_matrix BoxUnscaledRotation(Y3D_frame* frame) {
  S_matrix m = frame->GetWorldMatrix();
  const S_vector s = frame->GetWorldMatrix().GetScale();
  // A row whose scale is zero is left as it is, which avoids a division by zero.
  if (!(s.x == 1.0f && s.y == 1.0f && s.z == 1.0f)) {
    m.SetRow(0, s.x != 0.0f ? m.GetRow(0) / s.x : m.GetRow(0));
    m.SetRow(1, s.y != 0.0f ? m.GetRow(1) / s.y : m.GetRow(1));
    m.SetRow(2, s.z != 0.0f ? m.GetRow(2) / s.z : m.GetRow(2));
  }
  m.SetPos(S_vector(0.0f, 0.0f, 0.0f));
  return m;
}

// The world inverse inertia R^T diag(i) R for row-vector orientation R.
S_matrix BoxWorldInverseInertia(const S_matrix& r, const S_vector& i) {
  S_matrix out;
  out.Identity();
  const float d[3] = {i.x, i.y, i.z};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += r(k, a) * d[k] * r(k, b);
      out(a, b) = sum;
    }
  return out;
}

// Half sizes that stand for another body in the overlap test.
S_vector BoxHalfExtentsOf(C_actor* other) {
  // A crate's own half sizes are taken first, because ComputeMass has already made a barrel's
  // round there. Other actors are measured from their frame, and one without a frame counts as a
  // point.
  if (const C_box* box = AsBox(other)) return box->half_extents;
  Y3D_frame* f = other ? other->GetFrame() : nullptr;
  if (!f) return S_vector(0.0f, 0.0f, 0.0f);
  f->UpdateHRBoundVol();
  const S_vector s = f->GetParent() ? f->GetWorldMatrix().GetScale() : f->scale;
  return BoxCompMul(f->hr_box.max - f->hr_box.min, s) * 0.5f;
}

}  // namespace

C_box::C_box() { type = kActorBox; }

C_box::~C_box() {
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
}

// ---- set-up ----

bool C_box::SetFrame(Y3D_frame* new_frame) {
  // Binding a frame puts the parameters back to their defaults, so LoadFromChunk has to come after
  // it or the loaded values are lost.
  if (!new_frame || new_frame->GetType() != Y3DFRAME_MODEL) return false;
  if (!C_actor::SetFrame(new_frame)) return false;
  cur_state = 0;
  next_state = 1;
  std::fill(std::begin(vertices), std::end(vertices), S_vector(0.0f, 0.0f, 0.0f));
  for (S_box_state& s : states) s = S_box_state{};
  linear_drag = 0.32f;
  angular_drag = 0.5f;
  params = S_box_params{};
  on_support = 0;
  contact_count = 0;
  step_counter = 0;
  support_plane = -1;
  ComputeMass();
  return true;
}

void C_box::ComputeMass() {
  // Not above zero, not a number included.
  if (!(params.density > 0.0f)) params.density = 1.0f;
  if (!(params.friction > 0.0f)) params.friction = 0.1f;
  if (!(params.rolling_coefficient > 0.0f)) params.rolling_coefficient = 0.1f;
  if (!(params.restitution > 0.0f)) params.restitution = 0.1f;
  if (!frame) return;
  frame->UpdateHRBoundVol();
  const S_vector s = frame->scale;
  // All that follows from the size is derived here, so it must run again after a change of
  // parameters or scale. LoadFromChunk and GameInit both call it.
  half_extents = BoxCompMul(frame->hr_box.max - frame->hr_box.min, s) * 0.5f;
  float hx = half_extents.x, hy = half_extents.y, hz = half_extents.z;
  if (!params.cylinder) {
    mass = std::max(8.0f * hx * hy * hz * params.density, kBoxMinMass);
    // The moments of a solid block from its half sizes: a cube with half sizes of 0.5 gets (0.25 +
    // 0.25) * mass / 3, a sixth of its mass, about each axis.
    inertia = S_vector((hy * hy + hz * hz) * mass / 3.0f, (hz * hz + hx * hx) * mass / 3.0f,
                       (hx * hx + hy * hy) * mass / 3.0f);
  } else {
    // A barrel stands along its y axis. Its radius is the mean of the other two half sizes and is
    // written back to both, so later code can read it from half_extents.x.
    const float r = (hx + hz) * 0.5f;
    half_extents.x = half_extents.z = r;
    mass = std::max(2.0f * kMathPi * r * r * hy * params.density, kBoxMinMass);
    const float across = (4.0f * hy * hy + 3.0f * r * r) * mass / 12.0f;
    inertia = S_vector(across, (r * r + 1.0f / 3.0f) * mass / 4.0f, across);
  }
  // A flat box has a zero moment about one axis: keep it turning finitely.
  auto inv = [](float v) { return v > 1e-9f ? 1.0f / v : 1e9f; };
  inv_inertia = S_vector(inv(inertia.x), inv(inertia.y), inv(inertia.z));
  inv_mass = 1.0f / mass;
}

bool C_box::SaveToChunk(C_chunk_file* file) {
  if (!file) return false;
  ByteWriter w;
  w.U32(kBoxChunkVersion);
  w.F32(params.density);
  w.F32(params.friction);
  w.F32(params.rolling_coefficient);
  w.F32(params.restitution);
  w.U8(params.cylinder);
  w.U8(0), w.U8(0), w.U8(0);
  return file->Write(w.Data().data(), static_cast<uint32_t>(w.Size()));
}

bool C_box::LoadFromChunk(C_chunk_file* file) {
  if (!file || file->BytesLeft() < 4) return false;
  uint8_t block[kBoxChunkSize] = {};
  if (!file->Read(block, 4)) return false;
  ByteReader head(block, 4);
  if (head.U32() != kBoxChunkVersion) return false;
  // Each field only while the chunk still holds it.
  uint8_t word[4];
  auto next_f32 = [&](float& out) {
    if (file->BytesLeft() < 4 || !file->Read(word, 4)) return false;
    ByteReader r(word, 4);
    out = r.F32();
    return true;
  };
  // The values go into a copy, and a chunk that ends early leaves the parameters and the mass
  // untouched. The three filler bytes at the end may be absent.
  S_box_params p = params;
  if (!next_f32(p.density) || !next_f32(p.friction) || !next_f32(p.rolling_coefficient) ||
      !next_f32(p.restitution))
    return false;
  if (file->BytesLeft() < 1 || !file->Read(word, 1)) return false;
  p.cylinder = word[0];
  if (file->BytesLeft() >= 3) file->Read(word, 3);
  params = p;
  ComputeMass();
  return true;
}

void C_box::CopyFrom(C_actor*) {}

void C_box::BuildVolume() {
  volume_frame = nullptr;
  if (!frame) return;
  for (Y3D_frame* child : frame->Children()) {
    if (child->GetType() != Y3DFRAME_DUMMY || !child->GetParent()) continue;
    const char* name = child->GetName();
    // The length test comes first, so that the fourth letter, which picks the shape, can be read.
    // The first child that fits is used and the others are ignored.
    if (std::strlen(name) < 4 || !Y3DNameMatch(std::string_view(name, 3), "dyn")) continue;
    uint8_t shape;
    switch (name[3]) {
      case 'B':
      case 'b': shape = kVolumeOrientedBox; break;
      case 'A':
      case 'a': shape = 0x81; break;
      case 'S':
      case 's': shape = 0x82; break;
      default: continue;
    }
    volume_frame = child;
    child->Update();
    const S_matrix& w = child->GetWorldMatrix();
    const S_vector scale = w.GetScale();
    volume_matrix = BoxUnscaledRotation(child);
    volume_matrix.SetPos(w.GetPos());
    volume_inverse = volume_matrix.Inverse();
    volume = S_coll_volume{};
    volume.shape = shape;
    volume.kind_bits = 0x800;
    volume.centre = w.GetPos();
    // The dummy's scale serves as half sizes, while the matrix has the scale taken out so it is
    // not applied twice. A scale of (0.5, 1, 0.5) gives a box from (-0.5, -1, -0.5) to (0.5, 1,
    // 0.5) and a bounding radius of about 1.22.
    volume.box_min = scale * -1.0f;
    volume.box_max = scale;
    volume.radius = scale.Length();
    volume.cylinder_radius = std::max(scale.x, scale.z);
    // The volume points at matrices inside this object. Update rewrites them in place, and the
    // object must stay where it is in memory while the volume is in the world.
    volume.local_to_world = &volume_matrix;
    volume.world_to_local = &volume_inverse;
    volume.owner = this;
    volume.frame = child;
    if (C_collision_world* world = CollWorld()) world->InsertObject(&volume);
    return;
  }
}

void C_box::GameInit() {
  C_actor::GameInit();
  ComputeMass();
  ResetVisualsA(frame);
  // The half diagonal: a sphere of this size around the centre holds the body at any turn, which
  // the plane search relies on.
  bounding_radius = half_extents.Length();
  if (frame) {
    frame->Update();
    S_matrix o = BoxUnscaledRotation(frame);
    BoxOrthonormalise(o);
    // Both working states start out equal. From here on the two indices decide which one is
    // current, so code must go through cur_state and next_state and not through fixed slots.
    for (int k = 0; k < 2; ++k) {
      S_box_state& s = states[k];
      s = S_box_state{};
      s.position = frame->pos;
      s.orientation = o;
    }
    states[2] = S_box_state{};
    const S_vector lo = BoxCompMul(frame->hr_box.min, frame->scale);
    const S_vector hi = BoxCompMul(frame->hr_box.max, frame->scale);
    if (!params.cylinder) {
      vertices[0] = S_vector(lo.x, lo.y, lo.z);
      vertices[1] = S_vector(hi.x, lo.y, lo.z);
      vertices[2] = S_vector(hi.x, hi.y, lo.z);
      vertices[3] = S_vector(lo.x, hi.y, lo.z);
      vertices[4] = S_vector(lo.x, lo.y, hi.z);
      vertices[5] = S_vector(hi.x, lo.y, hi.z);
      vertices[6] = S_vector(hi.x, hi.y, hi.z);
      vertices[7] = S_vector(lo.x, hi.y, hi.z);
    } else {
      // A barrel keeps just the centres of its two end faces. NextTestPoints moves them out to the
      // rim for the plane being tested.
      const S_vector c = (lo + hi) * 0.5f;
      vertices[0] = S_vector(c.x, lo.y, c.z);
      vertices[1] = S_vector(c.x, hi.y, c.z);
    }
  }
  cur_state = 0;
  next_state = 1;
  // It starts asleep, so a crate placed in the air hangs there until something wakes it.
  awake = 0;
  woken = 0;
  dependant_count = 0;
  awake_latch = 1;
  force_acc = torque_acc = S_vector(0.0f, 0.0f, 0.0f);
  push_latch = 0;
  sleep_countdown = 0;
  plane_start = plane_count = 0;
  for (S_box_plane& p : planes) p = S_box_plane{};
  support_plane = -1;
  step_counter = 0;
  BuildVolume();
}

void C_box::GameDone() {
  if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
  C_actor::GameDone();
  dependant_count = 0;
}

void C_box::UpdateLate(int32_t) {}
void C_box::UpdateAlt(int32_t) {}

void C_box::ForgetActor(C_actor* actor) {
  // Counting down lets the last entry fill the gap: that entry has already been looked at, so none
  // is skipped.
  for (int32_t i = dependant_count; i-- > 0;) {
    if (dependants[i] != actor) continue;
    dependants[i] = dependants[--dependant_count];
    dependants[dependant_count] = nullptr;
  }
  // A cleared plane is one with a zero normal. support_plane may still point at it, which is why
  // its readers test the normal as well as the index.
  for (S_box_plane& p : planes)
    if (p.owner == actor) p = S_box_plane{};
  if (pusher_frame && actor && actor->GetFrame() == pusher_frame) pusher_frame = nullptr;
}

// ---- waking and pushing ----

void C_box::WakeDependants() {
  for (int32_t i = 0; i < dependant_count; ++i) {
    C_box* d = dependants[i];
    if (d && !d->awake) {
      d->awake = 1;
      d->SetMode(kModeActive);
      d->woken = 1;
    }
    dependants[i] = nullptr;
  }
  // The list is emptied because a crate that falls asleep again on this one enters itself anew in
  // SleepTest.
  dependant_count = 0;
}

void C_box::Wake() {
  if (awake) return;
  // Kept for the message in ForceSleep, which tells how far the body travelled between waking and
  // rest.
  wake_pos = states[cur_state].position;
  awake = 1;
  SetMode(kModeActive);
  woken = 1;
  WakeDependants();
}

void C_box::ForceSleep() {
  const S_vector at = states[cur_state].position;
  const float moved = (at - wake_pos).Length();
  if (awake && moved > 0.01f)
    dbgPrintf("C_box::Update(%s): came to rest at (%.2f, %.2f, %.2f), %.2f m from where it was "
              "woken",
              frame ? frame->GetName() : "", at.x, at.y, at.z, moved);
  // The flag marks a change in either direction, waking or falling asleep. RecordSample reads it
  // to write the resting pose.
  woken = 1;
  awake = 0;
  SetMode(kModeIdle);
  S_box_state& s = states[cur_state];
  s.velocity = s.angular_momentum = s.angular_velocity = S_vector(0.0f, 0.0f, 0.0f);
  force_acc = torque_acc = S_vector(0.0f, 0.0f, 0.0f);
}

void C_box::ApplyForce(const S_vector& point, const S_vector& force) {
  force_acc += force;
  // The lever arm runs from the centre of mass, so a force whose line passes through the centre
  // adds no turning. Both sums last until Update clears them after a kept step.
  torque_acc += (point - states[cur_state].position).Cross(force);
  Wake();
  // Update counts this down once per half step and tests for sleep only at zero, so the first four
  // half steps after a push cannot put the body to sleep before it has started to move.
  sleep_countdown = 5;
  push_latch = 0;
}

void C_box::ApplyImpulse(const S_vector& point, const S_vector& impulse) {
  S_box_state& s = states[cur_state];
  const S_vector j = impulse * (1.0f + params.restitution);
  s.velocity += j * inv_mass;
  s.angular_momentum += (point - s.position).Cross(j);
  // Angular momentum is the value that is kept and angular velocity is derived from it. After any
  // change to the momentum this line has to follow, or the two disagree.
  s.angular_velocity = s.angular_momentum.RotateByMatrix(s.inv_inertia_world);
  Wake();
  sleep_countdown = 5;
  push_latch = 0;
}

bool C_box::OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                      const S_vector&, float, int32_t) {
  if (!other) return false;
  const int32_t t = other->type;
  if (t == kActorPlayer || t == kActorHuman || t == kActorEnemy) {
    pusher_frame = other->GetFrame();
    const S_vector d = BoxNormalized(vec);
    const S_box_state& s = states[cur_state];
    // The limit of 5 m/s keeps the factor below from going negative, so a pusher never drags back
    // a crate that outruns it.
    const float along = std::min(d.Dot(s.velocity), 5.0f);
    S_vector at = point;
    if (!params.cylinder) {
      // Halfway between the touch and where a line from behind enters the box.
      at = (point + EntryPoint(s.position - d * 10.0f, d)) * 0.5f;
    }
    // The push fades as the crate nears 5 m/s. For a mass of 20 at rest it is 5 * 500 = 2500, at 3
    // m/s it is 2 * 500 = 1000, each before the upper limit; very light crates count as 5 in place
    // of 25 times their mass.
    const float f = std::min((5.0f - along) * std::max(25.0f * mass, 5.0f), kBoxMaxPush);
    ApplyForce(at, d * f);
  } else if (t == kActorCar || t == kActorRailway || t == kActorBox) {
    ApplyImpulse(point, vec);
  }
  return false;
}

S_vector C_box::EntryPoint(const S_vector& from, const S_vector& d) const {
  const S_box_state& s = states[cur_state];
  // Slabs in the box's axes (orientation rows).
  float t_enter = 0.0f;
  const float h[3] = {half_extents.x, half_extents.y, half_extents.z};
  for (int a = 0; a < 3; ++a) {
    const S_vector axis = s.orientation.GetRow(a);
    const float o = (from - s.position).Dot(axis);
    const float v = d.Dot(axis);
    if (std::fabs(v) < 1e-8f) continue;
    // The line is inside the box only when it is between both faces on all three axes, so the
    // latest of the near crossings is the entry. From 10 m behind a box with half size 0.5 it is
    // (-0.5 + 10) / 1 = 9.5. A miss is not reported.
    const float t0 = (-h[a] - o) / v, t1 = (h[a] - o) / v;
    t_enter = std::max(t_enter, std::min(t0, t1));
  }
  return from + d * t_enter;
}

bool C_box::Hit(int32_t kind, const S_vector* a, const S_vector* b, const S_vector* c,
                float strength, C_actor*, int32_t, Y3D_frame*) {
  if (!b) return true;
  // The impulse runs against c with a tenth of the strength: 100 gives 10. Kinds other than
  // bullets and explosions leave the body as it is but still return true.
  if (kind == kHitBullet && c) {
    ApplyImpulse(*b, *c * (-0.1f * strength));
  } else if (kind == kHitExplosion && a) {
    // a runs from the blast to the crate: the blast pushes it away.
    ApplyImpulse(*b, BoxNormalized(*a) * (0.1f * strength));
  }
  return true;
}

void C_box::GetContactTerms(const S_vector& point, const S_vector& normal, S_vector* offset,
                            S_vector* point_velocity, float* box_mass, S_vector* term) const {
  // Each output may be null. Crossing the term with the offset and dotting the result with the
  // normal gives the rotational share of how easily the point yields; 1 / mass is the rest.
  // ImpulseBody builds its divisor from a car in the same way.
  const S_box_state& s = states[cur_state];
  const S_vector r = point - s.position;
  if (offset) *offset = r;
  if (point_velocity) *point_velocity = s.velocity + s.angular_velocity.Cross(r);
  if (box_mass) *box_mass = mass;
  if (term) {
    // Into body axes, through the body's inverse inertia and back.
    const S_vector rn = r.Cross(normal);
    const S_vector local(rn.Dot(s.orientation.GetRow(0)), rn.Dot(s.orientation.GetRow(1)),
                         rn.Dot(s.orientation.GetRow(2)));
    *term = BoxCompMul(local, inv_inertia).RotateByMatrix(s.orientation);
  }
}

void C_box::GetPointState(const S_vector& point, S_vector* offset, S_vector* point_velocity,
                          float* box_mass, S_matrix* inv_inertia_world) const {
  // Hands out the whole inverse inertia, so the caller can work out the response for more than one
  // direction from a single call.
  const S_box_state& s = states[cur_state];
  const S_vector r = point - s.position;
  if (offset) *offset = r;
  if (point_velocity) *point_velocity = s.velocity + s.angular_velocity.Cross(r);
  if (box_mass) *box_mass = mass;
  if (inv_inertia_world) *inv_inertia_world = s.inv_inertia_world;
}

bool C_box::OverlapsBox(C_actor* other) const {
  if (!other || !frame || !other->GetFrame()) return false;
  const S_matrix A = BoxUnscaledRotation(frame);
  const S_matrix B = BoxUnscaledRotation(other->GetFrame());
  S_matrix at = A;
  // R = A^T B: entry (i, j) is axis i of A dotted with axis j of B.
  float R[3][3], AR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = A.GetRow(i).Dot(B.GetRow(j));
      AR[i][j] = std::fabs(R[i][j]);
    }
  (void)at;
  const S_vector d = other->GetFrame()->GetWorldPos() - frame->GetWorldPos();
  // The offset is expressed in this box's axes, so the tests below need no further world
  // coordinates.
  const float T[3] = {d.Dot(A.GetRow(0)), d.Dot(A.GetRow(1)), d.Dot(A.GetRow(2))};
  const S_vector ha = half_extents, hb = BoxHalfExtentsOf(other);
  const float a[3] = {ha.x, ha.y, ha.z}, b[3] = {hb.x, hb.y, hb.z};
  // Two boxes are apart if a gap shows along one of 15 directions; these are this box's three face
  // normals. Aligned cubes with half sizes of 0.5 and centres 1.2 apart reach only 1.0, so the
  // test ends here. Written as a negated comparison, a value that is not a number counts as apart.
  for (int i = 0; i < 3; ++i)
    if (!(a[i] + b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2] >= std::fabs(T[i])))
      return false;
  for (int j = 0; j < 3; ++j)
    if (!(b[j] + a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j] >=
          std::fabs(T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j])))
      return false;
  // The last nine directions are the cross products of an edge of each box. They catch boxes that
  // pass edge to edge, where no face normal shows the gap.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a[i1] * AR[i2][j] + a[i2] * AR[i1][j];
      const float rb = b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
      if (!(ra + rb >= std::fabs(T[i2] * R[i1][j] - T[i1] * R[i2][j]))) return false;
    }
  }
  return true;
}

// ---- simulation ----

void C_box::AddForces(S_box_state& s) {
  // Drag scales with mass, so it slows heavy and light crates alike: at 10 m/s a linear drag of
  // 0.32 takes off 3.2 m/s each second.
  s.force = force_acc + S_vector(0.0f, -kBoxGravity * mass, 0.0f) - s.velocity * (linear_drag * mass);
  const S_vector iw = BoxCompMul(inertia, s.angular_velocity);
  s.torque = torque_acc - iw * angular_drag;
  // Support and touch points come from the step before. Update therefore calls this before it
  // clears on_support; the other way round there would be no ground friction at all.
  if (!on_support || touch_count <= 0) return;
  const float speed2 = s.velocity.LengthSquared();
  S_vector roll_dir;
  if (RollsOnSupport(s, &roll_dir)) {
    // Rolling: the contact holds against slip along the rolling direction
    // only (so the barrel turns instead of sliding), and a rolling
    // resistance (the coefficient in centimetres over the radius) brakes
    // the centre.
    const float share = kBoxGravity * mass * params.friction / touch_count;
    for (int32_t i = 0; i < touch_count; ++i) {
      const S_vector r = touch_points[i] - s.position;
      const float slip = (s.velocity + s.angular_velocity.Cross(r)).Dot(roll_dir);
      // The clamp lets the force grow with slip up to 1 m/s and stay level above it. At a slip of
      // 0.25 it is a quarter of the share, which fades out smoothly and does not jump from side to
      // side around zero.
      const S_vector f = roll_dir * (-share * std::clamp(slip, -1.0f, 1.0f));
      s.force += f;
      s.torque += r.Cross(f);
    }
    const float along = s.velocity.Dot(roll_dir);
    // As a share of the weight, a coefficient of 5 on a radius of 0.25 is 5 * 0.01 / 0.25 = 0.2.
    // The lower bound on the radius keeps the division finite.
    const float resist =
        kBoxGravity * mass * params.rolling_coefficient * 0.01f / std::max(half_extents.x, 0.01f);
    s.force += roll_dir * (-resist * std::clamp(along, -1.0f, 1.0f));
  } else if (speed2 > 1e-8f) {
    // Sliding friction shared over the touch points.
    const S_vector f =
        BoxNormalized(s.velocity) * (-kBoxGravity * mass * params.friction / touch_count);
    for (int32_t i = 0; i < touch_count; ++i) {
      s.force += f;
      s.torque += (touch_points[i] - s.position).Cross(f);
    }
  }
  const float rot_energy = 0.5f * s.angular_velocity.Dot(iw);
  const float lin_energy = 0.5f * mass * speed2;
  // The more of the motion is spin, the harder the ground brakes it: 2 of rotation against 8 of
  // travel gives 0.25. A body that turns on the spot gets the full 10.
  const float k =
      std::clamp(lin_energy > 1e-8f ? rot_energy / lin_energy : 10.0f, 0.1f, 10.0f);
  s.torque -= iw * (30.0f * angular_drag * params.friction * k);
}

bool C_box::RollsOnSupport(const S_box_state& s, S_vector* roll_dir) const {
  if (!params.cylinder || support_plane < 0) return false;
  const S_vector n = planes[support_plane].normal;
  if (n.LengthSquared() == 0.0f) return false;
  const S_vector axis = s.orientation.GetRow(1);
  // The axis must lie within 18 degrees of the plane, so a standing barrel slides like a crate.
  if (std::fabs(axis.AngleTo(n) - kMathPi * 0.5f) >= kBoxRollAngle) return false;
  const S_vector dir = n.Cross(axis);
  if (dir.LengthSquared() < 1e-8f) return false;
  *roll_dir = BoxNormalized(dir);
  return true;
}

void C_box::IntegrateState(const S_box_state& from, S_box_state& to, float h) {
  // Position and orientation use the old velocities, so a force shows in the place one step later.
  // The source state is left alone, which lets Update repeat the step with a shorter time.
  to.position = from.position + from.velocity * h;
  for (int a = 0; a < 3; ++a) {
    const S_vector row = from.orientation.GetRow(a);
    // Each row moves along its tangent and grows a little: a turn of 0.1 radians makes it about
    // 1.005 long. That is why the rows are made orthonormal again before the inertia, and then the
    // angular velocity, are derived from them.
    to.orientation.SetRow(a, row + from.angular_velocity.Cross(row) * h);
  }
  to.orientation.SetPos(S_vector(0.0f, 0.0f, 0.0f));
  to.velocity = from.velocity + from.force * (h * inv_mass);
  to.angular_momentum = from.angular_momentum + from.torque * h;
  to.force = from.force;
  to.torque = from.torque;
  BoxClampMatrix(to.orientation);
  BoxOrthonormalise(to.orientation);
  to.inv_inertia_world = BoxWorldInverseInertia(to.orientation, inv_inertia);
  BoxClampMatrix(to.inv_inertia_world);
  to.angular_velocity = to.angular_momentum.RotateByMatrix(to.inv_inertia_world);
}

int32_t C_box::AddPlane(const S_vector& normal, float distance, C_actor* owner) {
  int32_t empty = -1;
  for (int32_t i = 0; i < kBoxPlanes; ++i) {
    S_box_plane& p = planes[i];
    const bool is_empty = p.normal.LengthSquared() == 0.0f;
    if (is_empty) {
      if (empty < 0) empty = i;
      continue;
    }
    // A plane within about 0.01 in direction and a centimetre in distance is taken as the same
    // one. The stored plane is kept and only its owner is renewed, so repeated finds do not fill
    // the table.
    if ((p.normal - normal).LengthSquared() < 0.0001f && std::fabs(p.distance - distance) < 0.01f) {
      p.owner = owner;
      return i;
    }
  }
  int32_t at = empty;
  if (at < 0) {
    // With no empty slot left the count equals the table size, so this is plane_start, and that
    // slot is overwritten before the start moves on.
    at = (plane_start + plane_count) % kBoxPlanes;
    plane_start = (plane_start + 1) % kBoxPlanes;
  } else {
    plane_count = std::min(plane_count + 1, kBoxPlanes);
  }
  planes[at] = S_box_plane{normal, distance, owner};
  return at;
}

void C_box::RefreshPlanes(float h) {
  const S_box_state& cur = states[cur_state];
  const S_box_state& next = states[next_state];
  C_collision_world* world = CollWorld();
  if (!world) return;
  auto near_centre = [&](const S_vector& n, float dist, float band) {
    return n.Dot(cur.position) + dist < band || n.Dot(next.position) + dist < band;
  };
  // Odd calls gather the surfaces around the body and even ones look for the ground below. A
  // counter of zero does both, which ResolveContacts uses to rebuild the table after a collision.
  if (step_counter == 0 || (step_counter & 1)) {
    C_collision_world* w = nullptr;
    uint32_t count = 0;
    world->SetIgnoredFrame(volume.cell ? &volume : nullptr, nullptr);
    CollMoveSphere(cur.position, cur.velocity * h, bounding_radius, &w, &count);
    world->SetIgnoredFrame(nullptr, nullptr);
    if (w) {
      const S_coll_contact* c = w->SlideContacts();
      for (uint32_t i = 0; i < std::min<uint32_t>(count, kBoxPlanes - 1); ++i) {
        C_actor* owner = c[i].volume ? c[i].volume->owner : nullptr;
        if (owner == this) continue;
        const S_vector n = BoxNormalized(c[i].normal);
        const float dist = c[i].plane_d;
        // The contact plane is the one the sphere's centre may not cross, so the radius is added
        // to get the surface itself. For a floor at height 0 and a radius of 0.5, the distance
        // goes from -0.5 to 0.
        if (near_centre(n, dist, 0.01f)) AddPlane(n, dist + bounding_radius, owner);
      }
    }
  }
  if ((step_counter & 1) == 0) {
    // The old support is dropped before the search, so a body that has left its ground does not go
    // on resting on a plane that extends past the edge.
    if (support_plane >= 0) {
      planes[support_plane] = S_box_plane{};
      support_plane = -1;
    }
    if (cur.velocity.y <= 0.5f) {
      const S_vector down(0.0f, -0.981f * (bounding_radius + 1.0f), 0.0f);
      S_vector p, n;
      world->SetIgnoredFrame(volume.cell ? &volume : nullptr, nullptr);
      void* hit = world->TestLine(&cur.position, &down, &p, &n, 0, 0);
      world->SetIgnoredFrame(nullptr, nullptr);
      if (hit) {
        // With this distance, n.Dot(x) + dist is the signed height of a point x above the surface,
        // the form all planes in the table use.
        const float dist = -n.Dot(p);
        C_actor* owner = CollHitIsVolume(hit) ? static_cast<S_coll_volume*>(hit)->owner : nullptr;
        const float band = bounding_radius + 0.2f;
        if (n.Dot(cur.position) + dist < band || n.Dot(next.position) + dist < band)
          support_plane = AddPlane(n, dist, owner);
      }
    }
  } else if (support_plane >= 0 && planes[support_plane].normal.LengthSquared() > 0.0f) {
    // Between two searches the plane is entered again, so the index moves to the first slot that
    // holds the same plane.
    const S_box_plane p = planes[support_plane];
    support_plane = AddPlane(p.normal, p.distance, p.owner);
  }
  ++step_counter;
}

void C_box::WriteFrame(const S_box_state& s) {
  if (!frame) return;
  SetFramePos(frame, s.position);
  SetFrameDir(frame, s.orientation.GetRow(2), s.orientation.GetRow(1));
  frame->Update();
  pos = s.position;
  dir = s.orientation.GetRow(2);
}

void C_box::TransformVertices() {
  const S_box_state& cur = states[cur_state];
  const S_box_state& next = states[next_state];
  // Runs after IntegrateState and before ClassifyContacts, which compares each point before and
  // after the step.
  for (int i = 0; i < TestPointCount(); ++i) {
    world_vertices[i] = vertices[i].RotateByMatrix(cur.orientation) + cur.position;
    next_vertices[i] = vertices[i].RotateByMatrix(next.orientation) + next.position;
  }
}

float C_box::NextTestPoints(const S_vector& normal, int index, bool next, S_vector* out) const {
  const S_box_state& s = states[next ? next_state : cur_state];
  S_vector p = next ? next_vertices[index] : world_vertices[index];
  if (params.cylinder) {
    // The rim point of the end face nearest to the plane.
    const S_vector axis = s.orientation.GetRow(1);
    // The part of the normal across the axis tells which way the rim is lowest. For a barrel lying
    // along x on a floor it is straight up, so the point moves down by the radius. Standing
    // upright it vanishes, and the centre of the face is used.
    S_vector across = normal - axis * normal.Dot(axis);
    if (across.LengthSquared() >= 1e-8f) p -= BoxNormalized(across) * half_extents.x;
  }
  *out = p;
  return 0.0f;
}

void C_box::ClassifyContacts(S_vector* push_out) {
  // The status is what Update acts on: 2 is free, 1 touches a plane while moving into it, 0 passes
  // through one during the step, and 3 was already behind one when the step began.
  status = 2;
  toi_fraction = -1.0f;
  contact_count = 0;
  const S_box_state& next = states[next_state];
  for (int i = 0; i < TestPointCount(); ++i) {
    for (int32_t k = 0; k < kBoxPlanes; ++k) {
      const S_box_plane& pl = planes[k];
      if (pl.normal.LengthSquared() == 0.0f) continue;
      S_vector pn, pc;
      NextTestPoints(pl.normal, i, true, &pn);
      NextTestPoints(pl.normal, i, false, &pc);
      const float d = pl.normal.Dot(pn) + pl.distance;
      const float d0 = pl.normal.Dot(pc) + pl.distance;
      if (d < -kBoxTouchBand && d0 >= -kBoxTouchBand) {
        status = 0;
        // The share of the step up to the plane: from 0.03 above to 0.01 below it is 0.03 / 0.04 =
        // 0.75, and the smallest over all points wins. A point that starts within the touch band
        // gets a small fixed share instead.
        const float f = d0 < kBoxTouchBand ? (params.cylinder ? 0.05f : 0.00001f) : d0 / (d0 - d);
        if (toi_fraction < 0.0f || f < toi_fraction) toi_fraction = f;
      } else if (d < -kBoxTouchBand && d0 < -kBoxTouchBand) {
        const int32_t ot = pl.owner ? pl.owner->type : 0;
        const bool body = ot == kActorBox || ot == kActorCar;
        // Planes have no edges, so one taken from a crate or car counts here only if the two
        // bodies really overlap. A point deeper than the limit is not pushed out by that plane.
        if ((!pl.owner || !body || OverlapsBox(pl.owner)) && d0 >= -kBoxDeepestPushOut) {
          status = 3;
          *push_out = pl.normal * d0;
          return;
        }
      } else if (d >= -kBoxTouchBand && d < kBoxTouchBand && status != 0) {
        const S_vector r = pn - next.position;
        const S_vector vp = next.velocity + next.angular_velocity.Cross(r);
        // A point that moves away or along the plane needs no impulse, and is not listed. Contacts
        // beyond the table's size are dropped.
        if (vp.Dot(pl.normal) < 0.0f && contact_count < kBoxMaxContacts) {
          status = 1;
          contacts[contact_count++] = S_box_contact{k, pn};
        }
      }
    }
  }
}

void C_box::ImpulseStatic(const S_vector& point, const S_vector& n, const S_vector& vp) {
  S_box_state& s = states[next_state];
  const S_vector r = point - s.position;
  const S_vector x = (r.Cross(n)).RotateByMatrix(s.inv_inertia_world).Cross(r);
  const float denom = inv_mass + n.Dot(x);
  if (std::fabs(denom) < 1e-9f) return;
  const float vn = vp.Dot(n);
  // Only an approaching point is answered; a separating one would otherwise be pulled back to the
  // surface.
  if (vn >= 0.0f) return;
  // For a mass of 20 hit in line with its centre at -2 m/s, with a restitution of 0.1, this is 1.1
  // * 2 * 20 = 44. The velocity changes by 2.2 and the body leaves at 0.2 m/s.
  const float j = -(1.0f + params.restitution) * vn / denom;
  const S_vector J = n * j;
  s.velocity += J * inv_mass;
  s.angular_momentum += r.Cross(J);
  s.angular_velocity = s.angular_momentum.RotateByMatrix(s.inv_inertia_world);
}

void C_box::ImpulseBody(C_actor* other, const S_vector& point, const S_vector& n,
                        const S_vector& vp) {
  S_box_state& s = states[next_state];
  const S_vector r = point - s.position;
  S_vector x = (r.Cross(n)).RotateByMatrix(s.inv_inertia_world).Cross(r);
  S_vector vo(0.0f, 0.0f, 0.0f);
  float other_inv_mass = 0.0f;
  if (C_box* b = AsBox(other)) {
    // The other crate is read in its current state, since the step worked on here is this body's
    // own.
    const S_box_state& os = b->states[b->cur_state];
    const S_vector ro = point - os.position;
    vo = os.velocity + os.angular_velocity.Cross(ro);
    x += (ro.Cross(n)).RotateByMatrix(os.inv_inertia_world).Cross(ro);
    other_inv_mass = b->inv_mass;
  } else if (C_car* car = AsCar(other)) {
    // The car's side through its own contact terms (its point moves at v - w x r).
    S_vector offset, term;
    float car_mass = 0.0f;
    car->vehicle.GetContactTerms(point, n, &offset, &vo, &car_mass, &term);
    if (car_mass > 0.0f) other_inv_mass = 1.0f / car_mass;
    x += term.Cross(offset);
  }
  const float denom = n.Dot(x) + inv_mass + other_inv_mass;
  if (std::fabs(denom) < 1e-9f) return;
  const float j = (vp - vo).Dot(n) / denom;
  const S_vector J = n * (-(1.0f + params.restitution) * j);
  s.velocity += J * inv_mass;
  s.angular_momentum += r.Cross(J);
  s.angular_velocity = s.angular_momentum.RotateByMatrix(s.inv_inertia_world);
  // The other side gets j without the bounce factor, since a crate's ApplyImpulse adds its own.
  // Two crates of mass 10 closing at 2 m/s in line with their centres have j = -2 / 0.2 = -10;
  // with a restitution of 0.1 each changes by 1.1 m/s, in opposite directions.
  other->OnContact(this, point, n * j, n, mass, 0);
}

void C_box::ResolveContacts() {
  const S_box_state& next = states[next_state];
  S_vector vps[kBoxMaxContacts];
  // Only still surfaces are counted again below. AddForces shares the friction among these points
  // at the start of the next step.
  touch_count = 0;
  for (int32_t i = 0; i < contact_count; ++i) {
    // Each contact sees the impulses of those before it: four corners of a
    // crate landing flat share one landing instead of adding four.
    const S_vector r = contacts[i].point - next.position;
    vps[i] = next.velocity + next.angular_velocity.Cross(r);
    const int32_t k = contacts[i].plane;
    const S_box_plane pl = planes[k];
    if (pl.normal.LengthSquared() == 0.0f) continue;
    const int32_t ot = pl.owner ? pl.owner->type : 0;
    // A crate that carries this one is treated as fixed ground; another crate or a car takes its
    // part of the impulse. Its plane is then dropped, as the body it came from will have moved.
    if ((ot == kActorBox && k != support_plane) || ot == kActorCar) {
      ImpulseBody(pl.owner, contacts[i].point, pl.normal, vps[i]);
      planes[k] = S_box_plane{};
      if (support_plane == k) support_plane = -1;
      step_counter = 0;
      continue;
    }
    ImpulseStatic(contacts[i].point, pl.normal, vps[i]);
    if (touch_count < kBoxMaxTouchPoints) touch_points[touch_count++] = contacts[i].point;
    // Other owners are told of the touch with the velocity from before the impulse, as that shows
    // how hard they were hit.
    if (pl.owner && ot != kActorBox && ot != kActorCar)
      pl.owner->OnContact(this, contacts[i].point, vps[i], pl.normal, mass, 0);
  }
}

bool C_box::SleepTest() {
  // Only on the ground: at the top of a small hop a crate is slow and near
  // its support, and would stay hanging in the air.
  if (support_plane < 0 || !on_support) return false;
  const S_box_plane& pl = planes[support_plane];
  if (pl.normal.LengthSquared() == 0.0f) return false;
  const S_box_state& s = states[cur_state];
  const S_vector up = s.orientation.GetRow(1);
  const float angle = up.AngleTo(pl.normal);
  // A face down: the axis nearest the normal within 7.2 degrees of it (the
  // up axis lying flat alone would let a crate sleep balanced on an edge).
  float nearest = kMathPi;
  for (int a = 0; a < 3; ++a) {
    // Either end of an axis may face the ground, so the smaller of the two angles counts.
    const float t = s.orientation.GetRow(a).AngleTo(pl.normal);
    nearest = std::min(nearest, std::min(t, kMathPi - t));
  }
  bool flat = nearest < kBoxSleepAngle;
  // A barrel lies still at any turn about its own axis.
  if (params.cylinder)
    flat = angle < kBoxSleepAngle || angle > kMathPi - kBoxSleepAngle ||
           std::fabs(angle - kMathPi * 0.5f) < kBoxSleepAngle;
  if (!flat) return false;
  if (!(s.velocity.Dot(pl.normal) < 0.09f && s.angular_velocity.Length() < 1.2f &&
        s.velocity.Length() < 0.7f))
    return false;
  // Height of the centre above the plane. A crate lying flat with a half height of 0.5 may sleep
  // below 0.6.
  const float height = pl.normal.Dot(s.position) + pl.distance;
  // A box's reach towards the plane: its half sizes along the normal (the
  // half diagonal would let a crate sleep in the air at the top of a bounce).
  float half = std::fabs(pl.normal.Dot(s.orientation.GetRow(0))) * half_extents.x +
               std::fabs(pl.normal.Dot(s.orientation.GetRow(1))) * half_extents.y +
               std::fabs(pl.normal.Dot(s.orientation.GetRow(2))) * half_extents.z;
  if (params.cylinder) {
    const bool on_end = angle < kBoxSleepAngle || angle > 3.0159f;
    if (on_end) {
      half = half_extents.y;
    } else {
      // The barrel lies along this plane and yet stands nearly upright in the world, so the plane
      // is a steep one it leans on, and it must not stop there.
      if (up.AngleTo(S_vector(0.0f, 1.0f, 0.0f)) < 0.314f) return false;
      half = half_extents.x;
    }
  }
  if (!(height < half + 0.1f)) return false;
  ForceSleep();
  // Being listed with the crate below is what wakes this one when that crate is moved. Without it,
  // this one would stay asleep in the air.
  if (C_box* below = AsBox(pl.owner))
    if (below != this && below->dependant_count < kBoxMaxDependants) {
      bool listed = false;
      for (int32_t i = 0; i < below->dependant_count; ++i) listed |= below->dependants[i] == this;
      if (!listed) below->dependants[below->dependant_count++] = this;
    }
  return true;
}

void C_box::Update(int32_t dt_ms) {
  // During a replay the recorded poses move the body, and the simulation must not work against
  // them.
  if (rec_flags & kRecReplaying) return;
  if (!awake) {
    SetMode(kModeIdle);
    return;
  }
  if (dt_ms <= 0 || !frame) return;
  const float t = static_cast<float>(dt_ms) * 0.001f;
  // A call of 80 ms becomes two steps of 40 ms.
  const int halves = t > kBoxHalfStepAbove ? 2 : 1;
  const float part = t / static_cast<float>(halves);
  const int cap = params.cylinder ? 99 : 49;
  for (int half = 0; half < halves && awake; ++half) {
    float time = 0.0f, target = part;
    int iterations = 0;
    bool first = true;
    const S_vector start = states[cur_state].position;
    while (time < target) {
      // Shortened and pushed-out steps are tried again, so a body wedged between planes could loop
      // on; past the cap it is put to sleep where it is.
      if (++iterations > cap) {
        ForceSleep();
        break;
      }
      // A retry starts from the same state and keeps its loads. Computing them again would lose
      // the friction, because on_support has been cleared by then.
      if (first) AddForces(states[cur_state]);
      for (S_box_state& s : states) BoxClampMatrix(s.orientation);
      IntegrateState(states[cur_state], states[next_state], target - time);
      on_support = 0;
      if (first) RefreshPlanes(target - time);
      status = 2;
      S_vector push(0.0f, 0.0f, 0.0f);
      bool any_plane = false;
      for (const S_box_plane& p : planes) any_plane |= p.normal.LengthSquared() > 0.0f;
      if (any_plane) {
        TransformVertices();
        ClassifyContacts(&push);
      }
      if (status == 1 || status == 2) {
        const int32_t resolved_before = touch_count;
        if (status == 1) ResolveContacts();
        (void)resolved_before;
        time = target;
        // Swapping the indices accepts the step without copying a state. Until then the current
        // state is still the one from before it.
        std::swap(cur_state, next_state);
        on_support = status == 1 && contact_count > 0 ? 1 : 0;
        // With two halves the pushes stay in force until one half has moved the body more than 5
        // cm.
        if (halves == 1 || (states[cur_state].position - start).Length() > 0.05f)
          force_acc = torque_acc = S_vector(0.0f, 0.0f, 0.0f);
        first = true;
      } else if (status == 0) {
        if (target - time > 1e-5f) {
          // The step is tried again only as far as the plane: 0.02 s with a fraction of 0.75
          // becomes 0.015 s. The half ends there once that shorter step is kept.
          target = time + toi_fraction * (target - time);
          first = false;
        } else {
          // No time is left to shorten, so the body is lifted a millimetre off the surface and
          // laid to sleep.
          states[cur_state].position.y += 0.001f;
          ForceSleep();
          break;
        }
      } else {
        // push is the normal times a negative depth, so subtracting it moves the body out: a depth
        // of -0.02 shifts it 0.02 along the normal.
        states[cur_state].position -= push;
        // OverlapsBox measures from the frame, so the frame must follow before the step is tried
        // again.
        WriteFrame(states[cur_state]);
        first = false;
      }
    }
    WriteFrame(states[cur_state]);
    if (!awake) break;
    if (sleep_countdown > 0) --sleep_countdown;
    bool any_plane = false;
    for (const S_box_plane& p : planes) any_plane |= p.normal.LengthSquared() > 0.0f;
    if (any_plane && sleep_countdown == 0 && SleepTest()) break;
    // A fall faster than 25 m/s takes the body out of play: it is stopped and set to the held
    // mode.
    if (states[cur_state].velocity.y < -25.0f) {
      S_box_state& s = states[cur_state];
      s.velocity = s.angular_momentum = s.angular_velocity = S_vector(0.0f, 0.0f, 0.0f);
      SetMode(kModeHeld);
      break;
    }
  }
  WriteFrame(states[cur_state]);
  if (volume_frame) {
    // The dummy hangs below the frame, so its matrix is read only after the last WriteFrame.
    volume_frame->Update();
    const S_matrix& w = volume_frame->GetWorldMatrix();
    volume.centre = w.GetPos();
    volume_matrix = BoxUnscaledRotation(volume_frame);
    volume_matrix.SetPos(w.GetPos());
    volume_inverse = volume_matrix.Inverse();
    if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
  }
}

// ---- recording ----

bool C_box::RecRegister() {
  if (C_actor_world* world = ActorWorld())
    world->RegisterRecordedActor(this, kBoxEntrySizes[0], kBoxEntrySizes[1], kBoxEntrySizes[2]);
  return true;
}

int32_t C_box::RecordSample(int32_t time_ms) {
  if (!frame) return -1;
  frame->Update();
  const S_vector p = frame->GetWorldPos();
  const S_matrix r = BoxUnscaledRotation(frame);
  int32_t written = -1;
  if (woken) {
    // Falling asleep is written at once. Waking is written only if the last entry is at least 100
    // ms old, and the flag is cleared either way.
    const bool force = !awake || time_ms - last_entry_ms > 99;
    woken = 0;
    // A crate that fell asleep records where it lies: the last entry may be
    // up to 0.7 short of it, and a replay would leave it there.
    if (force) written = WritePoseSample(this, time_ms, false);
  } else {
    const float moved = (p - last_entry_pos).Length();
    bool turned = false;
    for (int a = 0; a < 3; ++a) turned |= r.GetRow(a).AngleTo(last_entry_rot.GetRow(a)) >= kMathPi / 4;
    // A move of 0.7 m is written at once. After 200 ms 0.3 m is enough, or a turn of 45 degrees
    // about some axis.
    if (moved >= 0.7f || (time_ms - last_entry_ms >= 200 && (moved >= 0.3f || turned)))
      written = WritePoseSample(this, time_ms, false);
  }
  if (written > 0) {
    // These change only when an entry was written, so slow movement adds up until it passes a
    // limit.
    last_entry_ms = time_ms;
    last_entry_pos = p;
    last_entry_rot = r;
  }
  return written;
}

void C_box::ReplayAnim(int32_t) {}
void C_box::ReplayStep(int32_t) { ReplayPoseStep(this); }

void C_box::GetRecordedPos(int32_t, S_vector* out) {
  if (out) *out = S_vector(0.0f, 0.0f, 0.0f);
}

void C_box::GetRecordedRot(int32_t, S_quat* out) {
  // All zeros is not a rotation, so the result cannot be used as an orientation.
  if (out) *out = S_quat(0.0f, 0.0f, 0.0f, 0.0f);
}
