// A person recorded and played back by the cut-scene recorder: samples of
// its pose, animation word and gaze, their replay with blended recorder
// animations, seeking, and the note a sample carries.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/framework/actor_world.h"
#include "game/framework/rec_track.h"
#include "game/human/human.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/plain_files.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

namespace {

// Every kind shares the head and the animation word, which make up the 40 bytes. Kind 2 adds the
// 4-byte seek value, and kind 3 adds that and the 12-byte gaze point.
constexpr uint32_t kHumanRecSize1 = 40;
constexpr uint32_t kHumanRecSize2 = 44;
constexpr uint32_t kHumanRecSize3 = 56;
constexpr int32_t kHumanRecSampleMs = 100;
constexpr int32_t kHumanRecLookSampleMs = 40;
// Weight change per millisecond; crossing the full range from 0 to 1 takes 250 ms.
constexpr float kHumanRecBlendRate = 0.004f;
// The animation word's fields.
constexpr uint32_t kHumanRecStateMask = 0x7FF;
// States with this bit set index the recorder's animation list, offset by kRecAnimIdBase. Those
// without it are ordinary table states played through SetAnimState.
constexpr uint32_t kHumanRecRecorderAnim = 0x400;
constexpr uint32_t kHumanRecFlagsMask = 0xF800;
// A cut holds this entry's pose until the next entry becomes current, instead of gliding towards
// it.
constexpr uint32_t kHumanRecCut = 0x8000;
// The flags shifted down by 8: reset the player / blend at once, loop, root motion.
constexpr uint32_t kHumanRecFlagReset = 0x40;
constexpr uint32_t kHumanRecFlagLoop = 0x20;
constexpr uint32_t kHumanRecFlagMotion = 0x10;
// The seek value's low 12 bits count steps of 40 ms, so 25 means 1000 ms and the largest offset is
// 163800 ms.
constexpr int32_t kHumanRecSeekStepMs = 40;

// One entry of a person's track (40, 44 or 56 bytes by kind).
struct S_human_rec_entry {
  int32_t time = 0;
  int32_t kind = 1;
  S_vector pos{0, 0, 0};
  S_quat rot{1, 0, 0, 0};
  // From the low end: 11 bits of state, 5 of flags, 8 for the note's target index, 4 for the
  // note's value and 4 for the gaze code.
  uint32_t word = 0;
  uint32_t seek = 0;       // kinds 2 and 3
  S_vector gaze{0, 0, 0};  // kind 3

