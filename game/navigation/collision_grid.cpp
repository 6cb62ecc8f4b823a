// The moving-object grid: volumes filed by their centre in cell records that
// are made on demand, detached once per frame when they became empty and
// recycled through a free list; and the ignore list of the queries.
#include <algorithm>
#include <cmath>

#include "game/navigation/collision_index.h"
#include "game/navigation/collision_world.h"

void C_collision_world::GridCellOf(const S_vector& centre, int32_t& column, int32_t& row) const {
  // A centre off the low edge goes into the first column or row, next to
  // where queries about it look; off the high edge into the last.
  column = GridColumnOf(*grid_, centre.x);
  row = GridRowOf(*grid_, centre.z);
}

S_coll_grid_cell* C_collision_world::TakeRecord(int32_t column, int32_t row) {
  S_coll_grid_cell* record;
  if (!free_cells_.empty()) {
    record = free_cells_.back();
    free_cells_.pop_back();
  } else {
    record = new S_coll_grid_cell();
    record->objects.reserve(8);
  }
  record->column = column;
  record->row = row;
  grid_->cells[static_cast<size_t>(row) * grid_->columns + static_cast<size_t>(column)] = record;
  return record;
}

void C_collision_world::QueueEmptied(S_coll_grid_cell* record) {
  // A cell that empties, fills and empties again within a frame is queued
  // once, so it reaches the free list once.
  if (record->queued) return;
  record->queued = true;
  emptied_cells_.push_back(record);
}

void C_collision_world::FileIn(S_coll_volume* volume, S_coll_grid_cell* record, size_t index) {
  record->objects.push_back(volume);
  volume->cell = record;
  GrowReach(*grid_, index, volume->radius);
}

void C_collision_world::InsertObject(S_coll_volume* volume) {
  if (!grid_ || !volume || volume->cell) return;
  int32_t column, row;
  GridCellOf(volume->centre, column, row);
  const size_t index = static_cast<size_t>(row) * grid_->columns + static_cast<size_t>(column);
  S_coll_grid_cell* record = grid_->cells[index];
  if (!record) record = TakeRecord(column, row);
  FileIn(volume, record, index);
}

void C_collision_world::RemoveObject(S_coll_volume* volume) {
  if (!grid_ || !volume || !volume->cell) return;
  S_coll_grid_cell* record = volume->cell;
  volume->cell = nullptr;
  auto it = std::find(record->objects.begin(), record->objects.end(), volume);
  if (it == record->objects.end()) return;
  record->objects.erase(it);
  if (record->objects.empty()) QueueEmptied(record);
}

void C_collision_world::UpdateObject(S_coll_volume* volume) {
  if (!grid_ || !volume) return;
  // A volume let go by a reload or a clear is filed anew by its owner's next update.
  if (!volume->cell) {
    InsertObject(volume);
    return;
  }
  int32_t column, row;
  GridCellOf(volume->centre, column, row);
  const size_t index = static_cast<size_t>(row) * grid_->columns + static_cast<size_t>(column);
  S_coll_grid_cell* entry = grid_->cells[index];
  if (entry == volume->cell) {
    // A radius that grew while filed widens the cell's reach.
    GrowReach(*grid_, index, volume->radius);
    return;
  }
  if (S_coll_grid_cell* old = volume->cell) {
    auto it = std::find(old->objects.begin(), old->objects.end(), volume);
    if (it != old->objects.end()) {
      old->objects.erase(it);
      if (old->objects.empty()) QueueEmptied(old);
    }
  }
  FileIn(volume, entry ? entry : TakeRecord(column, row), index);
}

void C_collision_world::MoveObjectToList(S_coll_volume* volume, std::vector<S_coll_volume*>& list) {
  if (volume->cell) RemoveObject(volume);
  list.push_back(volume);
}

void C_collision_world::MoveObjectToGrid(S_coll_volume* volume, std::vector<S_coll_volume*>& list) {
  auto it = std::find(list.begin(), list.end(), volume);
  if (it != list.end()) list.erase(it);
  InsertObject(volume);
}

void C_collision_world::EndFrame() {
  while (!emptied_cells_.empty()) {
    S_coll_grid_cell* record = emptied_cells_.back();
    emptied_cells_.pop_back();
    record->queued = false;
    if (!record->objects.empty() || !grid_) continue;
    const size_t index =
        static_cast<size_t>(record->row) * grid_->columns + static_cast<size_t>(record->column);
    grid_->cells[index] = nullptr;
    grid_->reach[index] = 0.0f;
    free_cells_.push_back(record);
  }
}

void C_collision_world::DeleteRecords(bool let_go) {
  // Queued records still sit in their grid entries, so the grid and the
  // free list hold every record once.
  if (grid_) {
    for (S_coll_grid_cell*& record : grid_->cells) {
      if (!record) continue;
      if (let_go)
        for (S_coll_volume* v : record->objects) v->cell = nullptr;
      delete record;
      record = nullptr;
    }
    std::fill(grid_->reach.begin(), grid_->reach.end(), 0.0f);
    grid_->max_reach = 0.0f;
  }
  for (S_coll_grid_cell* record : free_cells_) delete record;
  free_cells_.clear();
  emptied_cells_.clear();
}

void C_collision_world::ClearGrid() {
  if (!grid_) return;
  // Volumes still filed are let go (their cell cleared), so an owner that
  // updates or removes one later files it anew or does nothing.
  DeleteRecords(true);
}

void C_collision_world::SetIgnoredFrame(S_coll_volume* volume, CollHitCallback callback) {
  hit_callback = callback;
  if (volume) {
    single_ignored_[0] = volume;
    ignored_ = single_ignored_;
    ignored_count_ = 1;
  } else {
    ignored_ = nullptr;
    ignored_count_ = 0;
  }
}

void C_collision_world::SetIgnoredFrames(S_coll_volume** volumes, uint32_t count,
                                         CollHitCallback callback) {
  hit_callback = callback;
  ignored_ = volumes;
  ignored_count_ = volumes ? count : 0;
}

bool C_collision_world::IsIgnored(const S_coll_volume* volume) const {
  for (uint32_t i = ignored_count_; i-- > 0;)
    if (ignored_[i] == volume) return true;
  return false;
}
