// Sound frames (kind 4): 3D sound emitters. A sound is a state machine that
// runs with or without a sound driver: its file gives its length, Play starts
// and stops it, Y3D_driver::Tick moves every playing sound on; a one-shot
// sound stops (and rewinds) at its end, a looping one wraps.
//
// SetLooping switches looping; SetLoop only stores its word (callers hand it
// float bit patterns).
//
// With a sound output open (platform/sound_output.h) a playing sound is also
// heard: on every tick its voice follows the state machine, the frame's world
// position and direction, the volume, pitch, looping and ranges.
#pragma once

#include <string>

#include "platform/y3d_frame.h"

class Y3D_sound : public Y3D_frame {
public:
  // Reads the file's length through the archive layer (ReadMediaInfo of
  // platform/media_file.h: a WAVE file or our media header); the sound stops
  // and rewinds. The flags are kept for copies (GetOpenFlags).
  Y3DRESULT Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                 void* context) override;
  // The name given to the last successful Open ("" when none).
  const char* GetFileName() const { return file_name_.c_str(); }
  uint32_t GetOpenFlags() const { return open_flags_; }

  // Length and play position in milliseconds.
  uint32_t GetLength() const { return length_ms_; }
  uint32_t GetPosition() const { return position_ms_; }
  // Moves the play position (clamped to the length).
  void SetPosition(uint32_t ms);

  // Whether the sound plays (the argument is not used).
  bool IsPlaying(int32_t unused = 0) const;
  // on: starts from the current position (nothing when it plays already or
  // has no file); off: stops, and rewinds when rewind is non-zero. The frame's
  // on bit follows.
  void Play(int32_t on, int32_t rewind);
  // A sound's on bit is its play switch: on starts it (as Play(1, 1)), off
  // stops and rewinds it.
  void SetOn(bool on) override;

  // Looping on (non-zero) or off.
  void SetLooping(int32_t looping) { loop = looping ? 1 : 0; }
  // Stores the loop word as given (no effect on playing).
  void SetLoop(Y3D_arg word) { loop_word = word.Bits(); }
  // Pitch factor (1 = as recorded).
  void SetPitchFactor(float factor) { pitch_factor = factor; }
  // The emitter's velocity (read at once from the address).
  void SetVelocity(const S_vector* velocity) {
    if (velocity) this->velocity = *velocity;
  }
  // Hands the settings to the sound driver now (counted headless).
  void Commit() { ++commits; }

  // Sound types: 1 3D point, 2 3D cone, 3 plain (no position).
  void SetSoundType(uint32_t type) { sound_type = type; }
  void SetVolume(float v) { volume = v; }
  void SetFrequency(float f) { frequency = f; }
  void SetCone(float inner, float outer) {
    cone_inner = inner;
    cone_outer = outer;
  }
  // Near range, far range, and the volume at the near and at the far range.
  void SetRange(float a, float b, float c, float d) {
    range[0] = a;
    range[1] = b;
    range[2] = c;
    range[3] = d;
  }

  // Moves every playing sound on by dt (Y3D_driver::Tick); with a sound
  // output open every sound's voice then follows it.
  static void AdvanceAll(int32_t dt_ms);
  void Advance(int32_t dt_ms);

  // Fields the game reads or writes directly.
  uint8_t loop = 0;          // SetLooping
  float volume = 1;          // SetVolume
  uintptr_t loop_word = 0;   // SetLoop
  uint32_t user_value = 0;   // a word the game keeps in the sound (speech marks 128)
  uint32_t sound_flags = 0;  // option word the game writes (weapon sounds 96)
  uint32_t sound_type = 1;
  float frequency = 0;
  float pitch_factor = 1;
  float cone_inner = 6.2831855f, cone_outer = 6.2831855f;
  float range[4] = {1, 50, 1, 0};
  S_vector velocity{0, 0, 0};
  uint32_t commits = 0;

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  Y3D_sound();
  ~Y3D_sound() override;
  Y3DRESULT CopyContents(const Y3D_frame* source) override;

  std::string file_name_;
  uint32_t open_flags_ = 0;
  uint32_t length_ms_ = 0;
  uint32_t position_ms_ = 0;
  bool playing_ = false;

  // The voice that makes the sound heard (y3d_sound_voice.cpp).
  void SyncVoice();
  void DropVoice();
  uint32_t voice_ = 0;
  uint32_t voice_generation_ = 0;
  std::string voice_file_;
  bool voice_playing_ = false;
  bool voice_failed_ = false;  // the file does not decode: no voice is tried again
};
