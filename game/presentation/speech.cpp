// The speech slots: voices, mouth tables, subtitles and expression fades.
#include "game/presentation/speech.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/framework/actor.h"
#include "game/framework/profile.h"
#include "game/framework/text_db.h"
#include "game/human/human.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"

namespace {

// Runs spoken lines in a fixed set of slots, each joining a speaker frame, a voice, a mouth table
// and a countdown. A speaker is normally bound first; Speak then loads table and voice and picks a
// state, and TickSpeech moves the slot on until it is free, shaping the mouth from the voice
// position or from summed time. The state also decides ownership of the voice, since a scene sound
// is borrowed and not released. Expression fades are a separate list that TickSpeech advances
// after the slots. SpeechTrackEvent turns numbered events into binding, marker and speaking calls.
std::array<S_speech_slot, kSpeechSlots> g_speech_slots;
std::vector<S_morph_fade> g_morph_fades;

// Bytes before the first mouth frame, and of one frame.
constexpr size_t kLipSyncHeader = 8;
constexpr size_t kLipSyncFrameSize = 8;
// A frame's volume weighs the speech option against the sound option.
float SpeechVoiceVolume() {
  // The 0.01 keeps the division finite when the sound option is zero. Both options at 1 give 1 /
  // 1.01 * 0.95 + 0.05, about 0.99, and speech set well above sound gives more than 1.
  const S_profile_options& o = g_profile.Options();
  return o.speech_volume / (o.sound_volume + 0.01f) * 0.95f + 0.05f;
}

bool SpeechSlotValid(int32_t slot) { return slot >= 0 && slot < kSpeechSlots; }

Y3D_morph* SpeechMorphOf(Y3D_frame* frame, uint32_t visual_type) {
  if (!frame || frame->GetType() != Y3DFRAME_VISUAL) return nullptr;
  auto* visual = static_cast<Y3D_visual*>(frame);
  if (visual->GetVisualType() != visual_type) return nullptr;
  return static_cast<Y3D_morph*>(visual);
}
Y3D_morph* SlotMorph(const S_speech_slot& s) {
  return SpeechMorphOf(s.morph.Get(), Y3DVISUAL_SINGLEMORPH);
}

void ReleaseSlotVoice(S_speech_slot& s) {
  // A scene sound belongs to the scene, so the slot just drops its pointer. The test relies on the
  // state still describing the current voice when this runs.
  if (s.voice && s.state != kSpeechSceneSound) s.voice->Release();
  s.voice = nullptr;
}
void ClearSlot(S_speech_slot& s) {
  // The release comes first because the assignment wipes both the pointer and the state that
  // decides ownership.
  ReleaseSlotVoice(s);
  s = S_speech_slot();
}

// The mouth of frame k of the slot's table.
S_mouth_shape LipSyncFrame(const S_speech_slot& s, uint32_t k) {
  ByteReader r(s.lip_sync);
  // lip_sync holds the whole file with its header, so frame 3 begins at 8 + 3 * 8 = 32. The caller
  // keeps k below s.frames. Bytes 0 to 255 become 0.0 to 1.0.
  r.Seek(kLipSyncHeader + k * kLipSyncFrameSize);
  float v[6];
  for (float& x : v) x = static_cast<float>(r.U8()) / 255.0f;
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Reads the mouth table of the line. Its frame count is trusted only as far
// as the file's bytes reach, and fewer than two frames count as none (the
// mouth holds frame N - 2).
void LoadLipSync(S_speech_slot& s, int32_t line) {
  s.lip_sync.clear();
  s.frames = 0;
  char name[40];
  std::snprintf(name, sizeof(name), "tables\\dat\\%08d.dat", line);
  std::vector<uint8_t> bytes;
  if (!dtaReadWhole(name, bytes) || bytes.size() < kLipSyncHeader) return;
  ByteReader r(bytes);
  const uint32_t count = r.U32();
  const size_t fit = (bytes.size() - kLipSyncHeader) / kLipSyncFrameSize;
  // A file of 88 bytes has room for (88 - 8) / 8 = 10 frames, so a stated count of 50 becomes 10.
  const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(count, fit));
  if (frames < 2) return;
  s.lip_sync = std::move(bytes);
  s.frames = frames;
}

// The hearing distance of a sound kind.
float SpeechHearing(int32_t kind) {
  switch (kind) {
    case kSpeechKindPoint: return 25.0f;
    case kSpeechKindLoud: return 80.0f;
    case kSpeechKindFar: return 80000.0f;
    default: return 12.0f;
  }
}

// Links the voice to the speaker's neck (or 1.6 m above its feet) and sets
// it up for the kind; then starts it from the beginning.
void StartSlotVoice(S_speech_slot& s, int32_t kind) {
  Y3D_sound* v = s.voice;
  v->user_value = 128;
  const float volume = SpeechVoiceVolume();
  Y3D_frame* neck = nullptr;
  if (Y3D_frame* m = s.morph.Get()) neck = m->FindChildFrame("neck", Y3DMASK_ANY);
  if (neck) {
    SetFramePos(v, S_vector(0.0f, 0.0f, 0.1f));
    v->LinkTo(neck, 0);
  } else {
    SetFramePos(v, S_vector(0.0f, 1.6f, 0.0f));
    if (Y3D_frame* speaker = s.speaker.Get()) v->LinkTo(speaker, 0);
  }
  v->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
  switch (kind) {
    case kSpeechKindPoint:
    case kSpeechKindLoud:
      v->SetSoundType(1);
      v->SetRange(1.0f, 80.0f, 0.3f, 0.25f);
      v->SetLoop(Y3D_arg(volume));
      v->SetVolume(volume);
      break;
    case kSpeechKindFar:
    case kSpeechKindRecorder:
    case kSpeechKindStream:
      v->SetSoundType(3);
      v->SetLoop(Y3D_arg(volume));
      v->SetVolume(volume);
      break;
    default:
      v->SetSoundType(2);
      v->SetRange(2.5f, 30.0f, 0.35f, 0.2f);
      v->SetCone(2.4434609f, 3.14159265f);
      v->SetLoop(Y3D_arg(0.85f * volume));
      v->SetVolume(volume);
      break;
  }
  // The voice object may be reused from an earlier line, so it is switched off and rewound before
  // it plays.
  v->SetOn(false);
  v->SetPosition(0);
  v->Update();
  v->Play(1, 1);
}

// The subtitle of the line when the speaker is near enough to the camera
// (recorder lines always); whether it was shown.
bool ShowSpeechSubtitle(const S_speech_slot& s, int32_t line, int32_t kind) {
  // The default vector has length 1, below every distance in SpeechHearing, so a line with no
  // speaker, no camera or of the stream kind counts as heard.
  S_vector d(0.0f, 1.0f, 0.0f);
  Y3D_frame* speaker = s.speaker.Get();
  Y3D_frame* camera = nullptr;
  if (g_game)
    if (C_mission* m = g_game->GetMission()) camera = m->GetCamera()->GetCameraFrame();
  if (kind != kSpeechKindStream && speaker && camera)
    d = speaker->GetWorldPos() - camera->GetWorldPos();
  if (!SpeechSubtitleHeard(kind, d.Length())) return false;
  const uint32_t length = s.voice ? s.voice->GetLength() + 500 : 0;
  g_hud.AddSubtitle(static_cast<uint32_t>(line), length, true);
  return true;
}

// States 2 and 5: the mouth of the frame, eased in from the stored shape.
void ShapeSlot(S_speech_slot& s, uint32_t frame, int32_t dt_ms) {
  Y3D_morph* morph = SlotMorph(s);
  if (!morph || s.frames < 2) return;
  if (frame >= s.frames) frame = s.frames - 2;
  S_mouth_shape m = LipSyncFrame(s, frame);
  if (s.blend_in < 1.0f) {
    // At 0.008 per millisecond the ease lasts 125 ms. After 50 ms blend_in is 0.4, giving 0.6 of
    // the stored mouth and 0.4 of the table's. The stored mouth is left alone so that the ease
    // keeps a fixed starting point.
    s.blend_in += 0.008f * static_cast<float>(dt_ms);
    if (s.blend_in < 1.0f) {
      const float t = s.blend_in, u = 1.0f - s.blend_in;
      m = {u * s.mouth.a + t * m.a, u * s.mouth.b + t * m.b, u * s.mouth.c + t * m.c,
           u * s.mouth.d + t * m.d, u * s.mouth.e + t * m.e, u * s.mouth.f + t * m.f};
    }
  }
  ApplyMouthShape(morph, m);
}

void TickSlot(S_speech_slot& s, int32_t dt_ms) {
  const uint32_t dt = static_cast<uint32_t>(std::max(dt_ms, 0));
  if (!s.voice) s.elapsed += dt;
  switch (s.state) {
    case kSpeechTalking: {
      uint32_t frame = 0;
      if (s.voice) {
        // elapsed still holds the position of the previous tick. A position behind it counts as
        // the end only near the end of the voice: length 2000, elapsed 1900 and position 0 is
        // over, while the same step back at elapsed 1000 is tolerated.
        const bool on = s.voice->IsPlaying(0) && (s.voice->GetPosition() >= s.elapsed ||
                                                  s.voice->GetLength() >= s.elapsed + 300);
        if (!on) {
          s.remaining = kSpeechCloseMs;
          s.state = kSpeechClosing;
          return;
        }
        s.elapsed = s.voice->GetPosition();
        frame = s.elapsed / kLipSyncFrameMs;
      } else {
        frame = s.elapsed / kLipSyncFrameMs;
        // Without a voice the table sets the length: talking ends on reaching the last frame, or
        // at once when there is no table.
        if (s.frames < 2 || frame >= s.frames - 1) {
          s.remaining = kSpeechCloseMs;
          s.state = kSpeechClosing;
          return;
        }
      }
      ShapeSlot(s, frame, dt_ms);
      return;
    }
    case kSpeechSceneSound:
      // No end is tested here, so the slot stays in this state until another line, a new binding
      // or a clear changes it.
      s.elapsed = s.voice ? s.voice->GetPosition() : s.elapsed;
      ShapeSlot(s, s.elapsed / kLipSyncFrameMs, dt_ms);
      return;
    case kSpeechClosing: {
      s.remaining = s.remaining > dt ? s.remaining - dt : 0;
      if (s.remaining == 0) s.state = kSpeechFree;
      Y3D_morph* morph = SlotMorph(s);
      if (!morph || s.frames < 2) return;
      S_mouth_shape m = LipSyncFrame(s, s.frames - 2);
      // The factor is 1 at 200 ms left and 0.5 at 100. The tick that reaches 0 has already freed
      // the slot, yet it still runs on to bring a and b to zero.
      const float close = static_cast<float>(s.remaining) * 0.005f;
      m.a *= close;
      m.b *= close;
      // Stored so that a line begun during the closing eases in from this mouth instead of
      // jumping.
      s.mouth = m;
      ApplyMouthShape(morph, m);
      return;
    }
    case kSpeechSubtitle:
      s.remaining = s.remaining > dt ? s.remaining - dt : 0;
      if (s.remaining == 0) s.state = kSpeechFree;
      return;
    default: return;
  }
}

void TickMorphFades(int32_t dt_ms) {
  const uint32_t dt = static_cast<uint32_t>(std::max(dt_ms, 0));
  for (size_t i = 0; i < g_morph_fades.size();) {
    S_morph_fade& f = g_morph_fades[i];
    Y3D_morph* morph = SpeechMorphOf(f.morph.Get(), Y3DVISUAL_MORPH);
    if (!morph) {  // the visual went away
      g_morph_fades.erase(g_morph_fades.begin() + static_cast<ptrdiff_t>(i));
      continue;
    }
    // Both channels are cleared so that no target of an earlier fade lingers. When two fades share
    // a visual, the one later in the list therefore wins.
    for (uint32_t channel = 0; channel < 2; ++channel)
      for (uint32_t target = 0; target < 8; ++target) morph->SetWeight(channel, target, 0.0f);
    f.elapsed_ms += dt;
    // A fade of no length takes its targets at once (elapsed / 0 is no weight).
    if (f.elapsed_ms > f.duration_ms || f.duration_ms == 0) {
      morph->SetWeight(0, f.targets[1], 1.0f);
      morph->SetWeight(1, f.targets[3], 1.0f);
      g_morph_fades.erase(g_morph_fades.begin() + static_cast<ptrdiff_t>(i));
      continue;
    }
    // Channel 0 goes from targets[0] to targets[1] and channel 1 from targets[2] to targets[3]; at
    // 50 of 200 ms the old ones weigh 0.75 and the new ones 0.25.
    const float t = static_cast<float>(f.elapsed_ms) / static_cast<float>(f.duration_ms);
    morph->SetWeight(0, f.targets[0], 1.0f - t);
    morph->SetWeight(0, f.targets[1], t);
    morph->SetWeight(1, f.targets[2], 1.0f - t);
    morph->SetWeight(1, f.targets[3], t);
    ++i;
  }
}

}  // namespace