  // The fields must be read in the order Write stores them. Those a kind lacks keep their zero
  // defaults, so callers may look at seek and gaze without testing the kind first.
  static S_human_rec_entry Read(const uint8_t* entry) {
    ByteReader r(entry, kHumanRecSize3);
    S_human_rec_entry e;
    const S_rec_head head = ReadRecHead(r);
    e.time = head.time;
    e.kind = head.kind;
    e.pos = head.pos;
    e.rot = head.rot;
    e.word = r.U32();
    if (e.kind == 2 || e.kind == 3) e.seek = r.U32();
    if (e.kind == 3) {
      e.gaze.x = r.F32();
      e.gaze.y = r.F32();
      e.gaze.z = r.F32();
    }
    return e;
  }
  // Copies only as many bytes as the kind uses, so the destination must have been allocated for
  // that same kind.
  void Write(uint8_t* entry) const {
    ByteWriter w;
    WriteRecHead(w, {time, kind, pos, rot});
    w.U32(word);
    if (kind == 2 || kind == 3) w.U32(seek);
    if (kind == 3)
      for (float f : {gaze.x, gaze.y, gaze.z}) w.F32(f);
    std::memcpy(entry, w.Data().data(), w.Size());
  }
};

// The entries' pose at t: the earlier one up to its time or at a cut, the
// later one from its time, else between them.
void HumanRecPose(const S_human_rec_entry& s, const S_human_rec_entry& p, bool same, int32_t t,
                  bool with_cut, S_vector* pos, S_quat* rot) {
  if (s.time >= t || (with_cut && (s.word & kHumanRecCut))) {
    *pos = s.pos;
    *rot = s.rot;
  } else if (same || t >= p.time) {
    *pos = p.pos;
    *rot = p.rot;
  } else {
    // Reached only when s.time < t < p.time, so the divisor is above zero. With entries at 1000
    // and 1100, t = 1025 gives w = 0.25.
    const float w = static_cast<float>(t - s.time) / static_cast<float>(p.time - s.time);
    *pos = s.pos + (p.pos - s.pos) * w;
    *rot = S_quat::Slerp(s.rot, p.rot, w);
  }
}

// Where the animation of entry `at` began: the first entry of the run of
// entries with its state, or the time a kind-2 entry's seek data gives.
int32_t HumanRecAnimStart(const S_rec_track& track, uint8_t* at) {
  int32_t start = RecEntryTime(at);
  // No 11-bit state can equal this value, so the first entry always opens a run.
  uint32_t state = 0xFFFFFFFFu;
  if (!track.first_block) return start;
  for (uint8_t* e = track.first_block + kRecBlockHead; e; e = track.EntryAfter(e)) {
    const S_human_rec_entry entry = S_human_rec_entry::Read(e);
    // A kind-2 entry opens a new run even if the state is unchanged, because it carries its own
    // offset. At time 5000 with seek 25 the animation began at 5000 - 25 * 40 = 4000.
    if ((entry.word & kHumanRecStateMask) != state || entry.kind == 2) {
      state = entry.word & kHumanRecStateMask;
      start = entry.time;
      if (entry.kind == 2) start -= static_cast<int32_t>(entry.seek & 0xFFF) * kHumanRecSeekStepMs;
    }
    if (e == at) break;
  }
  return start;
}

// Folds a missing frame and a frame of another type into one null result, so callers need a single
// test before touching animation stages.
Y3D_model* HumanRecModel(Y3D_frame* frame) {
  return frame && frame->GetType() == Y3DFRAME_MODEL ? static_cast<Y3D_model*>(frame) : nullptr;
}

}  // namespace

// Adds a plain kind-1 entry with a zero animation word. The entry sizes are set on each call, so a
// new track needs no separate setup.
void AppendRepFigureSample(S_rep_track& track, int32_t time, const S_vector& pos, const S_quat& rot) {
  track.entry_size[1] = kHumanRecSize1;
  track.entry_size[2] = kHumanRecSize2;
  track.entry_size[3] = kHumanRecSize3;
  S_human_rec_entry e;
  e.time = time;
  e.pos = pos;
  e.rot = rot;
  // An offset is kept rather than a pointer, because the resize may move the buffer.
  const size_t at = track.data.size();
  track.data.resize(at + kHumanRecSize1);
  e.Write(track.data.data() + at);
}

bool C_human::RecRegister() {
  if (C_actor_world* world = ActorWorld())
    world->RegisterRecordedActor(this, kHumanRecSize1, kHumanRecSize2, kHumanRecSize3);
  return true;
}

// The note is only held here until RecordSample puts it into an entry, and a second note before
// that replaces the first. Outside recording the call is ignored, including the one made by
// ReplaySeek.
void C_human::RecordNote(C_actor* target, uint32_t value) {
  if (!(rec_flags & kRecRecording)) return;
  record.note_set = 1;
  record.note_value = value;
  const Y3D_frame* target_frame = target ? target->GetFrame() : nullptr;
  // A null target, or one without a frame, leaves the name empty, which RecordSample stores as
  // target index 0xFF.
  record.note_name = target_frame ? target_frame->GetName() : "";
  if (record.note_name.size() > 35) record.note_name.resize(35);
  if (frame) {
    record.note_pos = frame->pos;
    record.note_rot = frame->rot;
  }
}

