// SoundOutput: the sound device behind the sound driver. The sound frames
// (Y3D_sound), the sound driver's music streams and YGraph's music images keep
// their own timelines (they run the same without a device); with an output
// open they are also heard: each playing sound frame has a voice placed where
// its frame is, the listener is the scene's camera, and music streams from its
// file. Headless (the default) no output is open and the game is silent.
//
// Positions are the engine's (left-handed, metres); the output converts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/math3d.h"

// How a voice sounds now (from its sound frame).
struct S_voice_params {
  bool positional = true;  // sound types 1 and 2; type 3 plays as it is
  S_vector pos{0, 0, 0}, velocity{0, 0, 0}, dir{0, 0, 1};
  float volume = 1.0f;
  float pitch = 1.0f;
  bool looping = false;
  float near_range = 1.0f, far_range = 50.0f;  // full volume within near, silent beyond far
  bool cone = false;                           // sound type 2
  float cone_inner = 6.2831855f, cone_outer = 6.2831855f;  // radians
};

class SoundOutput {
public:
  virtual ~SoundOutput() = default;
  // Opens the device; false with the reason (the game then runs silent).
  virtual bool Open(std::string& why) = 0;
  virtual void SetMasterVolume(float volume) = 0;
  virtual void SetListener(const S_vector& pos, const S_vector& forward, const S_vector& up) = 0;

  // A voice of a sound file (read by game name through the archive layer);
  // 0 when the file cannot be decoded (the sound stays silent).
  virtual uint32_t CreateVoice(const std::string& file_name) = 0;
  virtual void UpdateVoice(uint32_t voice, const S_voice_params& params) = 0;
  virtual void StartVoice(uint32_t voice, uint32_t position_ms) = 0;
  virtual void StopVoice(uint32_t voice) = 0;
  virtual void DestroyVoice(uint32_t voice) = 0;

  // A music stream of a file; 0 when it cannot be decoded.
  virtual uint32_t OpenStream(const std::string& file_name) = 0;
  // Plays from a position (a seek when it plays already).
  virtual void PlayStream(uint32_t stream, uint64_t position_us) = 0;
  virtual void PauseStream(uint32_t stream) = 0;
  virtual void SetStreamVolume(uint32_t stream, float volume) = 0;
  virtual void CloseStream(uint32_t stream) = 0;
  // Once a frame: streams are refilled.
  virtual void Service() = 0;
};

// Makes the output the sound driver opens; null: none (silent).
using SoundOutputFactory = std::unique_ptr<SoundOutput> (*)();
void SetSoundOutputFactory(SoundOutputFactory factory);

// Opened by the first successful YSnd_driver::Init, closed with the last
// driver. false with a line saying why when the factory's output cannot open.
bool OpenSoundOutput();
void CloseSoundOutput();
// The open output; null when silent.
SoundOutput* GetSoundOutput();
// Why the last OpenSoundOutput found no output ("no audio device"); empty
// after one that opened, and when no output was asked for (headless).
const std::string& SoundOutputFailure();
// Changes whenever an output opens or closes: voices and streams of another
// generation are gone.
uint32_t SoundOutputGeneration();

// OpenAL Soft (platform/openal_sound.cpp).
std::unique_ptr<SoundOutput> CreateOpenAlOutput();

// A music file heard through the open output, for the players that keep their
// own timeline (YSnd_stream, YGraph_image): every call does nothing when no
// output is open or the file does not decode.
class OutputStream {
public:
  OutputStream() = default;
  ~OutputStream() { Close(); }
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void Open(const std::string& file_name);
  void Play(uint64_t position_us);
  void Pause();
  void SetVolume(float volume);
  void Close();
  bool IsHeard() const;

private:
  SoundOutput* Live() const;
  uint32_t id_ = 0;
  uint32_t generation_ = 0;
};
