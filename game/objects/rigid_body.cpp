/*
 * Simulates loose rigid bodies, as a box whose surface points are probed with rays or as a wheel
 * resting on a spring-like contact. Update cuts the frame time into sub-steps that change
 * velocities and pose; UpdateLate then judges rest, refreshes matrices and collision volume, and
 * plays the strongest impact. The pose is held both in the frame and in pos, dir and the axes, so
 * a change to one has to be carried to the other. Angular velocity has a reversed sign: a point at
 * offset r from the centre moves at velocity - angular_velocity x r, and impulses follow the same
 * convention.
 */
#include "game/objects/rigid_body.h"

#include <algorithm>
#include <cmath>

#include "game/framework/actor_world.h"
#include "game/framework/def_table.h"
#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/framework/vector_bytes.h"
#include "game/presentation/sound_table.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_types.h"

// Bodies enter in the constructor and leave in the destructor; the pointers do not own them.
std::vector<C_rigid_body*> g_rigid_bodies;

namespace {

// Query settings of every body query: moving volumes of kind 2 are left out.
constexpr uint32_t kRbObjectMask = 2;

S_vector RbNormalized(S_vector v) {
  v.Normalize();
  return v;
}

// The material byte of a hit; volumes carry none.
uint32_t RbHitMaterial(void* hit) {
  return hit && !CollHitIsVolume(hit) ? static_cast<S_coll_element*>(hit)->Material() : 0;
}

C_actor* RbHitOwner(void* hit) {
  return CollHitIsVolume(hit) ? static_cast<S_coll_volume*>(hit)->owner : nullptr;
}

S_matrix RbWithoutTranslation(S_matrix m) {
  m.SetPos(S_vector(0.0f, 0.0f, 0.0f));
  return m;
}

}  // namespace

C_rigid_body::C_rigid_body() { g_rigid_bodies.push_back(this); }

C_rigid_body::~C_rigid_body() {
  auto it = std::find(g_rigid_bodies.begin(), g_rigid_bodies.end(), this);
  if (it != g_rigid_bodies.end()) g_rigid_bodies.erase(it);
  // A set cell marks a volume that is in the collision world, which must not keep a pointer into a
  // dead body.
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
  if (impact_sound) {
    impact_sound->LinkTo(nullptr);
    impact_sound->Release();
  }
}

// ---- frame and matrices ----

void C_rigid_body::SyncFromFrame() {
  // Here the frame wins: pos, the axes and the cached matrices are overwritten from it. Integrate
  // goes the other way and writes the pose into the frame.
  if (!frame) return;
  frame->Update();
  world_matrix = frame->GetWorldMatrix();
  inv_world_matrix = world_matrix.Inverse();
  rotation = RbWithoutTranslation(world_matrix);
  inv_rotation = RbWithoutTranslation(inv_world_matrix);
  // The matrix rows carry any scale the frame has, so they are normalised before serving as
  // rotation axes.
  axis_x = RbNormalized(world_matrix.GetRow(0));
  axis_y = RbNormalized(world_matrix.GetRow(1));
  dir = RbNormalized(world_matrix.GetRow(2));
  pos = world_matrix.GetPos();
  centre = has_centre_offset ? centre_offset * world_matrix : pos;
}

bool C_rigid_body::SetFrame(Y3D_frame* new_frame) {
  // A refused frame leaves the cached pose untouched.
  if (!C_actor::SetFrame(new_frame)) return false;
  SyncFromFrame();
  ResetVisualsA(frame);
  return true;
}

// Without a frame it returns false and leaves lo and hi alone, which is why callers preset them to
// zero.
bool C_rigid_body::LocalBox(S_vector& lo, S_vector& hi) const {
  if (!frame) return false;
  frame->UpdateHRBoundVol();
  lo = frame->hr_box.min;
  hi = frame->hr_box.max;
  return true;
}

// The inertia is stored as three values along the body's own axes, so the vector is turned into
// body space, scaled and turned back. It relies on rotation and inv_rotation, which keep the pose
// from before the step until the step ends.
S_vector C_rigid_body::InvInertiaTimes(const S_vector& x) const {
  S_vector b = x.RotateByMatrix(inv_rotation);
  b = S_vector(b.x * inv_inertia.x, b.y * inv_inertia.y, b.z * inv_inertia.z);
  return b.RotateByMatrix(rotation);
}

// ---- set-up ----

