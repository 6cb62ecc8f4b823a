// Sound files: decoding (libsndfile, which knows WAVE, Ogg Vorbis, FLAC and
// more by their content) of files read by game name through the archive
// layer, and the writer of the 16-bit PCM WAVE files the sample data's sounds
// are (docs/platform-2d-input.md, "Sound files").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"

// 16-bit PCM WAVE: "RIFF", "WAVE", a 16-byte "fmt " chunk, the "data" chunk.
// samples: interleaved by channel.
std::vector<uint8_t> WriteWavBytes(uint32_t sample_rate, uint16_t channels,
                                   const std::vector<int16_t>& samples);

class SoundFileReader {
public:
  SoundFileReader();
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  // Opens a file by game name; false when it is missing or not a sound that
  // decodes.
  bool Open(const std::string& game_name);
  // The same over bytes held by the caller (kept alive while open).
  bool OpenSource(std::unique_ptr<ByteSource> source);
  void Close();
  uint32_t Channels() const { return channels_; }
  uint32_t SampleRate() const { return rate_; }
  uint64_t Frames() const { return frames_; }
  // Reads up to frames frames of interleaved 16-bit samples; the frames read.
  size_t Read(int16_t* out, size_t frames);
  bool Seek(uint64_t frame);

private:
  struct S_state;
  std::unique_ptr<S_state> state_;
  uint32_t channels_ = 0, rate_ = 0;
  uint64_t frames_ = 0;
};
