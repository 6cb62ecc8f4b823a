// How a sound frame is heard: its voice in the sound output follows the
// sound's state machine and its frame on every tick.
#include "platform/sound_output.h"
#include "platform/y3d_sound.h"

void Y3D_sound::DropVoice() {
  SoundOutput* out = GetSoundOutput();
  if (voice_ && out && voice_generation_ == SoundOutputGeneration()) out->DestroyVoice(voice_);
  voice_ = 0;
  voice_playing_ = false;
}

void Y3D_sound::SyncVoice() {
  SoundOutput* out = GetSoundOutput();
  if (!out) return;
  if (voice_generation_ != SoundOutputGeneration()) {  // another output: its voices are gone
    voice_ = 0;
    voice_playing_ = voice_failed_ = false;
    voice_generation_ = SoundOutputGeneration();
  }
  if (voice_ && voice_file_ != file_name_) DropVoice();
  if (voice_file_ != file_name_) voice_failed_ = false;
  if (!voice_ && (!playing_ || voice_failed_ || file_name_.empty())) return;
  if (!voice_) {
    voice_ = out->CreateVoice(file_name_);
    voice_file_ = file_name_;
    if (!voice_) {
      voice_failed_ = true;
      return;
    }
  }
  S_voice_params p;
  p.positional = sound_type != 3;
  p.cone = sound_type == 2;
  p.pos = GetWorldPos();
  p.dir = GetWorldDir();
  p.velocity = velocity;
  p.volume = volume;
  p.pitch = pitch_factor;
  p.looping = loop != 0;
  p.near_range = range[0];
  p.far_range = range[1];
  p.cone_inner = cone_inner;
  p.cone_outer = cone_outer;
  out->UpdateVoice(voice_, p);
  if (playing_ && !voice_playing_) out->StartVoice(voice_, position_ms_);
  if (!playing_ && voice_playing_) out->StopVoice(voice_);
  voice_playing_ = playing_;
}