void C_rigid_body::UpdateBoundVolume(const S_rb_box_params& params) {
  // The floor on mass keeps the later divisions by mass finite.
  mass = std::max(params.mass, kRbMinMass);
  velocity = params.velocity;
  friction = params.friction;
  if (velocity.LengthSquared() < 1e-5f) SetMode(kModeIdle);
  S_vector lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
  LocalBox(lo, hi);
  // The offset is the middle of the box, so a model whose origin sits at its base still turns
  // about its middle.
  has_centre_offset = 1;
  centre_offset = (lo + hi) * 0.5f;
  // The 0.05 added to each side keeps the ratios and the inertia finite for a flat or empty box.
  const float a = (hi.x - lo.x) + 0.05f;
  const float b = (hi.y - lo.y) + 0.05f;
  const float c = (hi.z - lo.z) + 0.05f;
  auto in_range = [](float r) { return r >= 0.5f && r <= 2.0f; };
  // Sides within a factor of two of each other count as a cube of their mean size. Sides 1, 1.5
  // and 2 pass; with mass 10 the mean 1.5 gives 1 / (2.25 * 10 / 3), about 0.133 on every axis.
  if (in_range(a / b) && in_range(a / c) && in_range(c / b)) {
    const float s = (a + b + c) / 3.0f;
    const float i = 1.0f / (s * s * mass / 3.0f);
    inv_inertia = S_vector(i, i, i);
  } else {
    // The longest side decides; the axis along it turns more easily.
    int along;
    float longest, other;
    if (a <= b && c < b) {
      along = 1, longest = b, other = a <= c ? c : a;
    } else if (a > b && c < a) {
      along = 0, longest = a, other = b <= c ? c : b;
    } else {
      along = 2, longest = c, other = b <= a ? a : b;
    }
    // This reduces to 3 / (mass * longest^2) across and 3 / (mass * other^2) along, where other is
    // the larger of the two remaining sides. Sides 4, 1 and 1 with mass 3 give 0.0625 across and 1
    // along.
    const float across = 1.0f / (longest * longest * mass / 3.0f);
    const float along_value = across * (longest * longest) / (other * other);
    float e[3] = {across, across, across};
    e[along] = along_value;
    inv_inertia = S_vector(e[0], e[1], e[2]);
  }
  const S_vector m = (lo + hi) * 0.5f;
  // Eight corners come first, then the six face centres. The index of a point is also its bit in
  // contact_mask and its slot in impact_materials.
  test_points[0] = S_vector(lo.x, lo.y, lo.z);
  test_points[1] = S_vector(lo.x, lo.y, hi.z);
  test_points[2] = S_vector(hi.x, lo.y, hi.z);
  test_points[3] = S_vector(hi.x, lo.y, lo.z);
  test_points[4] = S_vector(hi.x, hi.y, hi.z);
  test_points[5] = S_vector(lo.x, hi.y, lo.z);
  test_points[6] = S_vector(lo.x, hi.y, hi.z);
  test_points[7] = S_vector(hi.x, hi.y, lo.z);
  test_points[8] = S_vector(m.x, m.y, lo.z);
  test_points[9] = S_vector(m.x, m.y, hi.z);
  test_points[10] = S_vector(m.x, lo.y, m.z);
  test_points[11] = S_vector(m.x, hi.y, m.z);
  test_points[12] = S_vector(lo.x, m.y, m.z);
  test_points[13] = S_vector(hi.x, m.y, m.z);
  gravity_force = S_vector(0.0f, -mass * gravity, 0.0f);
  // A bounce of 1 would only cancel the approach speed in ContactImpulse; the part above 1 is what
  // sends the body back.
  bounce = 1.01f;
  skin = 0.04f;
  sim_kind = kRbBoxModel;
  contact_stiffness = gravity * mass * 12.5f;
  box_reserve = 4.0f * mass;
  // The centre has moved with the new offset, and impulses may arrive before the next step
  // recomputes it.
  if (frame) centre = centre_offset * world_matrix;
}

void C_rigid_body::SetMassParams(const S_rb_wheel_params& params) {
  mass = std::max(params.mass, kRbMinMass);
  radius = params.radius;
  width = params.width;
  rolling_coefficient = params.rolling_coefficient;
  friction = params.friction;
  velocity = params.velocity;
  if (velocity.LengthSquared() < 1e-5f) SetMode(kModeIdle);
  // The floor keeps a zero radius from dividing by zero below.
  const float r2 = std::max(radius * radius, 1e-6f);
  // The value of a solid disc about its axle, 2 / (mass * r^2), is used for all three axes. Radius
  // 0.5 and mass 10 give 0.8.
  const float i = 1.0f / (r2 * mass * 0.5f);
  inv_inertia = S_vector(i, i, i);
  gravity_force = S_vector(0.0f, -mass * gravity, 0.0f);
  skin = 0.03f;
  bounce = 1.05f;
  sim_kind = kRbWheelModel;
  contact_stiffness = gravity * mass * 37.03704f;
}

// ---- mission life ----

void C_rigid_body::GameInit() {
  C_actor::GameInit();
  SyncFromFrame();
  S_vector lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
  LocalBox(lo, hi);
  volume.shape = kVolumeOrientedBox;
  volume.kind_bits = kRbVolumeKind;
  volume.frame = frame;
  volume.centre = pos;
  volume.radius = std::max(lo.Length(), hi.Length());
  volume.box_min = lo;
  volume.box_max = hi;
  // The volume points at the body's own matrices, so it follows them without copying. A body must
  // therefore stay at one address while its volume is in the world.
  volume.local_to_world = &world_matrix;
  volume.world_to_local = &inv_world_matrix;
  volume.owner = this;
  if (C_collision_world* world = CollWorld()) {
    world->InsertObject(&volume);
    world->UpdateObject(&volume);
  }
  centre = has_centre_offset ? centre_offset * world_matrix : pos;
  contact_force = 0.0f;
  // Spin is cleared but velocity is kept, so a body set up with a starting speed begins the
  // mission moving.
  angular_velocity = S_vector(0.0f, 0.0f, 0.0f);
  rest_time = 0.0f;
  contact_point = S_vector(0.0f, 0.0f, 0.0f);
  rest_anchor = pos;
  still_ms = 0;
  rest_threshold = kRbRestThreshold;
  // An existing sound frame is reused, so a second call does not leak one.
  if (!impact_sound) {
    impact_sound =
        g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_SOUND) : Y3DNewFrame(Y3DFRAME_SOUND);
    Y3D_scene* scene = ActorWorld() ? ActorWorld()->ActorScene() : nullptr;
    if (impact_sound && scene && scene->GetPrimarySector())
      impact_sound->LinkTo(scene->GetPrimarySector());
    if (impact_sound) SetFramePos(impact_sound, S_vector(0.0f, 0.0f, 0.0f));
  }
  std::fill(std::begin(impact_materials), std::end(impact_materials), uint16_t{0});
  impact_index = 0;
  impact_strength = 0.0f;
  sound_ms = 0;
  reset_rest_on_wake = 1;
  if (velocity.LengthSquared() < 0.01f) SetMode(kModeIdle);
}

