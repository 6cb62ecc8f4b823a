// The recorder object: its lists, tracks and bindings, its clock and the
// per-frame cycle.
#include "game/presentation/recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "game/framework/actor.h"
#include "game/presentation/speech.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"

// Records and replays actors along tracks, with all of them timed by one clock that AdvanceTime
// and SetTime move and ComputePlayTime turns into play_time. SetMode asks the actors in play_list
// and record_list to record or replay; Tick then steps their tracks and the events once per frame.
// A track belongs to tracks_, while actors, bindings and lists hold plain pointers, so freeing a
// track first clears those that lead to it. A binding ties a track's name to an actor and can keep
// the track when the actor has gone.
C_recorder g_recorder;

namespace {

bool RecorderListHas(const std::vector<C_actor*>& list, const C_actor* actor) {
  return std::find(list.begin(), list.end(), actor) != list.end();
}

void RecorderListRemove(std::vector<C_actor*>& list, const C_actor* actor) {
  list.erase(std::remove(list.begin(), list.end(), actor), list.end());
}

// Truncation toward zero held inside the int range.
int32_t RecorderTrunc(float v) {
  // The largest float below 2^31. Casting anything above the int range is undefined, so 3e9 gives
  // INT32_MAX instead.
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483520.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::string RecorderFrameName(const C_actor* actor) {
  const Y3D_frame* frame = actor ? actor->GetFrame() : nullptr;
  return frame ? frame->GetName() : "";
}

}  // namespace

C_recorder::C_recorder() = default;

// Actors are not touched here: Unload lets go of them first, and at exit they
// are gone.
C_recorder::~C_recorder() { StartMusic(nullptr); }

// ---- modes ----

void C_recorder::SetMode(uint32_t new_mode) {
  // Tick takes a difference between previous_mode and mode as the first frame of a mode. Setting
  // the same mode again makes the two equal, so it does not restart the tracks.
  previous_mode = mode;
  if (mode == new_mode) return;
  mode = new_mode;
  switch (new_mode) {
    case kRecorderOff:
      for (C_actor* a : record_list) {
        a->rec_flags &= ~kRecRegistered;
        a->RequestRecord(false);
        a->RequestReplay(false);
      }
      for (C_actor* a : play_list) {
        a->rec_flags &= ~kRecRegistered;
        a->RequestReplay(false);
      }
      break;
    case kRecorderPlay:
      // Actors in record_list replay too in this mode but stay in their list, so a later switch to
      // recording finds them there.
      for (C_actor* a : record_list) {
        a->rec_flags |= kRecRegistered;
        a->RequestRecord(false);
        a->RequestReplay(true);
      }
      for (C_actor* a : play_list) {
        a->rec_flags |= kRecRegistered;
        a->RequestReplay(true);
      }
      break;
    case kRecorderRecord:
      for (C_actor* a : record_list) {
        a->rec_flags &= ~kRecRegistered;
        a->RequestReplay(false);
        a->RequestRecord(true);
      }
      for (C_actor* a : play_list) {
        a->rec_flags |= kRecRegistered;
        a->RequestReplay(true);
      }
      break;
    // Other modes change only the number; the actors keep their flags and requests.
    default: break;
  }
}

// ---- tracks ----

S_rec_track* C_recorder::CreateTrack(uint32_t size1, uint32_t size2, uint32_t size3,
                                     int32_t actor_type) {
  // An entry larger than a fresh block's room would be written past the block.
  if (!RecEntrySizeFits(size1) || (size2 && !RecEntrySizeFits(size2)) ||
      (size3 && !RecEntrySizeFits(size3)))
    return nullptr;
  auto track = std::make_unique<S_rec_track>();
  track->entry_size[1] = size1;
  track->entry_size[2] = size2;
  track->entry_size[3] = size3;
  int counter = 5;
  const char* format = "unk%d";
  switch (actor_type) {
    case kActorPlain: counter = 0, format = "act%d"; break;
    case kActorBox: counter = 1, format = "box%d"; break;
    case kActorCar: counter = 2, format = "car%d"; break;
    case kActorPlayer:
    case kActorHuman:
    case kActorEnemy: counter = 3, format = "hum%d"; break;
    case kActorCarPart: counter = 4, format = "drp%d"; break;
    default: break;
  }
  // Each kind of actor counts for itself: the first two cars get car0 and car1, while players,
  // humans and enemies share one count. RebindActor finds a track by this name.
  std::snprintf(track->name, sizeof track->name, format, name_counters[counter]++);
  tracks_.push_back(std::move(track));
  return tracks_.back().get();
}

// The track stays owned and bound but holds no entries, so PlayTrackStep returns at once for it.
void C_recorder::ResetTrack(S_rec_track* track) {
  if (!track) return;
  track->current = track->next = nullptr;
  track->last_anim_entry = track->reserved = track->last_data_entry = nullptr;
  track->ForgetBlocks();
  track->time = kRecTimeUnset;
}

bool C_recorder::HoldsTrack(const S_rec_track* track) const {
  for (const S_rec_binding& b : bindings)
    if (b.track == track) return true;
  return false;
}

void C_recorder::FreeTrack(S_rec_track* track) {
  auto it = std::find_if(tracks_.begin(), tracks_.end(),
                         [track](const auto& t) { return t.get() == track; });
  // A pointer the recorder does not own (made before a reset) is not touched.
  if (!track || it == tracks_.end()) return;
  // The pointers are cleared before the erase at the end, which destroys the track.
  if (track->actor && track->actor->track == track) track->actor->track = nullptr;
  for (C_actor* a : play_list)
    if (a->track == track) a->track = nullptr;
  for (C_actor* a : record_list)
    if (a->track == track) a->track = nullptr;
  bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                [track](const S_rec_binding& b) { return b.track == track; }),
                 bindings.end());
  tracks_.erase(it);
}

