// The tree.klz file: the writer's layout read back byte for byte, the record
// sizes the loader walks by, and damaged files refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/navigation/tree_klz.h"
#include "platform/bytes.h"
#include "tests/support/tree_klz_builder.h"

namespace {

using fixtures::TreeKlzBuilder;

// Overwrites four bytes in place, lowest byte first, so 0x81000020 is stored as 20 00 00 81. The
// vector is not grown: at + 4 must not pass its end.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Reads the word back through the platform's own reader, so the expected offsets below do not rest
// on PutU32.
uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
  return ByteReader(b.data() + at, 4).U32();
}

// One element of each kind, a floor on own vertices and a triangle on a
// linked mesh, two links.
TreeKlzBuilder EveryKindTree() {
  TreeKlzBuilder b;
  // Links are numbered in the order they are added: the mesh is link 0 and the door link 1, which
  // the read-back test relies on.
  const uint16_t mesh = b.AddLink("ground_mesh");
  const uint16_t door = b.AddLink("door", 0);
  // The floor becomes two triangles, so the mesh triangle added next is number 2.
  b.Floor(-8, -8, 8, 8, 0, 0x18000000);
  const uint16_t index[3] = {0, 1, 2};
  const S_vector at[3] = {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}};
  b.AddMeshTriangle(mesh, index, at);
  S_matrix m;
  m.Identity();
  m.SetPos({2, 0, 2});
  b.AddOBox({-1, 0, -1}, {1, 1, 1}, m, 0x01000000, door);
  b.AddBox({-3, 0, -3}, {-2, 2, -2}, 0x02080000, door);
  b.AddSphere({4, 1, -4}, 1, 0x03000000, door);
  b.AddRect(-1, -1, 1, 1, m, 0x04000000, door);
  b.AddCylinder(-5, 5, 0.5f, 0x05000000, door);
  return b;
}

}  // namespace

TEST(TreeKlz, WhatTheWriterWritesReadsBackToTheSameBytes) {
  // At a cell size of 4 the floor from -8 to 8 gives four columns and four rows, the 16 cells
  // expected below.
  const TreeKlzBuilder b = EveryKindTree();
  S_tree_klz tree = b.Tree(4, 8);
  // These three edits put recognisable values in fields the geometry does not need, so a parser
  // that skipped one would fail the byte comparison. ref_bytes holds one byte per reference and
  // must be as long as refs.
  tree.header_word_4 = 7;
  tree.pointer_slots[4] = 0x1234;
  tree.cells[0].ref_bytes.assign(tree.cells[0].refs.size(), 0x5a);
  const std::vector<uint8_t> bytes = TreeKlzBuilder::Bytes(tree);
  S_tree_klz back;
  std::string error;
  ASSERT_EQ(ParseTreeKlz(bytes, back, &error), TreeKlzParse::kOk) << error;
  // Writing the parsed tree again compares every field at once; the checks after it pin single
  // values, in case reader and writer share the same mistake.
  EXPECT_EQ(TreeKlzBuilder::Bytes(back), bytes);
  ASSERT_EQ(back.links.size(), 2u);
  EXPECT_EQ(back.links[1].name, "door");
  EXPECT_EQ(back.links[1].flags, 0u);
  EXPECT_EQ(back.triangles.size(), 3u);
  EXPECT_EQ(back.triangles[2].link, 0);
  EXPECT_EQ(back.triangles[0].link, kTreeOwnVertices);
  // The box was added with 0x02080000; the low byte 0x81 is its element kind, put in by the
  // builder.
  EXPECT_EQ(back.boxes[0].flags, 0x02080081u);
  EXPECT_EQ(back.cells.size(), 16u);
  EXPECT_EQ(back.cells[0].ref_bytes[0], 0x5a);
}

// The triangles are added with the larger x first, and the box last, so insertion order cannot
// pass for the expected order.
TEST(TreeKlz, TheLayoutListsSolidsFirstThenTrianglesByTheirSmallestX) {
  TreeKlzBuilder b;
  b.AddTriangle({3, 0, 0}, {3, 0, 1}, {4, 0, 0});
  b.AddTriangle({1, 0, 0}, {1, 0, 1}, {2, 0, 0});
  b.AddBox({0, 0, 0}, {1, 5, 1});
  const S_tree_klz t = b.Tree(100, 100);
  ASSERT_EQ(t.cells.size(), 1u);
  // Box 0 comes first, then triangle 1 (smallest x is 1), then triangle 0 (smallest x is 3).
  EXPECT_EQ(t.cells[0].refs,
            (std::vector<uint32_t>{0x81000000u, TreeKlzRef(kCollTriangle, 1), TreeKlzRef(0, 0)}));
  // The box reaches y = 5 while both triangles lie at y = 0, so the top comes from the box.
  EXPECT_EQ(t.cells[0].top, 5.0f);
  // A is the corner of smallest x; the winding flag says when sorting turned it.
  for (const S_tree_triangle& e : t.triangles)
    EXPECT_LE(t.vertices[e.vertex[0]].x, t.vertices[e.vertex[2]].x);
}

