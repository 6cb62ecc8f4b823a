// The racing mode's record files: the input is read as the lap times, the
// round times and the progress of a fixed circuit and championship table.
#include "game/racing/race_records.h"

#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  CircuitTable circuits;
  for (int i = 0; i < 3; ++i) circuits.push_back(std::make_unique<S_circuit>());
  ChampionshipTable championships;
  for (uint32_t opponents : {0u, 3u, kMaxChampionshipOpponents}) {
    auto ch = std::make_unique<S_championship>();
    ch->opponent_count = opponents;
    for (int i = 0; i < 3; ++i) {
      ch->rounds.push_back(std::make_unique<S_round>());
      ch->rounds.back()->circuit = circuits[static_cast<size_t>(i)].get();
    }
    championships.push_back(std::move(ch));
  }
  std::span<const uint8_t> bytes(data, size);
  ParseLapTimes(bytes, circuits);
  ParseRoundTimes(bytes, championships);
  if (ParseProgress(bytes, championships)) {
    if (SerializeProgress(championships).size() > size) __builtin_trap();
  }
  for (const auto& c : circuits)
    InsertTime(c->best_laps, std::make_shared<S_time_record>(), kMaxBestLaps);
  return 0;
}
