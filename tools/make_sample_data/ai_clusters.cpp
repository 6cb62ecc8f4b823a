// A mission's clusters.seg (docs/ai-clusters-format.md), made with the game's
// cluster table and its writer.
#include <algorithm>

#include "game/navigation/ai_clusters.h"
#include "platform/bytes.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

S_vector ClusterPoint(const C_args& a, size_t first) {
  return S_vector(a.Float(first), a.Float(first + 1), a.Float(first + 2));
}

// Written as a negated comparison so that a NaN is refused along with zero and negative values.
float Radius(const C_args& a, size_t i) {
  const float r = a.Float(i);
  if (!(r > 0.0f)) a.Bad("needs a radius above 0");
  return r;
}

}  // namespace

// The AI clusters of a mission ("clusters { cluster { ... } ... }"): each
// cluster lists walk-graph nodes by name and places up to six objects:
// actor spots on frames of the mission, passages and marked spheres.
std::vector<uint8_t> AiClusters(const S_source& src, const S_y3d_node& n,
                                const std::map<std::string, uint32_t>& nodes,
                                const std::set<std::string>& frames) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  C_ai_clusters table;
  table.Init();
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key != "cluster") ca.Bad("is not a statement of the clusters");
    ca.Expect(0, 0, true);
    // A fresh cluster for each statement, so nodes, flags and objects never carry over from the
    // one before.
    C_ai_cluster cluster;
    uint32_t count = 0;
    for (const S_y3d_node& s : c.children) {
      C_args sa(src, s);
      if (s.key == "nodes") {
        if (s.args.empty()) sa.Bad("needs at least one node");
        for (size_t i = 0; i < s.args.size(); ++i) {
          // Names become the indices held in the map. The line after the check dereferences the
          // iterator, so this relies on Bad not returning.
          auto it = nodes.find(sa.Text(i));
          if (it == nodes.end()) sa.Bad("names no node of the walk graph: \"" + sa.Text(i) + "\"");
          cluster.nodes.push_back(it->second);
        }
        // A nodes statement adds no object, so it skips the kind and count steps below. It may
        // appear several times or between objects, and its nodes accumulate.
        continue;
      }
      S_ai_sub_object sub;
      if (s.key == "spot") {
        sa.Expect(5, 5);
        const std::string& frame = sa.Text(0);
        if (!frames.count(frame)) sa.Bad("names no frame of the mission: \"" + frame + "\"");
        // A name as long as the limit is refused too, which keeps a byte spare after the longest
        // name; the copy below writes only the characters, no terminator.
        if (frame.size() >= kAiActorNameSize) sa.Bad("names a frame of 32 characters or more");
        sub.kind = kAiSubActorSpot;
        std::copy(frame.begin(), frame.end(), sub.actor_name);
        sub.position = ClusterPoint(sa, 1);
        sub.radius = Radius(sa, 4);
      } else if (s.key == "passage") {
        sa.Expect(5, 5, true);
        sub.kind = kAiSubPassage;
        sub.position = ClusterPoint(sa, 0);
        sub.radius = Radius(sa, 3);
        sub.half_angle = sa.Float(4);
        // Tracks which of side0, side1 and through were seen, in any order. A repeated one
        // overwrites the earlier values.
        bool given[3] = {};
        for (const S_y3d_node& d : s.children) {
          C_args da(src, d);
          da.Expect(2, 2);
          float* to = d.key == "side0"     ? sub.side_dir[0]
                      : d.key == "side1"   ? sub.side_dir[1]
                      : d.key == "through" ? sub.through_dir
                                           : nullptr;
          if (!to) da.Bad("is not a statement of a passage");
          // Index 2 can only mean through here, because unknown keys have already been rejected by
          // the null check.
          given[d.key == "side0" ? 0 : d.key == "side1" ? 1 : 2] = true;
          to[0] = da.Float(0);
          to[1] = da.Float(1);
        }
        if (!given[0] || !given[1] || !given[2])
          sa.Bad("needs its side0, side1 and through directions");
      } else if (s.key == "sphere") {
        sa.Expect(5, 5);
        sub.kind = static_cast<uint32_t>(sa.Whole(0, 4, 8));
        // The range given to Whole spans 4 to 8, so the values between them have to be refused
        // here.
        if (sub.kind != kAiSubSphere4 && sub.kind != kAiSubSphere8) sa.Bad("needs the kind 4 or 8");
        sub.position = ClusterPoint(sa, 1);
        sub.radius = Radius(sa, 4);
      } else {
        sa.Bad("is not a statement of a cluster");
      }
      // Must come before the shift: a seventh kind would land at bit 28, on top of the object
      // count.
      if (count == 6) sa.Bad("is a seventh object: a cluster holds six");
      // Each object's kind takes four bits, in statement order, from bit 4 up. Spheres of kind 4
      // and then 8 add 0x40 and 0x800, and the count below adds 0x20000000. The order of subs
      // matches these slots.
      cluster.flags |= sub.kind << (4 + 4 * count);
      cluster.subs.push_back(sub);
      ++count;
    }
    // A record whose flags word is 0 is a free slot: the game would skip it.
    if (!count) ca.Bad("needs at least one spot, passage or sphere");
    // unique drops only neighbouring duplicates, so the sort has to come first. Nodes 7, 3, 7 end
    // up as 3, 7.
    std::sort(cluster.nodes.begin(), cluster.nodes.end());
    cluster.nodes.erase(std::unique(cluster.nodes.begin(), cluster.nodes.end()),
                        cluster.nodes.end());
    cluster.flags |= count << 28;
    table.Append(cluster);
  }
  if (!table.GetCount()) a.Bad("needs at least one cluster");
  ByteWriter out;
  table.Serialize(out);
  return out.Take();
}

}  // namespace sample_data
