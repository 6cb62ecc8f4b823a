// C_race_screen: the common ground of the racing screens. They read and edit
// the race manager while one exists (none: they show what they can and
// change nothing), keep the texts they hand to their controls alive, and
// fill the rows of best times and racers that their .mnu files give as
// templates (1100/1200/1300 rank, name and time; 1500/1600/1700 place, name
// and points or time), copying a template below itself for each further row.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/racing/race_tables.h"
#include "game/ui/menu_screen.h"

class C_race_manager;
class C_racer;

// Control ids of the row templates.
enum : int32_t {
  kRaceScreenTitle = 1,
  kRaceScreenCircuitName = 12,
  kRaceScreenPicture = 100,
  kRaceScreenCarName = 200,
  kRaceRowRank = 1100,
  kRaceRowName = 1200,
  kRaceRowTime = 1300,
  kRaceFieldPlace = 1500,
  kRaceFieldName = 1600,
  kRaceFieldPoints = 1700,
  kRaceFieldTime = 1800,
};

// Entry k of the race list, null past it. The list's ranked entries may lie
// beyond the racers in the race: a qualification ranks the opponents whose
// times it simulated.
const C_racer* RaceListRacer(const C_race_manager& race, size_t k);

// "name/car" as the racing screens show a racer or a record.
std::string RacerLabel(const std::string& name, uint32_t car_id);
// The same of a record's name and car.
std::string RecordLabel(const S_time_record& record);
// "circuit%d.bmp" of a circuit index.
std::string CircuitPicture(int32_t index);
// "car%02u.bmp" of a car's table index.
std::string CarPicture(uint32_t car_id);

class C_race_screen : public C_menu_screen {
public:
  // How a list without records leaves its templates.
  enum class Empty : uint8_t { kHide, kRemove };

  // What the best-time rows show of a record and how they mark it.
  struct S_time_rows {
    const std::vector<TimeRecordPtr>* records = nullptr;
    size_t limit = 0;  // rows at most
    // The name shown for a record.
    std::string (*label)(const S_time_record& record) = nullptr;
    // A record of the player: its row gets mark 2 and loses mark 1.
    const S_time_record* player_record = nullptr;
    // Compared over 32 characters: every row of that name gets mark 2, the
    // other rows mark 1.
    const std::string* player_name = nullptr;
    Empty empty = Empty::kHide;
  };

  // Lets the kept texts go, builds the controls' contents and keeps the
  // focus off a control the screen disabled.
  int32_t OnOpen() final;

protected:
  // What the screen shows when it opens (and when it is built again).
  virtual int32_t BuildControls() { return 0; }
  // Drawn without the screens beneath.
  void OwnPage() { flags &= ~kScreenDrawParent; }
  // The text stays valid until the controls are built again.
  void SetKeptText(int32_t id, std::string text);

  // Picture 100 and text 12 of the selected circuit; the picture's name is kept.
  void ShowCircuit(std::string& picture);
  // Text 200: the car's name when the id is neither 0 nor -1.
  void ShowCarName(uint32_t car_id);

  // Rows 1100 + k, 1200 + k, 1300 + k of the records; the rows past the
  // first are copies of the row above.
  void FillTimeRows(const S_time_rows& rows);
  // Copies row k - 1 of the columns into row k (ids + 1), for k from 1 up
  // to count - 1: place rows of a field.
  void CloneRows(size_t count, std::initializer_list<int32_t> columns);
  // Marks the controls of row k of the columns as the player's: mark 2 on, mark 1 off.
  void MarkPlayerRow(size_t k, std::initializer_list<int32_t> columns);
  void ShowRow(size_t k, std::initializer_list<int32_t> columns, bool on);
  void SetTemplates(std::initializer_list<int32_t> columns, Empty empty);

private:
  std::deque<std::string> kept_;
};

// The place word for a place from a text of words separated by ';': the
// part after the (place - 1)-th ';' (the first for 0 and 1) up to the next.
std::string PlaceWord(const char* words, uint32_t place);
