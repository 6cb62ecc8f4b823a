// A mission's road.bin (docs/road-graph-format.md), made with the game's road
// graph writer.
#include <map>

#include "game/navigation/road_graph.h"
#include "platform/bytes.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

// The road graph of a mission ("road { node ...; chain ... }"): nodes by
// name (a node with "{ lights }" is a light-controlled junction), and chains
// of points from one node to another, each linked from both of its nodes. Written as the game's graph writer writes it, points sorted
// and links derived.
std::vector<uint8_t> RoadGraph(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  C_road_graph g;
  std::map<std::string, uint16_t> names;
  S_road_link lanes;  // of the chains that follow a "lanes" statement
  auto link = [&](const C_args& ca, uint16_t node, uint16_t first_point, uint16_t target) {
    S_road_node& from = g.nodes[node];
    for (int j = 0; j < 4; ++j) {
      if (from.first_point[j] != kRoadNone) continue;
      from.first_point[j] = first_point;
      from.links[j].target = target;
      ApplyRoadLanes(lanes, from.links[j]);
      if (!from.links[j].HasEntries())
        from.links[j].entries[0][6] = 1;  // a link without a present entry is dropped on loading
      return;
    }
    ca.Bad("a node has four links at most");
  };
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "lanes") {
      RoadLanes(src, c, lanes);
    } else if (c.key == "node") {
      ca.Expect(5, 5, true);
      if (g.nodes.size() >= 0x7fff) ca.Bad("too many nodes");
      if (!names.emplace(ca.Text(0), static_cast<uint16_t>(g.nodes.size())).second)
        ca.Bad("\"" + ca.Text(0) + "\" is given twice");
      S_road_node node;
      node.x = ca.Float(1);
      node.y = ca.Float(2);
      node.z = ca.Float(3);
      node.speed = ca.Float(4);
      // "lights": a junction whose traffic waits for its light (or a bridge's word).
      for (const S_y3d_node& o : c.children) {
        C_args oa(src, o);
        if (o.key != "lights") oa.Bad("is not a statement of a road node (lights)");
        oa.Expect(0, 0);
        node.extra_12 = 1.0f;
      }
      g.nodes.push_back(node);
    } else if (c.key == "chain") {
      ca.Expect(3, 3, true);
      auto node_of = [&](size_t i) {
        auto it = names.find(ca.Text(i));
        if (it == names.end()) ca.Bad("names no node given before: \"" + ca.Text(i) + "\"");
        return it->second;
      };
      const uint16_t from = node_of(0), to = node_of(1);
      if (from == to) ca.Bad("needs two different nodes");
      const float speed = ca.Float(2);
      const size_t first = g.points.size();
      if (c.children.empty()) ca.Bad("needs at least one point");
      if (first + c.children.size() >= 0x7fff) ca.Bad("too many points");
      for (size_t i = 0; i < c.children.size(); ++i) {
        C_args pa(src, c.children[i]);
        if (c.children[i].key != "point") pa.Bad("is not a statement of a chain");
        pa.Expect(3, 3);
        S_road_point p;
        p.x = pa.Float(0);
        p.y = pa.Float(1);
        p.z = pa.Float(2);
        p.speed = speed;
        p.neighbour_a = i == 0 ? from : static_cast<uint16_t>((first + i - 1) | kRoadPointBit);
        p.neighbour_b = i + 1 == c.children.size()
                            ? to
                            : static_cast<uint16_t>((first + i + 1) | kRoadPointBit);
        g.points.push_back(p);
      }
      link(ca, from, static_cast<uint16_t>(first | kRoadPointBit), to);
      link(ca, to, static_cast<uint16_t>((g.points.size() - 1) | kRoadPointBit), from);
    } else {
      ca.Bad("is not a statement of a road graph");
    }
  }
  if (g.nodes.empty()) a.Bad("needs at least one node");
  g.SortPointsByX();
  g.DeriveLinks();
  ByteWriter out;
  g.Serialize(out);
  return out.Take();
}

}  // namespace sample_data
