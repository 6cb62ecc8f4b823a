#include "platform/y3d_light.h"

#include <algorithm>

#include "platform/y3d_sector.h"

namespace {
std::vector<Y3D_light*>& Registry() {
  // Never destroyed: objects released while the program's statics go (a
  // world not shut down before exit) still find it.
  static auto* lights = new std::vector<Y3D_light*>;
  return *lights;
}
}  // namespace

const std::vector<Y3D_light*>& Y3D_light::All() { return Registry(); }

Y3D_light::Y3D_light() : Y3D_frame(Y3DFRAME_LIGHT) { Registry().push_back(this); }

Y3D_light::~Y3D_light() {
  auto& reg = Registry();
  reg.erase(std::remove(reg.begin(), reg.end(), this), reg.end());
  // A sector holds a reference to each of its lights, so none can still list
  // this one; the loop only guards against an over-release.
  while (!sectors_.empty()) {
    Y3D_sector* s = sectors_.back();
    sectors_.pop_back();
    s->ForgetLight(this);
  }
}

float Y3D_light::StrengthAt(const S_vector& point) {
  if (!IsOn()) return 0.0f;
  if (light_type == 3 || light_type == 4) return power;  // directional and ambient light everywhere
  float d = (point - GetWorldPos()).Length();
  if (d <= range_near) return power;
  if (d >= range_far || range_far <= range_near) return 0.0f;
  return power * (range_far - d) / (range_far - range_near);
}

Y3DRESULT Y3D_light::CopyContents(const Y3D_frame* source) {
  if (source->GetType() != Y3DFRAME_LIGHT) return Y3DERR_INVALIDPARAM;
  const auto* l = static_cast<const Y3D_light*>(source);
  light_type = l->light_type;
  color = l->color;
  power = l->power;
  range_near = l->range_near;
  range_far = l->range_far;
  cone_inner = l->cone_inner;
  cone_outer = l->cone_outer;
  mode = l->mode;
  dir = l->dir;
  return Y3D_OK;
}

Y3DRESULT Y3D_camera::CopyContents(const Y3D_frame* source) {
  if (source->GetType() != Y3DFRAME_CAMERA) return Y3DERR_INVALIDPARAM;
  const auto* c = static_cast<const Y3D_camera*>(source);
  range_near = c->range_near;
  range_far = c->range_far;
  fov = c->fov;
  aspect = c->aspect;
  backdrop_mode = c->backdrop_mode;
  orthographic = c->orthographic;
  return Y3D_OK;
}
