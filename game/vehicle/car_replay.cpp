// The car in cut-scenes and replays: its samples in the recorder's track
// (pose, revs, steering, gear and skidding wheels), the parts torn off while
// recording, and the playback that shows all of it on a car that is not
// simulated meanwhile.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/framework/actor_world.h"
#include "game/framework/rec_track.h"
#include "game/objects/car_part.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

// Packs a car's pose and driving state into binary track entries and plays them back onto a car.
// RecordSample writes either a periodic sample (kind 1) or a torn-off part event (kind 2). On
// playback ReplayStep blends the pose between the current and the next entry and leaves the packed
// revs, steering, gear and wheel bits in replay. ReplayDrive unpacks these into the vehicle, so it
// needs ReplayStep to have run first. ReplayAnim repeats the tearing of a part, while ReplaySeek
// and GetRecordedPos evaluate the same interpolation at a given time.
constexpr uint32_t kCarSampleSize = 44;
// A sample plus 12 bytes: the 4-byte part code and the 8-byte track name (44 + 12 = 56). Both
// sizes must match what WriteCarEntry produces.
constexpr uint32_t kCarPartEventSize = 56;
constexpr int32_t kCarSampleGap = 50;  // ms between two samples at least
// One bit per wheel has to fit the single byte that ReplayStep keeps in replay.wheel_bits.
constexpr int32_t kCarRecordedWheels = 8;
constexpr size_t kCarTrackNameSize = 8;

// One car entry, both kinds.
struct S_car_rec_entry {
  int32_t time = 0;
  int32_t kind = 1;
  S_vector pos{0, 0, 0};
  S_quat rot{1, 0, 0, 0};
  // Bits 0-15 hold the revs, 16-23 the signed steering and 24-31 the gear plus one; CarDriveWord
  // packs it.
  uint32_t drive_word = 0;
  // Bit n stands for wheel n, set when it was skidding while touching the ground.
  uint32_t wheel_bits = 0;
  // The low byte is the part class; the upper 24 bits are a wheel index for class 1 and a packed
  // point for the others.
  uint32_t part_code = 0;             // kind 2
  char name[kCarTrackNameSize] = {};  // kind 2, always terminated
};

// The entry's kind decides whether the code and name are read, since a plain sample ends after the
// wheel bits.
S_car_rec_entry ReadCarEntry(const S_rec_track& track, const uint8_t* entry) {
  const uint32_t size = track.SizeOf(entry);
  ByteReader r(entry, size);
  S_car_rec_entry e;
  const S_rec_head head = ReadRecHead(r);
  e.time = head.time;
  e.kind = head.kind;
  e.pos = head.pos;
  e.rot = head.rot;
  e.drive_word = r.U32();
  e.wheel_bits = r.U32();
  if (e.kind == 2) {
    e.part_code = r.U32();
    const std::string name = r.FixedString(kCarTrackNameSize);
    // Copies at most 7 characters into an array that starts zeroed, so the last byte stays zero.
    std::memcpy(e.name, name.data(), std::min(name.size(), kCarTrackNameSize - 1));
  }
  return e;
}

// The caller must provide room for the whole entry, 44 bytes for a sample or 56 for an event,
// because the copy takes its length from the written data alone.
void WriteCarEntry(uint8_t* entry, const S_car_rec_entry& e) {
  ByteWriter w;
  WriteRecHead(w, {e.time, e.kind, e.pos, e.rot});
  w.U32(e.drive_word);
  w.U32(e.wheel_bits);
  if (e.kind == 2) {
    w.U32(e.part_code);
    w.FixedString(std::string_view(e.name, strnlen(e.name, kCarTrackNameSize - 1)),
                  kCarTrackNameSize);
  }
  std::memcpy(entry, w.Data().data(), w.Size());
}

