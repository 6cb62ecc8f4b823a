// A mission's tree.klz (docs/tree-klz-format.md), made with the game's tree
// layout and writer and read back by its reader.
#include <map>

#include "game/navigation/tree_klz.h"
#include "platform/bytes.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

S_vector Point(const C_args& a, size_t first) {
  return S_vector(a.Float(first), a.Float(first + 1), a.Float(first + 2));
}

// The material after the n corner values, when given: the top byte of the flags.
uint32_t MaterialFlags(const C_args& a, size_t n) {
  return a.Count() > n ? static_cast<uint32_t>(a.Whole(n, 0, 255)) << 24 : 0;
}

}  // namespace

// The collision tree of a mission ("collision CELL GRID { ... }"): cells of
// CELL metres, a moving-object grid of GRID metres; quads and triangles by
// their corners, counter-clockwise seen from the side they block, and boxes
// that may name the frame they belong to ("obox": one that can turn with it).
std::vector<uint8_t> CollisionTree(const S_source& src, const S_y3d_node& n,
                                   const std::set<std::string>& frames) {
  C_args a(src, n);
  a.Expect(2, 2, true);
  const float cell = a.Float(0), grid = a.Float(1);
  if (!(cell >= 0.5f && cell <= 1000.0f) || !(grid >= 1.0f && grid <= 1000.0f))
    a.Bad("needs a cell size of 0.5 to 1000 m and a grid cell size of 1 to 1000 m");
  C_tree_klz_layout layout;
  std::map<std::string, uint16_t> links;
  size_t elements = 0;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    ++elements;
    if (c.key == "quad") {
      ca.Expect(12, 13);
      if (!layout.AddQuad(Point(ca, 0), Point(ca, 3), Point(ca, 6), Point(ca, 9),
                          MaterialFlags(ca, 12)))
        ca.Bad("passes the tree's 65536 vertices");
    } else if (c.key == "triangle") {
      ca.Expect(9, 10);
      if (!layout.AddTriangle(Point(ca, 0), Point(ca, 3), Point(ca, 6), MaterialFlags(ca, 9)))
        ca.Bad("passes the tree's 65536 vertices");
    } else if (c.key == "box" || c.key == "obox") {
      ca.Expect(6, 7, true);
      const S_vector min = Point(ca, 0), max = Point(ca, 3);
      if (!(min.x < max.x && min.y < max.y && min.z < max.z)) ca.Bad("needs min below max");
      uint32_t link = kTreeNoFrame;
      for (const S_y3d_node& f : c.children) {
        C_args fa(src, f);
        if (f.key != "frame") fa.Bad("is not a statement of a box");
        fa.Expect(1, 1);
        if (!frames.count(fa.Text(0)))
          fa.Bad("names no frame of the mission: \"" + fa.Text(0) + "\"");
        auto it = links.find(fa.Text(0));
        if (it == links.end()) it = links.emplace(fa.Text(0), layout.AddLink(fa.Text(0), 0)).first;
        link = it->second;
      }
      // An "obox" is turned with its frame when the frame turns (a bridge's
      // leaf); a "box" stays axis-aligned.
      if (c.key == "obox")
        layout.AddOBox(min, max, S_matrix::MakeIdentity(), MaterialFlags(ca, 6), link);
      else
        layout.AddBox(min, max, MaterialFlags(ca, 6), link);
    } else {
      ca.Bad("is not a statement of a collision tree");
    }
  }
  if (!elements) a.Bad("needs at least one element");
  ByteWriter out;
  SerializeTreeKlz(layout.Build(cell, grid), out);
  S_tree_klz back;
  std::string error;
  if (ParseTreeKlz(out.Data(), back, &error) != TreeKlzParse::kOk)
    a.Bad("makes a tree the game refuses: " + error);
  return out.Take();
}

}  // namespace sample_data
