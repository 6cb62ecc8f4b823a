// The cut-scene player and actor track recorder (one object, g_recorder).
// Recordable actors register and get a track (game/framework/rec_track.h:
// the blocks and the entry layout belong to the actor base); in play mode the
// recorder walks every track in step with its warped clock, in record mode it
// asks the actors of its record list for samples. A loaded recording
// (recording_file.h) adds a camera path, portraits, events and time warp.
//
// The recorder owns every track. It holds actors only in its lists, bindings
// and added-actor list; ForgetActor (called by the mission's ForgetActor) and
// UnregisterActor (called by the actor's destructor) take an actor out of all
// of them, so nothing is left pointing at an actor that went away.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/framework/rec_track.h"
#include "game/presentation/recording_file.h"
#include "game/presentation/track_file.h"
#include "platform/math3d.h"

class C_actor;
class Y3D_anim_set;
class Y3D_frame;
class YSnd_stream;

enum : uint32_t {
  kRecorderOff = 0,
  kRecorderPlay = 1,
  kRecorderRecord = 2,
  kRecorderPlayOn = 3,  // plays without restarting the tracks
  kRecorderIdle = 4,    // the initial mode; nothing runs
};

// Frames IsPlaying reports true after a load, whatever the mode.
inline constexpr int32_t kRecHoldFrames = 5;
// The fastest a warp key may run the game (a damaged rate is held to 0..this).
inline constexpr float kRecMaxWarpRate = 16.0f;
// The first id the animation registry hands out is this + 1.
inline constexpr int32_t kRecFirstAnimId = 256;
// Ids from here on name recorder animations in a human's recorded state.
inline constexpr int32_t kRecAnimIdBase = 1024;

// An animation usable by recorded humans, with its root-motion track
// (length 0 when none was found).
struct S_rec_anim {
  S_rec_anim() = default;
  ~S_rec_anim();
  S_rec_anim(const S_rec_anim&) = delete;
  S_rec_anim& operator=(const S_rec_anim&) = delete;
  Y3D_anim_set* set = nullptr;  // one reference
  S_track track;
};

struct S_rec_anim_entry {
  int32_t id = 0;
  std::string name;  // at most 47 characters
  int32_t value = 0;
};

// Which track belongs to which actor.
struct S_rec_binding {
  uint32_t in_block = 0;  // the track came from a loaded recording
  int32_t actor_type = 0;
  std::string actor_frame;  // kRepNoActor for a track without actor
  std::string track_name;
  C_actor* actor = nullptr;
  S_rec_track* track = nullptr;
};

struct S_rec_added_actor {
  std::string track_name;
  C_actor* actor = nullptr;
};

// An actor's state saved by LoadFull and given back by Unload.
struct S_rec_saved_state {
  C_actor* actor = nullptr;  // checked with IsLiveActor before use
  Y3D_frame* frame = nullptr;
  S_vector pos{0, 0, 0};  // doors: the frame's local placement
  S_quat rot{1, 0, 0, 0};
  bool door = false;
};

class C_recorder {
public:
  C_recorder();
  ~C_recorder();
  C_recorder(const C_recorder&) = delete;
  C_recorder& operator=(const C_recorder&) = delete;

  // ---- mode, clock and tracks (recorder.cpp) ----
  void SetMode(uint32_t mode);
  uint32_t GetMode() const { return mode; }
  void SetTime(uint32_t ms);
  uint32_t GetTime() const { return clock; }
  uint32_t GetPlayTime() const { return play_time; }
  // A new track with entry sizes {8, size1, size2, size3} (0: unused), named
  // after the actor type; none when a size cannot be recorded.
  S_rec_track* CreateTrack(uint32_t size1, uint32_t size2, uint32_t size3, int32_t actor_type);
  void ResetTrack(S_rec_track* track);
  void AddForPlayback(C_actor* actor);
  // Unless registered: a track for the actor, record flag 0x10, listed and
  // bound. Returns the actor, or null when no track could be made.
  C_actor* RegisterActor(C_actor* actor, uint32_t size1, uint32_t size2, uint32_t size3);
  // Takes the actor out of every list and binding; its track is freed when
  // asked or when nothing else holds it.
  void UnregisterActor(C_actor* actor, bool free_track);
  void DetachAllTracks();
  std::vector<C_actor*> GetAllActors() const;
  bool IsRegistered(const C_actor* actor) const;
  // 1 moves a registered actor to the record list, 0 back to the play list.
  void SetActorMode(C_actor* actor, uint8_t actor_mode);
  bool IsRecording(const C_actor* actor) const;
  void ResetWarpIndex() { warp_key_index = 0; }
  void RewindTrack(C_actor* actor);
  void SetWarpEnabled(bool on) { warp_enabled = on ? 1 : 0; }
  bool IsWarpEnabled() const { return warp_enabled != 0; }
  void ClearAddedActors() { added_actors.clear(); }
  void AddActor(const char* track_name, C_actor* actor);
  // The script names of the added-actor list.
  void ClearTrackActors() { ClearAddedActors(); }
  void AddTrackActor(const char* name, C_actor* actor) { AddActor(name, actor); }
  // Every binding of the actor becomes a track without actor, and the actor
  // leaves the lists (its track stays with the binding).
  void ForgetActor(C_actor* actor);
  void RebindActor(C_actor* actor, const char* track_name);
  void RebuildBindings();
  void AdvanceTime(int32_t& dt_ms);
  void Tick(int32_t dt_ms);
  void Skip();
  bool IsPlaying() const;
  void PlayTrackStep(C_actor* actor, int32_t dt_ms);
  void RestartTrack(C_actor* actor, int32_t dt_ms);
  void RecordStep(C_actor* actor);
  // A seeking actor's camera pose for the recorder to apply.
  void SetCameraPose(const S_vector& pos, const S_quat& rot);

