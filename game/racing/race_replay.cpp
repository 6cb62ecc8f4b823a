/*
 * Records the length of each frame as a word in a fixed buffer and feeds the lengths back during
 * playback. ReplayFrame is called with the frame time and stores it or overwrites it, depending on
 * the mode chosen with SetReplayMode. A file holds a set-up block, built by RaceReplaySetup,
 * followed by the whole buffer; loading hands the block to the race manager.
 */
#include "game/racing/race_replay.h"

#include <algorithm>
#include <cstdio>

#include "game/framework/profile.h"
#include "game/racing/race_manager.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/plain_files.h"

C_race_replay g_race_replay;

std::string ReplayFileName(int32_t profile, int32_t circuit_index) {
  char name[48];
  // Profile 2 and circuit 5 give reply002.r05.
  std::snprintf(name, sizeof name, "savegame\\reply%03d.r%02d", profile, circuit_index);
  return name;
}

// Recording wins if both flags are set, and only playback returns true. Recording drops the old
// length, while playback keeps it because the buffer is about to be read.
bool C_race_replay::SetReplayMode(bool record, bool play) {
  position_ = 0;
  current_ = 0;
  bool result = false;
  if (record) {
    length_ = 0;
    mode_ = kReplayRecordFirst;
  } else if (play) {
    mode_ = kReplayPlaying;
    result = true;
  } else {
    mode_ = kReplayIdle;
  }
  mode_set = 1;
  return result;
}

void C_race_replay::ReplayFrame(int32_t& dt_ms) {
  if (mode_ == kReplayIdle) return;
  if (mode_ == kReplayPlaying) {
    current_ = ReadReplayWord();
    // Only the low 7 bits are the frame time, so a played frame lasts 0 to 127 ms.
    dt_ms = static_cast<int32_t>(current_ & 0x7F);
    return;
  }
  // A word is stored one frame late: each call saves the current_ of the frame before. The first
  // call has no earlier frame and only changes the mode.
  if (mode_ == kReplayRecordFirst)
    mode_ = kReplayRecording;
  else
    StoreReplayWord(current_);
  current_ = static_cast<uint32_t>(std::clamp<int32_t>(dt_ms, 0, kReplayMaxFrameMs));
}

void C_race_replay::StoreReplayWord(uint32_t word) {
  buffer_[position_] = word;
  // A full buffer keeps overwriting its last slot instead of running past the end.
  position_ = std::min(position_ + 1, kReplayWords - 1);
  length_ = position_;
}

uint32_t C_race_replay::ReadReplayWord() {
  const uint32_t word = buffer_[position_];
  // Playback stops at the last recorded word and repeats it: a length of 3 reads slots 0, 1, 2, 2,
  // 2.
  const uint32_t last = length_ > 0 ? std::min(length_ - 1, kReplayWords - 1) : 0;
  position_ = std::min(position_ + 1, last);
  return word;
}

std::vector<uint8_t> C_race_replay::Serialize(std::span<const uint8_t> setup) const {
  ByteWriter out;
  out.U32(static_cast<uint32_t>(setup.size()));
  for (uint8_t b : setup) out.U8(b);
  // The whole buffer is written whatever the length, and the length itself is not stored.
  for (uint32_t w : buffer_) out.U32(w);
  return out.Take();
}

bool C_race_replay::Parse(std::span<const uint8_t> bytes, std::vector<uint8_t>& setup) {
  ByteReader in(bytes);
  // The block is either absent or at least 8 bytes long, which is the laps and the mode at its
  // start. The checks come before anything is stored, so a rejected file leaves the buffer
  // unchanged.
  const uint32_t size = in.U32();
  if (!in.Ok() || size > kReplayMaxSetupSize || (size != 0 && size < 8) || !in.Has(size))
    return false;
  auto block = in.Bytes(size);
  setup.assign(block.begin(), block.end());
  // A shorter file is accepted; the slots it does not reach keep their old words.
  for (uint32_t i = 0; i < kReplayWords && in.Has(4); ++i) buffer_[i] = in.U32();
  length_ = kReplayWords;
  return true;
}

bool C_race_replay::LoadReplay(int32_t profile, int32_t circuit_index) {
  std::vector<uint8_t> bytes, setup;
  const std::string name = ReplayFileName(profile, circuit_index);
  // The limit is exactly the size Serialize produces with the largest set-up block.
  if (!GetPlainFiles().ReadAll(name, bytes, 4 + kReplayMaxSetupSize + 4 * kReplayWords))
    return false;
  if (!Parse(bytes, setup)) {
    dbgPrintf("%s: the set-up block does not fit the file", name.c_str());
    return false;
  }
  C_race_manager* race = g_game ? g_game->race_manager.get() : nullptr;
  if (race && !setup.empty())
    race->LoadReplaySetup(static_cast<uint32_t>(setup.size()), setup.data());
  return true;
}

// The block is 8 bytes plus 36 for each racer, the player first: with 5 opponents 8 + 6 * 36 = 224
// bytes. Without a race it is empty.
std::vector<uint8_t> RaceReplaySetup() {
  const C_race_manager* race = g_game ? g_game->race_manager.get() : nullptr;
  ByteWriter out;
  if (!race) return {};
  out.U32(race->laps);
  out.S32(race->mode);
  auto entry = [&](const C_racer& r) {
    out.U32(r.car_id);
    out.S32(r.driver_model);
    for (int i = 0; i < 7; ++i) out.U32(0);
  };
  entry(race->player);
  for (uint32_t i = 0; i < race->opponent_count; ++i) entry(*race->opponents[i]);
  return out.Take();
}

bool SaveRaceReplay(const std::vector<uint8_t>& setup) {
  const C_race_manager* race = g_game ? g_game->race_manager.get() : nullptr;
  // Nothing is written without a race, a recorded word or a valid circuit index. A later save for
  // the same profile and circuit replaces the earlier file.
  if (!race || g_race_replay.Length() == 0 || race->GetCircuitIndex() < 0) return false;
  GetPlainFiles().CreateFolder(kSaveFolder);
  const std::string name = ReplayFileName(g_profile.Header().number, race->GetCircuitIndex());
  return GetPlainFiles().Replace(name, g_race_replay.Serialize(setup));
}