void C_recorder::AddForPlayback(C_actor* actor) {
  // A registered actor keeps its track; a new one starts with none, and the caller attaches it, as
  // RebindActor does.
  if (!actor || IsRegistered(actor)) return;
  play_list.push_back(actor);
  actor->track = nullptr;
  actor->rec_flags |= kRecRegistered;
  actor->RequestReplay(true);
  actor->RequestRecord(false);
}

C_actor* C_recorder::RegisterActor(C_actor* actor, uint32_t size1, uint32_t size2, uint32_t size3) {
  if (!actor) return nullptr;
  // A second call makes no new track and ignores the sizes. Null comes back only for a null actor
  // or when CreateTrack refuses a size.
  if (IsRegistered(actor)) return actor;
  S_rec_track* track = CreateTrack(size1, size2, size3, actor->type);
  if (!track) return nullptr;
  track->actor = actor;
  actor->track = track;
  actor->rec_flags |= kRecRegistered;
  play_list.push_back(actor);
  S_rec_binding b;
  b.actor_type = actor->type;
  b.actor_frame = RecorderFrameName(actor);
  b.track_name = track->name;
  b.actor = actor;
  b.track = track;
  bindings.push_back(std::move(b));
  return actor;
}

void C_recorder::UnregisterActor(C_actor* actor, bool free_track) {
  if (!actor) return;
  // Bindings go first because HoldsTrack decides below whether the track survives. A track bound
  // only to this actor is therefore freed even with free_track false. ForgetActor avoids that by
  // clearing the actor in the binding beforehand.
  bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                [actor](const S_rec_binding& b) { return b.actor == actor; }),
                 bindings.end());
  actor->rec_flags &= ~kRecRegistered;
  RecorderListRemove(play_list, actor);
  RecorderListRemove(record_list, actor);
  added_actors.erase(
      std::remove_if(added_actors.begin(), added_actors.end(),
                     [actor](const S_rec_added_actor& a) { return a.actor == actor; }),
      added_actors.end());
  S_rec_track* track = actor->track;
  actor->track = nullptr;
  // The pointer is only compared here, as the track may have been destroyed already; it is
  // followed once tracks_ is known to own it.
  auto owned = std::find_if(tracks_.begin(), tracks_.end(),
                            [track](const auto& t) { return t.get() == track; });
  if (!track || owned == tracks_.end()) return;
  if (track->actor == actor) track->actor = nullptr;
  // A track no binding keeps would be lost: it goes with the actor.
  if (free_track || !HoldsTrack(track)) FreeTrack(track);
}

