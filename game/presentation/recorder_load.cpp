// Loading and unloading recordings: a whole cut-scene (LoadFull), the tracks
// of chosen actors (LoadTracks), and giving the scene back (Unload).
#include <algorithm>
#include <cstring>

#include "game/framework/actor.h"
#include "game/human/input_mode.h"
#include "game/presentation/recorder.h"
#include "game/presentation/speech.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/plain_files.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

namespace {

// While a full recording is loaded.
constexpr uint32_t kInputModeRecording = 0x800;

// A factor of 0 holds the model still and 1 lets it run again; ApplyFull and Unload use these two
// values. An actor without a frame, or whose frame is no model, is left alone.
void RecorderSetModelActive(C_actor* actor, float factor) {
  Y3D_frame* frame = actor->GetFrame();
  if (frame && frame->GetType() == Y3DFRAME_MODEL) {
    auto* model = static_cast<Y3D_model*>(frame);
    model->SetTimeFactor(factor);
    model->Tick(1);
  }
}

// Returns a reference to the live list, so a caller that changes actors during a walk must copy it
// first.
std::vector<C_actor*>& RecorderGameActors() {
  return g_game ? g_game->GetActors() : GetAllActors();
}

C_mission* RecorderMission() { return g_game ? g_game->GetMission() : nullptr; }

}  // namespace

// Copies one file track into a new track owned by tracks_ and returns a plain pointer to it. The
// pointer survives growth of tracks_, since the vector holds unique_ptrs. Each call gives a
// separate track, so two actors can play the same file entry without sharing a read position.
S_rec_track* C_recorder::MakeTrackFrom(const S_rep_track& entry) {
  auto track = std::make_unique<S_rec_track>();
  for (int k = 0; k < kRecKinds; ++k) track->entry_size[k] = entry.entry_size[k];
  std::snprintf(track->name, sizeof track->name, "%s", entry.track_name.c_str());
  // The entries were walked when the file was read; copied into blocks of
  // the track's own, they are walked like recorded ones.
  const std::vector<uint8_t>& d = entry.data;
  for (size_t at = 0; at + kRecEntryHead <= d.size();) {
    const int32_t kind = RecEntryKind(d.data() + at);
    // The mask keeps the index within the four sizes. Parsed tracks have passed RepTrackDataValid,
    // so their kinds are already 0 to 3 and the size is at least 8, which keeps the walk moving.
    const uint32_t size = track->entry_size[kind & 3];
    uint8_t* e = track->NewEntry(kind & 3);
    if (!e || size > d.size() - at) break;
    // The head is copied with the data, so the time and kind are the file's. With 92-byte entries,
    // at goes 0, 92, 184.
    std::memcpy(e, d.data() + at, size);
    at += size;
  }
  track->time = entry.end_time;
  track->finished = entry.finished;
  tracks_.push_back(std::move(track));
  return tracks_.back().get();
}

// Records which track belongs to which actor and, when there is an actor, attaches the two to each
// other. Without an actor the binding keeps the type from the file and the track stays unattached.
// in_block is 1 for tracks of a full recording and 0 for those from ApplyTracks.
void C_recorder::Bind(const S_rep_track& entry, S_rec_track* track, C_actor* actor,
                      uint32_t in_block, const std::string& track_name) {
  S_rec_binding b;
  b.in_block = in_block;
  b.actor_type = actor ? actor->type : entry.actor_type;
  b.actor_frame = kRepNoActor;
  if (actor && actor->GetFrame()) b.actor_frame = actor->GetFrame()->GetName();
  // An actor without a frame gets an empty name, which keeps it apart from a track that has no
  // actor.
  if (actor && !actor->GetFrame()) b.actor_frame.clear();
  b.track_name = track_name;
  b.actor = actor;
  b.track = track;
  bindings.push_back(std::move(b));
  if (!actor) return;
  AddForPlayback(actor);
  actor->track = track;
  track->actor = actor;
  // RewindTrack is handed only the actor, so both pointers must be set before this call.
  RewindTrack(actor);
}

void C_recorder::DropBindings() {
  // Every track is the recorder's own: a dropped binding frees its track.
  while (!bindings.empty()) {
    // The binding leaves the list before its track is freed, so this loop never leaves an entry
    // pointing at the track it frees.
    S_rec_track* track = bindings.back().track;
    bindings.pop_back();
    FreeTrack(track);
  }
  full_loaded = false;
}

// Parses into a local recording first, so a file that is refused leaves the current recording and
// the scene untouched. A null path is reported as a file that cannot be read.
bool C_recorder::LoadFull(const char* path) {
  S_recording rec;
  const E_rep_error e = LoadRecordingFile(path, rec);
  if (e != E_rep_error::kNone) {
    dbgPrintf("C_recorder::LoadFull(%s): %s", path ? path : "", RepErrorText(e));
    return false;
  }
  dbgPrintf("C_recorder::LoadFull(%s): %zu tracks, %zu camera keys, %u tracks dropped",
            path ? path : "", rec.tracks.size(), rec.camera_keys.size(), rec.dropped_tracks);
  ApplyFull(std::move(rec));
  return true;
}

