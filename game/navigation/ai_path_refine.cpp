// Path refinement: short probes along the way ahead against moving objects,
// a detour corner round what stands in the way, doors opened or reported.
#include <cmath>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/door.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Looks along the line to the current aim point for objects in the way and finds a way round them.
// Follow limits how often this runs, drops the old corners and starts Refine at depth 0. Refine
// sends out a pair of probes, deals with doors, picks a side of the obstacle's outline and calls
// itself toward that corner, still from p. The deepest level that picked a corner inserts it, and
// the outer levels then add none. Results come back through state, pending_block, obstacle_actor
// and corners, not through a return value.
constexpr uint32_t kRefineMaxDepth = 9;
constexpr uint32_t kRefineProbeMask = 2;
constexpr uint32_t kRefineBlockedDoorMs = 30000;

uint32_t RefineNow() {
  const C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m ? m->GetTime() : 0;
}

bool RefineNode(int32_t node, S_vector& pos, float& radius) {
  const C_walk_graph* g = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!g || node < 0 || static_cast<uint32_t>(node) >= g->GetNodeCount()) return false;
  const S_walk_node& n = g->GetNodes()[node];
  pos = n.Position();
  radius = n.width_cm * 0.01f;
  return true;
}

// Index of a's link to b, -1 when none.
int32_t RefineLinkIndex(int32_t a, int32_t b) {
  const C_walk_graph* g = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!g || a < 0 || b < 0 || static_cast<uint32_t>(a) >= g->GetNodeCount()) return -1;
  const S_walk_node& n = g->GetNodes()[a];
  for (uint32_t i = 0; i < n.LinkCount(); ++i)
    if (n.links[i].target == static_cast<uint32_t>(b)) return static_cast<int32_t>(i);
  return -1;
}

struct S_refine_hit {
  S_coll_volume* volume = nullptr;
  S_vector point{0.0f, 0.0f, 0.0f};
  float distance_sq = 0.0f;
  C_actor* Owner() const { return volume ? volume->owner : nullptr; }
};

S_refine_hit RefineProbe(const S_vector& from, const S_vector& dir) {
  S_refine_hit h;
  C_collision_world* w = CollWorld();
  if (!w) return h;
  h.volume = w->TestLineObjects(&from, &dir, &h.point, nullptr, kRefineProbeMask);
  // distance_sq means something only when volume is set.
  if (h.volume) h.distance_sq = (h.point - from).LengthSquared();
  return h;
}

}  // namespace

float S_path_plane::HeightAt(float x, float z, float fallback) const {
  // A plane standing upright has no single height at (x, z).
  if (std::fabs(n.y) < kMathTiny) return fallback;
  return -(n.x * x + n.z * z + d) / n.y;
}

bool ObstacleOutlineOfFrame(std::vector<S_vector2>& out, Y3D_frame* frame) {
  if (!frame) return false;
  frame->UpdateHRBoundVol();
  const S_y3d_box& b = frame->hr_box;
  const float y = (b.min.y + b.max.y) * 0.5f;
  // The margin is added in the frame's own space, before the world matrix, so the outline turns
  // with the object. Points are appended to out, which is not emptied first.
  const S_vector corners[4] = {{b.min.x - 0.7f, y, b.min.z - 0.7f},
                               {b.max.x + 0.7f, y, b.min.z - 0.7f},
                               {b.max.x + 0.7f, y, b.max.z + 0.7f},
                               {b.min.x - 0.7f, y, b.max.z + 0.7f}};
  const S_matrix& m = frame->GetWorldMatrix();
  for (const S_vector& c : corners) {
    const S_vector wpos = c * m;
    out.push_back(S_vector2(wpos.x, wpos.z));
  }
  return true;
}

S_coll_volume* C_ai_path::ProbeObstacleHeights(const S_vector& p, const S_vector& s,
                                               const S_vector& d, bool& from_plus) const {
  const S_vector q = d * 0.4f;
  const float heights[] = {0.5f, 0.8f, 1.1f, 1.4f, 0.4f, 1.5f};
  // The order of the heights matters because the first hit ends the search, the -s side before the
  // +s side at each height. from_plus is written only on a hit.
  for (float h : heights) {
    for (int side = 0; side < 2; ++side) {
      const S_vector from = (side == 0 ? p - s : p + s) + S_vector(0.0f, h, 0.0f);
      const S_refine_hit hit = RefineProbe(from, q);
      if (hit.volume) {
        from_plus = side == 1;
        return hit.volume;
      }
    }
  }
  return nullptr;
}