// A ratio truncated toward zero and held to [lo, hi] (NaN counts as 0).
int32_t CarRecordUnits(float ratio, float scale, int32_t lo, int32_t hi) {
  // For example, a ratio of 0.5 with scale 65535 gives 32767.5, which is cut to 32767.
  const float u = ratio * scale;
  if (u != u) return 0;
  // The limits are tested before the cast because converting a float beyond the integer range is
  // undefined.
  if (u <= static_cast<float>(lo)) return lo;
  if (u >= static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(u);
}

// Where a pose lies between two entries at time t: the first's before it,
// the second's after it (or when both are one), else interpolated.
void CarReplayPose(const S_car_rec_entry& a, const S_car_rec_entry& b, bool same, int32_t t,
                   S_vector* pos, S_quat* rot, float* fraction) {
  *fraction = -1.0f;
  if (t <= a.time) {
    *pos = a.pos;
    *rot = a.rot;
  } else if (same || t > b.time) {
    *pos = b.pos;
    *rot = b.rot;
  } else {
    // Here a.time < t <= b.time, so the divisor is above zero. Entries at 1000 and 1050 with t =
    // 1020 give 0.4.
    const float f = static_cast<float>(t - a.time) / static_cast<float>(b.time - a.time);
    *fraction = f;
    *pos = a.pos * (1.0f - f) + b.pos * f;
    *rot = S_quat::Slerp(a.rot, b.rot, f);
  }
  // Applies to the copied rotations as well as the blended one, so callers receive a normalised
  // rotation from every branch.
  rot->Normalize();
}

Y3D_scene* CarReplayScene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

// The revs must already fit 16 bits. Revs 32767, steering -127 and gear 2 give 0x03817FFF: 0x7FFF,
// then 0x81 as the low byte of -127, then 3. The added one lets gear -1 be stored as 0.
uint32_t CarDriveWord(uint32_t revs, int32_t steering, int32_t gear) {
  return revs | (static_cast<uint32_t>(steering) & 0xFFu) << 16 |
         (static_cast<uint32_t>(gear + 1) & 0xFFu) << 24;
}

}  // namespace

// Builds a kind 1 entry directly in a track's data, using the same packing as RecordSample but
// without its 50 ms gap or pending events.
void AppendRepCarSample(S_rep_track& track, const S_car_rep_sample& sample) {
  track.entry_size[1] = kCarSampleSize;
  track.entry_size[2] = track.entry_size[3] = kCarPartEventSize;
  S_car_rec_entry e;
  e.time = sample.time;
  e.pos = sample.pos;
  e.rot = sample.rot;
  e.drive_word =
      CarDriveWord(static_cast<uint32_t>(CarRecordUnits(sample.revs, 65535.0f, 0, 65535)),
                   CarRecordUnits(sample.steering, 127.0f, -127, 127), sample.gear);
  e.wheel_bits = sample.skidding_wheels & 0xFFu;
  // The offset is kept instead of a pointer because the resize may move the data.
  const size_t at = track.data.size();
  track.data.resize(at + kCarSampleSize);
  WriteCarEntry(track.data.data() + at, e);
}

// Announces the entry sizes this file writes. Without an actor world nothing is registered, and
// the result is still true.
bool C_car::RecRegister() {
  if (C_actor_world* world = ActorWorld())
    world->RegisterRecordedActor(this, kCarSampleSize, kCarPartEventSize, kCarPartEventSize);
  return true;
}

// Returns the kind of the entry written, or -1 when there was none. Each call writes at most one
// entry of its own; with several pending events it calls itself for the earlier ones, so one outer
// call empties the queue. Events are not held back by the 50 ms gap.
int32_t C_car::RecordSample(int32_t t) {
  if (!track || !frame) return -1;
  std::vector<S_car_record_event>& events = replay.pending_events;
  const int32_t pending = static_cast<int32_t>(events.size());
  S_car_rec_entry e;
  if (pending > 0) {
    const S_car_record_event event = events.back();
    events.pop_back();
    // The earlier events first, so the entries follow the order of tearing.
    if (!events.empty()) RecordSample(t);
    e.kind = 2;
    e.part_code = event.code;
    if (event.actor && event.actor->track)
      std::memcpy(e.name, event.actor->track->name,
                  strnlen(event.actor->track->name, kCarTrackNameSize - 1));
  } else if (t - track->time < kCarSampleGap) {
    // Too soon after the last entry, and no event is waiting that would justify writing one.
    return -1;
  }
  // pending was counted before the event was popped, so nested calls get smaller offsets and the
  // times rise strictly. Three events at t = 1000 are stamped 1001, 1002 and 1003.
  e.time = t + pending;
  const C_vehicle& v = vehicle;
  SyncFrameMatrix(frame);
  e.pos = frame->GetPos();
  e.rot = frame->rot;
  uint32_t revs = 0;
  // A stopped engine is recorded as 0 revs, which ReplayDrive turns back into a stopped engine.
  // The second test also prevents a division by zero.
  if (v.sounds.engine_running && v.drive.max_revs > 0.0f)
    revs = static_cast<uint32_t>(
        CarRecordUnits(v.drive.engine_revs / v.drive.max_revs, 65535.0f, 0, 65535));
  // Steering is stored as a share of this lock, and ReplayDrive multiplies by the same value to
  // recover the angle.
  const float lock = v.params.steer_angle_standing;
  const int32_t steering =
      lock > 0.0f ? CarRecordUnits(v.controls.steer_angle / lock, 127.0f, -127, 127) : 0;
  e.drive_word = CarDriveWord(revs, steering, v.drive.gear);
  const int32_t wheels = std::min(kCarRecordedWheels, static_cast<int32_t>(v.wheels.size()));
  for (int32_t n = 0; n < wheels; ++n) {
    const S_vehicle_wheel* w = v.wheels[static_cast<size_t>(n)];
    if (w && (w->flags & kWheelSkidding) && (w->flags & kWheelTouching)) e.wheel_bits |= 1u << n;
  }
  uint8_t* entry = track->NewEntry(e.kind);
  if (!entry) return -1;
  WriteCarEntry(entry, e);
  // The next gap is measured from the entry's own stamp: after an event stamped 1003 a plain
  // sample is accepted from 1053 on.
  track->time = e.time;
  return e.kind;
}

