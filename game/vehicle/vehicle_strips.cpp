// Suspension strips: model frames stretched from the body to a wheel hub,
// or from hub to hub across an axle, that follow the suspension.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/vehicle/vehicle.h"
#include "platform/math3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_types.h"

namespace {

// Where a wheel model sits in the body: its local position through its hub.
bool StripWheelAt(const std::vector<S_vehicle_wheel*>& wheels, size_t index, S_vector& out,
                  Y3D_frame** hub = nullptr) {
  const S_vehicle_wheel* w = index < wheels.size() ? wheels[index] : nullptr;
  if (!w || !w->hub_frame || !w->wheel_frame) return false;
  SyncFrameMatrix(w->hub_frame);
  out = w->wheel_frame->pos * w->hub_frame->local_matrix;
  if (hub) *hub = w->hub_frame;
  return true;
}

// The strip frame stretched to `length` and turned along `dir`.
void StretchStrip(Y3D_frame* f, const S_vector& dir, float length) {
  f->scale = S_vector(1.0f, 1.0f, length);
  f->flags = (f->flags & ~Y3DFF_SCALE_WRITTEN_CLEAR) | Y3DFF_SCALE_WRITTEN_SET;
  S_vector d = dir;
  d.Normalize();
  f->SetDir(d, 0.0f);
  f->Update();
}

// The hub rolls about its own direction until its side axis lies along the
// strip as seen down that direction, so the wheel leans with the link; the
// direction itself (the wheel's heading) is kept.
void TurnHubAcrossStrip(Y3D_frame* hub, const S_vector& strip) {
  if (!hub) return;
  SyncFrameMatrix(hub);
  S_vector dir = hub->local_matrix.GetRow(2);
  S_vector up_was = hub->local_matrix.GetRow(1);
  if (dir.Dot(dir) < 1e-8f) return;
  dir.Normalize();
  const S_vector side = strip - dir * strip.Dot(dir);
  if (side.Dot(side) < 1e-8f) return;
  S_vector up = dir.Cross(side);
  up.Normalize();
  if (up.Dot(up_was) < 0.0f) up = up * -1.0f;
  SetFrameDir(hub, dir, up);
}

}  // namespace

void C_vehicle::UpdateStrips() {
  S_vehicle_visual_state& vs = visuals;
  const bool shown = (features & 0x1) != 0;
  if (shown != ((features_prev & 0x1) != 0)) {
    for (const std::vector<S_vehicle_axis_link>* list : {&vs.axis_arms, &vs.axis_pairs})
      for (const S_vehicle_axis_link& link : *list)
        if (link.frame) link.frame->SetOn(shown);
  }
  if (!shown) return;
  for (const S_vehicle_axis_link& link : vs.axis_arms) {
    if (!link.frame || link.axle < 0) continue;
    const size_t index = static_cast<size_t>(link.axle) * 2 + (link.left ? 0 : 1);
    S_vector wheel_at;
    if (!StripWheelAt(wheels, index, wheel_at)) continue;
    const S_vector v = wheel_at + link.anchor - link.frame->pos;
    StretchStrip(link.frame, v, v.Length());
    if (link.turn_hub) TurnHubAcrossStrip(wheels[index]->hub_frame, v);
  }
  for (const S_vehicle_axis_link& link : vs.axis_pairs) {
    if (!link.frame || link.axle < 0) continue;
    const size_t left = static_cast<size_t>(link.axle) * 2;
    S_vector at_left, at_right;
    Y3D_frame* hub_left = nullptr;
    Y3D_frame* hub_right = nullptr;
    if (!StripWheelAt(wheels, left, at_left, &hub_left) ||
        !StripWheelAt(wheels, left + 1, at_right, &hub_right))
      continue;
    const S_vector start = at_left - link.anchor;
    SetFramePos(link.frame, start);
    const S_vector across = hub_right->pos - hub_left->pos;
    StretchStrip(link.frame, across, (at_right - link.anchor - start).Length());
    if (link.turn_hub) {
      TurnHubAcrossStrip(hub_left, across);
      TurnHubAcrossStrip(hub_right, across);
    }
  }
}
