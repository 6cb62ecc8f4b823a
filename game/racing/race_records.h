// The racing mode's record files in "savegame" (docs/race-record-files.md):
// the best laps of every circuit ("mrtimes.sav"), the best race times of every
// championship round ("mrtimesch.sav") and one profile's championship progress
// ("mr%03u.sav"). No header: a file is valid only for the tables it was written
// with. Files are written whole through a temporary file; all numbers are
// little-endian 32-bit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/racing/race_tables.h"

class ByteReader;
class ByteWriter;

inline constexpr char kLapTimesFile[] = "savegame\\mrtimes.sav";
inline constexpr char kRoundTimesFile[] = "savegame\\mrtimesch.sav";
inline constexpr uint32_t kTimeEntrySize = 40;  // name 32, car id, time
inline constexpr size_t kMaxBestLaps = 12;
inline constexpr size_t kMaxRoundResults = 10;
// Largest record file read.
inline constexpr size_t kMaxRaceRecordFile = 4u << 20;

// "savegame\mr%03u.sav".
std::string ProgressFileName(uint32_t profile);

// Count and entries of one list. Reading appends; false on a short list (the
// entries read so far stay) or a count larger than the bytes left.
void WriteTimeList(ByteWriter& out, const std::vector<TimeRecordPtr>& list);
bool ReadTimeList(ByteReader& in, std::vector<TimeRecordPtr>& list);

// The lap-times file over the circuits, the round-times file over every round
// of every championship.
std::vector<uint8_t> SerializeLapTimes(const CircuitTable& circuits);
std::vector<uint8_t> SerializeRoundTimes(const ChampionshipTable& championships);
bool ParseLapTimes(std::span<const uint8_t> bytes, const CircuitTable& circuits);
bool ParseRoundTimes(std::span<const uint8_t> bytes, const ChampionshipTable& championships);

// The progress file. Parsing is all or nothing: a short file or a state
// above 2 changes no state and gives false.
std::vector<uint8_t> SerializeProgress(const ChampionshipTable& championships);
bool ParseProgress(std::span<const uint8_t> bytes, const ChampionshipTable& championships);

// Inserts the record before the first slower one (equal times go after) and
// cuts the list to the limit; false, with nothing stored, when the list is
// full and no entry is slower. The index it took is given in at.
bool InsertTime(std::vector<TimeRecordPtr>& list, const TimeRecordPtr& record, size_t limit,
                size_t* at = nullptr);