void C_rigid_body::GameDone() {
  C_actor::GameDone();
  if (impact_sound) {
    impact_sound->LinkTo(nullptr);
    impact_sound->Release();
    // Cleared so that the destructor does not release it again and a later GameInit creates a new
    // one.
    impact_sound = nullptr;
  }
  if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
  supports.clear();
}

void C_rigid_body::OnModeChange() {
  if (mode != kModeActive) return;
  // Settle clears this flag to enter active mode with its rest counters still past their limits.
  // It applies to one change only and is set again below.
  if (reset_rest_on_wake) {
    rest_time = 0.0f;
    still_ms = 0;
  }
  reset_rest_on_wake = 1;
}

void C_rigid_body::Wake() {
  SetMode(kModeActive);
  still_ms = 0;
  rest_time = 0.0f;
}

void C_rigid_body::UpdateAlt(int32_t) {}

void C_rigid_body::ForgetActor(C_actor* actor) {
  // Walking from the back means the entry moved into the gap has already been checked.
  for (size_t i = supports.size(); i-- > 0;) {
    if (supports[i].actor != actor) continue;
    supports[i] = supports.back();
    supports.pop_back();
  }
}

// ---- impulses ----

void C_rigid_body::ApplyImpulse(const S_vector& impulse, const S_vector& point) {
  // Waking clears the rest counters; otherwise Update would return early and the new velocity
  // would have no effect.
  Wake();
  if (mass <= 0.0f) return;
  velocity += impulse * (1.0f / mass);
  // The minus sign belongs to the reversed spin convention and has to match ContactImpulse and
  // GetContactTerms.
  angular_velocity -= InvInertiaTimes((point - centre).Cross(impulse));
}

bool C_rigid_body::OnContact(C_actor*, const S_vector& point, const S_vector& vec,
                             const S_vector&, float, int32_t) {
  ApplyImpulse(vec * 1.1f, point);
  const float strength = vec.Length();
  // Only the strongest impact since the last UpdateLate is kept for the sound. A negative
  // contact_material still pushes the body but leaves no sound.
  if (contact_material >= 0 && strength > impact_strength) {
    impact_index = 0;
    impact_strength = strength;
    impact_materials[0] = static_cast<uint16_t>(contact_material);
    impact_point = point;
  }
  return true;
}

bool C_rigid_body::Hit(int32_t kind, const S_vector* dir_in, const S_vector* point,
                       const S_vector* normal, float amount, C_actor*, int32_t, Y3D_frame*) {
  return ApplyHit(kind, dir_in, point, normal, amount);
}

bool C_rigid_body::ApplyHit(int32_t kind, const S_vector* a, const S_vector* b, const S_vector*,
                            float strength) {
  Wake();
  // A hit without direction or point still wakes the body and counts as handled.
  if (!a || !b) return true;
  if (kind == 0 || kind == 1) {
    // A strength of 10 becomes an impulse of 5 for kind 0 and 20 for kind 1.
    const float scale = kind == 0 ? 0.5f : 2.0f;
    ApplyImpulse(RbNormalized(*a) * (scale * strength), *b);
  } else if (kind == 2) {
    // Kind 2 pushes from the given point towards the centre. Such an impulse through the centre
    // would cause no spin, so it is applied slightly off it.
    const S_vector j = RbNormalized(centre - *b) * strength;
    auto s = [](float x) { return x > 0.0f ? 1.0f : -1.0f; };
    const S_vector at = centre + axis_y * (0.025f * s(j.Dot(axis_y))) -
                        *a * (0.06f * s(j.Dot(*a))) - axis_x * (0.04f * s(j.Dot(axis_x)));
    ApplyImpulse(j, at);
  }
  return true;
}

void C_rigid_body::GetContactTerms(const S_vector& point, const S_vector& normal,
                                   S_vector* offset, S_vector* point_velocity, float* body_mass,
                                   S_vector* term) const {
  // Supplies the quantities ContactImpulse uses for its own response, so a caller can work out a
  // collision with this body. Each output may be null, and the body is not changed.
  const S_vector r = point - centre;
  if (offset) *offset = r;
  if (point_velocity) *point_velocity = velocity - angular_velocity.Cross(r);
  if (body_mass) *body_mass = mass;
  if (term) *term = InvInertiaTimes(r.Cross(normal));
}