// Acts only when the current entry is an event. It finds the part named by the code, marks it lost
// or broken on the car, and gives its frame to a new C_car_part that follows the track named in
// the entry.
void C_car::ReplayAnim(int32_t) {
  if (!track || !track->current || RecEntryKind(track->current) != 2) return;
  const S_car_rec_entry e = ReadCarEntry(*track, track->current);
  // A code of 0x0301, for example, means class 1 and index 3, that is wheel 3.
  const uint32_t part_class = e.part_code & 0xFFu;
  const uint32_t index = e.part_code >> 8;
  C_vehicle& v = vehicle;
  Y3D_frame* part_frame = nullptr;
  if (part_class == 1) {
    // The index comes from the recording, so it is checked against this car's wheels. The lost
    // flag set below makes a repeated visit to the same event do nothing.
    S_vehicle_wheel* w = index < v.wheels.size() ? v.wheels[index] : nullptr;
    if (!w || !w->wheel_frame || (w->flags & kWheelLost)) return;
    w->flags |= kWheelLost;
    part_frame = w->wheel_frame;
  } else {
    // The part's class code and the kind of deformable part it stands for.
    static constexpr int16_t kKindOfClass[8] = {0, -1, 2, 5, 7, 4, 6, 8};
    // The bounds test must come before the table lookup. Class 1, the wheels, has no kind here
    // because the branch above deals with it.
    if (part_class >= 8 || kKindOfClass[part_class] < 0) return;
    const int32_t found = v.FindPartByPackedPoint(24, index, kKindOfClass[part_class], true);
    if (found < 0) return;
    S_deform_part& part = v.damage.deform_parts[static_cast<size_t>(found)];
    if (!part.frame) return;
    part.flags |= kPartBroken;
    part_frame = part.frame;
  }
  auto* part = new C_car_part;
  part->SetFrame(part_frame);
  part_frame->SetOn(false);
  part_frame->Update();
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  // Without a mission there is nobody to hand the new part to, so it is released; the car's own
  // part stays switched off and marked.
  if (!mission) {
    part->Release();
    return;
  }
  g_game->AddActor(part, 1);
  mission->AddActor(part);
  // The part plays its own track of the recording from here.
  g_recorder.RebindActor(part, e.name);
  g_recorder.SetActorMode(part, 0);
}

// Shows the recorded pose on the frame and stores the packed driving values for ReplayDrive. The
// frame is set first and the vehicle's position is then read back from it, so the two agree.
void C_car::ReplayStep(int32_t dt) {
  if (!track || !track->current || !frame) return;
  // A parked car went to the idle list on its first frame, where nothing
  // ticks it: played later, it comes back so that its late update shows the
  // replayed revs, steering and wheels.
  if (mode == kModeIdle) SetMode(kModeActive);
  const int32_t now = ActorWorld() ? ActorWorld()->RecorderPlayTime() : 0;
  const S_car_rec_entry a = ReadCarEntry(*track, track->current);
  // At the end of the track the current entry also serves as the second one, which makes the pose
  // hold still.
  const bool same = !track->next || track->next == track->current;
  const S_car_rec_entry b = same ? a : ReadCarEntry(*track, track->next);
  S_vector p;
  S_quat q;
  float f = 0.0f;
  CarReplayPose(a, b, same, now, &p, &q, &f);
  // The fraction is negative when the time lies outside the two entries; the velocity and last
  // position are then left as they were.
  if (f >= 0.0f) {
    // The step in ms is turned into seconds: 0.5 m covered in 20 ms gives 25 m/s. A step below 1
    // ms gives zero velocity instead of a division by zero.
    vehicle.motion.velocity =
        dt >= 1 ? (p - replay.last_position) * (1.0f / (static_cast<float>(dt) * 0.001f))
                : S_vector(0, 0, 0);
    replay.last_position = p;
  }
  SetFramePos(frame, p);
  SetFrameRot(frame, q);
  if (Y3D_scene* scene = CarReplayScene()) scene->SetFrameSector(frame, frame->GetWorldPos());
  frame->Update();
  vehicle.motion.position = frame->GetWorldPos();
  pos = vehicle.motion.position;
  // These values come from the earlier entry without blending, so revs, steering and gear change
  // in steps while the pose moves smoothly.
  replay.revolutions = static_cast<uint16_t>(a.drive_word & 0xFFFFu);
  replay.steering_and_gear = static_cast<uint16_t>(a.drive_word >> 16);
  replay.wheel_bits = static_cast<uint8_t>(a.wheel_bits);
}

