// The engine's sound driver: initialisation, master volume, release, and the
// music streams the cut-scene recorder plays. Headless: nothing is heard; what
// the game sets is recorded, and streams follow the clock like YGraph images.
// With a sound output (platform/sound_output.h) the first successful Init opens
// it and the last driver closes it; streams are then heard.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/media_player.h"
#include "platform/sound_output.h"

// Flags of YSnd_driver::Init.
constexpr uint32_t kSndBase = 0x2;
constexpr uint32_t kSndNoEax = 0x10;
constexpr uint32_t kSndSoftwareMixing = 0x20;
constexpr uint32_t kSndHeadphones = 0x400;
constexpr uint32_t kSndStereoSpeakers = 0x800;
constexpr uint32_t kSndQuadSpeakers = 0x1000;
constexpr uint32_t kSndSurround51 = 0x2000;

// A music stream of the sound driver; positions in microseconds.
class YSnd_stream {
public:
  int32_t AddRef();
  int32_t Release();
  // yres::kOk, yres::kNoFile, yres::kInvalidParam or yres::kFileCorrupted.
  int32_t Open(const char* name);
  void Close();
  int32_t Play();  // from the beginning when at the end; yres::kNotLoaded without a file
  int32_t Pause();
  int32_t Stop();      // keeps the position
  int32_t GetState();  // the kMedia... states of platform/media_player.h
  uint64_t GetPosition();
  int32_t SetPosition(uint64_t microseconds);
  int32_t SetVolume(float volume);  // cut to 0..1
  float GetVolume() const { return volume_; }
  static int64_t LiveCount();

private:
  friend class YSnd_driver;
  YSnd_stream();
  ~YSnd_stream();
  YSnd_stream(const YSnd_stream&) = delete;
  YSnd_stream& operator=(const YSnd_stream&) = delete;

  int32_t refs_ = 1;
  MediaPlayer player_;
  float volume_ = 1.0f;
  OutputStream heard_;  // the music through the sound output, when one is open
};

class YSnd_driver {
public:
  // window, frequency (Hz), channels, bits per sample, kSnd... flags. 0 on
  // success; yres::kInvalidParam for a format we cannot have (frequency outside
  // 8000..96000, channels other than 1 or 2, bits other than 8 or 16), or the
  // code a test asked for.
  int32_t Init(void* window, uint32_t frequency, uint32_t channels, uint32_t bits, uint32_t flags);
  bool IsInitialized() const { return initialized_; }
  // Master volume, cut to 0..1.
  int32_t SetVolume(float volume);
  float GetVolume() const { return volume_; }
  // A new music stream with one reference; null before a successful Init.
  YSnd_stream* CreateStream();
  int32_t AddRef();
  // Drops one reference; the driver goes with the last. Returns the count left.
  int32_t Release();

  uint32_t GetFrequency() const { return frequency_; }
  uint32_t GetChannels() const { return channels_; }
  uint32_t GetBits() const { return bits_; }
  uint32_t GetFlags() const { return flags_; }

private:
  friend YSnd_driver* YSndGetDriver();
  YSnd_driver();
  ~YSnd_driver();
  YSnd_driver(const YSnd_driver&) = delete;
  YSnd_driver& operator=(const YSnd_driver&) = delete;

  int32_t refs_ = 1;
  bool initialized_ = false;
  float volume_ = 1.0f;
  uint32_t frequency_ = 0, channels_ = 0, bits_ = 0, flags_ = 0;
};

// A new sound driver with one reference (null only when a test refuses it).
YSnd_driver* YSndGetDriver();

namespace ysnd_test {
// Forgets the switches and the record.
void Reset();
// Init answers this code (0: normal behaviour).
void SetInitResult(int32_t code);
// YSndGetDriver gives null while set.
void SetUnavailable(bool unavailable);
// Drivers alive.
int64_t LiveDrivers();
// Every volume given to SetVolume (after cutting), oldest first, at most 4096.
const std::vector<float>& VolumeLog();
// Init calls made (successful or not).
uint64_t InitCalls();
}  // namespace ysnd_test