// The count and a zero word form the 8-byte header, and six shape bytes with a zero 16-bit field
// form the 8-byte frame, as LoadLipSync and LipSyncFrame expect.
std::vector<uint8_t> WriteLipSyncTable(const std::vector<std::array<uint8_t, 6>>& frames) {
  ByteWriter w;
  w.U32(static_cast<uint32_t>(frames.size()));
  w.U32(0);
  for (const auto& f : frames) {
    for (uint8_t v : f) w.U8(v);
    w.U16(0);
  }
  return w.Take();
}

bool SpeechSubtitleHeard(int32_t kind, float distance) {
  return kind == kSpeechKindRecorder || distance < SpeechHearing(kind);
}

// An out-of-range number gives the nearest slot here, whereas Speak and the other slot calls
// ignore it.
S_speech_slot& SpeechSlot(int32_t slot) {
  return g_speech_slots[static_cast<size_t>(std::clamp(slot, 0, kSpeechSlots - 1))];
}
const std::vector<S_morph_fade>& MorphFades() { return g_morph_fades; }

void ApplyMouthShape(Y3D_morph* morph, const S_mouth_shape& m) {
  if (!morph) return;
  // Each row sums to 1 and leaves target 0, the neutral one, without weight. With a = 0.5, b = 0.5
  // and c = 0 the first row is 0, 0.25, 0.25, 0.5, 0.
  const float weights[3][5] = {
      {0.0f, m.a * m.b, m.a * (1.0f - m.b), (1.0f - m.a) * (1.0f - m.c), (1.0f - m.a) * m.c},
      {0.0f, m.e * m.d, m.e * (1.0f - m.d), 1.0f - m.e, 0.0f},
      {0.0f, m.e * m.f, m.e * (1.0f - m.f), 1.0f - m.e, 0.0f},
  };
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t t = 0; t < (c == 0 ? 5u : 4u); ++t) morph->SetWeight(c, t, weights[c][t]);
}