// Places only the frame for time t; velocity, last position and the packed driving values are
// untouched. The result is true even when there is no track or no entry to show.
bool C_car::ReplaySeek(int32_t t) {
  if (!track || !frame) return true;
  uint8_t* ea = nullptr;
  uint8_t* eb = nullptr;
  if (!track->FindBracket(t, &ea, &eb)) return true;
  const S_car_rec_entry a = ReadCarEntry(*track, ea);
  const S_car_rec_entry b = eb == ea ? a : ReadCarEntry(*track, eb);
  S_vector p;
  S_quat q;
  float f = 0.0f;
  CarReplayPose(a, b, eb == ea, t, &p, &q, &f);
  SetFramePos(frame, p);
  SetFrameRot(frame, q);
  if (Y3D_scene* scene = CarReplayScene()) scene->SetFrameSector(frame, frame->GetWorldPos());
  frame->Update();
  return true;
}

// Evaluates the track without moving the car. The output is the zero vector when there is no track
// or no bracket for t.
void C_car::GetRecordedPos(int32_t t, S_vector* out) {
  if (!out) return;
  *out = S_vector(0, 0, 0);
  uint8_t* ea = nullptr;
  uint8_t* eb = nullptr;
  if (!track || !track->FindBracket(t, &ea, &eb)) return;
  const S_car_rec_entry a = ReadCarEntry(*track, ea);
  const S_car_rec_entry b = eb == ea ? a : ReadCarEntry(*track, eb);
  S_quat unused;
  float f = 0.0f;
  CarReplayPose(a, b, eb == ea, t, out, &unused, &f);
}

// Rebuilds the vehicle's visible state from what ReplayStep stored. The wheel flags are set before
// UpdateWheels at the end, which runs on the replayed speed, steering and flags.
void C_car::ReplayDrive(uint32_t dt_ms) {
  C_vehicle& v = vehicle;
  ++replay.replayed_frames;
  const float t = static_cast<float>(dt_ms) * 0.001f;
  v.motion.step_distance = v.motion.velocity.Length() * t;
  v.SyncFromFrame();
  v.drive.engine_revs = static_cast<float>(replay.revolutions) / 65535.0f * v.drive.max_revs;
  // Decoded revs below 1 count as a stopped engine, the counterpart of the zero that RecordSample
  // stores.
  v.sounds.engine_running = v.drive.engine_revs >= 1.0f ? 1 : 0;
  // The byte is a share of the standing lock; the setter takes a share of
  // the lock at this speed.
  const auto steering = static_cast<int8_t>(replay.steering_and_gear & 0xFFu);
  // A byte of 64 with a standing lock of 0.6 gives an angle of about 0.30; if steer_max is 0.4,
  // the share passed on is about 0.76.
  const float angle = static_cast<float>(steering) / 127.0f * v.params.steer_angle_standing;
  const float share = v.controls.steer_max > 0.0f ? angle / v.controls.steer_max : 0.0f;
  v.SetSteering(std::clamp(share, -1.0f, 1.0f));
  // Undoes the offset of one from CarDriveWord, so a stored 0 is gear -1.
  v.SetGear(static_cast<int32_t>(replay.steering_and_gear >> 8) - 1);
  const int32_t wheels = std::min(kCarRecordedWheels, static_cast<int32_t>(v.wheels.size()));
  for (int32_t n = 0; n < wheels; ++n) {
    S_vehicle_wheel* w = v.wheels[static_cast<size_t>(n)];
    if (!w) continue;
    // Both flags are set or cleared together; wheels past the eighth are not recorded and keep
    // their flags.
    if (replay.wheel_bits & (1u << n))
      w->flags |= kWheelSkidding | kWheelPlatform;
    else
      w->flags &= ~(static_cast<uint32_t>(kWheelSkidding) | kWheelPlatform);
    w->slide_sine = 0.0f;
  }
  v.UpdateWheels(t, -v.motion.axis_up, false);
}
