// Tyre tracks: each wheel lays flat segments from its ring, 5 cm above the
// ground, while it marks a surface that takes tracks.
#include <cstddef>
#include <cstdint>

#include "game/vehicle/surface_table.h"
#include "game/vehicle/vehicle.h"
#include "platform/math3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_types.h"

namespace {

constexpr float kTrackLift = 0.05f;     // above the ground
constexpr float kTrackMinStep = 0.05f;  // travel before a segment grows
constexpr float kTrackJump = 5.0f;      // farther than this ends the track
constexpr float kTrackSegment = 0.2f;   // a finished segment's length
constexpr float kTrackOverlap = 0.3f;   // its visual length, over the next one

// Scale is written straight into the field, so its flags are set by hand here; callers run
// Update() afterwards. A null frame is skipped.
void ScaleTrackFrame(Y3D_frame* f, const S_vector& scale) {
  if (!f) return;
  f->scale = scale;
  f->flags = (f->flags & ~Y3DFF_SCALE_WRITTEN_CLEAR) | Y3DFF_SCALE_WRITTEN_SET;
}

// The cast and mask keep the index below kSurfaceIndexSize even for a negative surface; a row
// beyond the table takes no tracks.
bool SurfaceTakesTracks(int32_t surface) {
  const size_t row = g_surface_index[static_cast<uint32_t>(surface) & (kSurfaceIndexSize - 1)];
  return row < g_surface_table.size() && g_surface_table[row].tyre_tracks;
}

// A segment takes up a new track: shown at the start, barely long.
void BeginTrackSegment(S_track_segment& s, const S_vector& at, float width) {
  s.started = 1;
  s.joint_shown = 0;
  // The ring reuses its segments, so a joint left from an earlier lap must be hidden until it is
  // fitted to the new track.
  if (s.joint) s.joint->SetOn(false);
  if (!s.frame) return;
  s.frame->SetOn(true);
  SetFramePos(s.frame, at);
  ScaleTrackFrame(s.frame, S_vector(width, 1.0f, 0.01f));
  s.frame->Update();
}

S_vector TrackDirOf(S_vector v) {
  v.Normalize();
  return v;
}

}  // namespace

// Stretches the current segment from track_start to the lifted contact point, and recurses once a
// segment is full or the wheel reverses. At most one ring segment is started at a time.
void C_vehicle::UpdateTyreTrack(S_vehicle_wheel& w) {
  if (!(w.flags & kWheelTouching) || !SurfaceTakesTracks(w.surface) ||
      (w.contact_element_flags & 0x10000)) {
    EndTyreTrack(w);
    return;
  }
  const size_t n = w.track_ring.size();
  // An empty ring also leaves here, so n - 1 and % n below never work with n = 0.
  if (w.track_index < 0 || static_cast<size_t>(w.track_index) >= n) return;
  const size_t index = static_cast<size_t>(w.track_index);
  S_track_segment& s = w.track_ring[index];
  S_track_segment& prev = w.track_ring[index == 0 ? n - 1 : index - 1];
  const S_vector normal = w.contact_normal;
  const S_vector at = w.contact_point + normal * kTrackLift;

  if (!s.started) {
    // The first segment of a track has no previous end edge to join, and the edges stored in the
    // wheel belong to an older track.
    s.no_joint = 1;
    w.track_start = at;
    BeginTrackSegment(s, at, w.width);
    w.track_dir = TrackDirOf(w.ground_velocity);
    return;
  }

  const S_vector v = at - w.track_start;
  const float length = v.Length();
  if (length < kTrackMinStep) return;
  if (length > kTrackJump) {
    EndTyreTrack(w);
    return;
  }
  const S_vector d = v * (1.0f / length);
  // Motion against the direction stored at the segment's start ends the track. The second call
  // finds the next segment unstarted and begins there, so it goes no deeper.
  if (w.ground_velocity.Dot(w.track_dir) < 0.0f) {
    EndTyreTrack(w);
    UpdateTyreTrack(w);
    return;
  }

  const float half = w.width * 0.5f;
  if (!s.no_joint && prev.joint) {
    // The wedge on the outer side of the bend, from the previous end edge
    // to this segment's start edge.
    const S_vector edge = w.track_edge_right - w.track_edge_left;
    // The old edge runs left to right, so a positive dot means the track bends right and the gap
    // opens on the left.
    const bool outer_left = edge.Dot(d) > 0.0f;
    S_vector lateral = d.Cross(normal);
    lateral.Normalize();
    const S_vector corner = outer_left ? w.track_edge_left : w.track_edge_right;
    const S_vector new_corner =
        outer_left ? w.track_start + lateral * half : w.track_start - lateral * half;
    if (!prev.joint_shown) {
      prev.joint->SetOn(true);
      prev.joint_shown = 1;
    }
    SetFramePos(prev.joint, corner);
    SetFrameDir(prev.joint, TrackDirOf(edge), normal);
    ScaleTrackFrame(prev.joint, S_vector(half, 1.0f, (new_corner - corner).Length()));
    prev.joint->Update();
  }

  if (s.frame) {
    SetFramePos(s.frame, w.track_start);
    SetFrameDir(s.frame, d, normal);
    if (length <= kTrackSegment) ScaleTrackFrame(s.frame, S_vector(w.width, 1.0f, length));
  }
  if (length <= kTrackSegment) {
    if (s.frame) s.frame->Update();
    return;
  }

  S_vector lateral = d.Cross(normal);
  lateral.Normalize();
  const S_vector edge_left = lateral * half;
  const S_vector edge_right = lateral * -half;
  ScaleTrackFrame(s.frame, S_vector(w.width, 1.0f, kTrackOverlap));
  if (s.frame) s.frame->Update();
  // Cleared before the next segment begins, because in a ring of one segment both are the same
  // object.
  s.started = 0;
  w.track_index = static_cast<int32_t>((index + 1) % n);
  // The start moves 0.2 along d, not to the contact point, so the rest carries over.
  w.track_start = w.track_start + d * kTrackSegment;
  w.track_edge_left = w.track_start + edge_left;
  w.track_edge_right = w.track_start + edge_right;
  S_track_segment& next = w.track_ring[static_cast<size_t>(w.track_index)];
  BeginTrackSegment(next, w.track_start, w.width);
  next.no_joint = 0;
  w.track_dir = TrackDirOf(w.ground_velocity);
  // Lays what is left: a length of 0.5 finishes two segments and leaves about 0.1 in a third. The
  // 5.0 limit bounds the depth.
  UpdateTyreTrack(w);
}

// The unfinished piece stays visible as laid and the index moves on, so a new track cannot
// overwrite it at once.
void C_vehicle::EndTyreTrack(S_vehicle_wheel& w) {
  const size_t n = w.track_ring.size();
  if (w.track_index < 0 || static_cast<size_t>(w.track_index) >= n) return;
  S_track_segment& s = w.track_ring[static_cast<size_t>(w.track_index)];
  // Repeated calls, as for a wheel that stays in the air, must not advance the ring again.
  if (!s.started) return;
  s.started = 0;
  w.track_index = static_cast<int32_t>((static_cast<size_t>(w.track_index) + 1) % n);
}
