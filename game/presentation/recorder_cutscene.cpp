// What a loaded recording adds to the actor tracks: the camera path, the
// speech portrait, script and frame events, speech, subtitles, morphs and
// the music stream.
#include <cmath>
#include <cstdlib>

#include "game/framework/actor.h"
#include "game/framework/ease.h"
#include "game/framework/engine_handles.h"
#include "game/human/human.h"
#include "game/presentation/recorder.h"
#include "game/presentation/speech.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/media_player.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/ysnd_driver.h"

namespace {

// Frames shown or hidden by frame events are looked up with this kind mask.
constexpr uint32_t kRecFrameEventMask = 8;

Y3D_scene* RecorderScene() { return g_game ? g_game->GetScene() : nullptr; }

// The keys a time falls between: a start and an end key; false when an end
// key (field of view 666) was met and end_test is set. Key indices past the
// end are held at the last key.
bool RecSelectKeys(const std::vector<S_rep_camera_key>& keys, uint32_t& index, uint32_t t,
                   bool end_test, const S_rep_camera_key** a, const S_rep_camera_key** b) {
  // keys must not be empty: the first and last key are read without a test.
  const size_t n = keys.size();
  auto ends = [end_test](const S_rep_camera_key& k) { return end_test && k.fov == kRepEndFov; };
  // At or outside the ends of the path both results are the same key, so the pose holds there.
  if (t <= keys[0].time || keys[n - 1].time <= t) {
    index = t <= keys[0].time ? 0 : static_cast<uint32_t>(n - 1);
    *a = *b = &keys[index];
    return !ends(keys[index]);
  }
  // The search resumes at the stored index and only moves forward, so steady playback looks at few
  // keys. After the clock is set back into the middle of the path, the index has to be lowered
  // too.
  size_t at = index < n ? index : n - 1;
  size_t next = n;
  for (size_t i = at; i < n; ++i) {
    const S_rep_camera_key& k = keys[i];
    if (k.time <= t) {
      if (ends(k)) return false;
      // Only keys with flag bit 1 or 2 can become the start or the end of a span. Others are
      // passed over here, though an end key among them still ends the path.
      if (k.flags & 3) at = i;
    } else if (k.flags & 3) {
      next = i;
      break;
    }
  }
  // With no later flagged key the span collapses onto the current one.
  if (next == n) next = at;
  index = static_cast<uint32_t>(at);
  // Flag 2 moves the key that is really used: two further for a start, one further for an end.
  // With at = 3 and next = 6, both carrying the flag, the span runs from key 5 to key 7. Results
  // past the list are held at the last key.
  size_t start = (keys[at].flags & 2) ? at + 2 : at;
  size_t end = (keys[next].flags & 2) ? next + 1 : next;
  *a = &keys[start < n ? start : n - 1];
  *b = &keys[end < n ? end : n - 1];
  return true;
}

struct S_rec_key_value {
  S_vector pos{0, 0, 0};
  float roll = 0.0f;
  float fov = 0.0f;
};

S_rec_key_value RecInterpolateKeys(const S_rep_camera_key& a, const S_rep_camera_key& b,
                                   uint32_t t) {
  float u = 0.0f;
  // Equal times, as when one key is held, leave u at 0 instead of dividing by zero. The signed
  // casts let a time before a.time give a small negative u rather than a huge one.
  if (a.time != b.time)
    u = static_cast<float>(static_cast<int32_t>(t - a.time)) /
        static_cast<float>(static_cast<int32_t>(b.time - a.time));
  const float d = EaseInOut(u, a.ease_in, b.ease_out);
  const float d2 = d * d, d3 = d2 * d;
  // Cubic Hermite weights for the two positions and their tangents. At d = 0.5 they are 0.5, 0.5,
  // 0.125 and -0.125. h1 and h2 sum to 1, so roll and field of view need only those two.
  const float h1 = 2.0f * d3 - 3.0f * d2 + 1.0f;
  const float h2 = 3.0f * d2 - 2.0f * d3;
  const float h3 = d3 - 2.0f * d2 + d;
  const float h4 = d3 - d2;
  S_rec_key_value v;
  v.pos = a.pos * h1 + b.pos * h2 + a.tangent_out * h3 + b.tangent_in * h4;
  v.roll = h1 * a.roll + h2 * b.roll;
  v.fov = h1 * a.fov + h2 * b.fov;
  return v;
}

Y3D_frame* RecorderFindFrame(const std::string& name, uint32_t mask) {
  Y3D_scene* scene = RecorderScene();
  if (!scene || name.empty()) return nullptr;
  return scene->FindFrame(name.c_str(), mask);
}

}  // namespace

