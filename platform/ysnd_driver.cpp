/*
 * Provides the sound driver and its streams, pairing a player that keeps state and position with
 * an audible side that follows it. The driver checks the requested format, opens the shared sound
 * output for the first initialised driver and hands out streams. One process-wide record holds the
 * object counts, the volume log and the results that tests can force.
 */
#include "platform/ysnd_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/engine_result.h"

namespace {

constexpr size_t kMaxVolumeLog = 4096;

struct Record {
  int32_t init_result = 0;
  bool unavailable = false;
  int64_t live_drivers = 0;
  int64_t live_streams = 0;
  int64_t heard_drivers = 0;  // initialised drivers: the sound output is open while any is
  uint64_t init_calls = 0;
  std::vector<float> volumes;
};

// Built on first use, so it exists even for an object created during static initialisation.
Record& Rec() {
  static Record record;
  return record;
}

// NaN fails both comparisons inside clamp and would pass through, so it is turned into silence
// first.
float CutVolume(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// ---- streams ----

YSnd_stream::YSnd_stream() { ++Rec().live_streams; }
YSnd_stream::~YSnd_stream() { --Rec().live_streams; }
int64_t YSnd_stream::LiveCount() { return Rec().live_streams; }

int32_t YSnd_stream::AddRef() { return ++refs_; }

int32_t YSnd_stream::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return left < 0 ? 0 : left;
}

int32_t YSnd_stream::Open(const char* name) {
  const int32_t r = player_.Open(name);
  if (r >= 0) heard_.Open(player_.Name());
  return r;
}
void YSnd_stream::Close() {
  player_.Close();
  heard_.Close();
}
int32_t YSnd_stream::Play() {
  if (!player_.Play()) return yres::kNotLoaded;
  // Starts the audible side at the player's position, so playing after a pause goes on from there.
  heard_.Play(player_.PositionUs());
  return yres::kOk;
}
int32_t YSnd_stream::Pause() {
  if (!player_.IsOpen()) return yres::kNotLoaded;
  player_.Pause();
  heard_.Pause();
  return yres::kOk;
}
int32_t YSnd_stream::Stop() {
  heard_.Pause();
  return player_.Stop() ? yres::kOk : yres::kNotLoaded;
}
int32_t YSnd_stream::GetState() { return player_.State(); }
uint64_t YSnd_stream::GetPosition() { return player_.PositionUs(); }

int32_t YSnd_stream::SetPosition(uint64_t microseconds) {
  if (!player_.IsOpen()) return yres::kNotLoaded;
  player_.SetPositionUs(microseconds);
  // Only a playing stream restarts its sound here; otherwise the next Play picks up the new
  // position.
  if (player_.State() == kMediaPlaying) heard_.Play(player_.PositionUs());
  return yres::kOk;
}

int32_t YSnd_stream::SetVolume(float volume) {
  volume_ = CutVolume(volume);
  heard_.SetVolume(volume_);
  return yres::kOk;
}

// ---- the driver ----

YSnd_driver::YSnd_driver() { ++Rec().live_drivers; }
YSnd_driver::~YSnd_driver() {
  --Rec().live_drivers;
  // The last initialised driver to go closes the output. A driver that was never initialised was
  // not counted and must not lower the count.
  if (initialized_ && --Rec().heard_drivers == 0) CloseSoundOutput();
}

int32_t YSnd_driver::Init(void*, uint32_t frequency, uint32_t channels, uint32_t bits,
                          uint32_t flags) {
  ++Rec().init_calls;
  if (Rec().init_result != 0) return Rec().init_result;
  if (frequency < 8000 || frequency > 96000 || (channels != 1 && channels != 2) ||
      (bits != 8 && bits != 16))
    return yres::kInvalidParam;
  frequency_ = frequency;
  channels_ = channels;
  bits_ = bits;
  flags_ = flags;
  // Repeating Init on one driver stores the new format but neither counts it twice nor opens the
  // output again.
  if (!initialized_ && Rec().heard_drivers++ == 0) OpenSoundOutput();
  initialized_ = true;
  return yres::kOk;
}

int32_t YSnd_driver::SetVolume(float volume) {
  volume_ = CutVolume(volume);
  auto& log = Rec().volumes;
  // At 4096 entries the oldest 2048 go at once, which spares shifting the whole log on each later
  // call.
  if (log.size() >= kMaxVolumeLog) log.erase(log.begin(), log.begin() + kMaxVolumeLog / 2);
  log.push_back(volume_);
  if (SoundOutput* out = GetSoundOutput()) out->SetMasterVolume(volume_);
  return yres::kOk;
}

YSnd_stream* YSnd_driver::CreateStream() { return initialized_ ? new YSnd_stream : nullptr; }

int32_t YSnd_driver::AddRef() { return ++refs_; }

int32_t YSnd_driver::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return left < 0 ? 0 : left;
}

YSnd_driver* YSndGetDriver() { return Rec().unavailable ? nullptr : new YSnd_driver; }

namespace ysnd_test {
// The live counts are left alone: objects that still exist will lower them when destroyed, and a
// reset would drive them below zero.
void Reset() {
  Record& r = Rec();
  r.init_result = 0;
  r.unavailable = false;
  r.init_calls = 0;
  r.volumes.clear();
}
void SetInitResult(int32_t code) { Rec().init_result = code; }
void SetUnavailable(bool unavailable) { Rec().unavailable = unavailable; }
int64_t LiveDrivers() { return Rec().live_drivers; }
const std::vector<float>& VolumeLog() { return Rec().volumes; }
uint64_t InitCalls() { return Rec().init_calls; }
}  // namespace ysnd_test
