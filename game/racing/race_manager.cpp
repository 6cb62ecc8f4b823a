/*
 * Holds the state of racing outside the driving itself: the circuit and championship tables, the
 * chosen round, the player, the opponents and the standings. The constructor loads the tables and
 * progress; the Select methods then set up a championship or round, or StartScriptRace builds a
 * single race in one go. The manager owns the opponents, while the race list and standings only
 * point at them, so removing opponents also clears those. A round's places and the standings share
 * one index order: opponents first, then the player at the index equal to the opponent count.
 */
#include "game/racing/race_manager.h"

#include <algorithm>
#include <cstring>

#include "game/framework/car_index.h"
#include "game/framework/data_files.h"
#include "game/framework/vector_helpers.h"
#include "game/human/player.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/debug_print.h"

namespace {
// Only the first eight bytes of an entry, the car id and the driver model, are read here.
constexpr uint32_t kReplayEntrySize = 36;
}  // namespace

// AssignOpponentProfile tells drivers apart by the first 14 characters of the name and keeps at
// most 30, so a new row needs a name that is distinct within 14.
const S_opponent_profile kOpponentProfiles[kOpponentProfileCount] = {
    {"Nilo Varga", 57, 1.00f},  {"Ruben Castell", 58, 0.97f}, {"Ivo Marten", 59, 1.02f},
    {"Dario Lenk", 60, 0.95f},  {"Otto Brisk", 61, 1.05f},    {"Salvo Penn", 57, 0.98f},
    {"Emil Tarro", 58, 1.01f},  {"Gino Falco", 59, 0.96f},    {"Vito Ramsey", 60, 1.03f},
    {"Carlo Dunne", 61, 0.99f}, {"Bruno Kessel", 57, 1.04f},  {"Lucio Haller", 58, 0.95f},
    {"Teo Marsh", 59, 1.00f},   {"Aldo Quint", 60, 1.02f},
};

C_race_manager::C_race_manager() {
  // The player's racer, the timers and the damage switch are the members'
  // own starting values; the tables and records come next.
  const bool have_circuits = LoadCircuits();
  // Needs the circuits loaded first, since the rounds refer to them by pointer. Reloading the
  // circuits alone would leave those pointers dangling.
  const bool have_championships = LoadChampionships();
  if (!LoadTimes()) SaveTimes();
  // The first championship and its first round are opened before the progress is read, so that
  // without a progress file SaveProgress writes a state in which there is something to race.
  if (!championships.empty()) {
    championships.front()->state = kRaceStateOpen;
    if (!championships.front()->rounds.empty())
      SetRoundState(*championships.front()->rounds.front(), kRaceStateOpen);
  }
  const bool have_progress = LoadProgress();
  if (!have_progress) SaveProgress();
  if (!championships.empty() && !championships.front()->rounds.empty() && !circuits.empty())
    SelectCircuit(championships.front()->rounds.front()->circuit);
  player.driver_model = kDefaultDriverModel;
  dbgPrintf("C_race_manager: %zu circuit%s%s, %zu championship%s%s, progress %s", circuits.size(),
            circuits.size() == 1 ? "" : "s", have_circuits ? "" : " (no table)",
            championships.size(), championships.size() == 1 ? "" : "s",
            have_championships ? "" : " (no table)", have_progress ? "read" : "written anew");
}

C_race_manager::~C_race_manager() {
  // Opponents last: standings point at them.
  circuit = nullptr;
  round = nullptr;
  // DeleteOpponents clears the standings through this pointer, so it must be null before the
  // championships are freed.
  championship = nullptr;
  circuits.clear();
  championships.clear();
  DeleteOpponents();
}

bool C_race_manager::LoadCircuits() {
  circuits.clear();
  std::vector<uint8_t> bytes;
  if (!ReadDataFile(kCircuitTableFile, bytes)) return false;
  if (!ParseCircuits(bytes, circuits)) {
    dbgPrintf("%s: %zu bytes is no whole number of circuits", kCircuitTableFile, bytes.size());
    return false;
  }
  return true;
}

bool C_race_manager::LoadChampionships() {
  championships.clear();
  std::vector<uint8_t> bytes;
  if (!ReadDataFile(kChampionshipTableFile, bytes)) return false;
  if (!ParseChampionships(bytes, circuits, championships)) {
    dbgPrintf("%s: %zu bytes is no whole number of championships", kChampionshipTableFile,
              bytes.size());
    return false;
  }
  return true;
}

S_circuit* C_race_manager::GetCircuitByIndex(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= circuits.size()) return nullptr;
  return circuits[static_cast<size_t>(index)].get();
}