// Needs at least one camera key and one target key, since RecSelectKeys reads both lists without
// an empty test.
bool C_recorder::TickCamera() {
  const S_rep_camera_key *ca = nullptr, *cb = nullptr, *ta = nullptr, *tb = nullptr;
  if (!RecSelectKeys(camera_keys, camera_key_index, clock, true, &ca, &cb)) {
    dbgPrintf("C_recorder: the camera path ended at %u ms (play time %u ms)", clock, play_time);
    // The mode is switched off before returning false, and the camera keeps its last pose.
    SetMode(kRecorderOff);
    return false;
  }
  // The end test is off for target keys, so this call cannot fail and ta and tb are always set.
  RecSelectKeys(target_keys, target_key_index, clock, false, &ta, &tb);
  const S_rec_key_value cam = RecInterpolateKeys(*ca, *cb, clock);
  const S_rec_key_value target = RecInterpolateKeys(*ta, *tb, clock);
  Y3D_scene* scene = RecorderScene();
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  // Without a scene or camera playback goes on; only the end key gives false.
  if (!camera) return true;
  // The camera looks from its own interpolated position to the interpolated target, so both paths
  // are sampled at the same clock.
  S_vector dir = target.pos - cam.pos;
  dir.Normalize();
  SetFramePos(camera, cam.pos);
  camera->SetDir(dir, cam.roll);
  g_hud.SetCameraFov(camera, cam.fov);
  camera->Update();
  scene->SetFrameSector(camera, camera->GetWorldPos());
  return true;
}

void C_recorder::TickPortrait() {
  if (portrait_keys.empty()) {
    g_hud.SetSpeechPicture(nullptr, 0, 0);
    g_hud.SetSpeechPortrait(0.0f, 0);
    return;
  }
  const uint32_t t = clock;
  float w = 0.0f;
  uint32_t v = 0, f = 0;
  const char* p = nullptr;
  auto picture = [](const S_rep_portrait_key& k) {
    return (k.word & kRepPortraitHasPicture) ? k.picture.c_str() : nullptr;
  };
  const S_rep_portrait_key& first = portrait_keys[0];
  if (t <= first.Time()) {
    if ((first.word & kRepPortraitFadeIn) && first.fade_in > 0.0f) {
      // Rises to 1 at the key's time: with the key at 1000 and a fade of 400, t = 900 gives 0.75.
      // At t = 500 it gives -0.25, which the clamp at the end turns into 0.
      w = 1.0f - static_cast<float>(first.Time() - t) / first.fade_in;
      v = first.value;
      p = picture(first);
      f = (first.word & kRepPortraitFlag) ? 1 : 0;
    }
  } else {
    const size_t n = portrait_keys.size();
    // An index left over from a longer list starts again at 0. The search below only moves
    // forward.
    if (portrait_key_index >= n) portrait_key_index = 0;
    while (portrait_key_index + 1 < n && portrait_keys[portrait_key_index + 1].Time() <= t)
      ++portrait_key_index;
    const S_rep_portrait_key& k = portrait_keys[portrait_key_index];
    // The last key, or one with the hold bit, stays at full weight with no fade-out.
    if (portrait_key_index + 1 >= n || (k.word & kRepPortraitHold)) {
      w = 1.0f;
      v = k.value;
      p = picture(k);
      f = (k.word & kRepPortraitFlag) ? 1 : 0;
    } else {
      const S_rep_portrait_key& nk = portrait_keys[portrait_key_index + 1];
      // a falls from 1 after the current key, b rises to 1 at the next one, and the larger decides
      // whose value and picture show. Keys at 1000 (fade-out 500) and 2000 (fade-in 800) give a =
      // 0.2 and b = 0.25 at t = 1400, so the next key shows.
      float a = 0.0f, b = 0.0f;
      if ((k.word & kRepPortraitFadeOut) && k.fade_out > 0.0f)
        a = 1.0f - static_cast<float>(t - k.Time()) / k.fade_out;
      if ((nk.word & kRepPortraitFadeIn) && nk.fade_in > 0.0f)
        b = 1.0f - static_cast<float>(nk.Time() - t) / nk.fade_in;
      if (b > a) {
        w = b;
        v = nk.value;
        p = picture(nk);
      } else if (a > 0.0f) {
        w = a;
        v = k.value;
        p = picture(k);
      }
      // This flag keeps the current key's picture even when weight and value already come from the
      // next key.
      if (k.word & kRepPortraitFlag) {
        f = 1;
        p = picture(k);
      }
    }
  }
  if (w < 0.0f) w = 0.0f;
  g_hud.SetSpeechPicture(p, f, 0);
  g_hud.SetSpeechPortrait(w, v);
}

