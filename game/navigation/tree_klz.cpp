/*
 * Reads and writes the collision tree file and builds such a tree from geometry. ParseTreeKlz
 * turns bytes into an S_tree_klz and checks sizes and references as it goes, and SerializeTreeKlz
 * writes the same layout from the arrays held. C_tree_klz_layout gathers links and elements
 * through its Add methods, after which Build spreads them over a grid of cells. Cells name
 * elements by kind and byte offset within that kind's section, so the order of a section must not
 * change once references to it exist.
 */
#include "game/navigation/tree_klz.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/framework/vector_bytes.h"
#include "platform/bytes.h"

namespace {

// An empty cell lies below everything, so no query ever tests it.
constexpr float kEmptyCellTop = -1e30f;
// A cylinder has no height: the cells it stands in are tested from any height.
constexpr float kCylinderTop = 1e30f;

// Text beyond 159 characters is cut off, because snprintf stays within the buffer and ends it with
// a zero.
std::string Format(const char* format, auto... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

S_matrix ReadMatrix(ByteReader& in) {
  S_matrix m;
  for (auto& row : m.m)
    for (float& f : row) f = in.F32();
  return m;
}

void WriteMatrix(ByteWriter& out, const S_matrix& m) {
  for (const auto& row : m.m)
    for (float f : row) out.F32(f);
}

bool Finite(float f) { return std::isfinite(f); }

// The section of a kind: its record size and element count.
struct S_section {
  uint8_t kind;
  uint32_t size;
  uint32_t count;
};

// The moving-object grid's columns or rows over an extent (each at least 1),
// as a double so that a huge value cannot overflow.
double GridCount(float min, float max, float cell) {
  // An extent of 95 with cells of 10 gives 9.5, cut to 9; an extent of 5 gives 0, which is raised
  // to 1.
  const double n = std::trunc(static_cast<double>((max - min) / cell));
  return n < 1.0 ? 1.0 : n;
}

}  // namespace

// Packs the kind into the top byte and the element's byte offset in its section into the low 24
// bits. With 20-byte records, index 3 gives offset 60. The offset has to stay below 2^24, or it
// would run into the kind. A kind without a case of its own is measured with the triangle size.
uint32_t TreeKlzRef(uint8_t kind, uint32_t index) {
  uint32_t size = kTreeTriangleSize;
  switch (kind) {
    case kCollOBox: size = kTreeOBoxSize; break;
    case kCollBox: size = kTreeBoxSize; break;
    case kCollSphere: size = kTreeSphereSize; break;
    case kCollRect: size = kTreeRectSize; break;
    case kCollCylinder: size = kTreeCylinderSize; break;
    default: break;
  }
  return (static_cast<uint32_t>(kind) << 24) | (index * size);
}

// The result starts out empty and is filled only as the checks pass. kNotTree and kDamaged both
// leave it empty, but only kDamaged writes a reason to error, which may be null. An earlier text
// in error is not cleared on success.
TreeKlzParse ParseTreeKlz(std::span<const uint8_t> file, S_tree_klz& out, std::string* error) {
  out = S_tree_klz();
  // The reason is a finished string before the tree is reset, so a message may quote fields of t,
  // which is the same object as out. Callers return at once, as t is empty afterwards.
  auto damaged = [&](const std::string& why) {
    if (error) *error = why;
    out = S_tree_klz();
    return TreeKlzParse::kDamaged;
  };
  if (file.size() < kTreeKlzHeaderSize) return TreeKlzParse::kNotTree;
  ByteReader in(file);
  if (in.U32() != kTreeKlzMagic) return TreeKlzParse::kNotTree;
  S_tree_klz& t = out;
  t.header_word_4 = in.U32();
  const uint32_t data_start = in.U32();
  const uint32_t link_count = in.U32();
  t.header_words_16[0] = in.U32();
  t.header_words_16[1] = in.U32();

  // Header, link table and name block.
  if (data_start < kTreeKlzHeaderSize || data_start > file.size())
    return damaged(Format("the data block offset %u lies outside the file", data_start));
  // Computed in 64 bits: 0x40000000 links would need 2^32 bytes, which wraps to 0 in 32 bits and
  // would pass the test. Passing it also bounds the resize below by the file's size.
  const uint64_t names_start = kTreeKlzHeaderSize + 4ull * link_count;
  if (names_start > data_start)
    return damaged(Format("%u links do not fit before the data block", link_count));
  t.links.resize(link_count);
  for (uint32_t i = 0; i < link_count; ++i) {
    // Offsets count from the start of the file. They may come in any order, as each record is read
    // through a reader of its own.
    const uint32_t offset = in.U32();
    if (offset < names_start || offset >= data_start)
      return damaged(Format("link %u lies outside the name block", i));
    // This reader ends where the data block starts, so a name without a terminator fails here
    // instead of running on into the data.
    ByteReader rec(file.data() + offset, data_start - offset);
    t.links[i].flags = rec.U32();
    t.links[i].name = rec.CString();
    if (!rec.Ok()) return damaged(Format("link %u has no name ended inside the name block", i));
  }

  // Data block header.
  ByteReader d(file.data() + data_start, file.size() - data_start);
  if (d.Size() < kTreeKlzDataHeaderSize)
    return damaged("the data block is shorter than its header");
  t.min_x = d.F32();
  t.min_z = d.F32();
  t.max_x = d.F32();
  t.max_z = d.F32();
  t.cell_x = d.F32();
  t.cell_z = d.F32();
  t.nx = d.S32();
  t.nz = d.S32();
  t.grid_cell = d.F32();
  for (int i = 0; i < 3; ++i) t.pointer_slots[i] = d.U32();
  uint32_t count[7];
  // Each count is followed by one pointer slot. The slots are not interpreted, only kept so that
  // saving writes them back.
  for (int i = 0; i < 7; ++i) {
    count[i] = d.U32();
    t.pointer_slots[3 + i] = d.U32();
  }
  // The counts come in another order than the sections themselves: boxes are stored before
  // oriented boxes, cylinders before rects, and spheres after both.
  const uint32_t n_tri = count[0], n_obox = count[1], n_box = count[2], n_sphere = count[3],
                 n_rect = count[4], n_cyl = count[5], n_vert = count[6];

  // This has to come before the comparisons below, since an extent that is NaN would pass the
  // inside-out test: comparisons with NaN are false.
  for (float f : {t.min_x, t.min_z, t.max_x, t.max_z, t.cell_x, t.cell_z, t.grid_cell})
    if (!Finite(f)) return damaged("the extent or a cell size is not a number");
  if (t.max_x < t.min_x || t.max_z < t.min_z) return damaged("the extent is turned inside out");
  if (!(t.cell_x > 0) || !(t.cell_z > 0) || !(t.grid_cell > 0))
    return damaged("a cell size is not above 0");
  // The signs are tested first, because a negative count would turn huge in the unsigned product.
  // Zero columns or rows are accepted and give a tree without cells.
  if (t.nx < 0 || t.nz < 0 ||
      static_cast<uint64_t>(t.nx) * static_cast<uint64_t>(t.nz) > kTreeMaxCells)
    return damaged(Format("%d x %d cells are out of bounds", t.nx, t.nz));
  if (GridCount(t.min_x, t.max_x, t.grid_cell) * GridCount(t.min_z, t.max_z, t.grid_cell) >
      static_cast<double>(kTreeMaxGridCells))
    return damaged("the moving-object grid would be too large");

  // The z bounds take nz + 1 floats and one extra word, hence nz + 2, and the last 4 bytes are the
  // word after the vertices. With nx 2, nz 3 and no elements this is 12 + 20 + 4 = 36 bytes.
  // Testing the sum before the arrays are resized keeps a damaged count from causing a huge
  // allocation. Cells are not included; they are checked one by one as they are read.
  const uint64_t need = 4ull * (static_cast<uint64_t>(t.nx) + 1) +
                        4ull * (static_cast<uint64_t>(t.nz) + 2) +
                        uint64_t{kTreeTriangleSize} * n_tri + uint64_t{kTreeBoxSize} * n_box +
                        uint64_t{kTreeOBoxSize} * n_obox + uint64_t{kTreeCylinderSize} * n_cyl +
                        uint64_t{kTreeRectSize} * n_rect + uint64_t{kTreeSphereSize} * n_sphere +
                        uint64_t{kTreeVertexSize} * n_vert + 4;
  if (need > d.Remaining())
    return damaged(Format("the sections need %llu bytes, the data block holds %zu",
                          static_cast<unsigned long long>(need), d.Remaining()));

  t.x_bounds.resize(static_cast<size_t>(t.nx) + 1);
  for (float& f : t.x_bounds) f = d.F32();
  t.z_bounds.resize(static_cast<size_t>(t.nz) + 1);
  for (float& f : t.z_bounds) f = d.F32();
  t.z_bounds_extra = d.U32();

  t.triangles.resize(n_tri);
  for (S_tree_triangle& e : t.triangles) {
    e.flags = d.U32();
    // Each word holds a vertex index in its low half. The high half of the first is the link, so
    // 0x00050002 means vertex 2 and link 5; the other two high halves are kept for saving.
    const uint32_t w0 = d.U32(), w1 = d.U32(), w2 = d.U32();
    e.vertex[0] = static_cast<uint16_t>(w0);
    e.vertex[1] = static_cast<uint16_t>(w1);
    e.vertex[2] = static_cast<uint16_t>(w2);
    e.link = static_cast<uint16_t>(w0 >> 16);
    e.unused_high[0] = static_cast<uint16_t>(w1 >> 16);
    e.unused_high[1] = static_cast<uint16_t>(w2 >> 16);
    e.normal = ReadVector(d);
    e.d = d.F32();
  }
  t.boxes.resize(n_box);
  for (S_tree_box& e : t.boxes) {
    e.flags = d.U32();
    e.link = d.U32();
    e.min = ReadVector(d);
    e.max = ReadVector(d);
  }
  t.oboxes.resize(n_obox);
  for (S_tree_obox& e : t.oboxes) {
    e.flags = d.U32();
    e.link = d.U32();
    e.world_min = ReadVector(d);
    e.world_max = ReadVector(d);
    e.local_min = ReadVector(d);
    e.local_max = ReadVector(d);
    e.local_to_world = ReadMatrix(d);
    e.world_to_local = ReadMatrix(d);
  }
  t.cylinders.resize(n_cyl);
  for (S_tree_cylinder& e : t.cylinders) {
    e.flags = d.U32();
    e.link = d.U32();
    e.x = d.F32();
    e.z = d.F32();
    e.radius = d.F32();
  }
  t.rects.resize(n_rect);
  for (S_tree_rect& e : t.rects) {
    e.flags = d.U32();
    e.link = d.U32();
    e.local_min = ReadVector(d);
    e.local_max = ReadVector(d);
    e.local_to_world = ReadMatrix(d);
    e.world_to_local = ReadMatrix(d);
  }
  t.spheres.resize(n_sphere);
  for (S_tree_sphere& e : t.spheres) {
    e.flags = d.U32();
    e.link = d.U32();
    e.centre = ReadVector(d);
    e.radius = d.F32();
  }
  t.vertices.resize(n_vert);
  for (S_vector& v : t.vertices) v = ReadVector(d);
  t.vertices_extra = d.U32();
  if (!d.Ok()) return damaged("the sections run past the data block");

  // Element references to links and vertices, and the kind each element says it is.
  for (uint32_t i = 0; i < n_tri; ++i) {
    const S_tree_triangle& e = t.triangles[i];
    // Triangles are the kind without bit 7 in the low byte of the flags.
    if (e.flags & 0x80) return damaged(Format("triangle %u says it is another kind", i));
    // The marker is tested before the link range because it is not an index. Only triangles with
    // own vertices can have their indices checked here: a link record holds just flags and a name,
    // no vertex count.
    if (e.link == kTreeOwnVertices) {
      for (uint16_t v : e.vertex)
        if (v >= n_vert) return damaged(Format("triangle %u names vertex %u of %u", i, v, n_vert));
    } else if (e.link >= link_count) {
      return damaged(Format("triangle %u names link %u of %u", i, e.link, link_count));
    }
  }
  // Writes the reason itself but leaves emptying the tree to the caller. The caller's chain of ||
  // stops at the first failing section, so the reason names the first bad element.
  auto check_solids = [&](const auto& section, uint8_t kind) -> bool {
    for (size_t i = 0; i < section.size(); ++i) {
      const uint32_t f = section[i].flags;
      // The mask drops bit 5 of the low byte before comparing, so a kind of 0x81 would be matched
      // by both 0x81 and 0xa1. The link must be a real index, which is why Build replaces
      // kTreeNoFrame before a tree is saved.
      if ((f & 0xdf & 0xff) != kind || section[i].link >= link_count) {
        if (error)
          *error = Format("element %zu of kind 0x%02x has another kind or names no link", i, kind);
        return false;
      }
    }
    return true;
  };
  if (!check_solids(t.oboxes, kCollOBox) || !check_solids(t.boxes, kCollBox) ||
      !check_solids(t.spheres, kCollSphere) || !check_solids(t.rects, kCollRect) ||
      !check_solids(t.cylinders, kCollCylinder)) {
    out = S_tree_klz();
    return TreeKlzParse::kDamaged;
  }

  // Cells, row by row.
  const S_section sections[] = {
      {kCollTriangle, kTreeTriangleSize, n_tri}, {kCollOBox, kTreeOBoxSize, n_obox},
      {kCollBox, kTreeBoxSize, n_box},           {kCollSphere, kTreeSphereSize, n_sphere},
      {kCollRect, kTreeRectSize, n_rect},        {kCollCylinder, kTreeCylinderSize, n_cyl}};
  // With no columns or no rows there are no cells, so the loop does not run and the divisions by
  // nx never see zero.
  t.cells.resize(static_cast<size_t>(t.nx) * static_cast<size_t>(t.nz));
  for (size_t c = 0; c < t.cells.size(); ++c) {
    S_tree_cell& cell = t.cells[c];
    const int col = static_cast<int>(c % static_cast<size_t>(t.nx));
    const int row = static_cast<int>(c / static_cast<size_t>(t.nx));
    // The fixed part of a cell is 16 bytes: reference count, two slots and top.
    if (!d.Has(16)) return damaged(Format("cell %d, %d lies past the end of the file", col, row));
    const uint32_t n = d.U32();
    cell.slot[0] = d.U32();
    cell.slot[1] = d.U32();
    cell.top = d.F32();
    // Each reference takes 5 bytes, 4 for itself and 1 in the byte list behind the references.
    // With 52 bytes left, 10 references fit. Dividing instead of multiplying n avoids overflow,
    // and the test comes before the resize.
    if (n > d.Remaining() / 5)
      return damaged(
          Format("cell %d, %d lists %u references past the end of the file", col, row, n));
    cell.refs.resize(n);
    for (uint32_t& r : cell.refs) {
      r = d.U32();
      const uint8_t kind = static_cast<uint8_t>(r >> 24);
      const uint32_t offset = r & 0xffffff;
      // Stays false for a kind that no section has. Otherwise the offset must fall on the start of
      // an existing record: with 20-byte records, 60 is element 3 and needs a count of at least 4,
      // while 50 is refused.
      bool ok = false;
      for (const S_section& s : sections)
        if (s.kind == kind) ok = offset % s.size == 0 && offset / s.size < s.count;
      if (!ok) return damaged(Format("cell %d, %d refers to no element (0x%08x)", col, row, r));
    }
    cell.ref_bytes.resize(n);
    for (uint8_t& b : cell.ref_bytes) b = d.U8();
    // The byte list is padded to a multiple of 4: 5 bytes get 3 more, 8 get none. The minimum
    // below lets the last cell of a file end without its padding.
    const size_t pad = (4 - n % 4) % 4;
    d.Skip(std::min(pad, d.Remaining()));
  }
  // Bytes left over after the last cell are not treated as damage.
  if (!d.Ok()) return damaged("the cells run past the end of the file");
  return TreeKlzParse::kOk;
}

// Writes the arrays as they are, without checks. The caller must keep nx + 1 x bounds, nz + 1 z
// bounds and nx * nz cells, since a reader derives those lengths from nx and nz. Link records are
// packed in index order, whatever offsets they had in a file they were read from.
void SerializeTreeKlz(const S_tree_klz& t, ByteWriter& out) {
  // Header, link table and the link records packed after it.
  const uint32_t n = static_cast<uint32_t>(t.links.size());
  // Runs over the link records and ends as the offset of the data block. For the names "ab" and
  // "c" the records take 4 + 2 + 1 = 7 and 4 + 1 + 1 = 6 bytes, so they start 8 and 15 bytes after
  // the header and the data 21 bytes after it.
  uint32_t at = static_cast<uint32_t>(kTreeKlzHeaderSize + 4 * n);
  std::vector<uint32_t> offsets;
  for (const S_tree_link& l : t.links) {
    offsets.push_back(at);
    at += 4 + static_cast<uint32_t>(l.name.size()) + 1;
  }
  out.U32(kTreeKlzMagic);
  out.U32(t.header_word_4);
  out.U32(at);
  out.U32(n);
  out.U32(t.header_words_16[0]);
  out.U32(t.header_words_16[1]);
  for (uint32_t o : offsets) out.U32(o);
  for (const S_tree_link& l : t.links) {
    out.U32(l.flags);
    out.CString(l.name);
  }

  // Data block.
  out.F32(t.min_x);
  out.F32(t.min_z);
  out.F32(t.max_x);
  out.F32(t.max_z);
  out.F32(t.cell_x);
  out.F32(t.cell_z);
  out.S32(t.nx);
  out.S32(t.nz);
  out.F32(t.grid_cell);
  for (int i = 0; i < 3; ++i) out.U32(t.pointer_slots[i]);
  // Must keep the order in which ParseTreeKlz reads the counts, which is not the order of the
  // sections written below.
  const size_t counts[7] = {t.triangles.size(), t.oboxes.size(), t.boxes.size(),
                            t.spheres.size(),   t.rects.size(),  t.cylinders.size(),
                            t.vertices.size()};
  for (int i = 0; i < 7; ++i) {
    out.U32(static_cast<uint32_t>(counts[i]));
    out.U32(t.pointer_slots[3 + i]);
  }
  for (float f : t.x_bounds) out.F32(f);
  for (float f : t.z_bounds) out.F32(f);
  out.U32(t.z_bounds_extra);
  for (const S_tree_triangle& e : t.triangles) {
    out.U32(e.flags);
    out.U32(e.vertex[0] | (static_cast<uint32_t>(e.link) << 16));
    out.U32(e.vertex[1] | (static_cast<uint32_t>(e.unused_high[0]) << 16));
    out.U32(e.vertex[2] | (static_cast<uint32_t>(e.unused_high[1]) << 16));
    WriteVector(out, e.normal);
    out.F32(e.d);
  }
  for (const S_tree_box& e : t.boxes) {
    out.U32(e.flags);
    out.U32(e.link);
    WriteVector(out, e.min);
    WriteVector(out, e.max);
  }
  for (const S_tree_obox& e : t.oboxes) {
    out.U32(e.flags);
    out.U32(e.link);
    WriteVector(out, e.world_min);
    WriteVector(out, e.world_max);
    WriteVector(out, e.local_min);
    WriteVector(out, e.local_max);
    WriteMatrix(out, e.local_to_world);
    WriteMatrix(out, e.world_to_local);
  }
  for (const S_tree_cylinder& e : t.cylinders) {
    out.U32(e.flags);
    out.U32(e.link);
    out.F32(e.x);
    out.F32(e.z);
    out.F32(e.radius);
  }
  for (const S_tree_rect& e : t.rects) {
    out.U32(e.flags);
    out.U32(e.link);
    WriteVector(out, e.local_min);
    WriteVector(out, e.local_max);
    WriteMatrix(out, e.local_to_world);
    WriteMatrix(out, e.world_to_local);
  }
  for (const S_tree_sphere& e : t.spheres) {
    out.U32(e.flags);
    out.U32(e.link);
    WriteVector(out, e.centre);
    out.F32(e.radius);
  }
  for (const S_vector& v : t.vertices) WriteVector(out, v);
  out.U32(t.vertices_extra);
  for (const S_tree_cell& c : t.cells) {
    out.U32(static_cast<uint32_t>(c.refs.size()));
    out.U32(c.slot[0]);
    out.U32(c.slot[1]);
    out.F32(c.top);
    for (uint32_t r : c.refs) out.U32(r);
    // Writes exactly one byte per reference: missing ones become 0 and surplus ones are dropped,
    // so the cell's length always follows from its reference count.
    for (size_t i = 0; i < c.refs.size(); ++i) out.U8(i < c.ref_bytes.size() ? c.ref_bytes[i] : 0);
    out.Zeros((4 - c.refs.size() % 4) % 4);
  }
}

// ---- building from geometry ----

uint16_t C_tree_klz_layout::AddLink(const std::string& name, uint32_t flags) {
  tree_.links.push_back({flags, name});
  return static_cast<uint16_t>(tree_.links.size() - 1);
}

namespace {

// Orders the corners by x (A smallest) and marks a winding that the order reversed.
void StoreTriangle(S_tree_triangle& e, std::vector<S_vector>& corners, const uint16_t index[3],
                   const S_vector p[3], uint32_t flags) {
  // Taken from the corners in the order given, before sorting, as their winding decides the side.
  // For (0,0,0), (1,0,0), (0,0,1) the cross product is (0,-1,0), and the stored normal becomes
  // (0,1,0).
  S_vector n = (p[1] - p[0]).Cross(p[2] - p[0]);
  n.Normalize();
  n = -n;  // stored normals point into the solid
  int order[3] = {0, 1, 2};
  // Stable, so corners with equal x keep the order in which they were given.
  std::stable_sort(order, order + 3, [&](int a, int b) { return p[a].x < p[b].x; });
  const S_vector a = p[order[0]], b = p[order[1]], c = p[order[2]];
  // Clears the low byte, which leaves the kind of a triangle, and bit 8, which is decided anew
  // below.
  e.flags = flags & ~0x1ffu;
  // The normal is the negated cross product of the original order, so a positive result means that
  // sorting reversed the winding. In the example above the order becomes first, third, second; the
  // new cross product is (0,1,0), its dot product with the normal is 1, and the bit is set.
  if ((b - a).Cross(c - a).Dot(n) > 0) e.flags |= 0x100;
  for (int i = 0; i < 3; ++i) e.vertex[i] = index[order[i]];
  e.normal = n;
  // Chosen so that normal.Dot(p) + d is 0 for points on the triangle's plane.
  e.d = -n.Dot(a);
  // Three corners go in for each triangle, so those of triangle i start at 3 * i. Build depends on
  // this, as it cannot look up positions for triangles whose vertices belong to a link.
  corners.push_back(a);
  corners.push_back(b);
  corners.push_back(c);
}

// Bits 0, 1 and 2 of i pick the maximum in x, y and z: i = 5 gives (max.x, min.y, max.z).
S_vector Corner(const S_vector& min, const S_vector& max, int i) {
  return S_vector(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
}

// World bounds of a local box placed by a matrix.
void PlacedBounds(const S_vector& min, const S_vector& max, const S_matrix& m, S_vector& out_min,
                  S_vector& out_max) {
  for (int i = 0; i < 8; ++i) {
    const S_vector w = Corner(min, max, i) * m;
    // Starting from the first corner instead of zero keeps the origin out of the bounds of a box
    // that lies away from it.
    if (i == 0) {
      out_min = out_max = w;
      continue;
    }
    out_min =
        S_vector(std::min(out_min.x, w.x), std::min(out_min.y, w.y), std::min(out_min.z, w.z));
    out_max =
        S_vector(std::max(out_max.x, w.x), std::max(out_max.y, w.y), std::max(out_max.z, w.z));
  }
}

S_matrix Inverse(const S_matrix& m) {
  S_matrix inv = m;
  inv.Invert();
  return inv;
}

}  // namespace

bool C_tree_klz_layout::AddTriangle(const S_vector& a, const S_vector& b, const S_vector& c,
                                    uint32_t flags) {
  const S_vector p[3] = {a, b, c};
  // Counts the corners not yet held before anything is changed, so a refusal leaves the layout as
  // it was. A new corner that occurs twice in the triangle counts twice, so the estimate can only
  // be too high.
  size_t fresh = 0;
  for (const S_vector& v : p) fresh += !own_index_.count({v.x, v.y, v.z});
  if (tree_.vertices.size() + fresh > kTreeMaxOwnVertices) return false;
  uint16_t index[3];
  for (int i = 0; i < 3; ++i) {
    // Corners at equal coordinates share one vertex. The size before the push is the index the new
    // vertex will get.
    auto [it, added] = own_index_.try_emplace({p[i].x, p[i].y, p[i].z},
                                              static_cast<uint16_t>(tree_.vertices.size()));
    if (added) tree_.vertices.push_back(p[i]);
    index[i] = it->second;
  }
  S_tree_triangle e;
  e.link = kTreeOwnVertices;
  StoreTriangle(e, corners_, index, p, flags);
  tree_.triangles.push_back(e);
  return true;
}

// The indices refer to the link's own vertices and are stored as given. The positions serve for
// the normal, the corner order and the bounds in Build, and add nothing to the tree's vertex
// section.
void C_tree_klz_layout::AddMeshTriangle(uint16_t link, const uint16_t index[3],
                                        const S_vector position[3], uint32_t flags) {
  S_tree_triangle e;
  e.link = link;
  StoreTriangle(e, corners_, index, position, flags);
  tree_.triangles.push_back(e);
}

// Splits the quad along a-c, so the corners must be given in order around the outline. When only
// the second half is refused, the first stays added.
bool C_tree_klz_layout::AddQuad(const S_vector& a, const S_vector& b, const S_vector& c,
                                const S_vector& d, uint32_t flags) {
  return AddTriangle(a, b, c, flags) && AddTriangle(a, c, d, flags);
}

void C_tree_klz_layout::AddBox(const S_vector& min, const S_vector& max, uint32_t flags,
                               uint32_t link) {
  // The low byte of the caller's flags is replaced by the kind. The link may be kTreeNoFrame,
  // which Build resolves; this holds for the other solids too.
  tree_.boxes.push_back({(flags & ~0xffu) | kCollBox, link, min, max});
}

void C_tree_klz_layout::AddOBox(const S_vector& local_min, const S_vector& local_max,
                                const S_matrix& local_to_world, uint32_t flags, uint32_t link) {
  S_tree_obox e;
  e.flags = (flags & ~0xffu) | kCollOBox;
  e.link = link;
  e.local_min = local_min;
  e.local_max = local_max;
  e.local_to_world = local_to_world;
  // The matrix must be invertible. Both directions are stored, and the world bounds are derived
  // here for Build to place the box by.
  e.world_to_local = Inverse(local_to_world);
  PlacedBounds(local_min, local_max, local_to_world, e.world_min, e.world_max);
  tree_.oboxes.push_back(e);
}

void C_tree_klz_layout::AddSphere(const S_vector& centre, float radius, uint32_t flags,
                                  uint32_t link) {
  tree_.spheres.push_back({(flags & ~0xffu) | kCollSphere, link, centre, radius});
}

void C_tree_klz_layout::AddRect(float min_x, float min_z, float max_x, float max_z,
                                const S_matrix& local_to_world, uint32_t flags, uint32_t link) {
  S_tree_rect e;
  e.flags = (flags & ~0xffu) | kCollRect;
  e.link = link;
  // A rect is flat in its local y = 0 plane; its height and tilt come from the matrix alone.
  e.local_min = S_vector(min_x, 0, min_z);
  e.local_max = S_vector(max_x, 0, max_z);
  e.local_to_world = local_to_world;
  e.world_to_local = Inverse(local_to_world);
  tree_.rects.push_back(e);
}

void C_tree_klz_layout::AddCylinder(float x, float z, float radius, uint32_t flags, uint32_t link) {
  tree_.cylinders.push_back({(flags & ~0xffu) | kCollCylinder, link, x, z, radius});
}

// Works on a copy, so the layout stays unchanged and can be extended and built again. cell_size
// must be above 0.
S_tree_klz C_tree_klz_layout::Build(float cell_size, float grid_cell) const {
  // Each element's x/z bounds and top, with its reference; solids first.
  struct S_item {
    uint32_t ref;
    float x0, z0, x1, z1, top, sort_x;
  };
  std::vector<S_item> items;
  // Only the upper y is kept, as cells have a top but no bottom. The sort key stays 0 because
  // solids are left out of the sort.
  auto add_box = [&](uint8_t kind, size_t i, const S_vector& min, const S_vector& max) {
    items.push_back(
        {TreeKlzRef(kind, static_cast<uint32_t>(i)), min.x, min.z, max.x, max.z, max.y, 0});
  };
  for (size_t i = 0; i < tree_.oboxes.size(); ++i)
    add_box(kCollOBox, i, tree_.oboxes[i].world_min, tree_.oboxes[i].world_max);
  for (size_t i = 0; i < tree_.boxes.size(); ++i)
    add_box(kCollBox, i, tree_.boxes[i].min, tree_.boxes[i].max);
  for (size_t i = 0; i < tree_.spheres.size(); ++i) {
    const S_tree_sphere& s = tree_.spheres[i];
    const S_vector r(s.radius, s.radius, s.radius);
    add_box(kCollSphere, i, s.centre - r, s.centre + r);
  }
  for (size_t i = 0; i < tree_.rects.size(); ++i) {
    const S_tree_rect& e = tree_.rects[i];
    S_vector min, max;
    PlacedBounds(e.local_min, e.local_max, e.local_to_world, min, max);
    add_box(kCollRect, i, min, max);
  }
  for (size_t i = 0; i < tree_.cylinders.size(); ++i) {
    const S_tree_cylinder& e = tree_.cylinders[i];
    items.push_back({TreeKlzRef(kCollCylinder, static_cast<uint32_t>(i)), e.x - e.radius,
                     e.z - e.radius, e.x + e.radius, e.z + e.radius, kCylinderTop, 0});
  }
  // Marks where the triangles begin, so that the sort below leaves the solids ahead of them in
  // their order.
  const size_t solids = items.size();
  for (size_t i = 0; i < tree_.triangles.size(); ++i) {
    const S_vector* p = &corners_[3 * i];
    // Starts from corner A, which StoreTriangle made the one with the smallest x, so its x also
    // serves as the sort key.
    S_item it{TreeKlzRef(kCollTriangle, static_cast<uint32_t>(i)),
              p[0].x,
              p[0].z,
              p[0].x,
              p[0].z,
              p[0].y,
              p[0].x};
    for (int k = 1; k < 3; ++k) {
      it.x0 = std::min(it.x0, p[k].x);
      it.x1 = std::max(it.x1, p[k].x);
      it.z0 = std::min(it.z0, p[k].z);
      it.z1 = std::max(it.z1, p[k].z);
      it.top = std::max(it.top, p[k].y);
    }
    items.push_back(it);
  }
  // Puts the triangles of each cell in ascending order of their smallest x. Only the references
  // are reordered; the triangle section keeps its order, so the offsets inside them stay valid.
  std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(solids), items.end(),
                   [](const S_item& a, const S_item& b) { return a.sort_x < b.sort_x; });

