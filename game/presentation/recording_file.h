// Recording files (".rep", "records\<name>.rep"): one whole cut-scene - the
// actor tracks, the animations their humans use, a camera path with a target
// path, speech portraits, time warp, script events, frames to show or hide,
// speech, subtitles and morph animations. ParseRecording checks every size
// against the file, bounds every name to its field, and walks every track's
// entries once (kinds 0..3, sizes 8..4072, entries inside the track's range),
// dropping a bad track; SerializeRecording writes the same layout.
// docs/recording-format.md gives the layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math3d.h"

inline constexpr uint32_t kRepMagic = 5681;
inline constexpr uint32_t kRepHeaderSize = 96;
inline constexpr uint32_t kRepAnimEntrySize = 52;
inline constexpr uint32_t kRepDirEntrySize = 108;
inline constexpr uint32_t kRepCameraKeySize = 64;
inline constexpr uint32_t kRepTargetKeySize = 56;
inline constexpr uint32_t kRepEventHeadSize = 16;
inline constexpr uint32_t kRepWarpKeySize = 12;
inline constexpr uint32_t kRepPortraitKeySize = 32;
inline constexpr uint32_t kRepScriptEventSize = 40;
inline constexpr uint32_t kRepFrameEventSize = 40;
inline constexpr uint32_t kRepSpeechHeadSize = 12;
inline constexpr uint32_t kRepSpeechEventSize = 36;
inline constexpr uint32_t kRepSubtitleEventSize = 12;
inline constexpr uint32_t kRepMorphEventSize = 44;
// Largest recording read; real cut-scenes are a few hundred kilobytes.
inline constexpr uint32_t kMaxRecordingFileSize = 32u << 20;
// A camera key with this field of view ends the cut-scene.
inline constexpr float kRepEndFov = 666.0f;
// The actor frame name of a track without actor (compared case-insensitively).
inline constexpr char kRepNoActor[] = "<none>";
bool IsNoActorName(const std::string& frame_name);

// Registry entry (52 bytes: u32 id, char name[48]).
struct S_rep_anim {
  uint32_t id = 0;
  std::string name;  // at most 47 characters
};

// A track: its directory entry (108 bytes) and its entries.
struct S_rep_track {
  std::string actor_frame;  // char[36]: the actor's scene frame name, or kRepNoActor
  std::string track_name;   // char[36]: hum0, car1...
  uint32_t entry_size[4] = {8, 0, 0, 0};
  uint32_t finished = 0;
  int32_t end_time = 0;  // ms
  int32_t actor_type = 0;
  // The entries one after another ({s32 time, s32 kind, data}, sizes by kind).
  std::vector<uint8_t> data;
};

// Camera key (64 bytes) and target key (56 bytes, no roll or fov).
struct S_rep_camera_key {
  uint32_t time = 0;  // ms of the raw clock
  uint32_t reserved = 0;
  uint32_t flags = 0;  // bits 0-1: in use; bit 1 also moves the start or end key on
  S_vector pos{0, 0, 0};
  S_vector tangent_out{0, 0, 0};
  S_vector tangent_in{0, 0, 0};
  float roll = 0.0f;
  float fov = 0.0f;  // kRepEndFov ends the cut-scene
  float ease_in = 0.0f;
  float ease_out = 0.0f;
};

// Warp key (12 bytes).
struct S_rep_warp_key {
  uint32_t time = 0;       // raw clock
  uint32_t play_time = 0;  // the play time at that moment
  float rate = 1.0f;
};

// Portrait key (32 bytes).
enum : uint32_t {
  kRepPortraitTimeMask = 0xFFFFFF,
  kRepPortraitFlag = 1u << 27,
  kRepPortraitHold = 1u << 28,
  kRepPortraitHasPicture = 1u << 29,
  kRepPortraitFadeIn = 1u << 30,
  kRepPortraitFadeOut = 1u << 31,
};
struct S_rep_portrait_key {
  uint32_t word = 0;  // time and kRepPortrait* bits
  float fade_out = 0.0f;
  float fade_in = 0.0f;
  uint32_t value = 0;
  std::string picture;  // char[16]
  uint32_t Time() const { return word & kRepPortraitTimeMask; }
};

// Script event (40 bytes) and frame event (40 bytes).
struct S_rep_script_event {
  uint32_t time = 0;
  std::string name;  // char[36]
};
struct S_rep_frame_event {
  uint32_t time = 0;
  uint32_t action = 0;  // 0 show, 1 hide, other nothing
  std::string frame;    // char[32]
};

// Speech (36 bytes), subtitle (12 bytes) and morph (44 bytes) events.
struct S_rep_speech_event {
  uint32_t time = 0;  // play time
  uint32_t slot = 0;
  int32_t mode = 0;   // 0 nothing, 1 talk, -1..-3 markers, else a line number
  std::string frame;  // char[24]
};
struct S_rep_subtitle_event {
  uint32_t time = 0;
  uint32_t duration = 0;  // ms, 0 until replaced
  uint32_t text_id = 0;   // 0 clears
};
struct S_rep_morph_event {
  uint32_t time = 0;
  uint32_t duration = 0;
  std::string visual;  // char[32]
  uint8_t targets[4] = {};
};

struct S_recording {
  uint32_t next_anim_id = 256;
  std::vector<S_rep_anim> anims;
  std::vector<S_rep_track> tracks;
  std::vector<S_rep_camera_key> camera_keys;
  std::vector<S_rep_camera_key> target_keys;  // roll and fov unused
  bool has_events = false;                    // an event block is present
  std::vector<S_rep_warp_key> warps;
  std::vector<S_rep_portrait_key> portraits;
  std::vector<S_rep_script_event> script_events;
  std::vector<S_rep_frame_event> frame_events;
  std::vector<S_rep_speech_event> speech;
  std::vector<S_rep_subtitle_event> subtitles;
  std::vector<S_rep_morph_event> morphs;
  // Tracks the parser dropped (a bad range, kind or entry).
  uint32_t dropped_tracks = 0;
};

enum class E_rep_error {
  kNone,
  kNoFile,    // cannot be opened or read
  kMagic,     // not a recording
  kShort,     // ends inside a block its header announces
  kSize,      // a block size that does not fit its elements
  kTooLarge,  // over kMaxRecordingFileSize
};
const char* RepErrorText(E_rep_error error);

// Reads a recording; on refusal `out` is left empty. With tracks_only the
// camera, event and speech blocks are not read.
E_rep_error ParseRecording(std::span<const uint8_t> bytes, S_recording& out,
                           bool tracks_only = false);
std::vector<uint8_t> SerializeRecording(const S_recording& rec);
// Through the archives.
E_rep_error LoadRecordingFile(const char* path, S_recording& out, bool tracks_only = false);

// Whether a run of entries can be walked: every kind 0..3 with an entry size
// of 8..4072, and the last entry ending exactly at the end.
bool RepTrackDataValid(const S_rep_track& track);

// Appends a base actor's pose entry (92 bytes, kind 1) to a track; the
// track's kind-1 size becomes 92.
struct S_rec_pose;
void AppendRepPose(S_rep_track& track, const S_rec_pose& pose);

// "records\<name>" with ".rep" appended when the name has no '.'.
std::string RecordingPath(const char* name);