// A fired event may run a script that unloads or loads a recording: the
// lists are read afresh after every event.
void C_recorder::TickScriptEvents() {
  // script_index is the last event fired, -1 for none. All events due are fired in one call; one
  // whose time equals the clock waits until the clock has passed it.
  while (script_index + 1 >= 0 && static_cast<size_t>(script_index + 1) < script_events.size() &&
         script_events[script_index + 1].time < clock) {
    // Advanced before firing, so a script that gets back here does not fire the same event again.
    ++script_index;
    // A copy, because the script may replace script_events while the name is still in use.
    const std::string name = script_events[script_index].name;
    if (g_game) g_game->FireNamedEvent(name.c_str());
  }
}

void C_recorder::TickFrameEvents() {
  while (frame_index + 1 >= 0 && static_cast<size_t>(frame_index + 1) < frame_events.size() &&
         frame_events[frame_index + 1].time < clock) {
    ++frame_index;
    const S_rep_frame_event& e = frame_events[frame_index];
    Y3D_frame* frame = RecorderFindFrame(e.frame, kRecFrameEventMask);
    // The index has already moved on, so an event whose frame is not found is dropped, not
    // retried.
    if (!frame) continue;
    if (e.action == 0) frame->SetOn(true);
    if (e.action == 1) frame->SetOn(false);
  }
}

// Runs on play_time, not the raw clock, and handles at most one event of each kind per call. Two
// speech events due together therefore start on successive calls.
void C_recorder::TickTimedEvents() {
  if (speech_index < speech_events.size() && speech_events[speech_index].time <= play_time)
    PlaySpeechEvent(speech_events[speech_index++]);
  if (subtitle_index < subtitle_events.size() &&
      subtitle_events[subtitle_index].time <= play_time) {
    const S_rep_subtitle_event& e = subtitle_events[subtitle_index++];
    g_hud.ShowRecorderText(e.text_id, e.duration);
  }
  if (morph_index < morph_events.size() && morph_events[morph_index].time <= play_time) {
    const S_rep_morph_event& e = morph_events[morph_index++];
    // Passes how late the event fires: one timed 2000 and reached at 2016 hands over 16.
    AddMorphTransition(RecorderFindFrame(e.visual, Y3DMASK_VISUAL), e.duration, play_time - e.time,
                       e.targets);
  }
}

void C_recorder::PlaySpeechEvent(const S_rep_speech_event& e) {
  Y3D_frame* frame = RecorderFindFrame(e.frame, e.mode == 1 ? Y3DMASK_MODEL : Y3DMASK_ANY);
  SpeechTrackEvent(static_cast<int32_t>(e.slot), e.mode, frame, GetFrameActor(frame));
}

bool C_recorder::Talk(int32_t slot, C_actor* actor, int32_t line) {
  if (slot < 0 || slot >= kSpeechSlots || !actor || !actor->GetFrame()) return false;
  if (C_human* human = AsHuman(actor))
    SetSpeakerHuman(slot, human);
  else
    SetSpeakerFrame(slot, actor->GetFrame());
  if (line > 0) Speak(slot, line, 1, kSpeechKindRecorder);
  return true;
}

void C_recorder::ShowSpeaker(float weight, uint32_t value, const char* picture, uint32_t flag) {
  g_hud.SetSpeechPicture(picture, flag, 1);
  g_hud.SetSpeechPortrait(weight, value);
}

// The old stream is released first, so a null file simply ends the music. The offset is reset here
// too, so SetMusicOffset has to follow this call.
void C_recorder::StartMusic(const char* file) {
  if (music) music->Release();
  music = nullptr;
  music_offset = 0;
  if (!file || !g_ysnd_driver) return;
  music = g_ysnd_driver->CreateStream();
  if (!music) return;
  if (music->Open(file) < 0) {
    music->Release();
    music = nullptr;
    return;
  }
  music->Play();
}

void C_recorder::SyncMusic(uint32_t clock_ms) {
  if (!music) return;
  // Up to and including the offset the music waits, paused; past this test the wanted position is
  // above 0.
  if (static_cast<int32_t>(clock_ms) <= music_offset) {
    music->Pause();
    return;
  }
  // Only the play, record and play-on modes keep the music running; off and idle stop it.
  if (mode < kRecorderPlay || mode > kRecorderPlayOn) {
    music->Stop();
    return;
  }
  const int64_t want = static_cast<int64_t>(clock_ms) - music_offset;
  const int64_t at = static_cast<int64_t>(music->GetPosition() / 1000);
  // Stream positions are 1000 times finer than the clock. Small drift is left alone and only more
  // than 300 ms causes a seek: at clock 5000 with offset 2000 the target is 3000, so a stream at
  // 2750 plays on and one at 2600 jumps.
  if (std::llabs(at - want) > 300) music->SetPosition(static_cast<uint64_t>(want) * 1000);
  // Paused before the offset, it goes on; played out, it stays at its end
  // (playing an ended stream would start it over on every frame).
  const int32_t state = music->GetState();
  if (state == kMediaStopped || state == kMediaPaused) music->Play();
}
