/*
 * Keeps a playback position that moves with the clock only when someone asks. While playing,
 * position_us_ is the position at anchor_ms_; Settle adds the time since then, moves the anchor
 * and turns a finished timeline into ended. The other methods therefore settle before they rely on
 * the state or position.
 */
#include "platform/media_player.h"

#include <chrono>
#include <thread>

#include "platform/byte_source.h"
#include "platform/clock.h"
#include "platform/engine_result.h"
#include "platform/input_script.h"

// Closes first, so a failed open leaves the player closed.
int32_t MediaPlayer::Open(const char* name) {
  Close();
  if (!name || !*name) return yres::kInvalidParam;
  ArchiveFileSource file;
  if (!file.Open(name)) return yres::kNoFile;
  S_media_info info;
  int32_t r = ReadMediaInfo(file, name, info);
  if (r < 0) return r;
  info_ = info;
  name_ = name;
  position_us_ = 0;
  state_ = kMediaStopped;
  return yres::kOk;
}

void MediaPlayer::Close() {
  state_ = kMediaClosed;
  info_ = S_media_info{};
  name_.clear();
  position_us_ = 0;
}

void MediaPlayer::Settle() {
  if (state_ != kMediaPlaying) return;
  uint32_t now = GetClock().NowMs();
  // The 32-bit difference survives a clock wrap: from 4294967290 to 4 is 10 ms.
  uint64_t pos =
      position_us_ + static_cast<uint64_t>(static_cast<uint32_t>(now - anchor_ms_)) * 1000;
  position_us_ = pos < LengthUs() ? pos : LengthUs();
  anchor_ms_ = now;
  if (position_us_ >= LengthUs()) state_ = kMediaEnded;
}

bool MediaPlayer::Play() {
  if (state_ == kMediaClosed) return false;
  Settle();
  if (state_ == kMediaPlaying) return true;
  if (position_us_ >= LengthUs()) position_us_ = 0;
  state_ = kMediaPlaying;
  anchor_ms_ = GetClock().NowMs();
  return true;
}

// True also when already paused; a stopped, ended or closed player gives false.
bool MediaPlayer::Pause() {
  Settle();
  if (state_ != kMediaPlaying) return state_ == kMediaPaused;
  state_ = kMediaPaused;
  return true;
}

bool MediaPlayer::Stop() {
  if (state_ == kMediaClosed) return false;
  Settle();
  // An ended timeline stays ended, so State still reports it.
  if (state_ != kMediaEnded) state_ = kMediaStopped;
  return true;
}

int32_t MediaPlayer::State() {
  Settle();
  return state_;
}

uint64_t MediaPlayer::PositionUs() {
  Settle();
  return position_us_;
}

void MediaPlayer::SetPositionUs(uint64_t us) {
  if (state_ == kMediaClosed) return;
  Settle();
  position_us_ = us < LengthUs() ? us : LengthUs();
  if (state_ == kMediaPlaying) anchor_ms_ = GetClock().NowMs();
  if (state_ == kMediaEnded && position_us_ < LengthUs()) state_ = kMediaStopped;
  // Seeking to the end while playing ends playback at once.
  if (state_ == kMediaPlaying && position_us_ >= LengthUs()) state_ = kMediaEnded;
}

void MediaPlayer::PlayToEnd() {
  Settle();
  if (state_ != kMediaPlaying) return;
  if (auto* manual = dynamic_cast<ManualClock*>(&GetClock())) {
    // Rounded up to whole milliseconds: 1500 us left advances 2 ms, where 1 ms would leave it
    // still playing.
    uint64_t left_ms = (LengthUs() - position_us_ + 999) / 1000;
    manual->Advance(static_cast<uint32_t>(left_ms));
    Settle();
    return;
  }
  // State settles on each pass, which is what lets the loop see the end.
  while (State() == kMediaPlaying && !GetInputFeed().QuitRequested())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
