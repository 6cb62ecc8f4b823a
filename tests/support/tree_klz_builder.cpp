#include "tests/support/tree_klz_builder.h"

#include "platform/bytes.h"

namespace fixtures {

std::vector<uint8_t> TreeKlzBuilder::Bytes(const S_tree_klz& tree) {
  ByteWriter w;
  SerializeTreeKlz(tree, w);
  return w.Take();
}

void TreeKlzBuilder::Floor(float x0, float z0, float x1, float z1, float y, uint32_t flags) {
  AddQuad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, flags);
}

void TreeKlzBuilder::WallFacingMinusZ(float x0, float x1, float z, float y0, float y1,
                                      uint32_t flags) {
  AddQuad({x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}, flags);
}

}  // namespace fixtures
