// A person's speech lines, reuse and put-down.
#include <cstdio>

#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "platform/y3d_sound.h"

namespace {

// Lines above this priority keep the speaker silent until it is reset.
constexpr uint32_t kSpeechLockPriority = 500;

// The mission's active speech groups; every group while no mission runs.
uint16_t HumanSpeechGroupMask() {
  const C_mission* m = HumanMission();
  return m ? m->scream_mask : 0xffff;
}

}  // namespace

void C_human::Deactivate() {}
void C_human::Reactivate() { alive = 1; }

void C_human::Say(int32_t line) {
  // 1. Silenced, no emitter, another group, or no such row.
  if (speech.shut_up || !sounds.speech_sound) return;
  if (!(HumanSpeechGroupMask() & speech.speech_groups)) return;
  const uint32_t row_index = static_cast<uint32_t>(line) - 2u;
  if (row_index >= g_voice_table.Count()) return;
  const C_def_record row = g_voice_table.Record(row_index);
  const uint32_t priority = row.U32(voice_field::kThreshold * 4);
  Y3D_sound* sound = static_cast<Y3D_sound*>(sounds.speech_sound);
  // 2. A playing line gives way only to a strictly higher priority.
  const uint32_t current = static_cast<uint32_t>(speech.speech_priority);
  if (sound->IsPlaying(0) && priority <= current) return;
  // 3. A locking line keeps the person silent, playing or not.
  if (speech.speech_priority > static_cast<int32_t>(kSpeechLockPriority)) return;
  // 4. This voice has no such line.
  const uint32_t number =
      GetVoiceSound(static_cast<uint32_t>(line), static_cast<uint32_t>(speech.voice));
  if (number == 0) return;
  // 5. The priority rises even when the file then fails to load.
  speech.speech_priority = static_cast<int32_t>(priority);
  char file[24];
  std::snprintf(file, sizeof(file), "%08lu.wav", static_cast<unsigned long>(number));
  sound->Play(0, 1);
  if (g_sound_cache.Load(sound, file, 0, nullptr, nullptr) < 0) return;
  // 6. At the head, a 3D point that fades out by 30 m.
  SetFramePos(sound, S_vector(0.0f, 1.7f, 0.0f));
  if (Y3D_frame* f = GetFrame()) sound->LinkTo(f, 0);
  sound->Update();
  sound->SetSoundType(1);
  sound->SetRange(1.0f, 30.0f, 0.4f, 0.3f);
  const S_profile_options& o = g_profile.Options();
  sound->SetVolume(o.speech_volume / (o.sound_volume + 0.01f) * 0.95f + 0.05f);
  sound->SetLooping(0);
  sound->Play(1, 1);
}