// Returns the kind of the entry written, or -1 when none was. Look flags and the pending note are
// cleared only after NewEntry succeeds, so a failed or skipped sample leaves both for a later
// call.
int32_t C_human::RecordSample(int32_t time_ms) {
  S_rec_track* t = track;
  if (!t || !frame) return -1;
  const uint32_t flags = look.look_flags;
  const int32_t since = time_ms - t->time;
  // The first entry, a pending note and look flag 8 are written at once. Otherwise samples are 100
  // ms apart, or 40 ms while look flag 1 is set.
  const bool due = !t->first_block || since >= kHumanRecSampleMs ||
                   ((flags & 1) && since >= kHumanRecLookSampleMs) || (flags & 8) ||
                   record.note_set;
  if (!due) return -1;
  int32_t kind = 1;
  uint32_t gaze = 0, clear = 0;
  // Only these flag combinations can be stored; any other skips the sample. Kind 3 is chosen where
  // the look point must be saved, and `clear` lists the flags that the entry uses up.
  switch (flags) {
    case 0: break;
    case 2: gaze = 2; break;
    case 4: gaze = 4; break;
    case 1: kind = 3, gaze = 1, clear = 1 | 4; break;
    case 3: kind = 3, gaze = 3, clear = 1 | 4; break;
    case 10: kind = 3, gaze = 2, clear = 8; break;
    case 11: kind = 3, gaze = 3, clear = 1 | 4 | 8; break;
    default: return -1;
  }
  uint8_t* out = t->NewEntry(kind);
  if (!out) return -1;
  look.look_flags &= ~clear;
  // The note: its value and its target's place in the recorder's name list.
  uint32_t note = 0;
  if (record.note_set) {
    if (record.note_name.empty()) {
      // Index 0xFF marks a note without a target, so ReplaySeek skips the name lookup for it.
      note = (record.note_value & 0xF) << 24 | 0xFF0000;
    } else {
      const int32_t index = g_recorder.FindAnimName(record.note_name.c_str());
      if (index >= 0)
        note = ((record.note_value & 0xF) << 8 | (static_cast<uint32_t>(index) & 0xFF)) << 16;
    }
    record.note_set = 0;
  }
  SyncFrameMatrix(frame);
  S_human_rec_entry e;
  e.time = time_ms;
  e.kind = kind;
  e.pos = frame->pos;
  e.rot = frame->rot;
  // The state is masked to 11 bits so that it cannot spill into the note or gaze fields. The flag
  // bits stay zero in entries written here.
  e.word = note | (static_cast<uint32_t>(anim.anim_state) & kHumanRecStateMask) | gaze << 28;
  if (kind == 3) e.gaze = look.look_point;
  e.Write(out);
  return kind;
}

