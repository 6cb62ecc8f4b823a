// Recordings: `recording "yard" { ... }` makes "records\yard.rep"
// (docs/recording-format.md) with the game's recording writer. Statements:
//   track FRAME NAME TYPE { pose MS X Y Z; ... }  a track of the base actor's
//                                                 poses (FRAME "<none>": no actor)
//   track FRAME NAME 4 { car MS X Y Z YAW REVS STEER GEAR; ... }
//                                                 a car's samples: YAW about y
//                                                 in radians, REVS a share of the
//                                                 maximum, STEER of the lock
//   camera MS X Y Z FOV                           a camera key (FOV 666 ends)
//   target MS X Y Z                               a target key
//   warp CLOCK PLAY RATE                          a time-warp key
//   speech MS SLOT MODE FRAME                     a speech event (MODE 1 binds
//                                                 FRAME's speaker, else a line)
#include "game/framework/rec_track.h"
#include "game/human/human.h"
#include "game/presentation/recording_file.h"
#include "game/vehicle/car.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

S_rep_camera_key RecordingKey(const C_args& a) {
  S_rep_camera_key k;
  k.time = static_cast<uint32_t>(a.Whole(0, 0, 3600000));
  k.flags = 1;
  k.pos = S_vector(a.Float(1), a.Float(2), a.Float(3));
  return k;
}

}  // namespace

void C_data_set::Recording(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& name = a.Text(0);
  if (!IsPlainName(name)) a.Bad("needs a plain name (letters, digits, '_', '-')");
  S_recording rec;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "track") {
      ca.Expect(3, 3, true);
      S_rep_track t;
      t.actor_frame = ca.Text(0);
      t.track_name = ca.Text(1);
      t.actor_type = static_cast<int32_t>(ca.Whole(2, 1, 40));
      if (t.actor_frame.size() > 35 || t.track_name.size() > 35)
        ca.Bad("needs names of at most 35 characters");
      const bool car = t.actor_type == kActorCar;
      // A person's track takes standing figures (position and yaw).
      const bool figure = t.actor_type == kActorHuman;
      const char* statement = car ? "car" : figure ? "figure" : "pose";
      const size_t values = car ? 8 : figure ? 5 : 4;
      for (const S_y3d_node& p : c.children) {
        C_args pa(src, p);
        if (p.key != statement) pa.Bad("is not a statement of this track");
        pa.Expect(values, values);
        const auto time = static_cast<int32_t>(pa.Whole(0, 0, 3600000));
        if (!t.data.empty() && time < t.end_time) pa.Bad("goes back in time");
        const S_vector pos(pa.Float(1), pa.Float(2), pa.Float(3));
        if (car) {
          S_car_rep_sample sample;
          sample.time = time;
          sample.pos = pos;
          sample.rot = S_quat::Make(S_vector(0, 1, 0), pa.Float(4));
          sample.revs = pa.Float(5);
          sample.steering = pa.Float(6);
          sample.gear = static_cast<int32_t>(pa.Whole(7, -1, 6));
          AppendRepCarSample(t, sample);
        } else if (figure) {
          AppendRepFigureSample(t, time, pos, S_quat::Make(S_vector(0, 1, 0), pa.Float(4)));
        } else {
          S_rec_pose pose;
          pose.time = time;
          pose.pos = pos;
          AppendRepPose(t, pose);
        }
        t.end_time = time;
      }
      if (t.data.empty()) ca.Bad("needs at least one pose");
      rec.tracks.push_back(std::move(t));
    } else if (c.key == "camera") {
      ca.Expect(5, 5);
      S_rep_camera_key k = RecordingKey(ca);
      k.fov = ca.Float(4);
      rec.camera_keys.push_back(k);
    } else if (c.key == "target") {
      ca.Expect(4, 4);
      rec.target_keys.push_back(RecordingKey(ca));
    } else if (c.key == "warp") {
      ca.Expect(3, 3);
      rec.warps.push_back({static_cast<uint32_t>(ca.Whole(0, 0, 3600000)),
                           static_cast<uint32_t>(ca.Whole(1, 0, 3600000)), ca.Float(2)});
    } else if (c.key == "speech") {
      ca.Expect(4, 4);
      S_rep_speech_event e;
      e.time = static_cast<uint32_t>(ca.Whole(0, 0, 3600000));
      e.slot = static_cast<uint32_t>(ca.Whole(1, 0, 15));
      e.mode = static_cast<int32_t>(ca.Whole(2, INT32_MIN, INT32_MAX));
      e.frame = ca.Text(3);
      if (e.frame.size() > 23) ca.Bad("needs a frame name of at most 23 characters");
      if (!rec.speech.empty() && e.time < rec.speech.back().time) ca.Bad("goes back in time");
      rec.speech.push_back(e);
    } else {
      ca.Bad("is not a statement of a recording");
    }
  }
  if (rec.camera_keys.empty() != rec.target_keys.empty())
    a.Bad("needs camera and target keys together");
  AddFile("records/" + name + ".rep", SerializeRecording(rec), Where(src, n));
}

}  // namespace sample_data
