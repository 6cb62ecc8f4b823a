// The vehicle as a whole: construction, destruction and the geometric query;
// each area's operations are in vehicle_<area>.cpp.
#include "game/vehicle/vehicle.h"

#include <algorithm>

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
  // No volume of this body stays filed in the collision world.
  SetCollisions(false, false);
  ReleaseSounds();
  model_name.clear();
  FreeBinding();
  ReleaseTakenOut();
  // The holder frees the model frame's actor cell before (it knows whether
  // the cell still names it).
  if (model) {
    model->Release();
    model = nullptr;
  }
}

void C_vehicle::FreeBinding() {
  while (wheel_chain) {
    S_vehicle_wheel* next = wheel_chain->next;
    ReleaseTrackRing(*wheel_chain);
    delete wheel_chain;
    wheel_chain = next;
  }
  wheels.clear();
  wheel_count = axle_count = 0;
  // A lamp of a projector pair shows the pair's projector; the two lamps of a
  // pair share one dynamic light, released once.
  std::vector<S_vehicle_light>& lamps = lights.lights;
  std::vector<Y3D_frame*> lamp_lights;
  for (size_t i = lamps.size(); i-- > 0;) {
    S_vehicle_light& lamp = lamps[i];
    if (lamp.projector && !(lamp.flags & kLampOfPair)) {
      Y3D_frame* projector = lamp.projector;
      Drop(projector);
    }
    if (lamp.dyn_light &&
        std::find(lamp_lights.begin(), lamp_lights.end(), lamp.dyn_light) == lamp_lights.end())
      lamp_lights.push_back(lamp.dyn_light);
  }
  for (Y3D_frame*& light : lamp_lights) Drop(light);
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
  damage.undeformed_parts.clear();
  damage.deform_parts.clear();
  loads.seats.clear();
  loads.ballast.clear();
  doors.doors.clear();
  collisions.coll_nodes.clear();
  placement.special_corners.clear();
  placement.special_enabled.clear();
  visuals.band_strips_left.clear();
  visuals.band_strips_right.clear();
  visuals.axis_pairs.clear();
  visuals.axis_arms.clear();
  visuals.exhaust_points.clear();
}

S_vector C_vehicle::GetAxlePoint(bool front) const {
  S_vector sum(0.0f, 0.0f, 0.0f);
  if (axle_count <= 0) return sum;
  const size_t axle = front ? 0u : static_cast<size_t>(axle_count - 1);
  int32_t n = 0;
  for (size_t i = 2 * axle; i < 2 * axle + 2 && i < wheels.size(); ++i) {
    if (!wheels[i]) continue;
    sum += wheels[i]->mount;
    ++n;
  }
  return n ? sum * (1.0f / static_cast<float>(n)) : sum;
}

S_vector& C_vehicle::GetWheelPoint(S_vector& out, int32_t n, const S_vector& offset) const {
  const S_vehicle_wheel& w = *wheels[static_cast<size_t>(n)];
  const float x = (n % 2 == 0) ? -offset.x - w.wheel_offset_x : offset.x + w.wheel_offset_x;
  out = S_vector(x + w.mount.x, offset.y + w.mount.y, offset.z + w.mount.z);
  return out;
}