TEST(TreeKlz, ACellRecordTakesSixteenBytesPlusFiveAReferencePaddedToFour) {
  TreeKlzBuilder b;
  for (int i = 0; i < 5; ++i) b.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  S_tree_klz t = b.Tree(1, 1);
  // The grid is widened by hand to two columns. The bounds need one value more than there are
  // columns or rows, and the cell list must have nx * nz entries, hence the empty cell put in
  // front.
  t.nx = 2;
  t.nz = 1;
  t.x_bounds = {0, 1, 2};
  t.z_bounds = {0, 1};
  ASSERT_EQ(t.cells.size(), 1u);
  t.cells.insert(t.cells.begin(), S_tree_cell());  // c = 0, then the cell of c = 5
  const std::vector<uint8_t> bytes = TreeKlzBuilder::Bytes(t);
  const size_t data = GetU32(bytes, 8);
  ASSERT_EQ(t.vertices.size(), 3u);  // the five share their corners
  // The cells follow the header, three x bounds, two z bounds and one more word (4 * 3 + 4 * 3),
  // five triangles, three vertices and a last word.
  const size_t cells_at = data + kTreeKlzDataHeaderSize + 4 * 3 + 4 * 3 + 5 * kTreeTriangleSize +
                          3 * kTreeVertexSize + 4;
  EXPECT_EQ(GetU32(bytes, cells_at), 0u);
  // The empty cell takes just its 16 fixed bytes, so the next count lies 16 further on.
  EXPECT_EQ(GetU32(bytes, cells_at + 16), 5u);
  // Five references take 16 + 5 * 5 = 41 bytes, padded to 44.
  EXPECT_EQ(bytes.size(), cells_at + 16 + 44);
  S_tree_klz back;
  ASSERT_EQ(ParseTreeKlz(bytes, back, nullptr), TreeKlzParse::kOk);
  EXPECT_EQ(back.cells[1].refs.size(), 5u);
}