// Changes v and w so that the point stops approaching the surface with normal n. The index names
// the impact_materials slot that the sound will read.
void C_rigid_body::ContactImpulse(S_vector& v, S_vector& w, const S_vector& n,
                                  const S_vector& point, int index) {
  const S_vector r = point - centre;
  const S_vector vp = v - w.Cross(r);
  const S_vector k = InvInertiaTimes(r.Cross(n));
  const float vn = vp.Dot(n);
  // A point already leaving the surface gets no impulse, which would otherwise pull it back.
  if (vn >= 0.0f) return;
  float denom = n.Dot(k.Cross(r)) + 1.0f / mass;
  if (std::fabs(denom) < 1e-6f) denom = 1e-6f;
  // The denominator is the gain in normal speed at the point per unit of impulse, so the result is
  // vn * (1 - bounce). With vn = -2 and bounce 1.05 the point leaves at 0.1.
  const float j = -bounce * vn / denom;
  const S_vector impulse = n * j;
  v += impulse * (1.0f / mass);
  w -= InvInertiaTimes(r.Cross(impulse));
  const float strength = impulse.Length();
  if (strength > impact_strength) {
    impact_strength = strength;
    impact_index = static_cast<uint16_t>(index);
    impact_point = point;
  }
  // Friction against the point's sliding, no more than the weight allows.
  S_vector t = RbNormalized(RbNormalized(vp).Cross(n).Cross(n));
  // The sine makes friction fade as the hit becomes head-on. The result is applied as an impulse,
  // not scaled by the step time.
  const float f = std::min(strength * friction * std::sin(vp.AngleTo(n)),
                           3.0f * gravity * friction * mass);
  const S_vector force = t * f;
  v += force * (1.0f / mass);
  // Swapping the cross product's operands takes the place of the minus sign used for the normal
  // impulse above.
  w += InvInertiaTimes(force.Cross(r));
}

void* C_rigid_body::FilterHit(void* hit, bool* hit_car) const {
  if (hit_car) *hit_car = false;
  if (!hit) return nullptr;
  // A surface of this material counts as a miss; the ray is not continued behind it.
  if (!CollHitIsVolume(hit) && RbHitMaterial(hit) == kRbIgnoredMaterial) return nullptr;
  C_actor* owner = RbHitOwner(hit);
  if (hit_car && owner && owner->type == kActorCar) *hit_car = true;
  return hit;
}

void* C_rigid_body::TestLine(const S_vector& from, const S_vector& d, S_vector* point,
                             S_vector* normal) {
  C_collision_world* world = CollWorld();
  if (!world) return nullptr;
  // The rays start inside the body, so its own volume has to be left out. The setting lives in the
  // shared world and is reset right after the query.
  world->SetIgnoredFrame(&volume, nullptr);
  void* hit = world->TestLine(&from, &d, point, normal, kRbObjectMask, 0);
  world->SetIgnoredFrame(nullptr, nullptr);
  return hit;
}

// ---- stepping ----

void C_rigid_body::Update(int32_t dt_ms) {
  // A body past either rest limit is frozen here, even while its mode is still active because it
  // lies on supports.
  if (rest_time > rest_threshold || still_ms > kRbStillMs || dt_ms <= 0 || !frame) return;
  if (mass <= 0.0f) return;
  // Time beyond the cap is dropped, so after a long stall the body lags instead of taking many
  // steps at once.
  const int32_t ms = std::min(dt_ms, kRbMaxFrameMs);
  const float t = static_cast<float>(ms) * 0.001f;
  int n = 1;
  // The added one keeps each step below max_step. With t = 0.05 and max_step = 0.02, 2.5 is cut to
  // 2, n becomes 3 and h is about 0.0167.
  if (t > max_step) n = static_cast<int>(t / max_step) + 1;
  const float h = t / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    if (sim_kind == kRbWheelModel)
      StepWheel(h);
    else
      StepBox(h);
  }
}

void C_rigid_body::Integrate(float h, const S_vector& d) {
  // The spin is turned into angles about the body's own axes, because the quaternions below rotate
  // about those axes.
  const S_vector a = (angular_velocity * h).RotateByMatrix(inv_rotation);
  const S_quat q = S_quat::Make(axis_x, a.x) * S_quat::Make(axis_y, a.y) * S_quat::Make(dir, a.z);
  const S_matrix r = q.RotationMatrix();
  dir = dir.RotateByMatrix(r);
  axis_y = axis_y.RotateByMatrix(r);
  // With an offset centre the origin has to circle it, or the body would turn about its origin.
  if (has_centre_offset) pos = (pos - centre).RotateByMatrix(r) + centre;
  // Rebuilding the axes from cross products and normalising them removes the rounding drift that
  // repeated small rotations build up.
  axis_x = axis_y.Cross(dir);
  axis_y = dir.Cross(axis_x);
  axis_x.Normalize();
  axis_y.Normalize();
  dir.Normalize();
  pos += d;
  // Only the frame's position and direction are set; centre and the cached matrices stay old.
  // Callers run frame->Update before reading the world matrix.
  if (frame) {
    SetFramePos(frame, pos);
    SetFrameDir(frame, dir, axis_y);
  }
}