void SetMorphNeutral(Y3D_morph* morph) {
  if (!morph) return;
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t t = 0; t < 5; ++t) morph->SetWeight(c, t, t == 0 ? 1.0f : 0.0f);
}

// Searches from the highest slot down. When none is free it returns the last slot although it is
// busy, so a line spoken there replaces the one it holds.
int32_t FindFreeSpeechSlot() {
  for (int32_t i = kSpeechSlots - 1; i >= 0; --i)
    if (g_speech_slots[static_cast<size_t>(i)].state == kSpeechFree) return i;
  return kSpeechSlots - 1;
}

bool SetSpeakerHuman(int32_t slot, C_human* human) {
  if (!SpeechSlotValid(slot) || !human) return false;
  S_speech_slot& s = g_speech_slots[static_cast<size_t>(slot)];
  Y3D_frame* frame = human->GetFrame();
  s.speaker = frame;
  s.target_n = human->body.target_n;
  s.target_e = human->body.target_e;
  Y3D_morph* morph =
      frame ? SpeechMorphOf(frame->FindChildFrame("base", Y3DMASK_ANY), Y3DVISUAL_SINGLEMORPH)
            : nullptr;
  s.morph = morph;
  if (morph) {
    s.mouth = kRestMouth;
    ApplyMouthShape(morph, kRestMouth);
  }
  // Bound is not free, so FindFreeSpeechSlot passes over the slot while it waits for Speak.
  s.state = kSpeechBound;
  return true;
}