// Replaces the recorder's whole state with rec, whose lists are moved out; the caller must not
// rely on its contents afterwards. Old tracks go before new ones are bound, and actors are frozen
// after binding, when Bind has passed them to AddForPlayback.
void C_recorder::ApplyFull(S_recording&& rec) {
  // 2. The current recording and every track go.
  DropBindings();
  DetachAllTracks();
  tracks_own_memory = false;
  // 3. The registry.
  ClearAnims();
  // A file without a registry block leaves this at the 256 that S_recording starts with.
  next_anim_id = static_cast<int32_t>(rec.next_anim_id);
  for (const S_rep_anim& a : rec.anims) {
    S_rec_anim_entry entry;
    entry.id = static_cast<int32_t>(a.id);
    entry.name = a.name;
    anim_registry.push_back(std::move(entry));
  }
  // 6. The tracks: one without actor, or one per actor of that frame name.
  for (const S_rep_track& t : rec.tracks) {
    // If two actors have the track's frame name, each gets its own binding and copy. If none has
    // it, nothing is bound and the track is not played.
    if (IsNoActorName(t.actor_frame)) {
      Bind(t, MakeTrackFrom(t), nullptr, 1, t.track_name);
      continue;
    }
    // A copy: binding adds no actor, but the list must not change under the walk.
    const std::vector<C_actor*> actors = RecorderGameActors();
    for (C_actor* a : actors) {
      const Y3D_frame* frame = a->GetFrame();
      // This comparison is case-sensitive, unlike IsNoActorName. An actor without a frame counts
      // as having an empty name.
      if ((frame ? frame->GetName() : "") != t.actor_frame) continue;
      Bind(t, MakeTrackFrom(t), a, 1, t.track_name);
    }
  }
  full_loaded = true;
  // 7-9. Keys and events.
  camera_keys = std::move(rec.camera_keys);
  target_keys = std::move(rec.target_keys);
  camera_key_index = target_key_index = 0;
  warp_keys = std::move(rec.warps);
  portrait_keys = std::move(rec.portraits);
  script_events = std::move(rec.script_events);
  frame_events = std::move(rec.frame_events);
  // These two start before event 0, while the other indices start on their first element. Unload
  // leaves them at 0, so each load has to set them again.
  script_index = frame_index = -1;
  warp_key_index = portrait_key_index = 0;
  speech_events = std::move(rec.speech);
  subtitle_events = std::move(rec.subtitles);
  morph_events = std::move(rec.morphs);
  speech_index = subtitle_index = morph_index = 0;
  // 10.
  BuildAnimTracks();
  // 11.
  hold_frames = kRecHoldFrames;
  clock = play_time = 0;
  SetMode(kRecorderOff);
  SetMode(kRecorderPlay);
  // 12. Humans stop animating on their own; doors keep their placement.
  saved_states.clear();
  for (C_actor* a : play_list) {
    S_rec_saved_state s;
    s.actor = a;
    s.frame = a->GetFrame();
    if (a->type == kActorHuman || a->type == kActorEnemy) {
      // No placement is saved for humans and enemies; their entry just tells Unload to set the
      // factor back to 1.
      RecorderSetModelActive(a, 0.0f);
    } else if (a->type == kActorDoor) {
      if (!s.frame) continue;
      s.door = true;
      // Taken by value now, because the tracks may move the door's frame during playback.
      s.pos = s.frame->pos;
      s.rot = s.frame->rot;
    } else {
      continue;
    }
    saved_states.push_back(s);
  }
  // 13. The scene is the cut-scene's.
  if (C_mission* mission = RecorderMission()) mission->HideActors(true, true);
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
    if (Y3D_camera* camera = scene->GetCamera()) camera->SetRange(0.1f, 300.0f);
  g_hud.ClearMessages();
  g_input_mode |= kInputModeRecording;
  if (g_game) g_game->SetWBuffer(false);
  g_hud.SetCinemaMode(true);
}

// Loads tracks for the actors in added_actors and skips the camera, event and speech blocks. A
// refused file leaves that list as it was, so the call can be repeated.
bool C_recorder::LoadTracks(const char* path) {
  S_recording rec;
  const E_rep_error e = LoadRecordingFile(path, rec, true);
  if (e != E_rep_error::kNone) {
    dbgPrintf("C_recorder::LoadTracks(%s): %s", path ? path : "", RepErrorText(e));
    return false;
  }
  ApplyTracks(rec);
  return true;
}

void C_recorder::ApplyTracks(const S_recording& rec) {
  // Walking a copy keeps the loop steady whatever Bind and FreeTrack do to the recorder's lists.
  const std::vector<S_rec_added_actor> added = added_actors;
  for (const S_rec_added_actor& a : added)
    for (const S_rep_track& t : rec.tracks) {
      // Tracks are matched by track name and actor type, not by frame name. There is no break: if
      // two tracks in the file match, the later one ends up on the actor.
      if (t.track_name != a.track_name || !a.actor || a.actor->type != t.actor_type) continue;
      // The actor's earlier track gives way to the loaded one.
      if (a.actor->track) FreeTrack(a.actor->track);
      Bind(t, MakeTrackFrom(t), a.actor, 0, a.track_name);
    }
  // The requests are used up, even those that found no track; actors must be added again before
  // another load.
  added_actors.clear();
  SetMode(kRecorderPlay);
}

