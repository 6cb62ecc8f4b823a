// The nearest walk-graph node of a person and its AI cluster membership.
#include "game/human/waypoint_tracker.h"

#include <cmath>

#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/navigation/ai_clusters.h"
#include "game/navigation/walk_graph.h"
#include "platform/y3d_frame.h"

namespace {

// Whether p lies in the quadrilateral between the discs of a and b.
bool TrackerInCorridor(const S_vector& a, const S_vector& b, const S_vector& p, float ra,
                       float rb) {
  // The unit normal of a to b in the ground plane gives four corners in ring order; height plays
  // no part. With a at (0, 0), b at (0, 10) in x and z, ra 2 and rb 3, they are (-2, 0), (-3, 10),
  // (3, 10) and (2, 0).
  float nx = -(b.z - a.z), nz = b.x - a.x;
  const float len = std::sqrt(nx * nx + nz * nz);
  if (len > 0.0f) {
    nx /= len;
    nz /= len;
  }
  const float cx[4] = {a.x + ra * nx, b.x + rb * nx, b.x - rb * nx, a.x - ra * nx};
  const float cz[4] = {a.z + ra * nz, b.z + rb * nz, b.z - rb * nz, a.z - ra * nz};
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    // The sign of the cross product tells on which side of edge i the point lies. A point inside
    // never gets both signs; one on an edge line gives 0, which does not count against it.
    const float e = (p.x - cx[i]) * (cz[j] - cz[i]) - (cx[j] - cx[i]) * (p.z - cz[i]);
    if (e > 0.0f) pos = true;
    if (e < 0.0f) neg = true;
  }
  return !(pos && neg);
}

S_vector TrackerOwnerPos(const C_human* owner) {
  if (Y3D_frame* f = owner->GetFrame()) return f->GetWorldPos();
  return owner->GetPos();
}

}  // namespace

void S_waypoint_tracker::Bind(C_human* human) {
  owner = human;
  pos = human ? TrackerOwnerPos(human) : S_vector(0.0f, 0.0f, 0.0f);
  // Without kTrackerValid the next Update on foot searches at once, whatever the distance and age.
  flags = 0;
  time_ms = 0;
}

void S_waypoint_tracker::Update() {
  if (!owner || owner->car.vehicle) return;
  const C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!graph || graph->GetNodeCount() == 0) {
    flags = 0;
    return;
  }
  const S_vector here = TrackerOwnerPos(owner);
  const uint32_t now = HumanMissionTime();
  const S_vector moved = here - pos;
  // 4.0 is 2 m squared. Returning here keeps the node, link and entries as they are, so entries
  // age out only on a fresh search.
  if ((flags & kTrackerValid) && moved.Dot(moved) < 4.0f && now - time_ms < 5000) return;

  node = graph->FindNearestNode(here, -1.0f, 0xffff);
  second_node = link = -1;
  pos = here;
  time_ms = now;
  flags = kTrackerValid;
  if (node >= 0) {
    flags |= kTrackerFound;
    const S_walk_node* nodes = graph->GetNodes();
    const S_walk_node& n = nodes[node];
    for (uint32_t i = 0; i < n.LinkCount(); ++i) {
      const S_walk_node& m = nodes[n.links[i].target];
      // Widths are in centimetres, so 150 reaches 1.5 m to each side. The first link that holds
      // the point wins.
      if (TrackerInCorridor(n.Position(), m.Position(), here, n.width_cm * 0.01f,
                            m.width_cm * 0.01f)) {
        second_node = n.links[i].target;
        link = static_cast<int32_t>(i);
        flags |= kTrackerOnLink | kTrackerValid;
        break;
      }
    }
    // The cluster parts the person stands in.
    const uint32_t records = g_ai_clusters.GetPageCount() * kAiClusterPageSize;
    for (uint32_t c = 0; c < records; ++c) {
      C_ai_cluster* cluster = g_ai_clusters.GetCluster(c);
      if (!cluster || cluster->nodes.empty()) continue;
      const uint32_t last = static_cast<uint32_t>(cluster->nodes.size() - 1);
      // ContainsNode searches by halving and needs ascending ids; last is inclusive, which is why
      // empty lists are skipped above.
      bool holds = cluster->ContainsNode(static_cast<uint32_t>(node), 0, last);
      if (!holds && second_node >= 0)
        holds = cluster->ContainsNode(static_cast<uint32_t>(second_node), 0, last);
      if (!holds) continue;
      for (uint32_t s = 0; s < cluster->GetSubCount(); ++s) {
        uint32_t kind = 0;
        S_ai_sub_object* sub = nullptr;
        cluster->GetSub(s, kind, sub);
        if (!sub) continue;
        const S_vector d = here - sub->position;
        if (d.Dot(d) > sub->radius * sub->radius) continue;
        bool known = false;
        for (S_tracker_entry& e : entries) {
          // Cluster index and part index together identify a part; one seen again has its time
          // renewed and its count raised instead of getting a second entry.
          if (e.cluster == static_cast<int32_t>(c) && e.key == static_cast<int32_t>(s)) {
            e.last_seen_ms = now;
            ++e.count;
            known = true;
            break;
          }
        }
        if (!known) entries.push_back({static_cast<int32_t>(c), now, 1, static_cast<int32_t>(s)});
      }
    }
  }
  // Parts not seen for 4 s are dropped.
  for (size_t i = entries.size(); i-- > 0;)
    if (now - entries[i].last_seen_ms > 4000) entries.erase(entries.begin() + i);
}