TEST(TreeKlz, DamagedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> valid = EveryKindTree().Bytes(4, 8);
  const size_t data = GetU32(valid, 8);
  // Built with the same sizes as the valid bytes, so its element counts give the offsets of the
  // records to damage.
  S_tree_klz model = EveryKindTree().Tree(4, 8);
  // Offsets in the data block.
  const size_t tri_at =
      data + kTreeKlzDataHeaderSize + 4 * (model.x_bounds.size() + model.z_bounds.size() + 1);
  const size_t box_at = tri_at + model.triangles.size() * kTreeTriangleSize;
  // The cells end the file, so their start is found by taking their summed record sizes from the
  // file size.
  const size_t cells_at = valid.size() - [&] {
    size_t n = 0;
    for (const S_tree_cell& c : model.cells)
      n += 16 + 5 * c.refs.size() + (4 - c.refs.size() % 4) % 4;
    return n;
  }();
  // Empty cells are stepped over at 16 bytes each, so that the edits at first_full_cell + 16 land
  // on a real reference and not on the next cell.
  size_t first_full_cell = cells_at;
  for (const S_tree_cell& c : model.cells) {
    if (!c.refs.empty()) break;
    first_full_cell += 16;
  }

  struct S_case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    TreeKlzParse expected;
  };
  // Each case makes one edit to a valid file. In the float fields 0x7fc00000 is a NaN, and
  // 0xffffffff as a signed count is -1. The top byte of a reference gives its kind, as in
  // 0x81000020 for a box.
  const S_case cases[] = {
      {"another magic", [](auto& b) { b[0] = 'X'; }, TreeKlzParse::kNotTree},
      {"shorter than the header", [](auto& b) { b.resize(20); }, TreeKlzParse::kNotTree},
      {"data block past the end",
       [](auto& b) { PutU32(b, 8, static_cast<uint32_t>(b.size() + 1)); }, TreeKlzParse::kDamaged},
      {"data block inside the header", [](auto& b) { PutU32(b, 8, 8); }, TreeKlzParse::kDamaged},
      {"a link count that lies", [](auto& b) { PutU32(b, 12, 0x40000000); },
       TreeKlzParse::kDamaged},
      {"a link outside the name block", [](auto& b) { PutU32(b, 24, 4); }, TreeKlzParse::kDamaged},
      {"a name without its end", [&](auto& b) { b[data - 1] = 'x'; }, TreeKlzParse::kDamaged},
      {"a data block cut in its header", [&](auto& b) { b.resize(data + 0x40); },
       TreeKlzParse::kDamaged},
      {"a triangle count that lies", [&](auto& b) { PutU32(b, data + 0x30, 0x00ffffff); },
       TreeKlzParse::kDamaged},
      {"a vertex count that lies", [&](auto& b) { PutU32(b, data + 0x60, 0x7fffffff); },
       TreeKlzParse::kDamaged},
      {"negative columns", [&](auto& b) { PutU32(b, data + 0x18, 0xffffffff); },
       TreeKlzParse::kDamaged},
      {"too many cells", [&](auto& b) { PutU32(b, data + 0x18, 0x01000000); },
       TreeKlzParse::kDamaged},
      {"a cell size of 0", [&](auto& b) { PutU32(b, data + 0x10, 0); }, TreeKlzParse::kDamaged},
      {"an extent that is no number", [&](auto& b) { PutU32(b, data + 0x08, 0x7fc00000); },
       TreeKlzParse::kDamaged},
      {"a moving-object grid of too many cells",
       [&](auto& b) { PutU32(b, data + 0x20, 0x2edbe6ff); }, TreeKlzParse::kDamaged},
      {"a triangle on a vertex it does not have",
       [&](auto& b) { PutU32(b, tri_at + 4, 0x7fff00ff); }, TreeKlzParse::kDamaged},
      {"a triangle on a link it does not have", [&](auto& b) { PutU32(b, tri_at + 4, 0x00090000); },
       TreeKlzParse::kDamaged},
      {"a triangle that says it is a box", [&](auto& b) { PutU32(b, tri_at, 0x81); },
       TreeKlzParse::kDamaged},
      {"a box on a link it does not have", [&](auto& b) { PutU32(b, box_at + 4, 2); },
       TreeKlzParse::kDamaged},
      {"a box that says it is a sphere", [&](auto& b) { PutU32(b, box_at, 0x82); },
       TreeKlzParse::kDamaged},
      {"a cell reference count that lies", [&](auto& b) { PutU32(b, first_full_cell, 0x10000000); },
       TreeKlzParse::kDamaged},
      {"a reference between two triangles", [&](auto& b) { PutU32(b, first_full_cell + 16, 4); },
       TreeKlzParse::kDamaged},
      {"a reference past the last box",
       [&](auto& b) { PutU32(b, first_full_cell + 16, 0x81000020); }, TreeKlzParse::kDamaged},
      {"a reference of no kind", [&](auto& b) { PutU32(b, first_full_cell + 16, 0x85000000); },
       TreeKlzParse::kDamaged},
      {"cells cut short", [](auto& b) { b.resize(b.size() - 20); }, TreeKlzParse::kDamaged},
  };
  // Every case starts from a fresh copy, so damage does not add up between them.
  for (const S_case& c : cases) {
    std::vector<uint8_t> bytes = valid;
    c.edit(bytes);
    S_tree_klz out;
    std::string error;
    EXPECT_EQ(ParseTreeKlz(bytes, out, &error), c.expected) << c.what;
    // A reason is required just for damaged trees; for kNotTree the text is left open.
    if (c.expected == TreeKlzParse::kDamaged) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
    // Holds for late failures too: with the cells cut short the triangles before them are intact,
    // yet none may be left in the output.
    EXPECT_TRUE(out.triangles.empty() && out.cells.empty()) << c.what;
  }
}

TEST(TreeKlz, TheBuilderTurnsTheWindingIntoTheStoredNormal) {
  TreeKlzBuilder b;
  b.Floor(0, 0, 1, 1, 2);
  const S_tree_klz t = b.Tree(1, 1);
  // The normal points into the solid (down under a floor); the free side is n.p + d < 0.
  for (const S_tree_triangle& e : t.triangles) {
    // Both triangles of the floor must agree, whichever way their corners were sorted.
    EXPECT_EQ(e.normal, S_vector(0, -1, 0));
    // For the floor at y = 2 the plane gives -y + 2: 0 on the floor, -1 at y = 3 on the free side
    // and 1 at y = 1 inside the solid.
    EXPECT_EQ(e.d, 2.0f);
  }
}