void C_rigid_body::StepBox(float h) {
  velocity += gravity_force * (h / mass);
  // At speeds of 1 and above, points trailing the motion are probed only on every other step,
  // which saves rays. Slower bodies force the flag to 1 and probe all points.
  step_parity ^= 1;
  const S_vector old_pos = pos, old_z = dir, old_y = axis_y, old_x = axis_x;
  const S_vector old_centre = centre;
  Integrate(h, velocity * h);
  frame->Update();
  S_matrix m = frame->GetWorldMatrix();
  centre = has_centre_offset ? centre_offset * m : m.GetPos();

  C_actor* slot_support[kRbTestPoints] = {};
  S_vector normals[kRbTestPoints];
  S_vector hits[kRbTestPoints];
  S_vector push(0.0f, 0.0f, 0.0f);
  if (velocity.LengthSquared() < 1.0f) step_parity = 1;
  contact_mask = 0;
  S_vector w_points[kRbTestPoints];
  for (int i = kRbTestPoints - 1; i >= 0; --i) {
    w_points[i] = test_points[i] * m;
    // Each ray runs from the centre before the step to the point after it, so a surface crossed
    // during the step is still found.
    const S_vector e = w_points[i] - old_centre;
    if (!(e.Dot(velocity) > 0.0f || step_parity)) continue;
    // The extra 0.3 reaches surfaces just ahead of the point. They set the material but become
    // contacts only if the point is on or behind them.
    const S_vector ray = e + RbNormalized(e) * 0.3f;
    S_vector p, n;
    bool car = false;
    void* hit = FilterHit(TestLine(old_centre, ray, &p, &n), &car);
    if (!hit) continue;
    contact_normal = n;
    if (CollHitIsVolume(hit) && !car) slot_support[i] = RbHitOwner(hit);
    impact_materials[i] = static_cast<uint16_t>(RbHitMaterial(hit));
    const float depth = (w_points[i] - p).Dot(n);
    last_depth = depth;
    if (depth <= 0.0f) {
      normals[i] = n;
      hits[i] = p;
      contact_mask |= static_cast<uint16_t>(1u << i);
    }
  }
  if (contact_mask) {
    bool slow = velocity.LengthSquared() <= 0.6f;
    int count = 0;
    for (int i = kRbTestPoints - 1; i >= 0; --i) {
      if (!(contact_mask & (1u << i))) continue;
      const S_vector r = w_points[i] - centre;
      if ((velocity - angular_velocity.Cross(r)).Dot(normals[i]) < 0.0f) {
        // A fast body returns to its pose before the step once, and is then moved again with the
        // corrected velocity. A slow one keeps its new pose. The return happens only where count
        // also rises, so Integrate always follows it.
        if (!slow) {
          pos = old_pos, dir = old_z, axis_y = old_y, axis_x = old_x;
          slow = true;
        }
        // Velocities change in place, so each contact sees the effect of those handled before it,
        // and a later point may no longer be approaching.
        ContactImpulse(velocity, angular_velocity, normals[i], w_points[i], i);
        ++count;
      }
      if (C_actor* support = slot_support[i]) {
        auto it = std::find_if(supports.begin(), supports.end(),
                               [&](const S_rb_support& s) { return s.actor == support; });
        if (it != supports.end()) {
          // Renewed on every contact; UpdateLate counts it down and drops supports not touched for
          // about a second.
          it->timer_ms = 1000;
        } else {
          S_rb_support s;
          support->GetWorldPos(&s.position);
          s.actor = support;
          s.timer_ms = 1000;
          supports.push_back(s);
        }
      }
    }
    if (count > 0) Integrate(h, velocity * h);
    frame->Update();
    m = frame->GetWorldMatrix();
    // The corrected pose is tested against the same hit planes to find what still sinks in. Points
    // resting on a support are left out of this push.
    for (int i = 0; i < kRbTestPoints; ++i) {
      if (!(contact_mask & (1u << i))) continue;
      const S_vector w = test_points[i] * m;
      const float depth = w.Dot(normals[i]) - hits[i].Dot(normals[i]);
      last_depth = depth;
      if (depth <= 0.0f && !slot_support[i]) {
        const S_vector out = normals[i] * -depth;
        // Taking the largest push rather than the sum avoids lifting too far: corners 0.02 and
        // 0.05 deep in one floor raise the body by 0.05, not 0.07.
        if (out.LengthSquared() > push.LengthSquared()) push = out;
      }
    }
  }
  pos += push;
  SetFramePos(frame, pos);
  frame->Update();
  world_matrix = frame->GetWorldMatrix();
  inv_world_matrix = world_matrix.Inverse();
  rotation = RbWithoutTranslation(world_matrix);
  inv_rotation = RbWithoutTranslation(inv_world_matrix);
  centre = has_centre_offset ? centre_offset * world_matrix : pos;
}

