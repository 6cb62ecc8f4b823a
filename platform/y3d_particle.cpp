/*
 * Runs particle emitters and holds the values of shadow templates. Tick advances the clock, drops
 * expired particles and hands a count to Emit, which appends birth records to live_. Particles are
 * not moved step by step: PositionOf, SizeOf and OpacityOf work out their state from the birth
 * record, the clock and the current parameters, so a change of acceleration, size, opacity or life
 * also shows on particles in flight. Emit relies on Tick having raised elapsed and emitted first.
 */
#include "platform/y3d_particle.h"

#include <algorithm>

#include "platform/y3d_loader.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"

Y3D_particle::~Y3D_particle() {
  if (shape_) shape_->Release();
}

namespace {

namespace param = y3d_particle_param;

// -1..1 from a particle's number and an axis: the spread of its speed. A
// hash, not a random draw, so no generator's sequence is touched.
float Spread(uint32_t serial, uint32_t axis) {
  uint32_t h = serial * 0x9E3779B1u + axis * 0x85EBCA77u + 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // The low 16 bits, 0..65535, map onto the range: 0 gives -1 and 65535 gives 1.
  return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}

}  // namespace

void Y3D_particle::SetParam(uint32_t id, Y3D_arg value) {
  if (id < kParams) params_[id] = value.Bits();
}

uintptr_t Y3D_particle::GetParam(uint32_t id) const { return id < kParams ? params_[id] : 0; }

float Y3D_particle::GetParamFloat(uint32_t id) const {
  return Y3D_arg::Word(static_cast<uint32_t>(GetParam(id))).AsFloat();
}

// Parameters and shape stay. Serial numbers begin at 0 again, so Spread repeats the same run of
// offsets after each restart.
void Y3D_particle::Restart() {
  emitted = 0;
  elapsed = 0;
  carry_ = 0;
  live_.clear();
  ++restarts;
}

void Y3D_particle::SetShape(Y3D_mesh_object* shape) {
  // Referenced before the old one is released, so setting the shape already held cannot destroy it
  // in between.
  if (shape) shape->AddRef();
  if (shape_) shape_->Release();
  shape_ = shape;
}

uint32_t Y3D_particle::LifeMs() const {
  const uint32_t life = static_cast<uint32_t>(params_[param::kLife]);
  return life ? life : 1000;
}

void Y3D_particle::Tick(int32_t dt_ms) {
  const uint32_t dt = dt_ms > 0 ? static_cast<uint32_t>(dt_ms) : 0;
  elapsed += dt;
  const uint32_t life = LifeMs();
  // live_ is in birth order, so the scan stops at the first particle still young enough. The
  // unsigned difference stays right when elapsed wraps.
  size_t gone = 0;
  while (gone < live_.size() && elapsed - live_[gone].born >= life) ++gone;
  live_.erase(live_.begin(), live_.begin() + static_cast<std::ptrdiff_t>(gone));
  const uint32_t batch = static_cast<uint32_t>(params_[param::kEmitNow]);
  // A requested batch replaces this tick's timed emission and leaves carry_ alone; it also works
  // with a dt of 0.
  if (batch) {
    emitted += batch;
    params_[param::kEmitNow] = 0;
    Emit(batch, dt);
    return;
  }
  const uint32_t interval = static_cast<uint32_t>(params_[param::kInterval]);
  if (interval == 0 || dt == 0) return;
  carry_ += dt;
  // With an interval of 30 and a dt of 100, 3 particles come out and 10 ms wait in carry_.
  const uint32_t count = carry_ / interval;
  emitted += count;
  carry_ %= interval;
  Emit(count, dt);
}