void C_recorder::DetachAllTracks() {
  // Each call takes the actor out of both lists, which is what ends these loops. In the other case
  // the actors stay listed, without tracks.
  if (tracks_own_memory) {
    while (!play_list.empty()) UnregisterActor(play_list.back(), true);
    while (!record_list.empty()) UnregisterActor(record_list.back(), true);
    return;
  }
  for (std::vector<C_actor*>* list : {&play_list, &record_list})
    for (C_actor* a : *list) {
      // FreeTrack changes no actor list, so it can run inside this loop. It leaves pointers that
      // tracks_ does not own, which is why the track is cleared again below.
      FreeTrack(a->track);
      a->rec_flags &= ~kRecRegistered;
      a->track = nullptr;
    }
  // The tracks without actor go with their bindings.
  while (!bindings.empty()) {
    // The pointer is copied and the binding popped first: FreeTrack erases bindings itself, and
    // the loop has to end for a null track too.
    S_rec_track* track = bindings.back().track;
    bindings.pop_back();
    FreeTrack(track);
  }
}

std::vector<C_actor*> C_recorder::GetAllActors() const {
  // A copy, play_list first, so callers can loop over it while a replay changes the lists.
  std::vector<C_actor*> all = play_list;
  all.insert(all.end(), record_list.begin(), record_list.end());
  return all;
}

bool C_recorder::IsRegistered(const C_actor* actor) const {
  return RecorderListHas(play_list, actor) || RecorderListHas(record_list, actor);
}

void C_recorder::SetActorMode(C_actor* actor, uint8_t actor_mode) {
  if (!actor || !IsRegistered(actor)) return;
  // Mode 1 moves the actor to record_list and 0 moves it back; other values do nothing. The track
  // stays with the actor either way.
  if (actor_mode == 1) {
    actor->RequestRecord(true);
    actor->rec_flags &= ~kRecRegistered;
    if (RecorderListHas(play_list, actor)) {
      RecorderListRemove(play_list, actor);
      record_list.push_back(actor);
    }
  } else if (actor_mode == 0) {
    actor->RequestRecord(false);
    actor->rec_flags |= kRecRegistered;
    if (RecorderListHas(record_list, actor)) {
      RecorderListRemove(record_list, actor);
      play_list.push_back(actor);
    }
  }
}

bool C_recorder::IsRecording(const C_actor* actor) const {
  return RecorderListHas(record_list, actor);
}

void C_recorder::RewindTrack(C_actor* actor) {
  S_rec_track* t = actor ? actor->track : nullptr;
  if (!t) return;
  // Entries start after the block's head. Without a block the pointers become null, and
  // PlayTrackStep stops on that.
  uint8_t* first = t->first_block ? t->first_block + kRecBlockHead : nullptr;
  t->current = t->next = first;
  t->last_anim_entry = t->last_data_entry = first;
  t->finished = 0;
}

void C_recorder::AddActor(const char* track_name, C_actor* actor) {
  S_rec_added_actor a;
  a.track_name = track_name ? track_name : "";
  if (a.track_name.size() > 35) a.track_name.resize(35);
  a.actor = actor;
  added_actors.push_back(std::move(a));
}

void C_recorder::ForgetActor(C_actor* actor) {
  if (!actor) return;
  // The binding loses its actor before UnregisterActor runs, so it is not erased there and goes on
  // keeping the track for a later RebindActor.
  for (S_rec_binding& b : bindings)
    if (b.actor == actor) {
      b.actor_frame = kRepNoActor;
      b.actor = nullptr;
      if (b.track && b.track->actor == actor) b.track->actor = nullptr;
    }
  // The actor leaves the lists too; its track stays with its binding.
  if (actor->track && HoldsTrack(actor->track)) actor->track = nullptr;
  if (IsRegistered(actor)) UnregisterActor(actor, false);
  // UnregisterActor has done this for a listed actor; one that was only added is dropped here.
  added_actors.erase(
      std::remove_if(added_actors.begin(), added_actors.end(),
                     [actor](const S_rec_added_actor& a) { return a.actor == actor; }),
      added_actors.end());
  saved_states.erase(
      std::remove_if(saved_states.begin(), saved_states.end(),
                     [actor](const S_rec_saved_state& s) { return s.actor == actor; }),
      saved_states.end());
}

void C_recorder::RebindActor(C_actor* actor, const char* track_name) {
  if (!actor || !track_name) return;
  for (S_rec_binding& b : bindings) {
    if (b.track_name != track_name || b.actor_type != actor->type) continue;
    b.actor_frame = RecorderFrameName(actor);
    b.actor = actor;
    // This has to come before the track is set, since it clears the track of an actor that is new
    // to the lists.
    AddForPlayback(actor);
    actor->track = b.track;
    if (b.track) b.track->actor = actor;
    RewindTrack(actor);
    return;
  }
}