void C_rigid_body::WheelRimContact(const S_vector& ground_point) {
  const S_matrix& m = frame->GetWorldMatrix();
  const S_vector hub = m.GetPos();
  const S_vector axle = RbNormalized(S_vector(1.0f, 0.0f, 0.0f).RotateByMatrix(m));
  const S_plane wheel_plane(axle, -axle.Dot(hub));
  // The lowest rim point lies where the wheel's plane meets the ground plane. If the wheel lies
  // flat the planes do not cross, and the hub stands in for the rim point.
  const S_plane ground(contact_normal, -contact_normal.Dot(ground_point));
  S_vector rim = hub;
  S_vector l0, ldir;
  if (wheel_plane.IntersectionLine(ground, l0, ldir)) {
    // From the hub perpendicularly towards the line, inside the wheel plane.
    ldir.Normalize();
    const S_vector to_line = l0 - hub;
    S_vector toward = to_line - ldir * to_line.Dot(ldir);
    toward.Normalize();
    rim = hub + toward * radius;
  }
  // Picks the wheel face turned towards the ground, half a width from the middle plane.
  const float side = axle.Dot(contact_normal) > 0.0f ? -1.0f : 1.0f;
  contact_point = rim + axle * (side * width * 0.5f);
  const S_vector probe = contact_point - contact_normal * skin;
  last_depth = std::max((probe - ground_point).Dot(contact_normal), 0.0f);
  // The spring is strongest at or below skin height and may turn negative further out, which
  // StepWheel treats as no contact. With SetMassParams values it is at most 0.03 * 37.037, about
  // 1.11 times the weight, and balances the weight at a last_depth of 0.003.
  contact_force = (skin - last_depth) * contact_stiffness;
}

void C_rigid_body::WheelRestingImpact(const S_vector& old_pos, const S_vector& old_z,
                                      const S_vector& old_y, const S_vector& old_x, float h) {
  // The touching point carried back onto the pose before the step.
  const S_matrix inv = frame->GetWorldMatrix().Inverse();
  // Works only because world_matrix still holds the pose from before the step; StepWheel refreshes
  // it at the end.
  contact_point = (contact_point * inv) * world_matrix;
  pos = old_pos, dir = old_z, axis_y = old_y, axis_x = old_x;
  SetFramePos(frame, pos);
  SetFrameDir(frame, dir, axis_y);
  frame->Update();
  ContactImpulse(velocity, angular_velocity, contact_normal, contact_point, 0);
  Integrate(h, velocity * h);
}

void C_rigid_body::StepWheel(float h) {
  S_vector force(0.0f, 0.0f, 0.0f), torque(0.0f, 0.0f, 0.0f);
  // Contact force, normal and point come from the previous step; this step's probes below set
  // those for the next.
  if (contact_force > 0.0f) {
    const S_vector rc = contact_normal * -radius;
    const float speed = velocity.Length();
    if (speed > 0.0f && radius > 0.0f) {
      // Rolling resistance shrinks with speed below 1, so it slows the wheel to a stop without
      // flipping its direction.
      const S_vector fr = velocity * (-1.0f / speed) * std::min(speed, 1.0f) * mass * gravity *
                          rolling_coefficient / radius;
      force += fr;
      torque += fr.Cross(rc);
    }
    const S_vector vp = velocity - angular_velocity.Cross(rc);
    S_vector ff = RbNormalized(vp) * (-friction * mass * gravity);
    const float s = std::sin(vp.AngleTo(S_vector(0.0f, 1.0f, 0.0f)));
    if (s < 1.0f) ff *= s;
    const float vpl = vp.Length();
    // Sliding friction fades the same way below 1, since at full strength it would make a nearly
    // still wheel jitter.
    if (vpl < 1.0f) ff *= vpl;
    force += ff;
    torque += ff.Cross(rc);
    const S_vector fn = contact_normal * contact_force;
    force += fn;
    torque += fn.Cross(contact_point - pos);
  }
  // Velocity is updated first and the move uses the new value, which keeps the contact spring
  // steadier than using the old one.
  velocity += (force + gravity_force) * (h / mass);
  angular_velocity += InvInertiaTimes(torque) * h;

  const S_vector old_pos = pos, old_z = dir, old_y = axis_y, old_x = axis_x;
  const S_vector d = velocity * h;
  Integrate(h, d);
  frame->Update();
  contact_force = 0.0f;
  // A depth equal to skin stands for no contact until a probe finds a smaller one.
  last_depth = skin;

  const S_vector down(0.0f, -1.0f, 0.0f);
  const float dl = d.Length();
  // The part of this step's motion that points down; it is negative while the wheel rises and then
  // shortens the ray.
  const float down_term = dl > 0.0f ? dl * std::cos(d.AngleTo(down)) : 0.0f;
  S_vector p, n;
  bool car = false;
  S_vector ground_point(0.0f, 0.0f, 0.0f);
  bool on_ground = false;
  void* hit =
      FilterHit(TestLine(old_pos, down * (2.0f * radius + skin + down_term), &p, &n), &car);
  if (hit) {
    contact_normal = n;
    impact_materials[0] = static_cast<uint16_t>(RbHitMaterial(hit));
    ground_point = p;
    on_ground = true;
    if (contact_normal.AngleTo(S_vector(0.0f, 1.0f, 0.0f)) <= 0.35f) {
      // The gap left under the wheel after the step. With radius 0.3, a fall of 0.1 and ground
      // 0.42 below the old position it is 0.02, which is inside a skin of 0.03.
      last_depth = (p - old_pos).Length() - (radius + down_term);
    } else {
      // Beyond 0.35 radians, about 20 degrees, a vertical ray overstates the gap, so it is
      // measured again straight towards the slope. If that ray misses, depth stays at skin and the
      // sweep below gets its turn.
      const S_vector slope_dir = -contact_normal;
      const float term = dl > 0.0f ? dl * std::cos(d.AngleTo(slope_dir)) : 0.0f;
      S_vector p2, n2;
      void* hit2 =
          FilterHit(TestLine(old_pos, slope_dir * (skin + radius + term), &p2, &n2), &car);
      if (hit2) {
        last_depth = (p2 - old_pos).Length() - (radius + term);
        ground_point = p2;
      }
    }
  }
  if (on_ground && last_depth < skin) {
    WheelRimContact(ground_point);
    // The bounce is used only when the rim is within the skin and still moving into the surface;
    // otherwise the spring force alone carries the wheel.
    if (last_depth < 1e-4f && velocity.Dot(contact_normal) < 0.0f)
      WheelRestingImpact(old_pos, old_z, old_y, old_x, h);
  } else if (dl > 0.0f) {
    // A sweep along the motion for what the probe below could not see.
    void* sweep = FilterHit(TestLine(old_pos, RbNormalized(d) * (dl + radius), &p, &n), &car);
    if (sweep) {
      contact_normal = n;
      impact_materials[0] = static_cast<uint16_t>(RbHitMaterial(sweep));
      WheelRimContact(p);
      if (last_depth < 1e-4f && velocity.Dot(contact_normal) < 0.0f)
        WheelRestingImpact(old_pos, old_z, old_y, old_x, h);
    }
  }
  frame->Update();
  world_matrix = frame->GetWorldMatrix();
  inv_world_matrix = world_matrix.Inverse();
  rotation = RbWithoutTranslation(world_matrix);
  inv_rotation = RbWithoutTranslation(inv_world_matrix);
  centre = pos;
}

