// What a race does to its cars beyond driving them: the ghost's opacity.
#include <algorithm>

#include "game/vehicle/car.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_visual.h"

namespace {

// The visuals below a frame, the excluded frames' subtrees left out.
template <class Skip, class Op>
void BodyVisuals(Y3D_frame* frame, const Skip& skip, const Op& op) {
  if (!frame || skip(frame)) return;
  for (Y3D_frame* child : frame->Children()) BodyVisuals(child, skip, op);
  if (frame->GetType() == Y3DFRAME_VISUAL) op(static_cast<Y3D_visual*>(frame));
}

}  // namespace

void C_car::SetExtraFrames(float opacity) {
  const float alpha = std::clamp(opacity, 0.0f, 1.0f);
  const auto skip = [this](const Y3D_frame* f) {
    for (const S_deform_part& part : vehicle.damage.deform_parts)
      if (part.frame == f) return true;
    for (const S_vehicle_wheel* w : vehicle.wheels)
      if (w && (w->wheel_frame == f || w->hub_frame == f)) return true;
    return false;
  };
  BodyVisuals(vehicle.model, skip, [alpha](Y3D_visual* v) { v->SetOpacity(alpha); });
}
