// The scene's index of its sectors: which sector holds a point, without
// walking the frames of the scene. The sectors below a root sector are listed
// in the order a depth-first walk meets them, each with its world box, and
// filed in a grid over the ground by those boxes; a lookup tests only the
// sectors of the point's cell, in that order. It answers as the walk does:
// the deepest sector holding the point, the first of siblings that overlap.
// The index is made again when Y3D_frame::SectorLayoutSerial changes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class Y3D_frame;
class Y3D_sector;

class Y3D_sector_index {
public:
  // The deepest sector below root (root itself at least) whose box holds the
  // point, as the frame walk finds it.
  Y3D_sector* Find(Y3D_sector* root, const S_vector& point);
  // The sector as the frame walk finds it: every frame below root visited.
  static Y3D_sector* FindByWalk(Y3D_sector* root, const S_vector& point);
  // Forgets everything (the next Find makes the index again).
  void Clear();
  // Sectors indexed (the root not counted).
  size_t Size() const { return entries_.size(); }

  // Cells along one side at most: a grid of 256 x 256 lists.
  static constexpr uint32_t kMaxCells = 256;

private:
  struct S_entry {
    Y3D_sector* sector;
    int32_t parent;      // the entry of the nearest sector above; -1: the root
    bool boxed = false;  // with a finite world box in lo_, hi_
  };
  void Build(Y3D_sector* root);
  void Collect(Y3D_frame* f, int32_t parent);

  Y3D_sector* root_ = nullptr;
  uint64_t serial_ = 0;
  std::vector<S_entry> entries_;
  // World boxes of the entries; sectors without a finite box are in every cell.
  std::vector<S_vector> lo_, hi_;
  float origin_x_ = 0, origin_z_ = 0, cell_x_ = 1, cell_z_ = 1;
  uint32_t columns_ = 0, rows_ = 0;
  // The entries of cell c are cell_items_[cell_start_[c] .. cell_start_[c + 1]),
  // in ascending order; the entries of every cell stand alone for points
  // outside the grid.
  std::vector<uint32_t> cell_start_, cell_items_;
  std::vector<uint32_t> everywhere_;
};