void C_rigid_body::UpdateLate(int32_t dt_ms) {
  if (dt_ms <= 0 || !frame) return;
  const int32_t ms = std::min(dt_ms, kRbMaxFrameMs);
  const float h = static_cast<float>(ms) * 0.001f;
  if (!alt_update) {
    // Two tests for rest: low speed and spin for long enough, or staying within 0.2 of rest_anchor
    // for long enough. The second catches a body that keeps jittering on the spot.
    if (velocity.Length() < 0.3f && angular_velocity.Length() < 0.1f)
      rest_time += h;
    else
      rest_time = 0.0f;
    if ((pos - rest_anchor).LengthSquared() >= 0.04f) {
      rest_anchor = pos;
      still_ms = 0;
    } else {
      still_ms += static_cast<uint32_t>(ms);
    }
    if (rest_time > rest_threshold || still_ms > kRbStillMs) {
      // A body lying on other actors stays active so that it can watch them; Update still skips
      // its physics.
      if (supports.empty()) {
        SetMode(kModeIdle);
      } else {
        for (size_t i = supports.size(); i-- > 0;) {
          S_vector at;
          supports[i].actor->GetWorldPos(&at);
          // A support that has moved more than 0.004 sets the body simulating again, so it can
          // fall or follow. Timers do not run during rest, so supports are not forgotten
          // meanwhile.
          if ((at - supports[i].position).LengthSquared() > 1.6e-5f) {
            supports[i].position = at;
            rest_time = 0.0f;
            still_ms = 0;
            break;
          }
        }
      }
    } else {
      for (size_t i = supports.size(); i-- > 0;) {
        supports[i].timer_ms -= ms;
        if (supports[i].timer_ms < 0) supports.erase(supports.begin() + static_cast<long>(i));
      }
    }
    // Fell out of the world.
    if (velocity.y < -85.0f) SetMode(kModeHeld);
  }
  frame->Update();
  if (Y3D_scene* scene = ActorWorld() ? ActorWorld()->ActorScene() : nullptr)
    scene->SetFrameSector(frame, frame->GetWorldPos());
  // The matrices have to be fresh before UpdateObject, because the volume reads them through its
  // pointers.
  SyncFromFrame();
  volume.centre = pos;
  if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
  PlayImpactSound(ms);
  // Cleared after the sound, so each call plays only the strongest impact gathered since the one
  // before.
  impact_strength = 0.0f;
  impact_index = 0;
}

void C_rigid_body::PlayImpactSound(int32_t ms) {
  if (!impact_sound || sound_column < 0) return;
  auto* sound = dynamic_cast<Y3D_sound*>(impact_sound);
  sound_ms += static_cast<uint32_t>(ms);
  const float lo = 0.4f * mass, hi = 5.6f * mass;
  const bool playing = sound && sound->IsPlaying();
  const uint32_t m = impact_materials[impact_index];
  // A sound still playing is replaced only if sound_restart is set and enough time has passed
  // since the last start. Material 0 stays silent.
  if (!((!playing || sound_ms > kRbSoundRestartMs) && impact_strength > lo && m > 0 &&
        m < g_material_table.Count() && (sound_restart || !playing)))
    return;
  sound_ms = 0;
  impact_sound->SetOn(false);
  const C_def_record row = GetMaterialRecord(static_cast<int32_t>(m));
  const uint32_t offset = material_field::kImpactSound + 4u * static_cast<uint32_t>(sound_column);
  // A column beyond the end of the row gives no sound, and the sound already switched off above
  // stays off.
  if (offset + 4u > row.Size()) return;
  const int32_t id = row.S32(offset);
  if (!ConstructSound(&g_sound_table, impact_sound, id)) return;
  impact_sound->SetOn(true);
  // With mass 10 the limits are 4 and 56: a strength of 30 gives 0.59, one just above 4 about
  // 0.19, and one above 56 full volume.
  const float volume_level =
      impact_strength > hi ? 1.0f : 0.8f * (impact_strength - lo) / (hi - lo) + 0.19f;
  if (sound) sound->SetVolume(volume_level);
  SetFramePos(impact_sound, impact_point);
}

