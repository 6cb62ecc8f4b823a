// The manager's record files and the best laps and race times it keeps.
#include <algorithm>

#include "game/framework/profile.h"
#include "game/racing/race_manager.h"
#include "game/racing/race_progress.h"
#include "game/racing/race_records.h"
#include "game/ui/hud.h"
#include "platform/debug_print.h"
#include "platform/plain_files.h"

namespace {

bool ReadRecordFile(const char* name, std::vector<uint8_t>& bytes) {
  return GetPlainFiles().ReadAll(name, bytes, kMaxRaceRecordFile);
}

bool WriteRecordFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // The folder has to exist before Replace writes into it; whether the save worked is judged by
  // Replace alone.
  GetPlainFiles().CreateFolder(kSaveFolder);
  if (GetPlainFiles().Replace(name, bytes)) return true;
  dbgPrintf("race records: \"%s\" could not be written", name.c_str());
  return false;
}

uint32_t ProfileNumber() { return static_cast<uint32_t>(g_profile.Header().number); }

}  // namespace

bool C_race_manager::LoadTimes() {
  std::vector<uint8_t> bytes;
  if (!ReadRecordFile(kLapTimesFile, bytes)) return false;
  if (!ParseLapTimes(bytes, circuits)) {
    dbgPrintf("%s: the lap times end early", kLapTimesFile);
    return false;
  }
  // Lap times already parsed into the circuits stay there if the round file fails, so false can
  // also mean that half of the load was done.
  if (!ReadRecordFile(kRoundTimesFile, bytes)) return false;
  if (!ParseRoundTimes(bytes, championships)) {
    dbgPrintf("%s: the race times end early", kRoundTimesFile);
    return false;
  }
  return true;
}

bool C_race_manager::SaveTimes() const {
  if (!WriteRecordFile(kLapTimesFile, SerializeLapTimes(circuits))) return false;
  return WriteRecordFile(kRoundTimesFile, SerializeRoundTimes(championships));
}

bool C_race_manager::LoadProgress() {
  std::vector<uint8_t> bytes;
  // Progress belongs to a profile, so its file name is built from the profile number; the two time
  // files have fixed names and are shared between profiles.
  const std::string name = ProgressFileName(ProfileNumber());
  if (!GetPlainFiles().ReadAll(name, bytes, kMaxRaceRecordFile)) return false;
  if (!ParseProgress(bytes, championships)) {
    dbgPrintf("%s: damaged or short, the progress starts again", name.c_str());
    return false;
  }
  return true;
}

bool C_race_manager::SaveProgress() const {
  return WriteRecordFile(ProgressFileName(ProfileNumber()), SerializeProgress(championships));
}

// The parameter hides the member race_time, so the lap is measured from the time passed in.
// best_lap is updated from any lap, while best_lap_record changes only for a lap that also enters
// the circuit's list.
bool C_race_manager::RecordLapTime(C_racer& racer, uint32_t race_time) {
  if (!circuit) return false;
  const uint32_t lap = race_time - racer.lap_start;
  // Zero stands for no lap yet. With lap_start 60000 and race_time 95000 the lap is 35000, which
  // replaces 0 or 36000 but not 34000.
  if (lap < racer.best_lap || racer.best_lap == 0) racer.best_lap = lap;
  const uint32_t prefix = racer.laps + 1 == static_cast<int32_t>(laps) ? kTextLastLapPrefix : 0;
  const bool tell = racer.is_player && !player.done;
  auto record = std::make_shared<S_time_record>();
  record->name = racer.name.substr(0, 31);
  record->time_ms = lap;
  record->car_id = racer.car_id;
  auto take_if_faster = [&] {
    if (!racer.best_lap_record || record->time_ms < racer.best_lap_record->time_ms)
      racer.best_lap_record = record;
  };
  std::vector<TimeRecordPtr>& list = circuit->best_laps;
  size_t at = 0;
  if (!InsertTime(list, record, kMaxBestLaps, &at)) {
    if (tell) ShowTimeMessage(prefix, kTextLapTime, lap);
    return false;
  }
  take_if_faster();
  if (tell) ShowTimeMessage(prefix, at == 0 ? kTextCircuitRecord : kTextLapTime, lap);
  // The insert succeeded, so the list has a front to read; the HUD gets it even when the lap was
  // an opponent's.
  g_hud.SetRaceTimeC(list.front()->time_ms);
  return true;
}

bool C_race_manager::RecordRaceTime(C_racer& racer) {
  if (!round) return false;
  auto record = std::make_shared<S_time_record>();
  record->name = racer.name.substr(0, 31);
  record->time_ms = race_time;
  record->car_id = racer.car_id;
  if (!InsertTime(round->results, record, kMaxRoundResults)) return false;
  // The racer shares the record object with the round's list, so it is set only once the list has
  // taken the record.
  racer.result_record = record;
  return true;
}
