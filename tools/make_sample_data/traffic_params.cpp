// The traffic manager's parameters of a mission (docs/traffic-params.md),
// made with the game's writer, and the lanes of the road graph's links.
#include <cstring>

#include "game/city/traffic_params.h"
#include "game/city/traffic_routes.h"
#include "platform/bytes.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

// "traffic "frame" { recycle D; spawn LOW HIGH; cars N; kind "name" WEIGHT
// { variants L; police; gang; no_stop } }"
std::vector<uint8_t> TrafficParams(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  S_traffic_params p;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "recycle") {
      ca.Expect(1, 1);
      p.recycle_distance = ca.Float(0);
    } else if (c.key == "spawn") {
      ca.Expect(2, 2);
      p.spawn_distance_low = ca.Float(0);
      p.spawn_distance_high = ca.Float(1);
      if (!(p.spawn_distance_low <= p.spawn_distance_high)) ca.Bad("needs the lower one first");
    } else if (c.key == "cars") {
      ca.Expect(1, 1);
      p.max_cars = static_cast<int32_t>(ca.Whole(0, 0, kMaxTrafficCars));
    } else if (c.key == "kind") {
      ca.Expect(2, 2, true);
      if (p.kinds.size() >= static_cast<size_t>(kMaxTrafficKinds)) ca.Bad("too many kinds");
      S_traffic_car_kind k;
      const std::string& name = ca.Text(0);
      if (name.empty() || name.size() >= kTrafficKindNameSize)
        ca.Bad("needs a car name of 1 to 19 characters");
      std::memcpy(k.name, name.data(), name.size());
      k.weight = ca.Float(1);
      if (!(k.weight > 0.0f)) ca.Bad("needs a weight above 0");
      for (const S_y3d_node& o : c.children) {
        C_args oa(src, o);
        if (o.key == "variants") {
          oa.Expect(1, 1);
          k.variant_limit = static_cast<int32_t>(oa.Whole(0, 1, kTrafficVariants));
        } else if (o.key == "police") {
          oa.Expect(0, 0);
          k.police = 1;
        } else if (o.key == "gang") {
          oa.Expect(0, 0);
          k.gang = 1;
        } else if (o.key == "no_stop") {
          oa.Expect(0, 0);
          k.no_roadside_stop = 1;
        } else {
          oa.Bad("is not a statement of a traffic kind (variants, police, gang, no_stop)");
        }
      }
      p.kinds.push_back(k);
    } else {
      ca.Bad("is not a statement of the traffic (recycle, spawn, cars, kind)");
    }
  }
  ByteWriter out;
  WriteTrafficParams(out, p);
  return out.Take();
}

// "lanes TYPE WIDTH ... [capacity N]": the lanes, across the road from its
// middle, of every link of the chains that follow (type 2 a driving lane,
// 3 a kerb lane; at most four), and the cars a link takes (0: no limit).
void RoadLanes(const S_source& src, const S_y3d_node& n, S_road_link& lanes) {
  C_args a(src, n);
  a.Expect(2, 10);
  lanes = S_road_link{};
  size_t i = 0;
  for (int32_t k = 0; i + 1 < a.Count(); ++k, i += 2) {
    if (!a.IsNumber(i)) break;
    if (k >= 4) a.Bad("gives four lanes at most");
    const auto type = static_cast<uint8_t>(a.Whole(i, 0, 255));
    const float width = a.Float(i + 1);
    if (!(width > 0.0f && width < 100.0f)) a.Bad("needs lane widths above 0");
    SetLane(lanes, k, type, width);
  }
  if (i < a.Count()) {
    if (a.Word(i) != "capacity" || i + 2 != a.Count()) a.Bad("ends with \"capacity N\" or nothing");
    lanes.extra_2 = static_cast<uint16_t>(a.Whole(i + 1, 0, 0xffff));
  }
}

void ApplyRoadLanes(const S_road_link& lanes, S_road_link& link) {
  std::memcpy(link.entries, lanes.entries, sizeof(link.entries));
  link.extra_2 = lanes.extra_2;
}

}  // namespace sample_data
