/*
 * Simulates a cluster of upright elements that lean when pushed and swing back. GameInit collects
 * the source children, makes the copies, scatters them over the ground and puts one volume per
 * element into the collision world. Push finds the element by its volume and adds to its
 * acceleration, which the next Update spends and then replaces with the spring's pull. GameDone
 * has to take the volumes out of the world before the elements go.
 */
#include "game/objects/hanging_chain.h"

#include <algorithm>
#include <cmath>

#include "game/framework/chunk_file.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"

namespace {
constexpr float kChainPushFactor = 100.0f;
constexpr float kChainVolumeLift = 0.2f;
constexpr float kChainVolumeRadius = 0.4f;
}  // namespace

C_hanging_chain::C_hanging_chain() { type = kActorHangingChain; }
C_hanging_chain::~C_hanging_chain() = default;

bool C_hanging_chain::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame || new_frame->GetType() != Y3DFRAME_MODEL) return false;
  return C_actor::SetFrame(new_frame);
}

std::vector<uint8_t> C_hanging_chain::ParamBytes() const {
  ByteWriter w;
  w.F32(spread_radius);
  for (uint32_t c : copies) w.U32(c);
  return w.Take();
}

bool C_hanging_chain::SaveToChunk(C_chunk_file* file) {
  if (!file) return false;
  return file->Write(ParamBytes());
}

bool C_hanging_chain::LoadFromChunk(C_chunk_file* file) {
  if (!file) return false;
  uint8_t bytes[4 * (1 + kChainSources)] = {};
  if (file->BytesLeft() < 4) return true;
  if (!file->Read(bytes, 4)) return false;
  float radius = ByteReader(bytes, 4).F32();
  if (!std::isfinite(radius)) return false;
  uint32_t counts[kChainSources];
  std::copy(std::begin(copies), std::end(copies), counts);
  // Taken only when all seven fit; a shorter chunk changes the radius and keeps the counts as they
  // were.
  if (file->BytesLeft() >= 4 * kChainSources) {
    if (!file->Read(bytes + 4, 4 * kChainSources)) return false;
    ByteReader r(bytes + 4, 4 * kChainSources);
    for (uint32_t& c : counts) {
      c = r.U32();
      if (c > kChainMaxCopies) return false;
    }
  }
  // Members change only here, after every check has passed.
  spread_radius = radius;
  std::copy(std::begin(counts), std::end(counts), copies);
  return true;
}

void C_hanging_chain::CopyFrom(C_actor* other) {
  C_actor::CopyFrom(other);
  if (!other || other->type != kActorHangingChain) return;
  const auto* chain = static_cast<const C_hanging_chain*>(other);
  spread_radius = chain->spread_radius;
  std::copy(std::begin(chain->copies), std::end(chain->copies), copies);
}