// Unlike SetSpeakerHuman, this accepts a null frame, which leaves the slot bound without speaker
// or mouth, and it starts the mouth from neutral instead of kRestMouth.
bool SetSpeakerFrame(int32_t slot, Y3D_frame* frame) {
  if (!SpeechSlotValid(slot)) return false;
  S_speech_slot& s = g_speech_slots[static_cast<size_t>(slot)];
  s.speaker = frame;
  Y3D_morph* morph =
      frame ? SpeechMorphOf(frame->FindChildFrame("base", Y3DMASK_ANY), Y3DVISUAL_SINGLEMORPH)
            : nullptr;
  s.morph = morph;
  SetMorphNeutral(morph);
  s.target_n = nullptr;
  s.target_e = nullptr;
  s.state = kSpeechBound;
  return true;
}

void Speak(int32_t slot, int32_t line, int32_t subtitle, int32_t kind) {
  if (!SpeechSlotValid(slot)) return;
  S_speech_slot& s = g_speech_slots[static_cast<size_t>(slot)];
  // A scene sound of an earlier line is not the slot's to release.
  if (s.state == kSpeechSceneSound) s.voice = nullptr;
  // 1. The mouth table.
  LoadLipSync(s, line);
  // 2. The voice, unless speech is turned down.
  if (g_profile.Options().speech_volume > 0.01f) {
    if (!s.voice) s.voice = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));
    if (s.voice) {
      char name[32];
      std::snprintf(name, sizeof(name), "sounds\\%08d.wav", line);
      // A voice kept from an earlier line is opened again with the new file. If that fails it is
      // dropped, and the rest of Speak treats the line as voiceless.
      if (Y3D_FAILED(s.voice->Open(name, kind == kSpeechKindStream ? 64u : 0u, nullptr, nullptr)))
        ReleaseSlotVoice(s);
    }
  } else {
    ReleaseSlotVoice(s);
  }
  // 3..5.
  s.state = kSpeechTalking;
  if (s.voice) {
    StartSlotVoice(s, kind);
  } else if (kind == kSpeechKindSceneSound) {
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    if (Y3D_frame* f = scene ? scene->FindFrame("14_Coucou", Y3DMASK_SOUND) : nullptr) {
      s.voice = static_cast<Y3D_sound*>(f);
      s.voice->user_value = 128;
      // A scene sound that is already playing is left to run; only a silent one is switched off
      // and on to start it.
      if (!s.voice->IsPlaying(1)) {
        s.voice->SetOn(false);
        s.voice->SetOn(true);
      }
      s.state = kSpeechSceneSound;
    }
  }
  // 6. A line with neither voice nor table shows its text for its length.
  s.elapsed = 0;
  s.remaining = kSpeechCloseMs;
  if (subtitle && !s.voice && s.frames < 2) {
    const char* text = g_text_db.FindText(static_cast<uint32_t>(line));
    s.state = kSpeechSubtitle;
    // A text of 20 bytes holds the slot for 30 * 20 + 1000 = 1600 ms, and a missing text for 1000
    // ms.
    s.remaining = 30u * static_cast<uint32_t>(text ? std::strlen(text) : 0) + 1000u;
  }
  s.blend_in = 0.0f;
  // 7.
  const bool shown = subtitle && ShowSpeechSubtitle(s, line, kind);
  const Y3D_frame* speaker = s.speaker.Get();
  dbgPrintf("Speak(%d): line %d by %s, voice %u ms, %u mouth frames, subtitle %s", slot, line,
            speaker ? speaker->GetName() : "nobody", s.voice ? s.voice->GetLength() : 0u, s.frames,
            !subtitle ? "off"
            : shown   ? "shown"
                      : "too far");
}

