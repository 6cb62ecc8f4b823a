/*
 * Shared plumbing for the racing screens: turning race data into labels and picture names, and
 * filling rows of controls from one template row. OnOpen drops the old texts and calls the
 * BuildControls of the derived screen, which uses the helpers here. A list is filled by cloning
 * the template row first, then writing texts, then setting marks. A control's id is its column id
 * plus the row index, so cloning, filling, marking and hiding have to agree on that sum.
 */
#include "game/racing/screens/race_screen.h"

#include <algorithm>
#include <cstdio>

#include "game/framework/car_index.h"
#include "game/racing/race_manager.h"
#include "game/ui/menu/menu_control.h"

const C_racer* RaceListRacer(const C_race_manager& race, size_t k) {
  return k < race.racers.size() ? race.racers[k] : nullptr;
}

std::string RacerLabel(const std::string& name, uint32_t car_id) {
  return name + "/" + g_game_tables.GetCarModel(car_id);
}

std::string RecordLabel(const S_time_record& record) {
  return RacerLabel(record.name, record.car_id);
}

std::string CircuitPicture(int32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "circuit%d.bmp", static_cast<int>(index));
  return name;
}

std::string CarPicture(uint32_t car_id) {
  char name[32];
  // The low 16 bits of the id pick the picture: 0x10007 gives "car07.bmp".
  std::snprintf(name, sizeof name, "car%02u.bmp", static_cast<unsigned>(car_id & 0xFFFF));
  return name;
}

std::string PlaceWord(const char* words, uint32_t place) {
  if (!words) return {};
  std::string text(words);
  size_t from = 0;
  // With "1st;2nd;3rd" and place 2 the loop runs once and leaves from at 4; the next ';' is at 7,
  // so the result is "2nd". Place 4 runs out of semicolons and gives an empty string.
  for (uint32_t n = 1; n < place; ++n) {
    const size_t semicolon = text.find(';', from);
    if (semicolon == std::string::npos) return {};
    from = semicolon + 1;
  }
  const size_t end = text.find(';', from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

int32_t C_race_screen::OnOpen() {
  kept_.clear();
  const int32_t result = BuildControls();
  // The first focus was given before the screen disabled what it offers not.
  if (focus && !focus->CanTakeFocus()) SetFocusFrom(focus->id);
  return result;
}

void C_race_screen::SetKeptText(int32_t id, std::string text) {
  // A deque leaves its elements where they are on push_back, so pointers handed out earlier stay
  // valid. In a vector, growth would move the strings and break them.
  kept_.push_back(std::move(text));
  SetControlText(id, kept_.back().c_str());
}

void C_race_screen::ShowCircuit(std::string& picture) {
  const C_race_manager* race = CurrentRace();
  if (!race) return;
  picture = CircuitPicture(race->GetCircuitIndex());
  SetControlImage(kRaceScreenPicture, picture.c_str());
  if (const S_circuit* c = race->GetCircuit()) SetControlText(kRaceScreenCircuitName, c->name.c_str());
}

void C_race_screen::ShowCarName(uint32_t car_id) {
  if (car_id != 0 && car_id != kNoCar)
    SetControlText(kRaceScreenCarName, g_game_tables.GetCarModel(car_id));
}

void C_race_screen::SetTemplates(std::initializer_list<int32_t> columns, Empty empty) {
  for (int32_t id : columns) {
    if (empty == Empty::kRemove)
      RemoveControl(id);
    else
      ShowControl(id, false);
  }
}

void C_race_screen::CloneRows(size_t count, std::initializer_list<int32_t> columns) {
  // Rows must be made in ascending order, as row k is copied from row k - 1: count 3 on column
  // 1200 copies 1200 to 1201, then 1201 to 1202. A count of 0 or 1 copies nothing.
  for (size_t k = 1; k < count; ++k)
    for (int32_t column : columns) {
      const int32_t id = column + static_cast<int32_t>(k);
      CloneControl(id - 1, id, 0, 0, 0, 0);
    }
}

void C_race_screen::MarkPlayerRow(size_t k, std::initializer_list<int32_t> columns) {
  for (int32_t column : columns) {
    const int32_t id = column + static_cast<int32_t>(k);
    SetControlMark2(id, true);
    SetControlMark1(id, false);
  }
}

void C_race_screen::ShowRow(size_t k, std::initializer_list<int32_t> columns, bool on) {
  for (int32_t column : columns) ShowControl(column + static_cast<int32_t>(k), on);
}

void C_race_screen::FillTimeRows(const S_time_rows& rows) {
  const size_t n = rows.records ? std::min(rows.records->size(), rows.limit) : 0;
  if (n == 0) {
    SetTemplates({kRaceRowRank, kRaceRowName, kRaceRowTime}, rows.empty);
    return;
  }
  // Every copy is made from the unmarked template row before any is marked.
  CloneRows(n, {kRaceRowRank, kRaceRowName, kRaceRowTime});
  for (size_t k = 0; k < n; ++k) {
    // A null entry keeps its cloned row unfilled, and the ranks of later rows still count it.
    if (!(*rows.records)[k]) continue;
    const S_time_record& record = *(*rows.records)[k];
    const int32_t row = static_cast<int32_t>(k);
    SetControlInt(kRaceRowRank + row, row + 1);
    SetKeptText(kRaceRowName + row, rows.label ? rows.label(record) : record.name);
    SetControlInt(kRaceRowTime + row, static_cast<int32_t>(record.time_ms));
    // The player's record is found by address, so another record with equal name and time is not
    // marked.
    if (rows.player_record == &record) MarkPlayerRow(k, {kRaceRowRank, kRaceRowName, kRaceRowTime});
    // This runs after the mark by record, so when both are given the name decides.
    if (rows.player_name) {
      const bool mine = record.name.compare(0, 32, *rows.player_name, 0, 32) == 0;
      for (int32_t column : {kRaceRowRank, kRaceRowName, kRaceRowTime}) {
        SetControlMark2(column + row, mine);
        SetControlMark1(column + row, !mine);
      }
    }
  }
}