void C_hanging_chain::GameInit() {
  C_actor::GameInit();
  SetTransient(1);
  if (!frame) return;
  // With the model turned to a fixed direction, the world offsets p - base below can serve as
  // child positions.
  frame->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
  frame->Update();

  Y3D_frame* sources[kChainSources] = {};
  size_t total = 0;
  // Sources are picked before any copying, because linking copies under the same frame adds
  // children to it.
  for (int i = 0; i < kChainSources; ++i) {
    if (!copies[i] || static_cast<uint32_t>(i) >= frame->NumChildren()) continue;
    Y3D_frame* child = frame->GetChild(i);
    if (child && child->GetType() == Y3DFRAME_VISUAL) {
      sources[i] = child;
      total += copies[i];
    }
  }
  elements.clear();
  elements.reserve(total);
  for (int i = 0; i < kChainSources; ++i) {
    if (!sources[i]) continue;
    // GameDone releases every element's frame, so the original child needs a reference of its own.
    // It is the first of the count: copies 3 means the child and two duplicates.
    sources[i]->AddRef();
    elements.emplace_back().frame = sources[i];
    for (uint32_t n = 1; n < copies[i] && g_y3d_driver; ++n) {
      Y3D_frame* copy = g_y3d_driver->CreateVisual(Y3DVISUAL_OBJECT);
      if (!copy) break;
      copy->Duplicate(sources[i]);
      copy->LinkTo(frame, 0);
      elements.emplace_back().frame = copy;
    }
  }

  const S_vector base = frame->GetWorldPos();
  C_collision_world* world = CollWorld();
  for (S_springy_element& e : elements) {
    const float theta = static_cast<float>(EffectRand()) * 0.000191753f;
    // The root spreads elements evenly by area: a draw of 0.25 lands at half the radius, which
    // encloses a quarter of the disc. The factor for theta maps 32767 to a full turn.
    const float rho = std::sqrt(static_cast<float>(EffectRand()) / 32767.0f) * spread_radius;
    S_vector p = base + S_vector(std::sin(theta) * rho, 0.0f, std::cos(theta) * rho);
    if (world) {
      const S_vector from = p + S_vector(0.0f, 1.0f, 0.0f), down(0.0f, -2.0f, 0.0f);
      S_vector hit = p;
      // The line runs from 1 above to 1 below; ground farther off leaves the element level with
      // the model.
      if (world->TestLine(&from, &down, &hit, nullptr, 0, 0)) p = hit;
    }
    SetFramePos(e.frame, p - base);
    e.frame->Update();
    e.volume.shape = kVolumeChainPusher;
    e.volume.kind_bits = 0;
    e.volume.owner = this;
    e.stiffness = 0.25f + static_cast<float>(EffectRand()) * 2.0f / 32767.0f;
    // Needs the frame's Update above for its world position, and has to be set before the volume
    // is inserted.
    e.volume.centre = e.frame->GetWorldPos() + S_vector(0.0f, kChainVolumeLift, 0.0f);
    e.volume.radius = kChainVolumeRadius;
    if (world) world->InsertObject(&e.volume);
    ResetVisualsA(e.frame);
  }
  dbgPrintf("C_hanging_chain::GameInit(%s): %d elements in a disc of %.1f m", frame->GetName(),
            static_cast<int32_t>(elements.size()), static_cast<double>(spread_radius));
}

void C_hanging_chain::GameDone() {
  C_actor::GameDone();
  C_collision_world* world = CollWorld();
  for (S_springy_element& e : elements) {
    if (world && e.volume.cell) world->RemoveObject(&e.volume);
    if (e.frame) e.frame->Release();
  }
  elements.clear();
}

void C_hanging_chain::Update(int32_t dt_ms) {
  const float dt = static_cast<float>(std::clamp(dt_ms, 0, kChainMaxStepMs)) * 0.001f;
  for (S_springy_element& e : elements) {
    // The last change of tilt stands in for velocity, damped once a step.
    const S_vector d = (e.tilt - e.prev_tilt) * kChainDamping + e.accel * (dt * dt);
    e.prev_tilt = e.tilt;
    e.tilt += d;
    e.accel = e.tilt * (-kChainSpring * e.stiffness);
    e.tilt.y = 1.0f;
    const S_vector& u = e.tilt;
    // At right angles to u by construction: for u = (x, 1, z) the dot product is -xxz - z + z +
    // xxz, which is 0. The last component is at least 1, so the vector never vanishes.
    const S_vector dir(-u.x * u.z, -u.z, 1.0f + u.x * u.x);
    S_matrix m = S_matrix::MakeIdentity();
    m.SetDir3(dir, u);
    // Only the rotation is written: the element keeps its place and volume.
    SetFrameRot(e.frame, S_quat::Make(m));
    e.frame->Update();
  }
}

void C_hanging_chain::Push(S_coll_volume* volume, const S_coll_query& query) {
  AddPush(volume, query.dir.x, query.dir.z);
}

void C_hanging_chain::Push(S_coll_volume* volume, const S_coll_sphere_query& query) {
  AddPush(volume, query.motion.x, query.motion.z);
}

void C_hanging_chain::AddPush(S_coll_volume* volume, float x, float z) {
  auto it = std::find_if(elements.begin(), elements.end(),
                         [&](const S_springy_element& e) { return &e.volume == volume; });
  if (it == elements.end()) return;
  S_vector& a = it->accel;
  a.x += x * kChainPushFactor;
  a.z += z * kChainPushFactor;
  if (std::fabs(a.x) > kChainMaxPush) {
    const float s = kChainMaxPush / std::fabs(a.x);
    a.x *= s;
    a.z *= s;
  }
  // A push of (10, 20) becomes (5, 10) above and (2.5, 5) here. Scaling both parts keeps the
  // direction, and this second pass only shrinks x, so its bound still holds.
  if (std::fabs(a.z) > kChainMaxPush) {
    const float s = kChainMaxPush / std::fabs(a.z);
    a.x *= s;
    a.z *= s;
  }
}
