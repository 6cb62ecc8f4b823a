/*
 * Builds the garage menus by cloning a row per car, and turns a row's command back into a
 * candidate index by subtracting the first row id. The end and manager screens change no cars
 * themselves: they write indices into lists owned by the caller and end the loop with a code that
 * says what happened. Those lists outlive the screen, so the next run's OnOpen shows the new
 * state. The summary only displays its two lists.
 */
#include "game/ui/screens/garage_screens.h"

#include <algorithm>

#include "game/framework/car_index.h"
#include "game/framework/text_db.h"
#include "game/ui/menu/menu_control.h"

namespace {

constexpr int32_t kGarageWindow = 1;
constexpr int32_t kGarageBackdrop = 2;
constexpr int32_t kGarageTextCame = 1101;
constexpr int32_t kGarageTextWent = 1106;
constexpr int32_t kGarageTextMarked = 1119;
constexpr int32_t kGarageTextEmpty = 1143;

// The null test keeps a candidate that has no car in the world from counting as kept.
bool GarageKeeps(const std::vector<C_actor*>& keep, const C_actor* car) {
  return car && std::find(keep.begin(), keep.end(), car) != keep.end();
}

// Copies of the template below it, first + 1 .. first + count - 1; the
// window grows and the controls named move down with each.
void GarageCloneRows(C_menu_screen& s, int32_t first, size_t count, int32_t move_id) {
  // The template itself is row 0, so a count of 0 or 1 clones nothing. Each copy is made from the
  // row before it and so lands below that one: first 2000 and count 3 give 2001 and 2002.
  for (size_t k = 1; k < count; ++k) {
    const int32_t id = first + static_cast<int32_t>(k);
    s.CloneControl(id - 1, id, kGarageWindow, move_id, 0, 0);
  }
}

}  // namespace

std::string GarageCarLabel(uint32_t car_id) {
  std::string label = g_game_tables.GetCarModel(car_id);
  label += ' ';
  // Text 0 means no variant name; the label is then the model name and a blank.
  const uint32_t text = g_game_tables.GetCarInfoValue(car_id, 0);
  if (const char* variant = text ? g_text_db.GetText(text) : nullptr) label += variant;
  return label;
}

// ---- the end of a mission ----

int32_t C_garage_end_screen::OnOpen() {
  // Maps the row position to the candidate index, leaving out cars already given up: four
  // candidates with 1 given up leave 0, 2 and 3.
  std::vector<int32_t> rows;
  for (size_t i = 0; i < candidates_.size(); ++i)
    if (std::find(given_up_.begin(), given_up_.end(), static_cast<int32_t>(i)) == given_up_.end())
      rows.push_back(static_cast<int32_t>(i));
  GarageCloneRows(*this, kGarageRowTemplate, rows.size(), 0);
  labels_.clear();
  // Reserved up front because a growing vector would move the strings and could invalidate the
  // c_str() pointers already handed to the rows.
  labels_.reserve(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    C_menu_control* row = FindControl(kGarageRowTemplate + static_cast<int32_t>(k));
    if (!row) break;
    const S_garage_candidate& c = candidates_[static_cast<size_t>(rows[k])];
    // The row is renumbered by candidate, not by position, so that OnCommand can recover the
    // index: in a list of 0, 2, 3 the second row gets id 1002. From here on it must be addressed
    // by the new id.
    row->id = kGarageFirstEndRow + rows[k];
    labels_.push_back(GarageCarLabel(c.car_id));
    row->SetText(labels_.back().c_str());
    if (GarageKeeps(keep_, c.car)) EnableControl(row->id, false);
  }
  CenterControl(kGarageWindow);
  return 0;
}

int32_t C_garage_end_screen::OnCommand(int32_t command) {
  const int32_t i = command - kGarageFirstEndRow;
  if (i < 0 || static_cast<size_t>(i) >= candidates_.size()) return 0;
  given_up_.push_back(i);
  CloseAll(-1, kGarageGivenUp);
  return 0;
}

// ---- the garage manager ----

