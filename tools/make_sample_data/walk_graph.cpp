// A mission's check.bin (docs/walk-graph-format.md), made with the game's walk
// graph: its nodes, its own linking rules and its writer.
#include <algorithm>
#include <map>

#include "game/navigation/walk_graph.h"
#include "platform/bytes.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

// The walk graph of a mission ("walk { node ...; link ... }"): nodes by name
// with their type flags, and links between two nodes in both directions
// (typed by the game's LinkType), one direction blocked with `oneway`.
std::vector<uint8_t> WalkGraph(const S_source& src, const S_y3d_node& n,
                               std::map<std::string, uint32_t>& indices) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  struct S_named {
    std::string name;
    S_walk_node node;
  };
  // Nodes and links are collected first and built later, so a link may stand above the nodes it
  // names. The links are kept as pointers into n's children, which must stay unchanged until the
  // link loop is done.
  std::vector<S_named> named;
  std::vector<const S_y3d_node*> links;
  std::map<std::string, size_t> given;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "node") {
      ca.Expect(5, 5, true);
      // emplace leaves an existing entry alone and returns false in second, which is how a
      // repeated name shows up.
      if (!given.emplace(ca.Text(0), named.size()).second)
        ca.Bad("\"" + ca.Text(0) + "\" is given twice");
      // The empty braces give the node its default values, so id, width, extent and attributes
      // keep those when their statements are left out.
      S_named s{ca.Text(0), {}};
      s.node.x = ca.Float(1);
      s.node.y = ca.Float(2);
      s.node.z = ca.Float(3);
      s.node.flags = static_cast<uint16_t>(ca.Whole(4, 0, 0xffff));
      if (!(s.node.flags & (kWalkWalkingBits | kWalkRailBits)))
        ca.Bad("needs a type bit of walking (0x1, 0x2, 0x10) or rail (0x4, 0x8)");
      for (const S_y3d_node& f : c.children) {
        C_args fa(src, f);
        if (f.key == "id") {
          fa.Expect(1, 1);
          s.node.id = static_cast<uint16_t>(fa.Whole(0, 0, 0xffff));
        } else if (f.key == "width") {
          fa.Expect(1, 1);
          s.node.width_cm = static_cast<uint16_t>(fa.Whole(0, 1, 0xffff));
        } else if (f.key == "extent") {
          fa.Expect(2, 2);
          s.node.inner_extent = static_cast<uint8_t>(fa.Whole(0, 0, 255));
          s.node.outer_extent = static_cast<uint8_t>(fa.Whole(1, 0, 255));
        } else if (f.key == "attributes") {
          fa.Expect(1, 1);
          s.node.attributes = fa.U32(0);
        } else {
          fa.Bad("is not a statement of a walk node");
        }
      }
      named.push_back(s);
    } else if (c.key == "link") {
      ca.Expect(2, 3);
      links.push_back(&c);
    } else {
      ca.Bad("is not a statement of a walk graph");
    }
  }
  if (named.empty()) a.Bad("needs at least one node");
  if (named.size() > kWalkMaxNodes) a.Bad("has more nodes than the game reads");
  // Nodes go in by x, the order the game's nearest-node search needs.
  std::stable_sort(named.begin(), named.end(),
                   [](const S_named& l, const S_named& r) { return l.node.x < r.node.x; });
  C_walk_graph g;
  for (const S_named& s : named) {
    g.AddNode(s.node.x, s.node.y, s.node.z, s.node.flags);
    // AddNode takes only position and flags; the other fields are written into the node just
    // appended, the last one in the array.
    S_walk_node& node = g.GetNodes()[g.GetNodeCount() - 1];
    node.id = s.node.id;
    node.width_cm = s.node.width_cm;
    node.inner_extent = s.node.inner_extent;
    node.outer_extent = s.node.outer_extent;
    node.attributes = s.node.attributes;
    // Indices are taken after the sort, so they are places in the finished graph. With a at x 5
    // and b at x 2, b gets 0 and a gets 1, whatever their order in the source.
    indices[s.name] = g.GetNodeCount() - 1;
  }
  for (const S_y3d_node* l : links) {
    C_args la(src, *l);
    auto index_of = [&](size_t i) {
      auto it = indices.find(la.Text(i));
      // Bad must not return here, because the next line reads through the iterator.
      if (it == indices.end()) la.Bad("names no node of the walk graph: \"" + la.Text(i) + "\"");
      return it->second;
    };
    const uint32_t from = index_of(0), to = index_of(1);
    uint16_t type = 0;
    if (from == to) la.Bad("needs two different nodes");
    // Only the result matters: false means the two nodes cannot be joined. The value put in type
    // is not used afterwards.
    if (!g.LinkType(from, to, type)) la.Bad("joins a walking node and a rail node");
    const S_walk_node* nodes = g.GetNodes();
    // Must come before ToggleLink, which is meant to run once for each pair. Looking at one end is
    // enough, since a link is entered at both.
    for (const S_walk_link& k : nodes[from].links)
      if (k.target == to) la.Bad("links two nodes linked already");
    // Both ends are tested because the link takes a place in each node's list; a node already
    // holding kWalkMaxLinks is full.
    if (nodes[from].LinkCount() >= kWalkMaxLinks || nodes[to].LinkCount() >= kWalkMaxLinks)
      la.Bad("gives a node more links than the game reads");
    g.ToggleLink(from, to);
    if (la.Count() == 3) {
      if (la.Word(2) != "oneway") la.Bad("takes only the word oneway after the nodes");
      g.SetLinkDirection(to, from, false);  // from the second node back is blocked
    }
  }
  // The indices handed to the caller were taken before this call, so they count on the nodes
  // already being in x order.
  g.SortByX();
  ByteWriter out;
  g.Serialize(out);
  return out.Take();
}

}  // namespace sample_data