void Y3D_particle::Emit(uint32_t count, uint32_t dt_ms) {
  if (count == 0) return;
  uint32_t most = static_cast<uint32_t>(params_[param::kMaxAlive]);
  most = most ? std::min(most, kMostAlive) : 64;
  const S_vector at = world_matrix.GetRow(3);
  const S_vector v0(GetParamFloat(param::kVelocity), GetParamFloat(param::kVelocity + 1),
                    GetParamFloat(param::kVelocity + 2));
  const S_vector spread(GetParamFloat(param::kSpread), GetParamFloat(param::kSpread + 1),
                        GetParamFloat(param::kSpread + 2));
  // Only the newest ones can stay; the serial numbers still count them all.
  const uint32_t first = count > most ? count - most : 0;
  // With a dt of 100 and a count of 4 the births lie 75, 50, 25 and 0 ms back, which keeps live_
  // in birth order.
  for (uint32_t i = first; i < count; ++i) {
    S_y3d_live_particle p;
    const uint32_t serial = emitted - count + i;
    p.serial = serial;
    // Spread over the tick, the last one born now.
    p.born =
        elapsed - static_cast<uint32_t>(static_cast<uint64_t>(dt_ms) * (count - 1 - i) / count);
    p.pos = at;
    const S_vector local(v0.x + spread.x * Spread(serial, 0), v0.y + spread.y * Spread(serial, 1),
                         v0.z + spread.z * Spread(serial, 2));
    // Turned into world space once, at birth; turning the emitter later does not bend the path of
    // particles in flight.
    p.velocity = local.RotateByNormMatrix(world_matrix);
    live_.push_back(p);
  }
  if (live_.size() > most)
    live_.erase(live_.begin(), live_.begin() + static_cast<std::ptrdiff_t>(live_.size() - most));
}

S_vector Y3D_particle::PositionOf(const S_y3d_live_particle& p) const {
  const float t = static_cast<float>(elapsed - p.born) / 1000.0f;
  const S_vector a(GetParamFloat(param::kAccel), GetParamFloat(param::kAccel + 1),
                   GetParamFloat(param::kAccel + 2));
  return p.pos + p.velocity * t + a * (0.5f * t * t);
}

float Y3D_particle::SizeOf(const S_y3d_live_particle& p) const {
  float start = GetParamFloat(param::kSizeStart);
  if (!(start > 0.0f)) start = 0.5f;
  float end = GetParamFloat(param::kSizeEnd);
  if (!(end > 0.0f)) end = start;
  const float f =
      std::min(static_cast<float>(elapsed - p.born) / static_cast<float>(LifeMs()), 1.0f);
  // From 1 to 3 over a life of 1000 ms, a particle aged 250 ms measures 1.5.
  return start + (end - start) * f;
}

float Y3D_particle::OpacityOf(const S_y3d_live_particle& p) const {
  float start = GetParamFloat(param::kOpacity);
  if (!(start > 0.0f)) start = 1.0f;
  const float f =
      std::min(static_cast<float>(elapsed - p.born) / static_cast<float>(LifeMs()), 1.0f);
  return std::min(start, 1.0f) * (1.0f - f);
}

Y3DRESULT Y3D_particle::CopyContents(const Y3D_frame* source) {
  Y3D_mesh_object* shape = nullptr;
  if (source->GetType() == Y3DFRAME_VISUAL) {
    shape = static_cast<const Y3D_visual*>(source)->GetMesh();
  } else if (source->GetType() == Y3DFRAME_PARTICLE) {
    const auto* p = static_cast<const Y3D_particle*>(source);
    shape = p->shape_;
    // Only the settings are copied; the live particles and counters of this emitter stay its own.
    for (uint32_t i = 0; i < kParams; ++i) params_[i] = p->params_[i];
  } else {
    return Y3DERR_INVALIDPARAM;
  }
  if (shape) shape->AddRef();
  if (shape_) shape_->Release();
  shape_ = shape;
  return Y3D_OK;
}

Y3DRESULT Y3D_shadow::Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                           void* context) {
  return Y3DLoadShadowFile(this, file_name, open_flags, callback, context);
}

Y3DRESULT Y3D_shadow::Op21(Y3D_frame*) {
  ++resets;
  return Y3D_OK;
}

Y3DRESULT Y3D_shadow::CopyContents(const Y3D_frame* source) {
  if (source->GetType() != Y3DFRAME_SHADOW) return Y3DERR_INVALIDPARAM;
  const auto* s = static_cast<const Y3D_shadow*>(source);
  color = s->color;
  intensity = s->intensity;
  length = s->length;
  size = s->size;
  offset = s->offset;
  file_name_ = s->file_name_;
  return Y3D_OK;
}