int32_t C_ai_path::Follow(const S_vector& p, bool force, C_path_follower* f) {
  // Tested before the clock, so a path without a current point drops its corners at once.
  if (points.empty() || current_point < 0) {
    current_point = -1;
    current_corner = -1;
    corners.clear();
    return 1;
  }
  const uint32_t now = RefineNow();
  if (!force && now < next_refine_ms) return 0;
  corners.clear();
  current_corner = -1;
  // Refine reads this flag to tell whether a deeper level has already inserted a corner, so it
  // must be 0 before the first call.
  corner_inserted = 0;
  const S_vector d = points[static_cast<size_t>(current_point)].centre - p;
  S_path_plane plane;
  // The plane holds p, d and the horizontal line across d, so detour corners keep the slope of the
  // way. For p at the origin and d (0, 1, 10), n is (0, -100, 10) and the height at z = 5 is 0.5.
  plane.n = d.Cross(S_vector(-d.z, 0.0f, d.x));
  plane.d = -plane.n.Dot(p);
  bool middle = false;
  if (points.size() == 1) {
    Refine(E_refine::kSingle, p, d, plane, f, nullptr, 0);
  } else if (current_point > 0 && points[static_cast<size_t>(current_point)].node != -1) {
    if (C_collision_world* w = CollWorld()) w->SetIgnoredFrame(nullptr, nullptr);
    Refine(E_refine::kMiddle, p, d, plane, f, nullptr, 0);
    middle = true;
  } else {
    Refine(E_refine::kFirst, p, d, plane, f, nullptr, 0);
  }
  next_refine_ms = now + 1000;
  C_actor* self = f ? f->FollowerActor() : nullptr;
  // Refine leaves a door here when it is closed and near, or open and being walked round. For an
  // enemy the next look then comes after 200 ms instead of a second, and a closed door is told to
  // open.
  if (C_door* door = AsDoor(obstacle_actor); door && self && self->type == kActorEnemy) {
    next_refine_ms = now + 200;
    if (door->GetState() == kDoorClosed) door->Open(2, self, 1, 1);
    obstacle_actor = nullptr;
  }
  // Tested before the corners: an outer level of Refine may still insert its corner after a deeper
  // one has set this state.
  if (state == kPathBlocked) return 3;
  if (!corners.empty()) return 2;
  if (middle) obstacle_actor = nullptr;
  return 1;
}