  S_tree_klz t = tree_;
  uint32_t no_frame = kTreeNoFrame;
  // Gives solids without a link a shared one, added when the first such solid turns up. Until then
  // no_frame holds the marker itself, which doubles as the sign that nothing was added.
  auto link_of = [&](uint32_t& link) {
    if (link != kTreeNoFrame) return;
    if (no_frame == kTreeNoFrame) {
      no_frame = static_cast<uint32_t>(t.links.size());
      t.links.push_back({0, kTreeNoFrameName});
    }
    link = no_frame;
  };
  for (auto& e : t.oboxes) link_of(e.link);
  for (auto& e : t.boxes) link_of(e.link);
  for (auto& e : t.spheres) link_of(e.link);
  for (auto& e : t.rects) link_of(e.link);
  for (auto& e : t.cylinders) link_of(e.link);
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const S_item& it = items[i];
    // The first item sets the extent and later ones widen it. Without items it stays 0 and the
    // grid becomes a single cell.
    x0 = i ? std::min(x0, it.x0) : it.x0;
    z0 = i ? std::min(z0, it.z0) : it.z0;
    x1 = i ? std::max(x1, it.x1) : it.x1;
    z1 = i ? std::max(z1, it.z1) : it.z1;
  }
  // Rounded up to whole cells: an extent of 95 with cells of 10 gives 10 columns, and max_x then
  // lies 100 beyond min_x.
  t.nx = std::max(1, static_cast<int32_t>(std::ceil((x1 - x0) / cell_size)));
  t.nz = std::max(1, static_cast<int32_t>(std::ceil((z1 - z0) / cell_size)));
  t.min_x = x0;
  t.min_z = z0;
  t.max_x = x0 + static_cast<float>(t.nx) * cell_size;
  t.max_z = z0 + static_cast<float>(t.nz) * cell_size;
  t.cell_x = t.cell_z = cell_size;
  t.grid_cell = grid_cell;
  t.x_bounds.resize(static_cast<size_t>(t.nx) + 1);
  for (size_t i = 0; i < t.x_bounds.size(); ++i)
    t.x_bounds[i] = x0 + static_cast<float>(i) * cell_size;
  t.z_bounds.resize(static_cast<size_t>(t.nz) + 1);
  for (size_t i = 0; i < t.z_bounds.size(); ++i)
    t.z_bounds[i] = z0 + static_cast<float>(i) * cell_size;
  t.cells.assign(static_cast<size_t>(t.nx) * static_cast<size_t>(t.nz), S_tree_cell());
  for (S_tree_cell& c : t.cells) c.top = kEmptyCellTop;
  auto index = [&](float v, float origin, int32_t n) {
    // The origin is the smallest bound, so cutting off the fraction rounds down. The clamp keeps
    // an element on the far edge inside: with 10 cells of 10, a distance of 100 gives 10 and is
    // brought back to 9.
    const int32_t i = static_cast<int32_t>((v - origin) / cell_size);
    return std::clamp(i, 0, n - 1);
  };
  for (const S_item& it : items) {
    // An element enters every cell its x/z bounds touch, borders included: with cells of 10, one
    // ending at exactly 20 is also listed in column 2.
    for (int32_t row = index(it.z0, z0, t.nz); row <= index(it.z1, z0, t.nz); ++row)
      for (int32_t col = index(it.x0, x0, t.nx); col <= index(it.x1, x0, t.nx); ++col) {
        S_tree_cell& c = t.cells[static_cast<size_t>(row) * static_cast<size_t>(t.nx) +
                                 static_cast<size_t>(col)];
        c.refs.push_back(it.ref);
        // Kept in step with refs, one byte for each reference.
        c.ref_bytes.push_back(0);
        // The top is the highest of the cell's elements, so one cylinder lifts it to kCylinderTop.
        c.top = std::max(c.top, it.top);
      }
  }
  return t;
}
