// Speech with lip-sync and subtitles, in 16 speech slots. A slot is bound to
// a speaker (a human, or a frame whose child "base" is a head morph), then
// plays a numbered line: "sounds\%08d.wav" at the speaker's neck, the mouth
// table "tables\dat\%08d.dat" on the head morph (25 frames a second) and the
// line's subtitle. Speakers, morphs and markers are held as weak frame
// handles, so a slot never reaches a frame that went away; the voice is the
// slot's own. Slot numbers outside 0..15 are ignored everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/y3d_frame_handle.h"
#include "platform/y3d_types.h"

class C_actor;
class C_human;
class Y3D_frame;
class Y3D_morph;
class Y3D_sound;

inline constexpr int32_t kSpeechSlots = 16;
// One lip-sync frame lasts 40 ms; the mouth closes over 200 ms.
inline constexpr uint32_t kLipSyncFrameMs = 40;
inline constexpr uint32_t kSpeechCloseMs = 200;

// Slot states.
enum : int32_t {
  kSpeechFree = 0,
  kSpeechBound = 1,
  kSpeechTalking = 2,
  kSpeechClosing = 3,
  kSpeechSubtitle = 4,
  kSpeechSceneSound = 5,
};

// Sound kinds of Speak: how far the line is heard and how it sounds.
enum : int32_t {
  kSpeechKindPoint = 1,       // 3D point, heard 25 m
  kSpeechKindFar = 2,         // plain, heard 80 km
  kSpeechKindRecorder = 3,    // plain, subtitle always shown
  kSpeechKindStream = 4,      // plain, opened streaming
  kSpeechKindSceneSound = 5,  // without a voice the scene's "14_Coucou"
  kSpeechKindLoud = 6,        // 3D point, heard 80 m
};

// The six mouth values a..f (0..1).
struct S_mouth_shape {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f, e = 0.0f, f = 0.0f;
};
// A speaker's mouth at rest.
inline constexpr S_mouth_shape kRestMouth{0.0f, 0.46f, 0.53f, 0.11f, 1.0f, 0.6f};

struct S_speech_slot {
  std::vector<uint8_t> lip_sync;  // the whole mouth table of the line, or empty
  uint32_t frames = 0;            // frames of the table that its bytes hold; below 2 none
  uint32_t elapsed = 0;           // ms into the line
  uint32_t remaining = kSpeechCloseMs;
  int32_t state = kSpeechFree;
  Y3D_sound* voice = nullptr;  // owned except in state 5
  Y3D_frame_handle speaker;
  Y3D_frame_handle morph;  // an 'SMMR' visual; none when the speaker has none
  Y3D_frame_handle target_n, target_e;
  S_mouth_shape mouth;  // the last shape, blended from
  float blend_in = 0.0f;
};

// A facial expression cross-fade of an 'MRPH' visual.
struct S_morph_fade {
  Y3D_frame_handle morph;
  uint32_t duration_ms = 0;
  uint32_t elapsed_ms = 0;
  uint8_t targets[4] = {};  // from and to of channel 0, from and to of channel 1
};

// The 16 slots and the cross-fade list (module state; tests read them).
S_speech_slot& SpeechSlot(int32_t slot);
const std::vector<S_morph_fade>& MorphFades();

// The highest free slot; 15 when all are busy, so that line takes it over.
int32_t FindFreeSpeechSlot();
bool SetSpeakerHuman(int32_t slot, C_human* human);
bool SetSpeakerFrame(int32_t slot, Y3D_frame* frame);
// Starts line n in the slot (subtitle: show its text; kind: above).
void Speak(int32_t slot, int32_t line, int32_t subtitle, int32_t kind);
void StopSpeech(int32_t slot);
bool IsSpeaking(int32_t slot);
// flags bit 0 target E, bit 1 target N: linked to the frame, or hidden
// without one.
void AttachSpeakerTargets(int32_t slot, Y3D_frame* frame, uint32_t flags);
void UpdateSpeakerTargets();
void TickSpeech(int32_t dt_ms);
void PauseSpeech(bool pause);
// Mission start: clears every slot and cross-fade.
void ResetSpeech();
// Mission end: releases every voice and table, then clears.
void ReleaseSpeech();
// Recorder unload: as ReleaseSpeech, the morphs first put to neutral.
void StopAllSpeech();
// The slots whose speaker is the actor's frame are released and cleared.
void ReleaseSpeechOf(const C_actor* actor);
// A recorder speech event: kind 0 nothing, 1 binds the speaker (frame and
// its actor), -1..-3 attach the markers to the frame, else a line number.
void SpeechTrackEvent(int32_t slot, int32_t kind, Y3D_frame* frame, C_actor* actor);
// A recorder morph event: an 'MRPH' visual fades between targets.
bool AddMorphTransition(Y3D_frame* visual, uint32_t duration_ms, uint32_t elapsed_ms,
                        const uint8_t targets[4]);

// The file image of a lip-sync table (docs/lip-sync-format.md): one frame of
// mouth values a..f (0..255) per 40 ms.
std::vector<uint8_t> WriteLipSyncTable(const std::vector<std::array<uint8_t, 6>>& frames);

// Whether a subtitle is shown for a speaker at that distance from the camera.
bool SpeechSubtitleHeard(int32_t kind, float distance);

// The mouth shape as morph weights (channels 0..2, targets 0..4).
void ApplyMouthShape(Y3D_morph* morph, const S_mouth_shape& shape);
void SetMorphNeutral(Y3D_morph* morph);

// The names the mission uses for the same services.
inline void UpdateSpeech(int32_t dt_ms) { TickSpeech(dt_ms); }
inline void ResetSpeechSlots() { ReleaseSpeech(); }
inline void StopSpeechOf(const C_actor* actor) { ReleaseSpeechOf(actor); }
inline void StopSpeechSlot(int32_t slot) { StopSpeech(slot); }
