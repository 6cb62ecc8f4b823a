// The race replay: the frame time of every frame of a race, recorded while it
// runs and played back so that a race runs again exactly (docs/race-replays.md
// gives the file "savegame\reply%03d.r%02d": a set-up block, then 16384 frame
// words). One global recorder, g_race_replay; a frame word holds the frame's
// milliseconds in bits 0 to 6.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint32_t kReplayWords = 16384;
inline constexpr uint32_t kReplayMaxFrameMs = 127;
inline constexpr uint32_t kReplaySetupEntrySize = 36;  // 9 words a racer
// Laps and mode, then the player and at most 20 opponents.
inline constexpr uint32_t kReplayMaxSetupSize = 8 + kReplaySetupEntrySize * 21;

enum : int32_t {
  kReplayIdle = 0,
  kReplayRecordFirst = -2,  // recording, the first frame still to come
  kReplayRecording = -1,
  kReplayPlaying = 1,
};

// "savegame\reply%03d.r%02d" with the profile number and the circuit index.
std::string ReplayFileName(int32_t profile, int32_t circuit_index);

class C_race_replay {
public:
  // Slot 0 and current word 0; record wins over play; neither is idle.
  bool SetReplayMode(bool record, bool play);
  int32_t Mode() const { return mode_; }
  // The frame step: records the previous frame's time or plays one back (dt
  // becomes the word's time).
  void ReplayFrame(int32_t& dt_ms);
  // The last slot takes every word past the buffer's end.
  void StoreReplayWord(uint32_t word);
  // The last recorded word repeats once the words are used up.
  uint32_t ReadReplayWord();

  // Reads the file of the profile and circuit: the set-up block goes to the
  // race manager when one exists. False when it does not open, or its set-up
  // size is larger than a set-up block can be (nothing is then changed).
  bool LoadReplay(int32_t profile, int32_t circuit_index);
  // The bytes of a replay file with the set-up block and the buffer.
  std::vector<uint8_t> Serialize(std::span<const uint8_t> setup) const;
  // Parses a replay file's bytes into the buffer; the set-up block is given
  // back. A short file leaves the rest of the buffer as it was.
  bool Parse(std::span<const uint8_t> bytes, std::vector<uint8_t>& setup);

  uint32_t Position() const { return position_; }
  uint32_t Length() const { return length_; }
  uint32_t Word(uint32_t slot) const { return slot < kReplayWords ? buffer_[slot] : 0; }
  uint8_t mode_set = 0;

private:
  int32_t mode_ = kReplayIdle;
  uint32_t current_ = 0;
  std::array<uint32_t, kReplayWords> buffer_{};
  uint32_t position_ = 0;
  uint32_t length_ = 0;
};

extern C_race_replay g_race_replay;

// The set-up block of the race the manager holds (laps, mode, player,
// opponents).
std::vector<uint8_t> RaceReplaySetup();
// Writes the recorded race of the manager's circuit for the current profile
// with the set-up the run began with (the race's end gives the laps of a
// practice or qualification back before the file is written); false when
// nothing was recorded or the file cannot be written.
bool SaveRaceReplay(const std::vector<uint8_t>& setup);