// Starts the animation of track->current, so the caller must set that entry first. Table states go
// to the animation player, while recorder animations are put directly on one of the model's two
// stages.
void C_human::ReplayAnim(int32_t time_ms) {
  if (!track || !track->current) return;
  const S_human_rec_entry e = S_human_rec_entry::Read(track->current);
  const uint32_t state = e.word & kHumanRecStateMask;
  // After the shift, word bits 0x4000, 0x2000 and 0x1000 become the reset, loop and motion flags
  // 0x40, 0x20 and 0x10.
  const uint32_t f = (e.word & kHumanRecFlagsMask) >> 8;
  anim.req_anim_state = static_cast<int32_t>(state);
  // 2. A table animation.
  if (!(state & kHumanRecRecorderAnim)) {
    if (f & kHumanRecFlagReset) anim.anim_player.Reset();
    SetAnimState(0.0f, 1, 0);
    return;
  }
  // 3. An animation of the recorder's list.
  const int32_t index = static_cast<int32_t>(state) - kRecAnimIdBase;
  Y3D_anim_set* set = g_recorder.GetAnim(index);
  Y3D_model* model = HumanRecModel(frame);
  if (!set || !model) return;
  // Successive samples of one animation repeat its state, so a kind-1 entry whose set is already
  // on the active stage must not restart it. Kinds 2 and 3 go on because they carry a seek value.
  if (model->GetAnimation(record.replay_toggle ? 1 : 0) == set && e.kind != 2 && e.kind != 3)
    return;
  // The new animation goes to the other stage, leaving the old one in place on its own.
  record.replay_toggle = record.replay_toggle ? 0 : 1;
  const int32_t stage = record.replay_toggle ? 1 : 0;
  if (record.replay_toggle)
    record.replay_blend = (f & kHumanRecFlagReset) ? 0.0f : 1.0f;
  else
    record.replay_blend = (f & kHumanRecFlagReset) ? 1.0f : 0.0f;
  model->SetAnimation(set, stage, 1.0f, (f & kHumanRecFlagLoop) ? 2 : 1);
  // Root motion of the previous animation is dropped first, so it cannot carry over into one that
  // has no motion flag or an empty track.
  record.motion_anim = -1;
  const S_rec_anim* rec_anim = g_recorder.GetAnimTrack(index);
  if ((f & kHumanRecFlagMotion) && rec_anim && rec_anim->track.length > 0) {
    record.motion_anim = index;
    record.motion_ms = 0;
  }
  // Keeps how late the entry was picked up. An entry at 1000 started at 1030 leaves 30, which the
  // next ReplayStep uses as its step.
  record.replay_counter = time_ms - e.time;
  record.blend_running = 1;
  if (e.kind == 2 || e.kind == 3)
    model->SetAnimTime(stage, static_cast<int32_t>(e.seek & 0xFFF) * kHumanRecSeekStepMs);
  anim.anim_state = static_cast<int32_t>(state);
}

void C_human::ReplayStep(int32_t dt_ms) {
  if (!track || !track->current || !frame) return;
  // 1.
  int32_t step = dt_ms;
  // The stored lateness replaces dt_ms for one step instead of being added to it, then is cleared
  // so it counts once.
  if (record.replay_counter >= 1) {
    step = record.replay_counter;
    record.replay_counter = 0;
  }
  // 2.
  const int32_t t = ActorWorld() ? ActorWorld()->RecorderPlayTime() : 0;
  const S_human_rec_entry s = S_human_rec_entry::Read(track->current);
  // At the end of the track there is nothing to blend towards, so the current entry stands in for
  // both and its pose is held.
  const bool same = !track->next || track->next == track->current;
  const S_human_rec_entry p = same ? s : S_human_rec_entry::Read(track->next);
  S_vector pos;
  S_quat rot;
  HumanRecPose(s, p, same, t, true, &pos, &rot);
  // 3. A table animation of the current entry is asked for.
  const uint32_t state = s.word & kHumanRecStateMask;
  // Checked on every step, so a state changed by something else during playback is brought back to
  // the recorded one.
  if (!(state & kHumanRecRecorderAnim) && anim.anim_state != static_cast<int32_t>(state)) {
    anim.req_anim_state = static_cast<int32_t>(state);
    SetAnimState(0.0f, 1, 0);
  }
  // 4. Blending between the two stages.
  Y3D_model* model = HumanRecModel(frame);
  if (model && record.blend_running) {
    const float delta = static_cast<float>(step) * kHumanRecBlendRate;
    record.replay_blend += record.replay_toggle ? delta : -delta;
    if (record.replay_blend >= 1.0f) {
      model->StopAnimation(1);
      record.replay_blend = 1.0f;
      record.blend_running = 0;
    } else if (record.replay_blend <= 0.0f) {
      model->StopAnimation(0);
      record.replay_blend = 0.0f;
      record.blend_running = 0;
    }
    model->SetAnimWeight(0, record.replay_blend);
    model->SetAnimWeight(1, 1.0f - record.replay_blend);
  }
  // 5. The root motion of a recorder animation.
  bool turned = false;
  S_vector facing;
  if (const S_rec_anim* a =
          record.motion_anim >= 0 ? g_recorder.GetAnimTrack(record.motion_anim) : nullptr) {
    record.motion_ms += step;
    const auto ms = static_cast<uint32_t>(record.motion_ms);
    // The offset is sampled from the animation's start and added to the recorded position each
    // time, so it does not build up from step to step. The recorded rotation turns it from the
    // person's own axes.
    pos = pos + rot.Rotate(SampleTrackPosition(a->track, ms));
    if (a->track.has_directions) {
      facing = rot.Rotate(SampleTrackDirection(a->track, ms));
      turned = true;
    }
  }
  // 6.
  frame->Tick(step);
  // The pose is written after Tick so that the recorded values have the last word. In a vehicle it
  // is left alone, because the recording must not pull the person off the seat.
  if (!car.vehicle) {
    SetFramePos(frame, pos);
    if (turned)
      frame->SetDir(facing, 0.0f);
    else
      SetFrameRot(frame, rot);
  }
  frame->Update();
  // 7.
  if (Y3D_scene* scene = ActorWorld() ? ActorWorld()->ActorScene() : nullptr) {
    // The sector is looked up at the base joint if there is one, else 0.5 above the frame's
    // origin, which keeps the test point off the floor.
    const S_vector at = body.base_joint ? body.base_joint->GetWorldPos()
                                        : frame->GetPos() + S_vector(0.0f, 0.5f, 0.0f);
    scene->SetFrameSector(frame, at);
  }
}

