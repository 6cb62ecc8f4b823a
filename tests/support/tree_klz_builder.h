// Collision trees (tree.klz) built by tests in memory, on the game's layout
// and writer (game/navigation/tree_klz.h): elements from geometry, laid into
// cells, written as the loader reads them; the file model stays open to
// edits for damaged or unusual files.
//
//   fixtures::TreeKlzBuilder b;
//   b.Floor(-10, -10, 10, 10, 0);
//   b.AddBox({1, 0, 1}, {2, 1, 2});
//   std::vector<uint8_t> bytes = b.Bytes();
#pragma once

#include <cstdint>
#include <vector>

#include "game/navigation/tree_klz.h"

namespace fixtures {

class TreeKlzBuilder : public C_tree_klz_layout {
public:
  // The file model with cells of the size and the moving-object grid's cell size.
  S_tree_klz Tree(float cell = 4.0f, float grid_cell = 8.0f) const {
    return Build(cell, grid_cell);
  }
  std::vector<uint8_t> Bytes(float cell = 4.0f, float grid_cell = 8.0f) const {
    return Bytes(Tree(cell, grid_cell));
  }
  static std::vector<uint8_t> Bytes(const S_tree_klz& tree);

  // A horizontal quad at height y over the x/z range, blocking from above.
  void Floor(float x0, float z0, float x1, float z1, float y, uint32_t flags = 0);
  // A vertical wall along x at z over [x0, x1] and [y0, y1], blocking from -z.
  void WallFacingMinusZ(float x0, float x1, float z, float y0, float y1, uint32_t flags = 0);

  // One element of each kind on the link "door", a floor of material 0x18 on own vertices and a
  // triangle at y = 1 on the mesh of "ground_mesh". With `materials` the solids carry materials
  // 1 to 5 (the box also a flag), else none.
  static TreeKlzBuilder EveryKind(bool materials);
};

}  // namespace fixtures