void C_ai_path::Refine(E_refine kind, const S_vector& p, const S_vector& d,
                       const S_path_plane& plane, C_path_follower* f, C_actor* ignore,
                       uint32_t depth) {
  // At the depth limit the call returns without a corner, and the level above inserts its own.
  if (depth >= kRefineMaxDepth || current_point < 0 ||
      current_point >= static_cast<int32_t>(points.size()))
    return;
  C_collision_world* world = CollWorld();
  if (!world) return;
  C_actor* self = f ? f->FollowerActor() : nullptr;
  const uint32_t now = RefineNow();
  const S_path_point& cur = points[static_cast<size_t>(current_point)];

  S_vector s(-d.z, 0.0f, d.x);
  const float s_len = std::sqrt(s.x * s.x + s.z * s.z);
  // The aim point is straight above or below p, which gives no sideways direction.
  if (s_len < 0.001f) return;
  // The two probes run 0.24 m to each side of p, so 0.48 m apart.
  s = s * (0.24f / s_len);

  std::vector<S_coll_volume*> own;
  if (f) f->FollowerVolumes(own);
  // The ignore list stays set in the collision world until it is cleared after the probes, so no
  // return may come between the two calls.
  world->SetIgnoredFrames(own.data(), static_cast<uint32_t>(own.size()), nullptr);
  S_refine_hit plus, minus;
  // Normally two heights are tried, and the first with a hit on either side ends the loop. From a
  // stuck count of 21 on, the short probes at six heights take over.
  if (stuck_counter < 21) {
    for (float h : {0.75f, 0.25f}) {
      const S_vector up(0.0f, h, 0.0f);
      plus = RefineProbe(p + s + up, d);
      minus = RefineProbe(p - s + up, d);
      if (plus.volume || minus.volume) break;
    }
  } else {
    bool from_plus = false;
    if (S_coll_volume* v = ProbeObstacleHeights(p, s, d, from_plus)) {
      S_refine_hit& h = from_plus ? plus : minus;
      h.volume = v;
      // The height probes give back only the volume, so its centre stands in for the point hit.
      h.point = v->centre;
      h.distance_sq = (v->centre - p).LengthSquared();
    }
  }
  world->SetIgnoredFrame(nullptr, nullptr);
  // A deeper level runs toward a corner of this very obstacle, so hits on it must not count again.
  if (ignore && plus.Owner() == ignore) plus = {};
  if (ignore && minus.Owner() == ignore) minus = {};

  const auto block = [&](uint32_t a, uint32_t b, uint32_t link, uint32_t expiry) {
    state = kPathBlocked;
    pending_block = {a, b, link, expiry};
  };
  const uint32_t cur_node = static_cast<uint32_t>(cur.node);
  // Doors: one that is moving is no obstacle; a closed one is opened (or
  // reported) when near, else passed over; an open one is walked round.
  for (int side = 0; side < 2; ++side) {
    S_refine_hit& h = side == 0 ? plus : minus;
    C_door* door = AsDoor(h.Owner());
    if (!door || door->GetState() == kDoorOpen) continue;
    // A door in motion is dropped as a hit, so what the other probe found can still count.
    if (door->GetState() != kDoorClosed) {
      h = {};
      continue;
    }
    // For the dog a closed door blocks the node at any distance, as this comes before the test of
    // reach.
    if (self && self->type == kActorDog) {
      block(cur_node, cur_node, kBlockedWholeNode, now + kRefineBlockedDoorMs);
      return;
    }
    // At a middle point both sides reach 3 m, at a first point the plus side alone, otherwise 1.5
    // m. A door 2 m away thus stops the refinement at a middle point but is passed over with
    // kSingle.
    const bool far_reach = kind == E_refine::kMiddle || (kind == E_refine::kFirst && side == 0);
    const float reach = far_reach ? 3.0f : 1.5f;
    S_vector at = door->GetPos();
    if (Y3D_frame* fr = door->GetFrame()) at = fr->GetWorldPos();
    const float dx = at.x - p.x, dz = at.z - p.z;
    if (dx * dx + dz * dz < reach * reach) {
      // Leaving the door here lets Follow open it; the return leaves this level without a corner.
      obstacle_actor = door;
      if (door->locked) block(cur_node, cur_node, kBlockedWholeNode, now + kRefineBlockedDoorMs);
      return;
    }
    h = {};
  }

  S_refine_hit hit;
  bool hit_plus = false;
  if (plus.volume && minus.volume) {
    // The nearer hit is the obstacle; at equal distance the minus side is taken.
    hit_plus = plus.distance_sq < minus.distance_sq;
    hit = hit_plus ? plus : minus;
  } else if (plus.volume || minus.volume) {
    hit_plus = plus.volume != nullptr;
    hit = hit_plus ? plus : minus;
  } else {
    // The way is clear. At depth 1 or more this return makes the level above insert its corner.
    return;
  }
  C_actor* obstacle = hit.Owner();

  std::vector<S_vector2> outline;
  // Two different objects stand left and right. The side once taken round the last obstacle tells
  // which of them goes into the outline here, ahead of the nearer hit.
  if (plus.volume && minus.volume && plus.Owner() != minus.Owner() && obstacle_actor) {
    for (const S_obstacle_choice& c : choices) {
      if (c.obstacle != obstacle_actor) continue;
      const S_refine_hit& remembered = c.side == 1 ? plus : minus;
      if (C_actor* a = remembered.Owner())
        a->GetObstacleOutline(outline, nullptr);
      else
        ObstacleOutlineOfFrame(outline, remembered.volume->frame);
    }
  }
  const bool got = obstacle ? obstacle->GetObstacleOutline(outline, nullptr)
                            : ObstacleOutlineOfFrame(outline, hit.volume->frame);
  // Points gathered above are enough to go on, even when the hit itself yields no outline.
  if (!got && outline.empty()) return;

  const S_vector2 dd(d);
  int32_t small = -1, large = -1;
  float small_a = 0.0f, large_a = 0.0f;
  for (size_t i = 0; i < outline.size(); ++i) {
    const S_vector2 v(outline[i].x - p.x, outline[i].y - p.z);
    // Outline points within 0.3 m of p are left out (0.3 * 0.3 = 0.09).
    if (!(v.x * v.x + v.y * v.y > 0.09f)) continue;
    const float a = AngleBetween2D(dd, v);
    // Angles are signed and measured from d, so the two extremes are the outline's outer corners
    // as seen from p. Angles -0.5, 0.2 and 0.7 give the first point as small and the third as
    // large; a single usable point is both.
    if (small < 0 || a < small_a) small = static_cast<int32_t>(i), small_a = a;
    if (large < 0 || a > large_a) large = static_cast<int32_t>(i), large_a = a;
  }
  if (small < 0) return;

  Y3D_frame* obstacle_frame = obstacle ? obstacle->GetFrame() : hit.volume->frame;
  const float probe_y =
      (obstacle_frame ? obstacle_frame->GetWorldPos().y : hit.volume->centre.y) + 0.5f;
  // A corner inside the corridor from the previous node, or inside the node's disc for kSingle, is
  // free without a probe. Otherwise the straight line to it from p must meet nothing static.
  const auto corner_free = [&](int32_t i) {
    const S_vector2 c = outline[static_cast<size_t>(i)];
    if (kind == E_refine::kMiddle && current_point > 0) {
      S_vector a, b;
      float ra = 0.0f, rb = 0.0f;
      if (RefineNode(points[static_cast<size_t>(current_point) - 1].node, a, ra) &&
          RefineNode(cur.node, b, rb) && InCorridorOrDiscs(a, b, c.x, c.y, ra, rb))
        return true;
    } else if (kind == E_refine::kSingle) {
      S_vector a;
      float ra = 0.0f;
      if (RefineNode(cur.node, a, ra) && InDisc2D(a, c.x, c.y, ra)) return true;
    }
    const S_vector from(p.x, probe_y, p.z);
    const S_vector dir(c.x - p.x, 0.0f, c.y - p.z);
    return world->TestLineStatic(&from, &dir, nullptr, nullptr, 0) == nullptr;
  };
  const bool large_free = corner_free(large), small_free = corner_free(small);

  if (!large_free && !small_free) {
    // An enemy in the way may move on, so it is told and the wait is just 1 second.
    uint32_t wait = kind == E_refine::kSingle ? 15000 : 10000;
    if (obstacle && obstacle->type == kActorEnemy) {
      if (f) f->SendEvent(obstacle, kPathEventBlocking, self);
      wait = 1000;
    }
    state = kPathBlocked;
    pending_block = {cur_node, cur_node, kBlockedWholeNode, 0};
    // At a middle point the link from the previous node is reported, not the whole node. With now
    // = 5000 and an enemy in the way the expiry is 6000; without such a link it stays 0.
    if (kind == E_refine::kMiddle) {
      const int32_t prev =
          current_point > 0 ? points[static_cast<size_t>(current_point) - 1].node : -1;
      const int32_t link = RefineLinkIndex(prev, cur.node);
      pending_block = {static_cast<uint32_t>(prev), cur_node, static_cast<uint32_t>(link),
                       link >= 0 ? now + wait : 0};
    } else if (kind == E_refine::kFirst) {
      pending_block.expiry = current_point == 0 && cur.node >= 0 ? now + wait : 0;
    } else {
      pending_block.expiry = now + wait;
    }
    return;
  }

  uint32_t side;  // 1 the largest angle, 2 the smallest
  S_obstacle_choice* choice = nullptr;
  // Volumes without an owner share one entry, the one whose obstacle is null.
  for (S_obstacle_choice& c : choices)
    if (c.obstacle == obstacle) choice = &c;
  if (!large_free) {
    side = 2;
  } else if (!small_free) {
    side = 1;
  } else if (choice) {
    // Meeting the same obstacle again deeper in the same refinement means the side first taken led
    // back to it, so the other side is tried. The entry keeps its first time and depth.
    if (choice->time == now && choice->depth < depth) choice->side = choice->side == 1 ? 2 : 1;
    side = choice->side;
  } else {
    side = 0;
    if (obstacle && obstacle->type == kActorCar) {
      for (const S_obstacle_choice& c : choices) {
        if (!c.obstacle || c.obstacle == obstacle || c.obstacle->type != kActorCar) continue;
        // Another car within twice the hit volume's radius lends its side, so two cars standing
        // close are passed on the same side.
        const float reach = hit.volume->radius + hit.volume->radius;
        if ((c.obstacle->GetPos() - obstacle->GetPos()).LengthSquared() < reach * reach) {
          side = c.side;
          break;
        }
      }
    }
    if (side == 0) {
      side = 2;
      if (depth == 0) {
        // At depth 0 this is the aim point itself, and the corner nearer to it wins. Deeper
        // levels, and a tie, take the smallest angle.
        const S_vector2 ahead(p.x + d.x, p.z + d.z);
        const auto dist = [&](int32_t i) {
          const S_vector2 c = outline[static_cast<size_t>(i)];
          return (c.x - ahead.x) * (c.x - ahead.x) + (c.y - ahead.y) * (c.y - ahead.y);
        };
        side = dist(large) < dist(small) ? 1 : 2;
      }
    }
  }
  // push_back may move the entries, so choice and references into the list must not be used after
  // this.
  if (!choice) choices.push_back({now, depth, side, obstacle});

  const int32_t pick = side == 1 ? large : small;
  obstacle_actor = obstacle;
  chosen_outline_corner = pick;
  if (obstacle_frame) obstacle_position = obstacle_frame->GetWorldPos();
  const S_vector2 c2 = outline[static_cast<size_t>(pick)];
  const S_vector corner(c2.x, plane.HeightAt(c2.x, c2.y, p.y), c2.y);
  // The plane is handed on unchanged, so corners at all depths lie on the slope of the original
  // way.
  Refine(kind, p, corner - p, plane, f, obstacle, depth + 1);
  // Still 0 when the deeper call found the way to this corner clear, or gave up. If it inserted a
  // corner, that one comes first on the way and this one is left for a later refinement.
  if (!corner_inserted) {
    corners.push_back({corner.x, corner.y, corner.z, 1, obstacle_actor, hit.volume});
    corner_inserted = 1;
  }
}