int32_t C_race_manager::GetCircuitIndex() const {
  for (size_t i = 0; i < circuits.size(); ++i)
    if (circuits[i].get() == circuit) return static_cast<int32_t>(i);
  return -1;
}

int32_t C_race_manager::GetChampionshipIndex() const {
  for (size_t i = 0; i < championships.size(); ++i)
    if (championships[i].get() == championship) return static_cast<int32_t>(i);
  return -1;
}

void C_race_manager::SelectCircuit(S_circuit* c) {
  circuit = c;
  // A grid key belongs to the circuit it was driven on; -1 drops it when the choice changes.
  player.grid_key = -1;
}

void C_race_manager::SelectChampionship(S_championship* ch) {
  championship = ch;
  if (!ch) return;
  difficulty = ch->difficulty;
  // The championship is already set at this point, so this also empties its standings, which would
  // otherwise keep pointers to deleted racers. The entries then name their profiles explicitly,
  // which gives the same drivers each time.
  DeleteOpponents();
  for (const S_opponent_entry& e : ch->opponents)
    AddOpponent(e.car_id, static_cast<int32_t>(e.profile));
  // IsReadyToRace stays false until a car is chosen for this championship.
  player.car_id = kNoCar;
}

void C_race_manager::SelectRound(S_round* r) {
  round = r;
  if (!r) return;
  laps = r->laps;
  circuit = r->circuit;
  for (uint32_t i = 0; i < opponent_count; ++i) opponents[i]->place = 0;
  player.place = 0;
  player.grid_key = -1;
  UpdateStandings();
  r->places_assigned = 0;
}

void C_race_manager::UpdateStandings() {
  S_championship* ch = championship;
  if (!ch) return;
  // One standing is kept back for the player, who takes index n right after the opponents.
  const uint32_t n = std::min(opponent_count, kStandingCount - 1);
  ch->standings = {};
  auto points_at = [&](uint32_t index) {
    uint32_t sum = 0;
    for (const auto& r : ch->rounds) {
      sum += RacePointsForPlace(r->places[index]);
      // Rounds after the current one do not count; with no current round the sum runs over all of
      // them.
      if (r.get() == round) break;
    }
    return sum;
  };
  for (uint32_t i = 0; i < n; ++i) ch->standings[i] = {opponents[i], points_at(i)};
  ch->standings[n] = {&player, points_at(n)};
  // The sort is stable and the player is entered last, so a tie goes to the opponent. With
  // opponents on 10 and 8 points and the player on 10, the order is first opponent, player, second
  // opponent.
  std::stable_sort(ch->standings.begin(), ch->standings.begin() + n + 1,
                   [](const S_standing& a, const S_standing& b) { return a.points > b.points; });
}

void C_race_manager::AssignRoundPlaces(S_round& r) {
  r.places_assigned = 1;
  uint32_t next = 0;
  // Opponents who are not done are placed behind the highest place held by anyone not retired.
  // With places 1 and 3 for two opponents, 2 for the player and two more opponents unfinished at
  // place 0, next starts at 3 and those two get 4 and 5 in list order. A retired racer's round
  // place is stored as 0.
  for (uint32_t i = 0; i < opponent_count; ++i)
    if (!opponents[i]->retired) next = std::max(next, opponents[i]->place);
  if (!player.retired) next = std::max(next, player.place);
  for (uint32_t i = 0; i < opponent_count && i < kStandingCount - 1; ++i) {
    C_racer& o = *opponents[i];
    if (!o.done) {
      o.done = 1;
      o.place = ++next;
    }
    r.places[i] = o.retired ? 0 : o.place;
  }
  SetRoundPlace(r, opponent_count, player.retired ? 0 : player.place);
}

bool C_race_manager::IsLastRound() const {
  return championship && round && !championship->rounds.empty() &&
         championship->rounds.back().get() == round;
}

