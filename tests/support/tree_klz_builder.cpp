/*
 * Builds collision trees for tests by adding quads and solids to the inherited layout, whose
 * result the game's own serializer turns into bytes.
 */
#include "tests/support/tree_klz_builder.h"

#include "platform/bytes.h"

namespace fixtures {

std::vector<uint8_t> TreeKlzBuilder::Bytes(const S_tree_klz& tree) {
  ByteWriter w;
  SerializeTreeKlz(tree, w);
  return w.Take();
}

void TreeKlzBuilder::Floor(float x0, float z0, float x1, float z1, float y, uint32_t flags) {
  // Corner order sets the blocking side: with x0 < x1 and z0 < z1, the first edge (+z) crossed
  // with the second (+x) points to +y. Swapping one pair of bounds turns it over.
  AddQuad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, flags);
}

void TreeKlzBuilder::WallFacingMinusZ(float x0, float x1, float z, float y0, float y1,
                                      uint32_t flags) {
  AddQuad({x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}, flags);
}

TreeKlzBuilder TreeKlzBuilder::EveryKind(bool materials) {
  TreeKlzBuilder b;
  const uint16_t mesh = b.AddLink("ground_mesh");
  const uint16_t door = b.AddLink("door", 0);
  // The floor's flags bypass the lambda below, so its material 0x18 stays even when materials is
  // false.
  b.Floor(-8, -8, 8, 8, 0, 0x18000000);
  const uint16_t index[3] = {0, 1, 2};
  const S_vector at[3] = {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}};
  b.AddMeshTriangle(mesh, index, at);
  const auto flags = [&](uint32_t f) { return materials ? f : 0u; };
  S_matrix m;
  m.Identity();
  m.SetPos({2, 0, 2});
  b.AddOBox({-1, 0, -1}, {1, 1, 1}, m, flags(0x01000000), door);
  b.AddBox({-3, 0, -3}, {-2, 2, -2}, flags(0x02080000), door);
  b.AddSphere({4, 1, -4}, 1, flags(0x03000000), door);
  b.AddRect(-1, -1, 1, 1, m, flags(0x04000000), door);
  b.AddCylinder(-5, 5, 0.5f, flags(0x05000000), door);
  return b;
}

}  // namespace fixtures
