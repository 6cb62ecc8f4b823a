// A pedestrian population's parameters (docs/pedestrian-params.md), made
// with the game's writer.
#include "game/city/pedestrian_params.h"
#include "platform/bytes.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

// "pedestrians "frame" { zone R | default; despawn D; spawn NEAR FAR;
// max N; model "file" COUNT ... }"
std::vector<uint8_t> PedestrianParams(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  // Statements overwrite these defaults in the order given, so a repeated one replaces the earlier
  // value, while each model adds an entry.
  S_pedestrian_params p;
  int32_t total = 0;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "zone") {
      ca.Expect(1, 1);
      // zone and default set the same flag, so the later one decides; a default after a zone
      // leaves the radius stored.
      p.is_default = 0;
      p.zone_radius = ca.Float(0);
      // Written as a negated comparison so that a NaN is refused as well as zero and negative
      // values.
      if (!(p.zone_radius > 0.0f)) ca.Bad("needs a radius above 0");
    } else if (c.key == "default") {
      ca.Expect(0, 0);
      p.is_default = 1;
    } else if (c.key == "despawn") {
      ca.Expect(1, 1);
      p.despawn_distance = ca.Float(0);
    } else if (c.key == "spawn") {
      ca.Expect(2, 2);
      p.near_distance = ca.Float(0);
      p.far_distance = ca.Float(1);
      if (!(p.near_distance <= p.far_distance)) ca.Bad("needs the nearer one first");
    } else if (c.key == "max") {
      ca.Expect(1, 1);
      p.max_persons = static_cast<int32_t>(ca.Whole(0, 0, kMaxPedestrianRecords));
    } else if (c.key == "model") {
      ca.Expect(2, 2);
      // Tested before the push, so the list can reach kMaxPedestrianModels entries but not pass
      // it.
      if (p.models.size() >= static_cast<size_t>(kMaxPedestrianModels)) ca.Bad("too many models");
      S_pedestrian_model m;
      m.name = ca.Text(0);
      if (m.name.empty() || m.name.size() >= kPedestrianModelNameSize)
        ca.Bad("needs a model file name of 1 to 16 characters");
      // The upper bound is what earlier models have left: after counts of 10 and 5 it is
      // kMaxPedestrianRecords - 15. A count of 0 is accepted.
      m.count = static_cast<int32_t>(ca.Whole(1, 0, kMaxPedestrianRecords - total));
      total += m.count;
      p.models.push_back(m);
    } else {
      ca.Bad("is not a statement of a population (zone, default, despawn, spawn, max, model)");
    }
  }
  ByteWriter out;
  WritePedestrianParams(out, p);
  return out.Take();
}

}  // namespace sample_data