// Fills the opponent list with cars to match the player's, so the player's car must be set first;
// without one the list stays as it was. A count of -1 takes the circuit's default, and other
// counts are clamped to 0..kMaxOpponents.
void C_race_manager::CreateOpponents(int32_t count) {
  if (count == -1) {
    if (!circuit) return;
    count = static_cast<int32_t>(circuit->default_opponents);
  }
  if (player.car_id == kNoCar || player.car_id == 0) return;
  count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(kMaxOpponents));
  opponent_count = 0;
  std::vector<uint32_t> candidates;
  const S_car_info* info = g_game_tables.GetCarInfo(player.car_id);
  if (!info || info->InfoBits() != kRacingCarCategory) {
    candidates.push_back(player.car_id);
  } else {
    uint32_t mask = g_game_tables.GetCarClassMask(player.car_id);
    // Negation in two's complement isolates one class when the car belongs to several: 0110 gives
    // 1010 in the low four bits, and the two combined leave 0010.
    if (mask != 0) mask &= ~mask + 1;  // the lowest set bit
    std::vector<uint32_t> cars;
    g_game_tables.ListCarsByClass(mask, cars);
    // Collects the variants in layers, first variant 0 of the cars, then variant 1 of those that
    // have it, until a layer adds nothing. Cars with links 0 and 2 give A0, B0, B1, B2. Low
    // variants are therefore handed out first, and a longer opponent list starts again from A0.
    for (uint32_t j = 0;; ++j) {
      const size_t before = candidates.size();
      for (uint32_t car : cars)
        if (g_game_tables.GetCarInfoLink(car) >= j) candidates.push_back(MakeCarId(car, j));
      if (candidates.size() == before) break;
    }
    if (candidates.empty()) candidates.push_back(player.car_id);
  }
  for (int32_t i = 0; i < count; ++i) {
    // The old racer in slot i goes before a new one is stored. Since opponent_count never exceeds
    // i here, a skipped car id of 0 closes up the list and the store below always hits an emptied
    // slot.
    delete opponents[static_cast<size_t>(i)];
    opponents[static_cast<size_t>(i)] = nullptr;
    uint32_t car = candidates[static_cast<size_t>(i) % candidates.size()];
    if (script_race && i == 0) car = kScriptRaceFirstOpponentCar;
    if (car == 0) continue;
    auto* o = new C_racer(car);
    AssignOpponentProfile(*o, script_race && i == 0 ? 0 : -1);
    opponents[opponent_count++] = o;
  }
  // Slots past the new count keep nothing behind.
  for (uint32_t i = opponent_count; i < kMaxOpponents; ++i) {
    delete opponents[i];
    opponents[i] = nullptr;
  }
}

void C_race_manager::SetOpponentCars(const uint32_t* car_ids, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (car_ids[i] != 0) AddOpponent(car_ids[i], -1);
}

void C_race_manager::AddOpponent(uint32_t car_id, int32_t profile_index) {
  if (opponent_count >= kMaxOpponents) return;
  auto* o = new C_racer(car_id);
  AssignOpponentProfile(*o, profile_index);
  opponents[opponent_count++] = o;
}

// Frees the opponents and resets the three counts. The player's own entry may stay in the race
// list, but with racers_in_race at 0 it is not looked at by searches such as FindRacerOfCar.
void C_race_manager::DeleteOpponents() {
  // The race list keeps no opponent that goes.
  for (uint32_t i = 0; i < kMaxRacers; ++i)
    if (racers[i] != &player) racers[i] = nullptr;
  for (C_racer*& o : opponents) {
    delete o;
    o = nullptr;
  }
  if (championship) championship->standings = {};
  opponent_count = racers_in_race = ranked_racers = 0;
}

// A championship race needs a round rather than a circuit of its own choosing, and may start
// without opponents.
bool C_race_manager::IsReadyToRace() const {
  if (kind == kRaceKindSingle) return player.car_id != kNoCar && circuit && opponent_count != 0;
  if (kind == kRaceKindChampionship) return player.car_id != kNoCar && round && championship;
  return false;
}

int32_t C_race_manager::AssignOpponentProfile(C_racer& racer, int32_t index) {
  auto taken = [&](const char* name) {
    for (uint32_t i = 0; i < opponent_count; ++i)
      if (opponents[i] && opponents[i] != &racer &&
          opponents[i]->name.compare(0, 14, name, 0, 14) == 0)
        return true;
    return false;
  };
  // An index outside the table asks for a random driver. From the random start the search steps to
  // the next free name, wrapping at the end; the step limit ends it when all the names are in use,
  // and a name is then repeated.
  if (index < 0 || index >= static_cast<int32_t>(kOpponentProfileCount)) {
    index = RandomInt(static_cast<int>(kOpponentProfileCount));
    for (uint32_t step = 1; step < kOpponentProfileCount && taken(kOpponentProfiles[index].name);
         ++step)
      index = (index + 1) % static_cast<int32_t>(kOpponentProfileCount);
  }
  const S_opponent_profile& row = kOpponentProfiles[index];
  racer.name.assign(row.name, std::min<size_t>(std::strlen(row.name), 30));
  racer.driver_model = row.driver_model;
  racer.skill = row.skill;
  return index;
}

float C_race_manager::GetDifficultyFactor() const {
  static constexpr float kFactors[5] = {0.0f, 0.2f, 0.5f, 0.8f, 1.0f};
  return difficulty < 5 ? kFactors[difficulty] : 1.0f;
}

