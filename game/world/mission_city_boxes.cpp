// The invisible collision boxes that block places the city geometry leaves
// open: nine in every mission with the city cache, four more in
// "mise16-mesto". They are moving-object volumes of the collision world.
#include <cmath>
#include <memory>

#include "game/framework/engine_handles.h"
#include "game/framework/kstring.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"

namespace {

// Builds fixed oriented boxes from a table and files them in the collision world. CreateCityBoxes
// picks how many rows apply and sizes the matrix arrays, then AddCityBox turns each row into a
// dummy frame, a matrix pair and a volume. The volumes point at both the frames and the matrices,
// so these must outlive them and the arrays must not be resized meanwhile. DestroyCityBoxes takes
// everything down in that order.
struct S_city_box_def {
  S_vector pos;
  S_vector axis;
  float angle;  // degrees
  S_vector scale;
};

constexpr int32_t kCityBoxesEverywhere = 9;
constexpr int32_t kCityBoxesOfMise16 = 13;
constexpr float kCityBoxDegToRad = 0.017453292f;
constexpr uint32_t kCityBoxKindBits = 0x4000;

// The order of the rows matters: missions use a leading part of the table. A box meant for every
// mission belongs among the first nine, with both counts raised.
const S_city_box_def kCityBoxDefs[kCityBoxesOfMise16] = {
    {{561.601f, -0.364f, 13.733f}, {-0.061f, -0.991f, -0.12f}, 65.83f, {22.15f, 2.955f, 0.358f}},
    {{-764.324f, 5.911f, 466.544f}, {0, -1, 0}, 179.445f, {1.604f, 3.066f, 0.347f}},
    {{-775.669f, 5.664f, 466.665f}, {0, -1, 0}, 177.698f, {3.134f, 3.642f, 0.158f}},
    {{-780.123f, 5.041f, 466.292f}, {0, -1, 0}, 179.445f, {3.138f, 3.066f, 0.347f}},
    {{-742.653f, 5.641f, 467.539f}, {0.007f, 0.969f, 0.246f}, 179.66f, {1.546f, 1, 2.371f}},
    {{-735.396f, 5.641f, 462.545f}, {0.245f, 0.942f, 0.23f}, 94.16f, {1.546f, 1, 2.371f}},
    {{-735.561f, 5.715f, 450.99f}, {0.185f, 0.968f, 0.17f}, 92.645f, {2.127f, 1, 2.371f}},
    {{-735.349f, 6.378f, 450}, {0.185f, 0.968f, 0.17f}, 92.645f, {0.28f, 1, 2.371f}},
    {{-735.319f, 6.378f, 451.956f}, {0.185f, 0.968f, 0.17f}, 92.645f, {0.28f, 1, 2.371f}},
    {{-338.627f, 14.89f, 188.401f}, {0, -1, 0}, 90, {1.036f, 5, 12.43f}},
    {{-351.433f, 13.947f, 188.491f}, {0, -1, 0}, 90, {1, 5, 13.34f}},
    {{-351.433f, 14.919f, 153.997f}, {0, -1, 0}, 90, {1, 5, 13.34f}},
    {{-338.627f, 15.861f, 153.906f}, {0, -1, 0}, 90, {1.036f, 5, 12.43f}},
};

}  // namespace

void C_mission::CreateCityBoxes() {
  // Clearing the lists releases no frames and takes no volumes out of the collision world, so
  // DestroyCityBoxes must have run if boxes are standing.
  city_boxes.clear();
  city_box_matrices.clear();
  city_box_inverses.clear();
  city_box_frames.clear();
  city_box_count = 0;
  // Without the city cache the count stays 0 and DestroyCityBoxes has nothing to do.
  if (!game || !game->city_cache.IsEnabled()) return;
  city_box_count = EqualNoCase(game->GetMissionName().c_str(), "mise16-mesto")
                       ? kCityBoxesOfMise16
                       : kCityBoxesEverywhere;
  // Sized once: the volumes point into the matrix arrays.
  city_box_matrices.resize(static_cast<size_t>(city_box_count));
  city_box_inverses.resize(static_cast<size_t>(city_box_count));
  for (int32_t i = 0; i < city_box_count; ++i) {
    const S_city_box_def& d = kCityBoxDefs[i];
    AddCityBox(i, d.pos, d.axis, d.angle, d.scale);
  }
}

// The index must lie inside the matrix arrays, which CreateCityBoxes has sized beforehand.
void C_mission::AddCityBox(int32_t index, const S_vector& pos, const S_vector& axis,
                           float angle_deg, const S_vector& scale) {
  Y3D_frame* frame = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_DUMMY) : nullptr;
  if (!frame) frame = Y3DNewFrame(Y3DFRAME_DUMMY);
  // A cube of side 1 about the origin, so the scale in the table is the full size of the box along
  // each axis.
  frame->box.min = S_vector(-0.5f, -0.5f, -0.5f);
  frame->box.max = S_vector(0.5f, 0.5f, 0.5f);
  SetFramePos(frame, pos);
  S_quat rot = S_quat::Make(axis, angle_deg * kCityBoxDegToRad);
  // The axes in the table are rounded to three decimals and not exactly of unit length;
  // normalising keeps the rotation matrix built from this free of scale.
  rot.Normalize();
  SetFrameRot(frame, rot);
  frame->SetScale(scale);
  frame->Update();
  city_box_frames.push_back(frame);

  auto volume = std::make_unique<S_coll_volume>();
  volume->shape = kVolumeOrientedBox;
  volume->kind_bits = kCityBoxKindBits;
  const S_vector world_pos = frame->GetWorldPos();
  volume->centre = world_pos;
  const S_vector diagonal = frame->box.max - frame->box.min;
  volume->radius =
      0.5f * std::sqrt(scale.LengthSquared()) * 0.5f * std::sqrt(diagonal.LengthSquared());
  // The scale goes into the bounds because the matrix below holds only rotation and position.
  // Scale (1, 5, 13.34) gives bounds of 0.5, 2.5 and 6.67 to each side.
  volume->box_min =
      S_vector(frame->box.min.x * scale.x, frame->box.min.y * scale.y, frame->box.min.z * scale.z);
  volume->box_max =
      S_vector(frame->box.max.x * scale.x, frame->box.max.y * scale.y, frame->box.max.z * scale.z);
  S_matrix& m = city_box_matrices[static_cast<size_t>(index)];
  m = rot.RotationMatrix();
  m.SetPos(world_pos);
  S_matrix& inverse = city_box_inverses[static_cast<size_t>(index)];
  inverse = m;
  inverse.Invert();
  volume->local_to_world = &m;
  volume->world_to_local = &inverse;
  volume->frame = frame;
  // Filed once all its fields are set. The list then takes over ownership without moving the
  // volume, so the pointer given here stays good.
  collision_world.InsertObject(volume.get());
  city_boxes.push_back(std::move(volume));
}

void C_mission::DestroyCityBoxes() {
  if (city_box_count == 0 && city_boxes.empty()) return;
  for (size_t i = city_boxes.size(); i-- > 0;) {
    // Each volume leaves the collision world before it is freed, and the frames are released only
    // after the volumes that point at them are gone.
    collision_world.RemoveObject(city_boxes[i].get());
    city_boxes[i].reset();
  }
  for (size_t i = city_box_frames.size(); i-- > 0;) city_box_frames[i]->Release();
  city_boxes.clear();
  city_box_matrices.clear();
  city_box_inverses.clear();
  city_box_frames.clear();
  city_box_count = 0;
}