void C_recorder::RebuildBindings() {
  // Bindings without an actor stay, as they may be all that leads to their track; the others are
  // made anew below.
  bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                [](const S_rec_binding& b) { return b.actor != nullptr; }),
                 bindings.end());
  for (C_actor* a : GetAllActors()) {
    if (!a->track || !a->track->first_block) continue;
    S_rec_binding b;
    b.actor_type = a->type;
    b.actor_frame = RecorderFrameName(a);
    b.track_name = a->track->name;
    b.actor = a;
    b.track = a->track;
    bindings.push_back(std::move(b));
  }
}

// ---- clock ----

void C_recorder::ComputePlayTime(bool restart_search) {
  if (!warp_enabled || warp_keys.empty()) {
    play_time = clock;
    time_rate = 1.0f;
    return;
  }
  // The index only moves forward, so the search goes on from the last key. A clock set back needs
  // restart_search, which SetTime passes.
  if (restart_search || warp_key_index >= warp_keys.size()) warp_key_index = 0;
  while (warp_key_index + 1 < warp_keys.size() && warp_keys[warp_key_index + 1].time < clock)
    ++warp_key_index;
  const S_rep_warp_key& k = warp_keys[warp_key_index];
  // A rate from a damaged file stays within what the game can run at: not
  // below 0 (time stands), not above kRecMaxWarpRate, 1 when not a number.
  float rate = k.rate;
  if (rate != rate) rate = 1.0f;
  rate = rate < 0.0f ? 0.0f : rate > kRecMaxWarpRate ? kRecMaxWarpRate : rate;
  // The signed cast lets a clock before the key count backwards: 900 against a key at 1000 is
  // -100. For a key at 1000 with play time 400 and rate 0.5, clock 1600 gives 400 + 300 = 700.
  const float since = static_cast<float>(static_cast<int32_t>(clock - k.time));
  play_time = k.play_time + static_cast<uint32_t>(RecorderTrunc(since * rate));
  time_rate = rate;
}

void C_recorder::AdvanceTime(int32_t& dt_ms) {
  if (mode == kRecorderIdle) return;
  // The clock takes the real step. Only the caller's dt_ms is scaled afterwards, so 16 ms at rate
  // 0.5 becomes 8 for whatever uses it next.
  clock += static_cast<uint32_t>(dt_ms);
  ComputePlayTime(false);
  if (warp_enabled && !warp_keys.empty())
    dt_ms = RecorderTrunc(static_cast<float>(dt_ms) * time_rate);
}

void C_recorder::SetTime(uint32_t ms) {
  clock = ms;
  ComputePlayTime(true);
  // Moves past subtitles that start at or before the new time. The index is never moved back here.
  if (warp_enabled)
    while (subtitle_index < subtitle_events.size() &&
           subtitle_events[subtitle_index].time <= play_time)
      ++subtitle_index;
  if (mode != kRecorderOff && mode != kRecorderPlayOn) return;
  // An actor that cannot seek is played from the start of its track up to the new time.
  for (C_actor* a : GetAllActors())
    if (!a->ReplaySeek(static_cast<int32_t>(play_time))) RestartTrack(a, 0);
}

// ---- track steps ----

void C_recorder::PlayTrackStep(C_actor* actor, int32_t dt_ms) {
  S_rec_track* t = actor ? actor->track : nullptr;
  if (!t || !t->first_block || !t->current || !t->next) return;
  const auto now = static_cast<int32_t>(play_time);
  if (!t->finished) {
    // Walks every entry that is due, handing each to ReplayAnim, so a long frame skips none. With
    // entries at 0, 40 and 80 and now at 50, a rewound track ends with 40 as current and 80 as
    // next.
    while (RecEntryTime(t->next) <= now) {
      t->current = t->next;
      if (RecEntryTime(t->current) < t->time) {
        uint8_t* after = t->EntryAfter(t->current);
        t->next = after ? after : t->current;
      }
      if (RecEntryKind(t->current) & 2) t->last_anim_entry = t->last_data_entry = t->current;
      actor->ReplayAnim(now);
      // The actor's replay may have let go of the track.
      if (actor->track != t) return;
      // A track whose entries end before its end time stops at its last one.
      if (RecEntryTime(t->current) >= t->time || RecEntryTime(t->next) > now ||
          t->next == t->current)
        break;
    }
  }
  actor->ReplayStep(dt_ms);
  // Once finished, the walk is skipped but ReplayStep still runs each frame, until RewindTrack
  // clears the flag.
  if (actor->track == t && t->time <= now) t->finished = 1;
}