void C_race_manager::GetDriverFactors(float& a, float& b) const {
  static constexpr float kA[5] = {0.6f, 0.8f, 1.0f, 1.2f, 1.3f};
  static constexpr float kB[5] = {0.6f, 0.8f, 1.0f, 1.3f, 1.4f};
  // Past the table both factors keep what the caller put in them, so they need values beforehand.
  if (difficulty >= 5) return;
  a = kA[difficulty];
  b = kB[difficulty];
}

void C_race_manager::PauseBegin() { pause_start = timeGetTime(); }
// Moving the start forward by the length of the pause keeps the elapsed time unchanged: start
// 1000, paused from 5000 to 8000, gives start 4000 and still 4000 ms driven.
void C_race_manager::PauseEnd() { race_start += timeGetTime() - pause_start; }

void C_race_manager::LoadReplaySetup(uint32_t size, const uint8_t* block) {
  // Only the words the block holds are taken.
  ByteReader in(block, size);
  if (in.Has(8)) {
    laps = in.U32();
    mode = in.S32();
  }
  if (in.Has(8)) {
    player.car_id = in.U32();
    player.driver_model = in.S32();
  }
  DeleteOpponents();
  if (size < 8 + 2 * kReplayEntrySize) return;
  // The first entry after the eight-byte head is the player's, hence the minus one. A block of 116
  // bytes holds three entries, so two opponents, read at offsets 44 and 80.
  const uint32_t n = std::min<uint32_t>((size - 8) / kReplayEntrySize - 1, kMaxOpponents);
  for (uint32_t i = 0; i < n; ++i) {
    in.Seek(8 + kReplayEntrySize * (i + 1));
    const uint32_t car = in.U32();
    const int32_t model = in.S32();
    if (!in.Ok()) break;
    auto* o = new C_racer(car);
    AssignOpponentProfile(*o, -1);
    // Set after the profile, which brings a driver model of its own; the replay's model has to
    // win.
    o->driver_model = model;
    opponents[opponent_count++] = o;
  }
}

void C_race_manager::StartScriptRace(int32_t laps, int32_t opponent_count, int32_t circuit_index,
                                     int32_t player_car) {
  // A manager that already exists is left alone, so a second call changes nothing.
  if (!g_game || g_game->race_manager) return;
  g_game->race_manager = std::make_unique<C_race_manager>();
  C_race_manager& m = *g_game->race_manager;
  m.script_race = 1;
  m.player.name = kScriptRacePlayerName;
  // With an index outside the table the circuit picked by the constructor remains.
  if (S_circuit* c = m.GetCircuitByIndex(circuit_index)) m.SelectCircuit(c);
  m.difficulty = 1;
  m.player.car_id = static_cast<uint32_t>(player_car);
  m.laps = static_cast<uint32_t>(laps);
  m.kind = kRaceKindSingle;
  m.mode = kRaceModeRace;
  // Comes after the script flag, circuit and player's car, all of which it reads.
  m.CreateOpponents(opponent_count);
  m.car_damage = 1;
  dbgPrintf("StartScriptRace: %u laps on \"%s\", %u opponent%s", m.laps,
            m.circuit ? m.circuit->name.c_str() : "no circuit", m.opponent_count,
            m.opponent_count == 1 ? "" : "s");
}

C_race_manager* CurrentRace() { return g_game ? g_game->race_manager.get() : nullptr; }

C_racer* C_race_manager::FindRacerOfCar(const C_actor* car) const {
  if (!car) return nullptr;
  for (uint32_t i = racers_in_race; i-- > 0;)
    if (racers[i] && racers[i]->car == car) return racers[i];
  return nullptr;
}

// A racer not in the list, such as the player, gives opponent_count, which is also the player's
// index among a round's places.
uint32_t C_race_manager::OpponentIndex(const C_racer& racer) const {
  for (uint32_t i = 0; i < opponent_count; ++i)
    if (opponents[i] == &racer) return i;
  return opponent_count;
}

// Clears pointers to an actor that is going away, in the player and the opponents themselves
// rather than the race list, so racers not entered in the current race are covered too.
void C_race_manager::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  auto forget = [actor](C_racer& r) {
    // A car and the player's figure take their frames with them.
    if (r.car == actor) {
      r.car = nullptr;
      r.car_frame = nullptr;
    }
    // The detour comes out at the next update, which ends the pass.
    if (r.pass_target == actor) r.pass_target = nullptr;
    if (static_cast<const C_actor*>(r.player) == actor) {
      r.player = nullptr;
      r.driver_frame = nullptr;
    }
    if (r.driver) r.driver->ForgetActor(actor);
  };
  forget(player);
  for (C_racer* o : opponents)
    if (o) forget(*o);
}
