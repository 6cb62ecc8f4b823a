// The vehicle as a whole: construction, destruction and the geometric query;
// each area's operations are in vehicle_<area>.cpp.
#include "game/vehicle/vehicle.h"

#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"

C_vehicle::C_vehicle() = default;

namespace {

void Drop(Y3D_frame*& frame) {
  if (!frame) return;
  frame->LinkTo(nullptr);
  frame->Release();
  frame = nullptr;
}

}  // namespace

// The shared light-sector list (g_sector_registry) is not emptied here: other
// cars still hold lights in those sectors. The mission empties it when it ends.
C_vehicle::~C_vehicle() {
  model_name.clear();
  while (wheel_chain) {
    S_vehicle_wheel* next = wheel_chain->next;
    delete wheel_chain;
    wheel_chain = next;
  }
  wheels.clear();
  std::vector<S_vehicle_light>& lamps = lights.lights;
  for (size_t i = lamps.size(); i-- > 0;) {
    S_vehicle_light& lamp = lamps[i];
    if (!lamp.projector || (lamp.flags & kLampOfPair)) continue;
    Y3D_frame* projector = lamp.projector;
    Drop(projector);
    Drop(lamp.dyn_light);
  }
  lamps.clear();
  std::vector<S_light_pair>& pairs = lights.light_pairs;
  for (size_t i = pairs.size(); i-- > 0;) {
    S_light_pair& pair = pairs[i];
    Y3D_frame* projector = pair.projector;
    Drop(projector);
    for (Y3D_texture*& t : pair.textures)
      if (t) t->Release();
    Drop(pair.dyn_light);
  }
  pairs.clear();
  for (S_deform_part& part : damage.undeformed_parts) {
    if (part.mesh) part.mesh->Release();
    if (part.crack_material) part.crack_material->Release();
  }
  for (S_deform_part& part : damage.deform_parts)
    if (part.crack_material) part.crack_material->Release();
  // The holder frees the model frame's actor cell before (it knows whether
  // the cell still names it).
  if (model) {
    model->Release();
    model = nullptr;
  }
}

S_vector& C_vehicle::GetWheelPoint(S_vector& out, int32_t n, const S_vector& offset) const {
  const S_vehicle_wheel& w = *wheels[static_cast<size_t>(n)];
  const float x = (n % 2 == 0) ? -offset.x - w.wheel_offset_x : offset.x + w.wheel_offset_x;
  out = S_vector(x + w.mount.x, offset.y + w.mount.y, offset.z + w.mount.z);
  return out;
}
