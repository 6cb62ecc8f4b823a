#include "platform/y3d_particle.h"

#include "platform/y3d_loader.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"

Y3D_particle::~Y3D_particle() {
  if (shape_) shape_->Release();
}

void Y3D_particle::SetParam(uint32_t id, Y3D_arg value) {
  if (id < kParams) params_[id] = value.Bits();
}

uintptr_t Y3D_particle::GetParam(uint32_t id) const { return id < kParams ? params_[id] : 0; }

void Y3D_particle::Restart() {
  emitted = 0;
  elapsed = 0;
  carry_ = 0;
  ++restarts;
}

void Y3D_particle::Tick(int32_t dt_ms) {
  if (dt_ms > 0) elapsed += static_cast<uint32_t>(dt_ms);
  const uint32_t batch = static_cast<uint32_t>(params_[20]);
  if (batch) {
    emitted += batch;
    params_[20] = 0;
    return;
  }
  const uint32_t interval = static_cast<uint32_t>(params_[0]);
  if (interval == 0 || dt_ms <= 0) return;
  carry_ += static_cast<uint32_t>(dt_ms);
  emitted += carry_ / interval;
  carry_ %= interval;
}

Y3DRESULT Y3D_particle::CopyContents(const Y3D_frame* source) {
  Y3D_mesh_object* shape = nullptr;
  if (source->GetType() == Y3DFRAME_VISUAL) {
    shape = static_cast<const Y3D_visual*>(source)->GetMesh();
  } else if (source->GetType() == Y3DFRAME_PARTICLE) {
    const auto* p = static_cast<const Y3D_particle*>(source);
    shape = p->shape_;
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