// Moves playback to time_ms by setting the current entries, pose, animation, note and gaze in that
// order. A time outside the recording still poses the person by the entries found, but returns
// false.
bool C_human::ReplaySeek(int32_t time_ms) {
  uint8_t *a = nullptr, *b = nullptr;
  if (!track || !track->FindBracket(time_ms, &a, &b) || !frame) return false;
  const S_human_rec_entry s = S_human_rec_entry::Read(a);
  const S_human_rec_entry p = a == b ? s : S_human_rec_entry::Read(b);
  const int32_t first = RecEntryTime(track->first_block + kRecBlockHead);
  const bool inside = time_ms >= first && time_ms <= track->time;
  // Pose and animation of the entry at or before the time.
  track->current = a;
  track->next = b;
  S_vector pos;
  S_quat rot;
  HumanRecPose(s, p, a == b, time_ms, true, &pos, &rot);
  if (!car.vehicle) {
    SetFramePos(frame, pos);
    SetFrameRot(frame, rot);
  }
  ReplayAnim(time_ms);
  // A recorder animation runs from where it began, not from the entry.
  const uint32_t state = s.word & kHumanRecStateMask;
  Y3D_model* model = HumanRecModel(frame);
  // Read after ReplayAnim, since that call may have switched the active stage.
  const int32_t stage = record.replay_toggle ? 1 : 0;
  // The set is compared because ReplayAnim can return without starting it, for example when the
  // recorder has no such animation.
  if ((state & kHumanRecRecorderAnim) && model &&
      model->GetAnimation(stage) ==
          g_recorder.GetAnim(static_cast<int32_t>(state) - kRecAnimIdBase) &&
      model->GetAnimation(stage)) {
    // If the run of this state began at 2000, a seek to 3500 puts the animation at 1500, even when
    // the nearest entry lies at 3400.
    const int32_t into = time_ms - HumanRecAnimStart(*track, a);
    model->SetAnimTime(stage, into > 0 ? into : 0);
    // The stage already stands at the right time, so the lateness left by ReplayAnim would
    // otherwise be counted twice.
    record.replay_counter = 0;
  }
  frame->Update();
  // The entry's note again: its target is found by frame name.
  const uint32_t target = (s.word >> 16) & 0xFF;
  if (s.word & 0xFF0000) {
    C_actor* found = nullptr;
    if (target != 0xFF) {
      // An index beyond the current name list gives no name, and the note is then passed on
      // without a target.
      const char* name = g_recorder.anim_registry.size() > target
                             ? g_recorder.anim_registry[target].name.c_str()
                             : nullptr;
      if (name && g_game) found = g_game->FindActorByName(name);
    }
    RecordNote(found, (s.word >> 24) & 0xF);
  }
  // The gaze: only a seek turns the head.
  switch (s.word >> 28) {
    case 1: LookAt(s.gaze); break;
    case 3: AimAt(s.gaze); break;
    case 4: ResetLook(); break;
    default: break;
  }
  return inside;
}

