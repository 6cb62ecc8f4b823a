/*
 * Turns the lists of best times and the championship progress into bytes and back, and keeps a
 * time list in order. The byte streams carry no names or keys for circuits and rounds, so writer
 * and reader must walk the tables in the same order. The time lists are read straight into the
 * tables, whereas the progress goes through copies first.
 */
#include "game/racing/race_records.h"

#include <algorithm>
#include <cstdio>

#include "platform/bytes.h"

std::string ProgressFileName(uint32_t profile) {
  char name[40];
  // Profile 7 gives mr007.sav; numbers above 999 simply get longer.
  std::snprintf(name, sizeof name, "savegame\\mr%03u.sav", profile);
  return name;
}

void WriteTimeList(ByteWriter& out, const std::vector<TimeRecordPtr>& list) {
  out.U32(static_cast<uint32_t>(list.size()));
  for (const TimeRecordPtr& r : list) {
    // The zeroed field and the limit of 31 characters ensure a closing zero byte. With the two
    // numbers an entry takes 32 + 4 + 4 = 40 bytes, which must match kTimeEntrySize.
    char field[32] = {};
    std::copy_n(r->name.data(), std::min<size_t>(r->name.size(), 31), field);
    for (char c : field) out.U8(static_cast<uint8_t>(c));
    out.U32(r->car_id);
    out.U32(r->time_ms);
  }
}

bool ReadTimeList(ByteReader& in, std::vector<TimeRecordPtr>& list) {
  const uint32_t n = in.U32();
  if (!in.Ok()) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // Checked for each entry, so a count that is too large stops at the end of the data: a count
    // of 1000 with 80 bytes left adds two entries and then fails.
    if (!in.Has(kTimeEntrySize)) {
      in.Fail();
      return false;
    }
    auto r = std::make_shared<S_time_record>();
    r->name = in.FixedString(32);
    // Applies the writer's limit to a name that fills all 32 bytes.
    if (r->name.size() > 31) r->name.resize(31);
    r->car_id = in.U32();
    r->time_ms = in.U32();
    list.push_back(std::move(r));
  }
  return in.Ok();
}

std::vector<uint8_t> SerializeLapTimes(const CircuitTable& circuits) {
  ByteWriter out;
  for (const auto& c : circuits) WriteTimeList(out, c->best_laps);
  return out.Take();
}

std::vector<uint8_t> SerializeRoundTimes(const ChampionshipTable& championships) {
  ByteWriter out;
  for (const auto& ch : championships)
    for (const auto& r : ch->rounds) WriteTimeList(out, r->results);
  return out.Take();
}

// The lists should be empty beforehand, because a second parse would add the same entries again.
// On failure the circuits already read keep their new entries.
bool ParseLapTimes(std::span<const uint8_t> bytes, const CircuitTable& circuits) {
  ByteReader in(bytes);
  for (const auto& c : circuits)
    if (!ReadTimeList(in, c->best_laps)) return false;
  return true;
}

bool ParseRoundTimes(std::span<const uint8_t> bytes, const ChampionshipTable& championships) {
  ByteReader in(bytes);
  for (const auto& ch : championships)
    for (const auto& r : ch->rounds)
      if (!ReadTimeList(in, r->results)) return false;
  return true;
}

std::vector<uint8_t> SerializeProgress(const ChampionshipTable& championships) {
  ByteWriter out;
  for (const auto& ch : championships) {
    out.U32(ch->state);
    for (const auto& r : ch->rounds) {
      out.U32(r->state);
      // Only these two states are followed by places, one for each opponent and one more. With 5
      // opponents such a round takes 4 + 24 = 28 bytes, any other round 4. ParseProgress has to
      // use the same condition.
      if (r->state == kRaceStateDone || r->state == kRaceStateOpen)
        for (uint32_t i = 0; i <= ch->opponent_count; ++i) out.U32(r->places[i]);
    }
  }
  return out.Take();
}

bool ParseProgress(std::span<const uint8_t> bytes, const ChampionshipTable& championships) {
  // Read into copies first, so a damaged file leaves every state as it was.
  struct Round {
    uint32_t state;
    std::array<uint32_t, kStandingCount> places;
  };
  std::vector<uint32_t> states;
  std::vector<Round> rounds;
  ByteReader in(bytes);
  for (const auto& ch : championships) {
    states.push_back(in.U32());
    if (states.back() > kRaceStateLocked) in.Fail();
    for (const auto& r : ch->rounds) {
      // Starts from the present places, so a round stored without any keeps those it has.
      Round read{in.U32(), r->places};
      if (read.state > kRaceStateLocked) in.Fail();
      if (read.state == kRaceStateDone || read.state == kRaceStateOpen)
        for (uint32_t i = 0; i <= ch->opponent_count; ++i) read.places[i] = in.U32();
      if (!in.Ok()) return false;
      rounds.push_back(read);
    }
    if (!in.Ok()) return false;
  }
  // n runs on across the championships, since the rounds were collected in one flat list.
  size_t n = 0;
  for (size_t c = 0; c < championships.size(); ++c) {
    championships[c]->state = states[c];
    for (const auto& r : championships[c]->rounds) {
      r->places = rounds[n].places;
      SetRoundState(*r, rounds[n].state);
      ++n;
    }
  }
  return true;
}

bool InsertTime(std::vector<TimeRecordPtr>& list, const TimeRecordPtr& record, size_t limit,
                size_t* at) {
  // The list must already be sorted by time. With a limit of 3, putting 20 into 10, 20, 30 gives
  // index 2 and pushes the 30 out.
  auto slower = std::find_if(list.begin(), list.end(),
                             [&](const TimeRecordPtr& r) { return r->time_ms > record->time_ms; });
  if (slower == list.end() && list.size() >= limit) return false;
  // Taken before the insertion, which invalidates the iterator.
  const size_t index = static_cast<size_t>(slower - list.begin());
  list.insert(slower, record);
  if (list.size() > limit) list.resize(limit);
  if (at) *at = index;
  return true;
}