int32_t C_garage_manager_screen::OnOpen() {
  GarageCloneRows(*this, kGarageRowTemplate, candidates_.size(), kGarageManagerDoneButton);
  labels_.clear();
  labels_.reserve(candidates_.size());
  // With no candidates the template row remains and carries the "empty" text, disabled so that it
  // cannot be chosen.
  if (candidates_.empty()) {
    SetControlTextId(kGarageRowTemplate, kGarageTextEmpty);
    EnableControl(kGarageRowTemplate, false);
  }
  for (size_t i = 0; i < candidates_.size(); ++i) {
    const int32_t id = kGarageRowTemplate + static_cast<int32_t>(i);
    const S_garage_candidate& c = candidates_[i];
    std::string label;
    if (std::find(marked_.begin(), marked_.end(), static_cast<int32_t>(i)) != marked_.end()) {
      if (const char* mark = g_text_db.GetText(kGarageTextMarked)) label = mark;
    }
    label += GarageCarLabel(c.car_id);
    labels_.push_back(std::move(label));
    SetControlText(id, labels_.back().c_str());
    // Without the null test, a null protected car would match every candidate that is not in the
    // world.
    if (c.car && c.car == protected_car_) EnableControl(id, false);
  }
  CenterControl(kGarageWindow);
  // The done button is the fallback; the row toggled in the previous run takes the focus back if
  // it is enabled.
  SetFocusExact(kGarageManagerDoneButton);
  if (IsControlEnabled(focus_id_)) SetFocusExact(focus_id_);
  return 0;
}

int32_t C_garage_manager_screen::OnKey(int32_t key, uint32_t) {
  // Escape counts as done, and the marks made so far stay in the caller's list.
  if (key == 1) CloseAll(-1, kGarageManagerDone);
  return 0;
}

int32_t C_garage_manager_screen::OnCommand(int32_t command) {
  if (command == kGarageManagerDoneButton) {
    CloseAll(-1, kGarageManagerDone);
    return 0;
  }
  const int32_t i = command - kGarageRowTemplate;
  if (i < 0 || static_cast<size_t>(i) >= candidates_.size()) return 0;
  // Choosing a row toggles its mark. The labels are built only in OnOpen, so the loop ends with
  // kGarageRunAgain and the changed mark shows on the next run.
  auto at = std::find(marked_.begin(), marked_.end(), i);
  if (at != marked_.end())
    marked_.erase(at);
  else
    marked_.push_back(i);
  focus_id_ = command;
  CloseAll(-1, kGarageRunAgain);
  return 0;
}

// ---- the summary ----

int32_t C_garage_summary_screen::OnOpen() {
  labels_.clear();
  labels_.reserve(came_.size() + went_.size());
  SetControlTextId(kGarageCameHeading, kGarageTextCame);
  for (size_t k = 0; k < came_.size(); ++k) {
    const int32_t id = kGarageCameHeading + 1 + static_cast<int32_t>(k);
    // The first row is a copy of the heading, 1001 from 1000, and each later one copies the row
    // above. The second heading moves down each time, so its own rows must be cloned after this
    // loop.
    CloneControl(id - 1, id, kGarageWindow, kGarageWentHeading, 0, 0);
    labels_.push_back(GarageCarLabel(came_[k]));
    SetControlText(id, labels_.back().c_str());
  }
  SetControlTextId(kGarageWentHeading, kGarageTextWent);
  for (size_t k = 0; k < went_.size(); ++k) {
    const int32_t id = kGarageWentHeading + 1 + static_cast<int32_t>(k);
    CloneControl(id - 1, id, kGarageWindow, 0, 0, 0);
    labels_.push_back(GarageCarLabel(went_[k]));
    SetControlText(id, labels_.back().c_str());
  }
  // Read after all the cloning, when the window has its final height.
  const C_menu_control* window = FindControl(kGarageWindow);
  if (C_menu_control* backdrop = FindControl(kGarageBackdrop); backdrop && window)
    backdrop->height = window->height;
  return 0;
}

int32_t C_garage_summary_screen::OnKey(int32_t key, uint32_t) {
  // Closes only this screen, where the other two end the whole loop.
  if (key != 0) Close(-1);
  return 0;
}
