// The mission's static collision data (tree.klz) as the file holds it: links
// to engine frames by name, a grid of cells over x/z, six sections of
// elements, own vertices, and per cell the list of element references.
//
// ParseTreeKlz checks every count, offset, reference and index against the
// bytes and the sections before anything is used; SerializeTreeKlz writes the
// same layout back. C_tree_klz_layout builds a file from geometry (the data
// tool and the tests use it). C_collision_world decodes a parsed file into
// native arrays (game/navigation/collision_world.h). docs/tree-klz-format.md
// gives the layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/math3d.h"

class ByteWriter;

inline constexpr uint32_t kTreeKlzMagic = 0x43666947;  // "GifC"
inline constexpr size_t kTreeKlzHeaderSize = 24;
inline constexpr size_t kTreeKlzDataHeaderSize = 0x68;
// The link half-word of a triangle that takes its vertices from the file.
inline constexpr uint16_t kTreeOwnVertices = 0x7fff;
// Vertex indices are 16-bit.
inline constexpr size_t kTreeMaxOwnVertices = 65536;
// A solid's link argument of C_tree_klz_layout: a link that finds no frame.
inline constexpr uint32_t kTreeNoFrame = 0xffffffffu;
// The name Build gives that link.
inline constexpr char kTreeNoFrameName[] = "<none>";
// Link flag: the link must name a visual frame.
inline constexpr uint32_t kTreeLinkVisual = 0x1;

// Element kinds: the top byte of a cell reference, and the low byte of the
// flags word of every element that is not a triangle.
enum : uint8_t {
  kCollTriangle = 0x00,
  kCollOBox = 0x80,
  kCollBox = 0x81,
  kCollSphere = 0x82,
  kCollRect = 0x83,
  kCollCylinder = 0x84,
};

// Record sizes in the file.
inline constexpr uint32_t kTreeTriangleSize = 32;
inline constexpr uint32_t kTreeOBoxSize = 184;
inline constexpr uint32_t kTreeBoxSize = 32;
inline constexpr uint32_t kTreeSphereSize = 24;
inline constexpr uint32_t kTreeRectSize = 160;
inline constexpr uint32_t kTreeCylinderSize = 20;
inline constexpr uint32_t kTreeVertexSize = 12;

// Bounds the loader puts on what a file may ask for: cells of the static and
// of the moving-object grid.
inline constexpr uint64_t kTreeMaxCells = 1u << 22;
inline constexpr uint64_t kTreeMaxGridCells = 1u << 22;

// A link: an engine frame by name (u32 flags, then the NUL-terminated name).
struct S_tree_link {
  uint32_t flags = 0;
  std::string name;
};

// Triangle (32 bytes): vertex words hold an index in their low half; the
// first word's high half is a link index or kTreeOwnVertices.
struct S_tree_triangle {
  uint32_t flags = 0;
  uint16_t vertex[3] = {0, 0, 0};  // A (smallest x), B, C (largest x)
  uint16_t link = kTreeOwnVertices;
  uint16_t unused_high[2] = {0, 0};  // high halves of the second and third words
  S_vector normal{0, 0, 0};          // points into the solid
  float d = 0;                       // plane n.p + d = 0
};

// Kind 0x80 (184 bytes).
struct S_tree_obox {
  uint32_t flags = kCollOBox;
  uint32_t link = 0;
  S_vector world_min{0, 0, 0}, world_max{0, 0, 0};
  S_vector local_min{0, 0, 0}, local_max{0, 0, 0};
  S_matrix local_to_world, world_to_local;
};

// Kind 0x81 (32 bytes), world axis-aligned.
struct S_tree_box {
  uint32_t flags = kCollBox;
  uint32_t link = 0;
  S_vector min{0, 0, 0}, max{0, 0, 0};
};

// Kind 0x82 (24 bytes).
struct S_tree_sphere {
  uint32_t flags = kCollSphere;
  uint32_t link = 0;
  S_vector centre{0, 0, 0};
  float radius = 0;
};

// Kind 0x83 (160 bytes): the local y = 0 plane within the local x/z bounds.
struct S_tree_rect {
  uint32_t flags = kCollRect;
  uint32_t link = 0;
  S_vector local_min{0, 0, 0}, local_max{0, 0, 0};
  S_matrix local_to_world, world_to_local;
};

// Kind 0x84 (20 bytes): vertical, unbounded in height.
struct S_tree_cylinder {
  uint32_t flags = kCollCylinder;
  uint32_t link = 0;
  float x = 0, z = 0, radius = 0;
};

