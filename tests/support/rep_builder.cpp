/*
 * Fills an S_recording one call at a time for the game's writer to serialise. Each call appends to
 * its own list in the order given, without sorting or checking times, and returns the builder for
 * chaining.
 */
#include "tests/support/rep_builder.h"

#include "game/framework/rec_track.h"

namespace fixtures {

RepBuilder& RepBuilder::PoseTrack(const char* frame, const char* name, int32_t type,
                                  const std::vector<std::pair<int32_t, S_vector>>& poses) {
  S_rep_track t;
  t.actor_frame = frame;
  t.track_name = name;
  t.actor_type = type;
  for (const auto& [time, pos] : poses) {
    S_rec_pose p;
    p.time = time;
    p.pos = pos;
    AppendRepPose(t, p);
    // The last pose given sets the end, not the latest: times 0, 1000, 500 end at 500. With no
    // poses the track keeps its default end.
    t.end_time = time;
  }
  rec.tracks.push_back(std::move(t));
  return *this;
}

RepBuilder& RepBuilder::Camera(uint32_t time, const S_vector& pos, float fov, uint32_t flags) {
  S_rep_camera_key k;
  k.time = time;
  k.pos = pos;
  k.fov = fov;
  k.flags = flags;
  rec.camera_keys.push_back(k);
  return *this;
}

RepBuilder& RepBuilder::Target(uint32_t time, const S_vector& pos, uint32_t flags) {
  S_rep_camera_key k;
  k.time = time;
  k.pos = pos;
  k.flags = flags;
  rec.target_keys.push_back(k);
  return *this;
}

RepBuilder& RepBuilder::Script(uint32_t time, const char* name) {
  rec.script_events.push_back({time, name});
  // Script and Warp both raise this flag; entries pushed straight into rec leave it as it was.
  rec.has_events = true;
  return *this;
}

RepBuilder& RepBuilder::Warp(uint32_t time, uint32_t play_time, float rate) {
  rec.warps.push_back({time, play_time, rate});
  rec.has_events = true;
  return *this;
}

}  // namespace fixtures