void StopSpeech(int32_t slot) {
  if (!SpeechSlotValid(slot)) return;
  S_speech_slot& s = g_speech_slots[static_cast<size_t>(slot)];
  if (s.state == kSpeechSceneSound) return;
  if (s.voice) s.voice->Play(0, 1);
  // One millisecond is left so that the next tick with time in it runs the closing step once,
  // which zeroes a and b and frees the slot.
  s.remaining = 1;
  s.state = kSpeechClosing;
}

bool IsSpeaking(int32_t slot) {
  if (!SpeechSlotValid(slot)) return false;
  const S_speech_slot& s = g_speech_slots[static_cast<size_t>(slot)];
  if (s.voice && s.voice->IsPlaying(0) && s.voice->GetPosition() > s.elapsed &&
      s.voice->GetLength() < s.elapsed + 300)
    return true;
  return s.state == kSpeechTalking || s.state == kSpeechSubtitle;
}

void AttachSpeakerTargets(int32_t slot, Y3D_frame* frame, uint32_t flags) {
  if (!SpeechSlotValid(slot)) return;
  S_speech_slot& s = g_speech_slots[static_cast<size_t>(slot)];
  if (!s.speaker.Get()) return;
  // Bit 1 selects target_e and bit 2 target_n, so flags of 3 act on both. A null frame switches
  // the marker off without changing its link.
  for (auto [bit, handle] : {std::pair{1u, &s.target_e}, std::pair{2u, &s.target_n}}) {
    Y3D_frame* marker = handle->Get();
    if (!(flags & bit) || !marker) continue;
    if (frame) {
      marker->SetOn(true);
      marker->LinkTo(frame, 0);
      SetFramePos(marker, S_vector(0.0f, 0.0f, 0.0f));
    } else {
      marker->SetOn(false);
    }
    marker->Update();
  }
}