// Cell record: u32 count, two pointer words and the top height, the
// references (kind << 24 | byte offset in the section), one byte per
// reference, padding to 4 bytes.
struct S_tree_cell {
  uint32_t slot[2] = {0, 0};
  float top = 0;
  std::vector<uint32_t> refs;
  std::vector<uint8_t> ref_bytes;  // one per reference, not interpreted
};

struct S_tree_klz {
  uint32_t header_word_4 = 0;
  uint32_t header_words_16[2] = {0, 0};
  std::vector<S_tree_link> links;

  float min_x = 0, min_z = 0, max_x = 0, max_z = 0;
  float cell_x = 1, cell_z = 1;
  int32_t nx = 0, nz = 0;
  float grid_cell = 1;
  uint32_t pointer_slots[10] = {};  // words 0x24..0x2c and the section slots
  std::vector<float> x_bounds;      // nx + 1
  std::vector<float> z_bounds;      // nz + 1
  uint32_t z_bounds_extra = 0;
  std::vector<S_tree_triangle> triangles;
  std::vector<S_tree_obox> oboxes;
  std::vector<S_tree_box> boxes;
  std::vector<S_tree_sphere> spheres;
  std::vector<S_tree_rect> rects;
  std::vector<S_tree_cylinder> cylinders;
  std::vector<S_vector> vertices;
  uint32_t vertices_extra = 0;
  std::vector<S_tree_cell> cells;  // nz rows of nx cells
};

enum class TreeKlzParse { kOk, kNotTree, kDamaged };

// Reads a whole file. kNotTree: shorter than the header or another magic;
// kDamaged: error says what does not fit. On failure out is left empty.
TreeKlzParse ParseTreeKlz(std::span<const uint8_t> file, S_tree_klz& out, std::string* error);
// The file as the reader expects it: links and names packed after the link
// table, then the data block.
void SerializeTreeKlz(const S_tree_klz& tree, ByteWriter& out);

// Section offset of element i of a kind, as a cell reference names it.
uint32_t TreeKlzRef(uint8_t kind, uint32_t index);

// Builds a tree from geometry: elements are given in world metres, then
// Build lays a grid of cells over them and lists each element in every cell
// its x/z bounds touch (solids first, then triangles by increasing A.x), with
// each cell's top height.
class C_tree_klz_layout {
public:
  uint16_t AddLink(const std::string& name, uint32_t flags = kTreeLinkVisual);
  // A triangle on own vertices, corners counter-clockwise seen from the free
  // side; the stored normal points away from it. Flags go above the low
  // byte (material in the top byte). Equal corners share a vertex; false
  // (nothing added) when the own vertices would pass kTreeMaxOwnVertices.
  bool AddTriangle(const S_vector& a, const S_vector& b, const S_vector& c, uint32_t flags = 0);
  // A triangle on the vertices of a linked visual's mesh: indices into its
  // vertex array and the positions they hold.
  void AddMeshTriangle(uint16_t link, const uint16_t index[3], const S_vector position[3],
                       uint32_t flags = 0);
  // The corners a, b, c, d counter-clockwise seen from the free side.
  bool AddQuad(const S_vector& a, const S_vector& b, const S_vector& c, const S_vector& d,
               uint32_t flags = 0);
  void AddBox(const S_vector& min, const S_vector& max, uint32_t flags = 0,
              uint32_t link = kTreeNoFrame);
  // An oriented box: the local box placed by the matrix.
  void AddOBox(const S_vector& local_min, const S_vector& local_max, const S_matrix& local_to_world,
               uint32_t flags = 0, uint32_t link = kTreeNoFrame);
  void AddSphere(const S_vector& centre, float radius, uint32_t flags = 0,
                 uint32_t link = kTreeNoFrame);
  // The local y = 0 rectangle within the x/z bounds, placed by the matrix.
  void AddRect(float min_x, float min_z, float max_x, float max_z, const S_matrix& local_to_world,
               uint32_t flags = 0, uint32_t link = kTreeNoFrame);
  void AddCylinder(float x, float z, float radius, uint32_t flags = 0,
                   uint32_t link = kTreeNoFrame);

  // Cells of the given size over the elements' x/z extent (one cell at
  // least); grid_cell is the moving-object grid's cell size. Solids added
  // with kTreeNoFrame get a link of their own that finds nothing.
  S_tree_klz Build(float cell_size, float grid_cell) const;

  S_tree_klz& Tree() { return tree_; }

private:
  S_tree_klz tree_;
  std::vector<S_vector> corners_;  // three per triangle, world positions
  std::map<std::array<float, 3>, uint16_t> own_index_;
};
