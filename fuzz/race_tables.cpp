// The racing mode's circuit and championship tables: the input is read as
// both files, the championships over the circuits it gave, then every
// round's standings and places are computed.
#include "game/racing/race_tables.h"

#include "fuzz/support/fuzz_support.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  std::span<const uint8_t> bytes(data, size);
  CircuitTable circuits;
  ParseCircuits(bytes.first(size - size % kCircuitRecordSize), circuits);
  ChampionshipTable championships;
  if (ParseChampionships(bytes, circuits, championships)) {
    ByteWriter out;
    for (const auto& ch : championships) {
      SerializeChampionship(*ch, circuits, out);
      for (const auto& r : ch->rounds) {
        SetRoundState(*r, r->laps % 3);
        SetRoundPlace(*r, r->laps % 32, 1);
      }
    }
    if (out.Size() != size) __builtin_trap();
  }
  return 0;
}