void C_rigid_body::Settle() {
  if (velocity.LengthSquared() >= 0.01f) return;
  if (!alt_update) {
    // The counters must be clear or Update would return at once. The one-millisecond step exists
    // to find what the body is resting on.
    rest_time = 0.0f;
    still_ms = 0;
    Update(1);
    UpdateLate(1);
  }
  if (!supports.empty()) {
    // Puts the body straight into rest on its supports. The flag has to be cleared before SetMode,
    // so that OnModeChange leaves the counters alone.
    still_ms = kRbStillMs + 1;
    reset_rest_on_wake = 0;
    rest_time = rest_threshold + 1.0f;
    SetMode(kModeActive);
  } else {
    SetMode(kModeIdle);
  }
}

// ---- save game ----

int32_t C_rigid_body::GetSaveSize() { return C_actor::GetSaveSize() + kRbSaveSize; }

bool C_rigid_body::SaveToBuffer(ByteWriter& out) {
  // The order and width of the writes must match LoadFromBuffer, and their total must match
  // kRbSaveSize.
  if (!C_actor::SaveToBuffer(out)) return false;
  out.U16(kRbSaveVersion);
  S_vector local_pos = frame ? frame->pos : pos;
  S_quat q = frame ? frame->rot : S_quat::MakeIdentity();
  if (frame) {
    SyncFrameMatrix(frame);
    // Read again because syncing the matrix may have changed the rotation.
    q = frame->rot;
  }
  WriteVector(out, local_pos);
  WriteVector(out, centre_offset);
  out.F32(q.w);
  out.F32(q.x);
  out.F32(q.y);
  out.F32(q.z);
  out.S32(sim_kind);
  out.U8(1);
  out.F32(max_step);
  out.F32(mass);
  WriteVector(out, inv_inertia);
  // Filler that LoadFromBuffer skips, as it does the single byte above and the second copy of skin
  // below.
  for (int i = 0; i < 64; ++i) out.U8(0);
  WriteVector(out, velocity);
  WriteVector(out, angular_velocity);
  out.F32(friction);
  out.F32(bounce);
  out.F32(skin);
  out.F32(contact_stiffness);
  out.F32(box_reserve);
  out.F32(width);
  out.F32(radius);
  out.F32(rolling_coefficient);
  out.F32(contact_force);
  WriteVector(out, contact_point);
  out.F32(skin);
  out.F32(rest_time);
  return true;
}

bool C_rigid_body::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  // Reading from a cut-out of fixed size keeps this body's data from running into what follows it
  // in the stream.
  ByteReader blob = in.Sub(kRbSaveSize);
  if (!blob.Ok() || blob.U16() != kRbSaveVersion) return false;
  const S_vector local_pos = ReadVector(blob);
  const S_vector offset = ReadVector(blob);
  S_quat q;
  q.w = blob.F32();
  q.x = blob.F32();
  q.y = blob.F32();
  q.z = blob.F32();
  const int32_t kind = blob.S32();
  blob.Skip(1);
  const float step = blob.F32();
  const float body_mass = blob.F32();
  const S_vector inertia = ReadVector(blob);
  blob.Skip(64);
  const S_vector v = ReadVector(blob);
  const S_vector w = ReadVector(blob);
  const float mu = blob.F32();
  const float bnc = blob.F32();
  const float sk = blob.F32();
  const float stiff = blob.F32();
  const float reserve = blob.F32();
  const float wd = blob.F32();
  const float rad = blob.F32();
  const float roll = blob.F32();
  const float cf = blob.F32();
  const S_vector cp = ReadVector(blob);
  blob.Skip(4);
  const float rt = blob.F32();
  // Everything is read into locals first, so a short blob leaves this class's fields and the frame
  // unchanged.
  if (!blob.Ok()) return false;
  if (frame) {
    SetFramePos(frame, local_pos);
    // An all-zero quaternion describes no rotation, so the frame keeps the one it has.
    if (q.Dot(q) > 0.0f) SetFrameRot(frame, q);
    frame->Update();
  }
  centre_offset = offset;
  sim_kind = kind;
  // Update divides by max_step, so a value of zero or less is replaced by the default.
  max_step = step > 0.0f ? step : kRbMaxStep;
  mass = std::max(body_mass, kRbMinMass);
  inv_inertia = inertia;
  velocity = v;
  angular_velocity = w;
  friction = mu;
  bounce = bnc;
  skin = sk;
  last_depth = sk;
  contact_stiffness = stiff;
  box_reserve = reserve;
  width = wd;
  radius = rad;
  rolling_coefficient = roll;
  contact_force = cf;
  contact_point = cp;
  rest_time = rt;
  // Has to come after centre_offset is set, since the centre is derived from it.
  SyncFromFrame();
  // Not stored in the save; it is rebuilt from the loaded mass.
  gravity_force = S_vector(0.0f, -mass * gravity, 0.0f);
  volume.centre = pos;
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
  return true;
}
