// A mission's rmorf.bin (docs/rmorf-format.md): the groups of morph visuals
// whose weights wander by themselves, written with the game's writer and read
// back by its reader.
#include "game/world/rmorph_format.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

// Whether the scene statements make a morph visual of that name
// ("visual "name" { type MRPH ... }").
bool IsMorphVisual(const std::vector<S_y3d_node>& nodes, const std::string& name) {
  for (const S_y3d_node& n : nodes) {
    // A visual of the right name but another type does not end the search; a later one of the same
    // name may still match.
    if (n.key == "visual" && !n.args.empty() && n.args[0].text == name)
      for (const S_y3d_node& c : n.children)
        if (c.key == "type" && !c.args.empty() && c.args[0].text == "MRPH") return true;
    if (IsMorphVisual(n.children, name)) return true;
  }
  return false;
}

}  // namespace

// Builds one file group per group block, checking each frame name against the scene statements
// passed in. Fields a block leaves out keep the defaults of S_rmorph_file_group, except that at
// least one frame is required.
std::vector<uint8_t> MorphGroups(const S_source& src, const S_y3d_node& n,
                                 const std::vector<S_y3d_node>& scene) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  std::vector<S_rmorph_file_group> groups;
  for (const S_y3d_node& g : n.children) {
    C_args ga(src, g);
    if (g.key != "group") ga.Bad("is not a statement of morph groups (group { ... })");
    ga.Expect(0, 0, true);
    S_rmorph_file_group group;
    for (const S_y3d_node& s : g.children) {
      C_args sa(src, s);
      if (s.key == "frames") {
        // The limit of 64 holds for one statement; a second frames statement appends to the same
        // group.
        sa.Expect(1, 64);
        for (size_t i = 0; i < sa.Count(); ++i) {
          if (!IsMorphVisual(scene, sa.Text(i)))
            sa.Bad("names no morph visual (type MRPH) of the scene: \"" + sa.Text(i) + "\"");
          group.frames.push_back(sa.Text(i));
        }
      } else if (s.key == "mode") {
        sa.Expect(1, 1);
        group.mode = static_cast<int32_t>(sa.Whole(0, INT32_MIN, INT32_MAX));
      } else if (s.key == "period") {
        sa.Expect(1, 2);
        group.base_period = sa.U32(0);
        // The range is optional: "period 500" gives base_period 500 and period_range 1, while
        // "period 500 200" gives 500 and 200.
        group.period_range = sa.Count() > 1 ? sa.U32(1) : 1;
      } else if (s.key == "active") {
        sa.Expect(1, 2);
        group.active_count = sa.U32(0);
        group.active_range = sa.Count() > 1 ? sa.U32(1) : 1;
      } else {
        sa.Bad("is not a statement of a morph group (frames, mode, period, active)");
      }
    }
    // Tested after the whole block has been read, so frames may stand anywhere among the
    // statements.
    if (group.frames.empty()) ga.Bad("needs its frames");
    groups.push_back(std::move(group));
  }
  if (groups.empty()) a.Bad("needs at least one group");
  std::vector<uint8_t> bytes = WriteRmorphFile(groups);
  // Reading the bytes back compares the number of groups only, not their contents.
  if (ParseRmorphFile(bytes).size() != groups.size()) a.Bad("makes a file the game refuses");
  return bytes;
}

}  // namespace sample_data
