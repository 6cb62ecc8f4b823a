// The playback timeline shared by YGraph images (logo clips, music streams) and
// the sound driver's music streams. Nothing is decoded: a file gives a length
// (platform/media_file.h) and playing moves a position along it with the clock
// of platform/clock.h, so a manual clock drives playback in tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/media_file.h"

// Playback states, as GetState reports them.
enum : int32_t {
  kMediaPlaying = 0,
  kMediaEnded = 1,    // played to its end
  kMediaStopped = 2,  // open, not playing (never started, or stopped)
  kMediaPaused = 3,
  kMediaClosed = 4,  // nothing open
};

class MediaPlayer {
public:
  // Opens a file by game name through the archive layer: yres::kOk,
  // yres::kNoFile, yres::kInvalidParam (no name) or yres::kFileCorrupted.
  int32_t Open(const char* name);
  void Close();
  bool IsOpen() const { return state_ != kMediaClosed; }

  // Starts or resumes; a position at the end starts again from the beginning.
  bool Play();
  bool Pause();
  // Stops and keeps the position.
  bool Stop();
  int32_t State();

  uint64_t PositionUs();
  // Cut to the length; moving an ended timeline back makes it stopped.
  void SetPositionUs(uint64_t us);
  uint64_t LengthUs() const { return static_cast<uint64_t>(info_.length_ms) * 1000; }

  // Waits until a playing timeline reaches its end: a manual clock is moved to
  // the end at once, a real clock is waited on. Returns early when the platform
  // has been asked to quit.
  void PlayToEnd();

  const S_media_info& Info() const { return info_; }
  const std::string& Name() const { return name_; }

private:
  void Settle();  // turns a playing timeline that reached its end into ended

  int32_t state_ = kMediaClosed;
  S_media_info info_{};
  std::string name_;
  uint64_t position_us_ = 0;  // at anchor_ms_ while playing
  uint32_t anchor_ms_ = 0;
};