// Undoes ApplyFull and also runs when nothing is loaded, where just the log line is skipped.
// Playback is switched off before the tracks are freed.
void C_recorder::Unload() {
  if (full_loaded || !bindings.empty())
    dbgPrintf("C_recorder::Unload: %zu tracks let go at %u ms", bindings.size(), clock);
  // 1.
  if (g_game && g_game->GetSkipFrames() < 2) g_game->SetSkipFrames(2);
  // 2.
  ClearAnims();
  // 3.
  SetMode(kRecorderOff);
  SetMode(kRecorderIdle);
  DropBindings();
  DetachAllTracks();
  // 4.
  camera_keys.clear();
  target_keys.clear();
  portrait_keys.clear();
  warp_keys.clear();
  script_events.clear();
  frame_events.clear();
  speech_events.clear();
  subtitle_events.clear();
  morph_events.clear();
  camera_key_index = target_key_index = portrait_key_index = warp_key_index = 0;
  speech_index = subtitle_index = morph_index = 0;
  script_index = frame_index = 0;
  hold_frames = 0;
  // 5.
  g_hud.SetSpeechPicture(nullptr, 0, 0);
  g_hud.SetSpeechPortrait(0.0f, 0);
  // 6.
  for (C_actor* a : play_list) a->rec_flags &= ~kRecRegistered;
  for (C_actor* a : record_list) a->rec_flags &= ~kRecRegistered;
  // The lists are the way to the flagged actors, so they are emptied after the flags are cleared.
  play_list.clear();
  record_list.clear();
  // 7.
  for (const S_rec_saved_state& s : saved_states) {
    // An actor may have been destroyed during the cut-scene, so its pointer is checked before it
    // is used.
    if (!IsLiveActor(s.actor)) continue;
    if (s.door) {
      // The saved placement belongs to the frame the door had at load time; a door that has since
      // been given another frame keeps its present one.
      if (!s.frame || s.actor->GetFrame() != s.frame) continue;
      SetFramePos(s.frame, s.pos);
      S_quat rot = s.rot;
      rot.Normalize();
      SetFrameRot(s.frame, rot);
      s.frame->Update();
    } else {
      RecorderSetModelActive(s.actor, 1.0f);
    }
  }
  saved_states.clear();
  // 8.
  StopAllSpeech();
  if (C_mission* mission = RecorderMission()) mission->HideActors(false, true);
  if (g_game) g_game->SetWBuffer(true);
  g_hud.SetCinemaMode(false);
  g_hud.ClearMessages();
  // Clears just this bit: 0x801 becomes 0x001.
  g_input_mode &= ~kInputModeRecording;
}

// Builds a recording from the live state by copying, so the loaded one can go on playing. Returns
// false for a null path, otherwise what Replace reports.
bool C_recorder::SaveFull(const char* host_path) {
  // A developer's writer: the game never calls it.
  S_recording rec;
  rec.next_anim_id = static_cast<uint32_t>(next_anim_id);
  for (const S_rec_anim_entry& e : anim_registry)
    rec.anims.push_back({static_cast<uint32_t>(e.id), e.name});
  for (const S_rec_binding& b : bindings) {
    if (!b.track) continue;
    S_rep_track t;
    t.actor_frame = b.actor ? b.actor_frame : kRepNoActor;
    t.track_name = b.track_name;
    for (int k = 0; k < kRecKinds; ++k) t.entry_size[k] = b.track->entry_size[k];
    t.finished = b.track->finished;
    t.end_time = b.track->time;
    t.actor_type = b.actor_type;
    if (b.track->first_block) {
      // The entries up to the end time, in walk order.
      for (uint8_t* e = b.track->first_block + kRecBlockHead; e; e = b.track->EntryAfter(e)) {
        const uint32_t size = b.track->SizeOf(e);
        // A size of 0 would not move the walk on. With an end time of 1000, entries at 0, 500 and
        // 1200 give two written entries; entries at 0, 500, 1000 and 1000 give three, because the
        // check after the insert stops at the first one on the end time.
        if (!size || RecEntryTime(e) > b.track->time) break;
        t.data.insert(t.data.end(), e, e + size);
        if (RecEntryTime(e) >= b.track->time) break;
      }
    }
    rec.tracks.push_back(std::move(t));
  }
  rec.camera_keys = camera_keys;
  rec.target_keys = target_keys;
  rec.warps = warp_keys;
  rec.portraits = portrait_keys;
  // has_events stays false here, so the event block is written when at least one of its four lists
  // has an element.
  rec.script_events = script_events;
  rec.frame_events = frame_events;
  rec.speech = speech_events;
  rec.subtitles = subtitle_events;
  rec.morphs = morph_events;
  return host_path && GetPlainFiles().Replace(host_path, SerializeRecording(rec));
}