// A shown marker follows what it is linked to: its transform is marked
// changed (a locked one keeps its own) and updated.
void UpdateSpeakerTargets() {
  for (S_speech_slot& s : g_speech_slots)
    for (Y3D_frame* marker : {s.target_e.Get(), s.target_n.Get()})
      if (marker && marker->IsOn()) {
        if (!(marker->flags & Y3DFF_LOCKED))
          marker->flags = (marker->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
        marker->Update();
      }
}

void TickSpeech(int32_t dt_ms) {
  for (S_speech_slot& s : g_speech_slots)
    if (s.state != kSpeechFree) TickSlot(s, dt_ms);
  TickMorphFades(dt_ms);
}

// Resuming seeks to the elapsed time stored by the last tick. TickSpeech must not run during the
// pause: a talking slot whose voice is not playing goes to closing, and the resume branch then
// passes it over.
void PauseSpeech(bool pause) {
  for (S_speech_slot& s : g_speech_slots) {
    if (!s.voice) continue;
    if (pause) {
      if (s.state != kSpeechSceneSound && s.voice->IsPlaying(0)) s.voice->Play(0, 1);
    } else if (s.state == kSpeechTalking) {
      s.voice->SetOn(true);
      s.voice->Play(1, 1);
      s.voice->SetPosition(s.elapsed);
      s.voice->Update();
    }
  }
}

// A voice left from before is released rather than lost.
void ResetSpeech() { ReleaseSpeech(); }

void ReleaseSpeech() {
  for (S_speech_slot& s : g_speech_slots) ClearSlot(s);
  g_morph_fades.clear();
}

void StopAllSpeech() {
  // The mouths are reset while the slots still hold their morph handles, which ReleaseSpeech
  // wipes.
  for (S_speech_slot& s : g_speech_slots) SetMorphNeutral(SlotMorph(s));
  ReleaseSpeech();
}

void ReleaseSpeechOf(const C_actor* actor) {
  const Y3D_frame* frame = actor ? actor->GetFrame() : nullptr;
  // Without this return, an actor that has no frame would match every slot whose speaker is null
  // and clear it.
  if (!frame) return;
  for (S_speech_slot& s : g_speech_slots)
    if (s.speaker.Get() == frame) ClearSlot(s);
}

// kind is either a command or a line number: 0, 1 and -1 to -3 are commands, and another value
// such as 1234 is the line to speak. The recorder kind shows its subtitle at whatever distance.
void SpeechTrackEvent(int32_t slot, int32_t kind, Y3D_frame* frame, C_actor* actor) {
  switch (kind) {
    case 0: return;
    case 1:
      if (!frame || !actor) return;
      if (actor->type == kActorPlain && frame->GetType() == Y3DFRAME_MODEL)
        SetSpeakerFrame(slot, frame);
      else if (C_human* human = AsHuman(actor))
        SetSpeakerHuman(slot, human);
      return;
    case -1: AttachSpeakerTargets(slot, frame, 3); return;
    case -2: AttachSpeakerTargets(slot, frame, 2); return;
    case -3: AttachSpeakerTargets(slot, frame, 1); return;
    default: Speak(slot, kind, 1, kSpeechKindRecorder); return;
  }
}

// Takes Y3DVISUAL_MORPH visuals, not the single morphs used for mouths. No weight changes until
// the next TickMorphFades, and a nonzero elapsed_ms starts partway: 50 of 200 ms and a tick of 10
// give 60 / 200 = 0.3.
bool AddMorphTransition(Y3D_frame* visual, uint32_t duration_ms, uint32_t elapsed_ms,
                        const uint8_t targets[4]) {
  if (!SpeechMorphOf(visual, Y3DVISUAL_MORPH)) return false;
  S_morph_fade f;
  f.morph = visual;
  f.duration_ms = duration_ms;
  f.elapsed_ms = elapsed_ms;
  std::copy(targets, targets + 4, f.targets);
  g_morph_fades.push_back(f);
  return true;
}