  // ---- animations (recorder_anims.cpp) ----
  int32_t AddAnimTrack(const char* name, bool with_track);
  std::unique_ptr<S_rec_anim> CreateAnimTrack(const char* name, bool with_track);
  S_rec_anim* FindAnimTrack(const char* name);
  Y3D_anim_set* GetAnim(int32_t index);
  const S_rec_anim* GetAnimTrack(int32_t index) const;
  const char* GetAnimName(int32_t id) const;
  // False only when the file cannot be opened; a wrong version leaves the
  // track empty (length 0) with *version_ok false.
  bool LoadTCK(const char* path, S_track& out, bool* version_ok = nullptr);
  // Whether the ".tck" of the id's animation loads with the right version.
  bool CanLoadAnimTrack(int32_t id);
  void BuildAnimTracks();
  int32_t GetOrAddAnim(const char* name);
  int32_t GetAnimValue(int32_t id) const;
  void SetAnimValue(int32_t id, int32_t value);
  // The index of a name in the registry, or -1 (the human's note targets).
  int32_t FindAnimName(const char* name) const;
  void ClearAnims();

  // ---- recordings (recorder_load.cpp) ----
  bool LoadFull(const char* path);
  bool LoadTracks(const char* path);
  // Takes a parsed recording as LoadFull does after reading the file.
  void ApplyFull(S_recording&& rec);
  void ApplyTracks(const S_recording& rec);
  // Writes the bound tracks and the loaded content as a recording (a plain
  // file of the program folder).
  bool SaveFull(const char* host_path);
  void Unload();

  // ---- the cut-scene content (recorder_cutscene.cpp) ----
  // Camera path at the raw clock; false when it ended playback.
  bool TickCamera();
  void TickPortrait();
  void TickScriptEvents();
  void TickFrameEvents();
  void TickTimedEvents();
  // Hands a speech event to the speech system: its frame (a model for a
  // talk) and that frame's actor.
  void PlaySpeechEvent(const S_rep_speech_event& event);
  // Binds the speech slot to the actor (a person with its markers, any other
  // actor by its frame) and, for a line above 0, says it as a cut-scene line.
  // False when the slot or the actor's frame is missing.
  bool Talk(int32_t slot, C_actor* actor, int32_t line);
  void ShowSpeaker(float weight, uint32_t value, const char* picture, uint32_t flag);
  // The version the recorder's callers check.
  int32_t GetCallbackVersion() const { return 5; }
  // Ids from kRecAnimIdBase on: the file of the registry name of id - 1024
  // found in the animation folders ("anims\walk.y3d"), else empty.
  std::string ResolveAnimFile(int32_t id) const;
  void StartMusic(const char* file);
  void SetMusicOffset(int32_t ms) { music_offset = ms; }
  void SyncMusic(uint32_t clock_ms);

  // ---- fields ----
  std::vector<C_actor*> play_list;
  std::vector<C_actor*> record_list;
  std::vector<std::unique_ptr<S_rec_anim>> anim_tracks;
  std::vector<S_rep_camera_key> camera_keys;
  uint32_t camera_key_index = 0;
  std::vector<S_rep_camera_key> target_keys;
  uint32_t target_key_index = 0;
  std::vector<S_rep_portrait_key> portrait_keys;
  uint32_t portrait_key_index = 0;
  std::vector<S_rep_warp_key> warp_keys;
  uint32_t warp_key_index = 0;
  std::vector<S_rep_speech_event> speech_events;
  uint32_t speech_index = 0;
  std::vector<S_rec_anim_entry> anim_registry;
  int32_t next_anim_id = kRecFirstAnimId;
  std::vector<S_rec_binding> bindings;
  std::vector<S_rec_added_actor> added_actors;
  std::vector<S_rep_subtitle_event> subtitle_events;
  uint32_t subtitle_index = 0;
  std::vector<S_rep_script_event> script_events;
  int32_t script_index = -1;
  std::vector<S_rep_frame_event> frame_events;
  int32_t frame_index = -1;
  std::vector<S_rep_morph_event> morph_events;
  uint32_t morph_index = 0;
  uint32_t mode = kRecorderIdle;
  uint32_t previous_mode = kRecorderOff;
  bool tracks_own_memory = true;
  bool full_loaded = false;  // a recording's blocks are loaded
  uint32_t clock = 0;
  uint32_t play_time = 0;
  float time_rate = 1.0f;
  uint8_t warp_enabled = 1;
  // Counters of the track names act, box, car, hum, drp, unk.
  int32_t name_counters[6] = {};
  std::vector<S_rec_saved_state> saved_states;
  int32_t hold_frames = 0;
  YSnd_stream* music = nullptr;
  int32_t music_offset = 0;
  // The pose a seeking actor hands over.
  uint8_t camera_pose_pending = 0;
  S_vector camera_pos{0.0f, 0.0f, 0.0f};
  S_quat camera_rot{1.0f, 0.0f, 0.0f, 0.0f};

private:
  // Every track the recorder made; a freed track leaves this list.
  std::vector<std::unique_ptr<S_rec_track>> tracks_;
  // Frees a track: its actor and bindings let go of it.
  void FreeTrack(S_rec_track* track);
  bool HoldsTrack(const S_rec_track* track) const;
  void DropBindings();
  void ComputePlayTime(bool restart_search);
  // A track that owns a copy of a recording's entries.
  S_rec_track* MakeTrackFrom(const S_rep_track& entry);
  void Bind(const S_rep_track& entry, S_rec_track* track, C_actor* actor, uint32_t in_block,
            const std::string& track_name);
};

extern C_recorder g_recorder;