void C_recorder::RestartTrack(C_actor* actor, int32_t dt_ms) {
  RewindTrack(actor);
  PlayTrackStep(actor, dt_ms);
}

void C_recorder::RecordStep(C_actor* actor) {
  if (!actor) return;
  // When no sample was taken the end time stays, so PlayTrackStep finishes the track at the last
  // one that was.
  if (actor->RecordSample(static_cast<int32_t>(play_time)) == -1) return;
  if (S_rec_track* t = actor->track) {
    t->time = static_cast<int32_t>(play_time);
    t->current = t->next;
  }
}

// ---- per frame ----

void C_recorder::Tick(int32_t dt_ms) {
  if (mode == kRecorderIdle) return;
  if (hold_frames > 0) --hold_frames;
  // A false from TickCamera ends the frame here and leaves previous_mode alone, so a start still
  // pending is handled by a later Tick.
  if ((mode == kRecorderPlay || mode == kRecorderPlayOn) && !camera_keys.empty() &&
      !target_keys.empty() && !TickCamera())
    return;
  TickPortrait();
  TickScriptEvents();
  TickFrameEvents();
  // Copies: an actor's replay may register or forget actors.
  switch (mode) {
    case kRecorderOff: previous_mode = kRecorderOff; return;
    case kRecorderPlay:
      if (previous_mode == kRecorderPlay) {
        for (C_actor* a : GetAllActors()) {
          if (!IsRegistered(a)) continue;
          a->CommitRecState();
          PlayTrackStep(a, dt_ms);
        }
      } else {
        std::vector<C_actor*> first = record_list;
        first.insert(first.end(), play_list.begin(), play_list.end());
        for (C_actor* a : first) a->RequestReplay(true);
        // The track starts again from its first entry, so the actor is stepped over the whole time
        // played: at play time 200 and a step of 16 it gets 216.
        for (C_actor* a : GetAllActors())
          if (IsRegistered(a)) RestartTrack(a, static_cast<int32_t>(play_time) + dt_ms);
      }
      break;
    case kRecorderRecord: {
      if (previous_mode != kRecorderRecord) {
        for (C_actor* a : record_list) a->RequestReplay(false);
        for (C_actor* a : play_list) a->RequestReplay(true);
      }
      // Replaying actors move first, so the samples taken below see them where they stand in this
      // frame. The copy of record_list is made after that, with any actor their replay has moved
      // there.
      const std::vector<C_actor*> plays = play_list;
      for (C_actor* a : plays) {
        // An earlier replay may have removed the actor. The test compares pointers only and does
        // not touch the actor.
        if (!RecorderListHas(play_list, a)) continue;
        a->CommitRecState();
        PlayTrackStep(a, dt_ms);
      }
      const std::vector<C_actor*> records = record_list;
      for (C_actor* a : records) {
        if (!RecorderListHas(record_list, a)) continue;
        a->CommitRecState();
        RecordStep(a);
      }
      break;
    }
    case kRecorderPlayOn:
      // Unlike kRecorderPlay, this mode does not rewind on its first frame; the tracks go on from
      // where they stand.
      if (previous_mode != kRecorderPlayOn)
        for (C_actor* a : GetAllActors()) a->RequestReplay(true);
      for (C_actor* a : GetAllActors()) {
        if (!IsRegistered(a)) continue;
        a->CommitRecState();
        PlayTrackStep(a, dt_ms);
      }
      break;
    default: break;
  }
  previous_mode = mode;
  if (mode >= kRecorderPlay && mode <= kRecorderPlayOn) TickTimedEvents();
  // Music follows the clock rather than play_time, so a warp does not move it.
  SyncMusic(clock);
  UpdateSpeakerTargets();
}

void C_recorder::Skip() {
  // Both are needed: IsPlaying stays true while frames are held, even when the mode is off.
  hold_frames = 0;
  SetMode(kRecorderOff);
  // Raises the count to 4 but never lowers a larger one.
  if (g_game && g_game->GetSkipFrames() < 4) g_game->SetSkipFrames(4);
}

bool C_recorder::IsPlaying() const {
  if (hold_frames > 0) return true;
  return mode != kRecorderOff && mode != kRecorderIdle;
}

void C_recorder::SetCameraPose(const S_vector& pos, const S_quat& rot) {
  camera_pos = pos;
  camera_rot = rot;
  camera_pose_pending = 1;
}