// Reads the track without moving track->current, so it can be asked during playback. A missing
// track or bracket gives the zero vector, and root motion is not included.
void C_human::GetRecordedPos(int32_t time_ms, S_vector* out) {
  if (!out) return;
  *out = S_vector(0, 0, 0);
  uint8_t *a = nullptr, *b = nullptr;
  if (!track || !track->FindBracket(time_ms, &a, &b)) return;
  const S_human_rec_entry s = S_human_rec_entry::Read(a);
  S_quat rot;
  HumanRecPose(s, a == b ? s : S_human_rec_entry::Read(b), a == b, time_ms, true, out, &rot);
}

// Uses the same interpolation as GetRecordedPos, without disturbing playback. When nothing is
// found the result is all zeros, which is not a valid rotation, so callers can tell it apart.
void C_human::GetRecordedRot(int32_t time_ms, S_quat* out) {
  if (!out) return;
  *out = S_quat(0, 0, 0, 0);
  uint8_t *a = nullptr, *b = nullptr;
  if (!track || !track->FindBracket(time_ms, &a, &b)) return;
  const S_human_rec_entry s = S_human_rec_entry::Read(a);
  S_vector pos;
  HumanRecPose(s, a == b ? s : S_human_rec_entry::Read(b), a == b, time_ms, true, &pos, out);
}

std::string HumanDumpFileName(const char* frame_name) {
  // Only letters, digits, '_', '-' and single dots; at most 32 characters.
  std::string name;
  for (const char* c = frame_name ? frame_name : ""; *c && name.size() < 32; ++c) {
    const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                       (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
    // Other characters are dropped, not replaced: "a/b" becomes "ab" and "a..b" becomes "a.b".
    // Different frame names can therefore end up with the same file name.
    if (plain || (*c == '.' && !name.empty() && name.back() != '.')) name += *c;
  }
  while (!name.empty() && name.back() == '.') name.pop_back();
  // Reached for a null or empty name and for one made up entirely of dropped characters.
  if (name.empty()) name = "unnamed";
  return "debug\\" + name + ".dump";
}

std::string HumanDumpText(const S_rec_track& track) {
  char line[128];
  std::snprintf(line, sizeof line, "lastKeyTime = %d\n", track.time);
  std::string text = line;
  if (!track.first_block) return text;
  int32_t n = 0;
  // An entry of size zero ends the listing, as does the end of the chain.
  for (uint8_t* e = track.first_block + kRecBlockHead; e && track.SizeOf(e);
       e = track.EntryAfter(e), ++n) {
    const S_human_rec_entry entry = S_human_rec_entry::Read(e);
    // The flags are printed in place, not shifted down, so the loop flag shows as 8192.
    std::snprintf(line, sizeof line, "key[%d](%d):   animid = %d      animflags = %d\n", n,
                  entry.time, static_cast<int32_t>(entry.word & kHumanRecStateMask),
                  static_cast<int32_t>(entry.word & kHumanRecFlagsMask));
    text += line;
    // The entry at the track's last time is the final one listed; anything stored after it is left
    // out.
    if (entry.time >= track.time) break;
  }
  return text;
}

void C_human::DumpTrack() {
#ifndef NDEBUG
  // Builds with NDEBUG compile the body away, so the call then does nothing. Otherwise the folder
  // is created before the file is written into it.
  if (!track) return;
  const std::string text = HumanDumpText(*track);
  GetPlainFiles().CreateFolder("debug");
  GetPlainFiles().Replace(
      HumanDumpFileName(frame ? frame->GetName() : ""),
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
#endif
}
