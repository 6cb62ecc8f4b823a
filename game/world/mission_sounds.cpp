// One-shot sounds: short positional sounds that belong to no actor. The
// mission holds each until the tick's pass (mission.cpp) finds it ended, and
// runs the fades that HoldSound and PlaySoundAt start.
#include "game/framework/resource_cache.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/debug_print.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"

// Takes over the caller's reference in every case: a sound frame is kept in the list, another kind
// is released. The id returned is the one HoldSound looks for, or -1.
int32_t C_mission::AddOneShotSound(Y3D_frame* frame) {
  if (!frame) return -1;
  // Only a sound frame can be kept; the reference handed over goes.
  if (frame->GetType() != Y3DFRAME_SOUND) {
    frame->Release();
    return -1;
  }
  Y3D_sound* sound = static_cast<Y3D_sound*>(frame);
  sound->SetOn(true);
  S_one_shot_sound record;
  record.sound = sound;
  record.id = next_sound_id++;
  one_shot_sounds.push_back(record);
  return record.id;
}

int32_t C_mission::PlaySoundAt(Y3D_frame* parent, const char* file, int32_t type, float x, float y,
                               float z, float near_range, float far_range, float volume,
                               bool fade_in, float fade_rate, int32_t extra) {
  Y3D_frame* frame = NewMissionFrame(Y3DFRAME_SOUND);
  if (!frame) return -1;
  if (!file || g_sound_cache.Load(frame, file, 0, nullptr, nullptr) < 0) {
    dbgPrintf("C_mission::PlaySoundAt(%s): the sound does not load", file ? file : "");
    frame->Release();
    return -1;
  }
  Y3D_sound* sound = static_cast<Y3D_sound*>(frame);
  SetFramePos(sound, S_vector(x, y, z));
  Y3D_scene* scene = MissionScene(this);
  // Without a parent the sound hangs under the scene's primary sector.
  Y3D_frame* under = parent ? parent : (scene ? scene->GetPrimarySector() : nullptr);
  sound->LinkTo(under, 0);
  sound->SetSoundType(static_cast<uint32_t>(type));
  sound->SetRange(near_range, far_range, 0.4f, 0.3f);
  sound->SetCone(kMathTwoPi, kMathTwoPi);
  sound->SetLoop(0);
  sound->SetVolume(volume);
  sound->Update();
  sound->SetOn(true);
  sound->SetLooping(extra);

  S_one_shot_sound record;
  record.sound = sound;
  record.id = next_sound_id++;
  // The wanted volume is kept in the record because a fade-in starts the sound itself at 0.
  record.target_volume = volume;
  record.rate = fade_rate;
  record.fading = fade_in ? 1 : 0;
  if (fade_in) {
    sound->SetVolume(0.0f);
    // fading_sounds counts the records whose fading flag is set, so the two must change together.
    ++fading_sounds;
  }
  one_shot_sounds.push_back(record);
  dbgPrintf("C_mission::PlaySoundAt(%s): one-shot sound %d, %u ms", file, record.id,
            sound->GetLength());
  return record.id;
}

// An id that is not in the list is ignored, so a sound that has already ended can be held without
// harm.
void C_mission::HoldSound(int32_t id, bool fade_out, float rate) {
  for (size_t i = one_shot_sounds.size(); i-- > 0;) {
    S_one_shot_sound& r = one_shot_sounds[i];
    if (r.id != id) continue;
    if (fade_out) {
      // A record that fades already is counted once.
      if (!r.fading) ++fading_sounds;
      r.fading = 1;
      // The sign gives the direction: a fade-in has the rate as passed to PlaySoundAt, a fade-out
      // its negative. A sound still fading in is turned round by this.
      r.rate = -rate;
    } else if (r.sound) {
      // The sound is stopped but its record stays, for the tick's pass to find ended and remove.
      r.sound->Play(0, 1);
    }
    return;
  }
}

void C_mission::ClearOneShotSounds() {
  for (S_one_shot_sound& r : one_shot_sounds) {
    if (!r.sound) continue;
    r.sound->Play(0, 1);
    r.sound->LinkTo(nullptr, 0);
    r.sound->Release();
  }
  one_shot_sounds.clear();
  // With no records left the count must be zero too. next_sound_id is not reset, so an old id
  // cannot match a newer sound.
  fading_sounds = 0;
}
